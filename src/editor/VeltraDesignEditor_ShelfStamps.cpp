/*
 * Runs the row of shelf controls: a category list, a stamp list and an import button. Choosing a
 * category refills the stamp list, and choosing a stamp asks the editor for it by folder and name.
 * An import is handed to a loader, and a timer polls for its outcome; the importing flag blocks
 * another import until then. buildStampControls has to run before the methods that use the boxes.
 */
#include "editor/VeltraDesignEditorPanels.h"

#include "design/layer/VeltraShapeImport.h"
#include "design/layer/VeltraStampCategories.h"
#include "foundation/KvResourcePack.h"
#include "widgets/base/KvWidgetHost.h"

namespace
{
    constexpr int importPollMs = 50;
}

void VeltraDesignEditor::ShapeShelf::buildStampControls()
{
    categoryBox = std::make_unique<juce::ComboBox> ("designStampCategory");
    categoryBox->setComponentID ("designStampCategory");
    categoryBox->setTooltip ("Choose a category of built-in shapes");
    stampBox = std::make_unique<juce::ComboBox> ("designStampName");
    stampBox->setComponentID ("designStampName");
    stampBox->setTooltip ("Choose a shape to add it to the sheet");
    stampBox->setTextWhenNothingSelected ("Add a shape...");
    importButton = std::make_unique<juce::TextButton> ("Import...");
    importButton->setComponentID ("designShapeImport");
    importButton->setTooltip ("Import an SVG or a picture into User Shapes");

    const auto& categories = stampCategories();

    for (size_t i = 0; i < categories.size(); ++i)
        categoryBox->addItem (categories[i].displayName, (int) i + 1);

    categoryBox->onChange = [this] { showCategory (categoryBox->getSelectedId() - 1); };
    stampBox->onChange = [this] { stampChosen(); };
    importButton->onClick = [this]
    {
        auto* host = KvWidgetHost::current();

        if (host == nullptr || importing)
            return;

        const auto start = editor.lastOpenDirectory != nullptr ? editor.lastOpenDirectory() : juce::File();
        // The shelf may be gone by the time a file is chosen, in which case this pointer reads as
        // null.
        juce::Component::SafePointer<ShapeShelf> safe (this);
        host->chooseFileToOpen ("Import a shape", start, "*.svg;*.png;*.jpg;*.jpeg;*.gif",
                                [safe] (const juce::File& file)
                                {
                                    if (safe != nullptr && file != juce::File())
                                        safe->importFile (file);
                                });
    };

    for (auto* c : std::initializer_list<juce::Component*> { categoryBox.get(), stampBox.get(), importButton.get() })
        addAndMakeVisible (c);

    importPoll.tick = [this] { takeImportResult(); };

    // Sent synchronously, and after onChange is set, so that showCategory fills the stamp list
    // straight away.
    if (! categories.empty())
        categoryBox->setSelectedId (1, juce::sendNotificationSync);
}

void VeltraDesignEditor::ShapeShelf::layoutStampControls()
{
    if (categoryBox == nullptr)
        return;

    // Centres the 28-pixel controls in the band at the bottom of the shelf. With a collapsedHeight
    // of 40 they sit 6 pixels below the top of that band.
    const auto y = getHeight() - collapsedHeight + juce::jmax (0, (collapsedHeight - 28) / 2);
    categoryBox->setBounds (96, y, 180, 28);
    stampBox->setBounds (284, y, 220, 28);
    importButton->setBounds (512, y, 90, 28);
}

void VeltraDesignEditor::ShapeShelf::showCategory (int index)
{
    const auto category = stampCategoryAt (index);
    stampFolder = category.folder;
    // A category without a folder leaves the stamp list empty.
    stampNames = category.folder.isNotEmpty() ? resourcePackItemNames (category.folder) : juce::StringArray();
    stampBox->clear (juce::dontSendNotification);

    for (int i = 0; i < stampNames.size(); ++i)
        stampBox->addItem (stampNames[i], i + 1);
}

void VeltraDesignEditor::ShapeShelf::stampChosen()
{
    const auto index = stampBox->getSelectedId() - 1;

    // With nothing selected the id is 0, which gives index -1 and is turned away here.
    if (! juce::isPositiveAndBelow (index, stampNames.size()))
        return;

    stampSelection = index;
    editor.requestStamp (stampFolder + "/" + stampNames[index]);
    // Going back to no selection lets the same stamp be chosen twice in a row. It is done silently
    // so that stampChosen does not run again.
    stampBox->setSelectedId (0, juce::dontSendNotification);
}

void VeltraDesignEditor::ShapeShelf::queueImport (const juce::File& file, const juce::MemoryBlock& data)
{
    const auto folder = editor.userShapeFolder != nullptr ? editor.userShapeFolder() : VeltraUserShapes::libraryFolder();

    // A loader is tied to one folder, so it is replaced when the user shape folder has changed.
    if (loader == nullptr || loader->getFolder() != folder)
        loader = std::make_unique<VeltraShapeShelf::Loader> (folder);

    importing = true;
    loader->requestImport (file, data, folder);
    importPoll.startTimer (importPollMs);
}

void VeltraDesignEditor::ShapeShelf::shapesChanged()
{
    if (loader != nullptr)
        loader->requestRescan();
}

void VeltraDesignEditor::ShapeShelf::takeImportResult()
{
    if (loader == nullptr)
    {
        importing = false;
        importPoll.stopTimer();
        return;
    }

    auto result = loader->takeResult();

    // Polling continues through ticks that bring no result, or one that did not come from an
    // import, such as a rescan.
    if (result == nullptr || ! result->wasImport)
        return;

    importing = false;
    importPoll.stopTimer();

    if (result->importError.isNotEmpty())
        editor.status->setText (result->importError, juce::dontSendNotification);
}
