/*
 * Runs the preset bar inside a real main window and checks where it docks, what it lists and how
 * it reacts to clicks. The fixture empties the preset folder before the window opens, so each test
 * starts from freshly installed factory presets. A test calls open first, then newProject and
 * settle before it clicks a preset, because the bar is off without a document. Clicks, slides,
 * timers and picture loading finish later on the message loop, so their results are awaited with
 * runUntil, while direct calls such as refreshPresetBar are checked at once.
 */
#include "app/MainWindowTestSupport.h"

#include "layers/LayerManager.h"
#include "layers/PresetFolders.h"
#include "layers/view/GenericAppDocument.h"
#include "presets/RenderPresetImagePreviewsThread.h"
#include "presets/bar/PresetManagerCategory.h"
#include "presets/lists/PresetImageList.h"
#include "widgets/buttons/KvExpandTabButton.h"
#include "widgets/popups/KvCallOutBox.h"
#include "widgets/popups/KvPopoverComboBox.h"

using namespace AppWindowTest;

namespace
{
    juce::File presetRoot()     { return PresetFolders::effectPresetsFolder(); }

    // Collects the text of the labels found among each segment's children, in segment order. The
    // list is empty when the bar has no segment controller.
    juce::StringArray segmentNames (PresetManager& bar)
    {
        juce::StringArray names;

        if (auto* controller = bar.getSegmentController())
            for (int i = 0; i < controller->getNumSegments(); ++i)
                for (auto* child : controller->getSegment (i)->getChildren())
                    if (auto* label = dynamic_cast<juce::Label*> (child))
                        names.add (label->getText());

        return names;
    }

    // Strips folder and extension from the listed paths, so Harvest.pre is reported as "Harvest".
    juce::StringArray listedNames (PresetManager& bar)
    {
        juce::StringArray names;

        for (const auto& path : bar.getPresetImageList()->getPresetPaths())
            names.add (juce::File (path).getFileNameWithoutExtension());

        return names;
    }

    /** Copies of the factory presets (with their pictures) into a folder, count in all. */
    void fillWithCopies (const juce::File& folder, const juce::String& prefix, int count)
    {
        juce::Array<juce::File> factory;

        // Leaving out Seasons keeps earlier copies from becoming sources: the test fills Autumn
        // first, and Winter would otherwise copy those files too.
        for (const auto& file : presetRoot().findChildFiles (juce::File::findFiles, true, "*.pre"))
            if (! file.getFullPathName().contains ("/Seasons/"))
                factory.add (file);

        ASSERT_FALSE (factory.isEmpty()) << "the factory presets are installed at start-up";
        folder.createDirectory();

        // The index wraps round when there are fewer factory presets than copies: with 10 of them,
        // copy 11 comes from the first again. Numbering starts at 1 and keeps the names distinct.
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE (factory[i % factory.size()].copyFileTo (folder.getChildFile (prefix + " " + juce::String (i + 1) + ".pre")));
    }

    class PresetBarWindow : public MainWindowTest
    {
    protected:
        void SetUp() override
        {
            MainWindowTest::SetUp();
            // Must happen before open, whose start-up puts the factory presets back. It also
            // removes groups that a former test added, such as Seasons.
            presetRoot().deleteRecursively();
        }

        // Hides the base class's open and fixes the size that the tests' positions count on, such
        // as the bottom edge at 768. With startUp false the bar stays below that edge; with true
        // the call returns after the bar's opened flag has reached the user settings file.
        void open (bool startUp)
        {
            MainWindowTest::open();
            component().setSize (1024, 768);

            if (startUp)
            {
                component().appHasStarted();
                ASSERT_TRUE (runUntil ([this] { return readSettings (userSettings()).getBoolValue (PresetManager::openedSettingsKey, false); }, 10000));
            }

            component().hideNewProjectWizard();
        }

        PresetManagerCategory& bar()
        {
            auto* found = dynamic_cast<PresetManagerCategory*> (component().getPresetManager());
            EXPECT_NE (found, nullptr);
            return *found;
        }

        void settle()
        {
            EXPECT_TRUE (runUntil ([this] { return ! component().isRenderPending(); }, 10000));
        }

        juce::Image shot()
        {
            window->repaint();
            return window->createComponentSnapshot (window->getLocalBounds());
        }
    };
}

TEST_F (PresetBarWindow, TheBarTakesTheStandInsPlaceAndSlidesOutAtStartUp)
{
    open (false);
    auto& app = component();
    auto& b = bar();

    auto* placed = app.findLayoutPart ("presetControlComponent");
    ASSERT_NE (placed, nullptr);
    EXPECT_EQ (placed, b.getDock());
    EXPECT_EQ (placed, app.getPresetBar());
    EXPECT_EQ (placed->getY(), 768) << "below the bottom edge until start-up";
    EXPECT_EQ (b.getComponentID(), "presetManagerPanel");
    EXPECT_NE (app.findLayoutPart ("upArrowButton"), nullptr);
    EXPECT_FALSE (b.getExpandTab()->isVisible());

    // The factory presets come in groups: the first one shows with its categories.
    ASSERT_GE (b.getGroups().size(), 2);
    EXPECT_TRUE (b.getGroups().contains (presetRoot().getChildFile ("Papercut")));
    EXPECT_TRUE (b.getGroupButton()->isVisible());
    EXPECT_EQ (b.getGroupButton()->getButtonText(), b.getGroups()[0].getFileName());
    EXPECT_FALSE (segmentNames (b).isEmpty());

    app.appHasStarted();
    // The bar has slid in when its top is at 613, which leaves 155 pixels of it above the bottom
    // edge.
    ASSERT_TRUE (runUntil ([&] { return placed->getY() == 768 - 155; }, 10000));
    EXPECT_EQ (b.getBounds(), placed->getBounds());
    EXPECT_TRUE (b.getExpandTab()->isVisible());
    // The effect panel slides in at the same time; its bottom rides on the bar's top.
    EXPECT_TRUE (runUntil ([&] { return app.getEffectPanel()->getBottom() == 768 - 155; }, 10000))
        << app.getEffectPanel()->getBounds().toString();
    EXPECT_TRUE (runUntil ([] { return readSettings (userSettings()).getBoolValue (PresetManager::openedSettingsKey, false); }, 10000));

    // The expand tab lies over the document view, which ends under it.
    auto* tab = b.getExpandTab();
    // A child with a higher index is drawn in front of its siblings, so this compares who covers
    // whom.
    EXPECT_GT (app.getIndexOfChildComponent (tab), app.getIndexOfChildComponent (app.getDocumentView()));

    // Without a document the bar's actions are off; a project turns them on.
    EXPECT_FALSE (b.isBarEnabled());
    newProject();
    EXPECT_TRUE (runUntil ([&] { return b.isBarEnabled(); }, 10000));
    settle();

    // The bar shows the presets' own pictures: no picture is rendered over them.
    EXPECT_EQ (app.presetPreviewList(), b.getPresetImageList());
    EXPECT_FALSE (app.rendersPresetPreviews());
    // Firing the timer by hand shows that even a due preview starts no thread, without waiting for
    // something that should not happen.
    app.presetPreviewTimerFired();
    EXPECT_EQ (app.getPresetPreviewThread(), nullptr);
}

TEST_F (PresetBarWindow, RebuildDefaultPresetsBringsADeletedCategoryBack)
{
    open (true);
    auto& b = bar();
    const auto papercut = presetRoot().getChildFile ("Papercut");
    b.selectGroup (b.getGroups().indexOf (papercut), true, {}, true);
    ASSERT_TRUE (segmentNames (b).contains ("Lightbox")) << segmentNames (b).joinIntoString (", ");

    ASSERT_TRUE (papercut.getChildFile ("Lightbox").deleteRecursively());
    component().refreshPresetBar();
    EXPECT_FALSE (segmentNames (b).contains ("Lightbox"));
    // The group is compared by its folder and not by its index, so the check holds even if the
    // list's order changes.
    EXPECT_EQ (b.getGroups()[b.getSelectedGroup()], papercut);

    component().rebuildDefaultPresets();
    EXPECT_TRUE (segmentNames (b).contains ("Lightbox"));
    EXPECT_EQ (b.getGroups()[b.getSelectedGroup()], papercut);
}

TEST_F (PresetBarWindow, ThumbnailsApplySavesLandInTheShownCategoryAndTheBarExpands)
{
    open (true);
    auto& app = component();
    auto& b = bar();

    fillWithCopies (presetRoot().getChildFile ("Seasons/Autumn"), "Autumn", 34);
    fillWithCopies (presetRoot().getChildFile ("Seasons/Winter"), "Winter", 3);
    // The bar has already read the folders, so the new group appears only after this refresh.
    app.refreshPresetBar();
    ASSERT_GE (b.getGroups().size(), 2);

    // The user picks the group Seasons from the group list.
    const int seasons = b.getGroups().indexOf (presetRoot().getChildFile ("Seasons"));
    ASSERT_GE (seasons, 0);
    newProject();
    settle();
    b.getGroupButton()->triggerClick();
    ASSERT_TRUE (runUntil ([&] { return b.getGroupList() != nullptr; }, 10000));
    auto* row = b.getGroupList()->getItemButton (seasons);
    ASSERT_NE (row, nullptr);
    // The list's rows follow the order of getGroups, so the group's index is also its row.
    row->triggerClick();
    ASSERT_TRUE (runUntil ([&] { return b.getGroupButton()->getButtonText() == "Seasons"; }, 10000));
    EXPECT_FALSE (app.isModalActive());
    EXPECT_EQ (segmentNames (b), juce::StringArray ({ "Autumn", "Winter" }));
    EXPECT_EQ (b.getPresetImageList()->folder, "Seasons/Autumn");
    EXPECT_EQ (listedNames (b).size(), 34);
    // Saving follows the shown category, which is why Harvest lands in Autumn further down.
    EXPECT_EQ (app.presetSaveFolder(), presetRoot().getChildFile ("Seasons/Autumn"));
    EXPECT_TRUE (runUntil ([&] { return ! b.getPresetImageList()->arePicturesLoading(); }, 20000));
    keepShot (shot(), "i50-preset-bar-collapsed");

    // A thumbnail click applies its preset.
    auto* thumbnail = b.getPresetImageList()->getButtons()[2];
    ASSERT_NE (thumbnail, nullptr);
    thumbnail->triggerClick();
    // triggerClick is delivered later. Waiting for the pending file first matters: before the
    // click arrives the apply timer is idle too, and the next wait would pass too early.
    ASSERT_TRUE (runUntil ([&] { return app.getPendingPresetFile() == juce::File (thumbnail->presetPath); }, 10000));
    EXPECT_TRUE (runUntil ([&] { return ! app.isTimerRunning (GenericAppComponentLayers::applyPresetTimer); }, 10000));
    EXPECT_EQ (b.getPresetImageList()->getSelectedPath(), thumbnail->presetPath);
    settle();

    // A saved preset shows in the shown category.
    app.showSavePresetDialog();
    // The test owns the dialog from here. It is taken out of the modal state before it is deleted.
    std::unique_ptr<KvNamingDialog> dialog (app.getPresetNamingDialog());
    ASSERT_NE (dialog, nullptr);
    app.nameEntered ("Harvest", dialog.get());
    app.exitModalComponent (dialog.get());
    dialog.reset();
    EXPECT_TRUE (presetRoot().getChildFile ("Seasons/Autumn/Harvest.pre").existsAsFile());
    // The file exists as soon as the name is entered, but the list catches up later.
    EXPECT_TRUE (runUntil ([&] { return listedNames (b).contains ("Harvest"); }, 10000));
    settle();

    // The tab expands the bar into four rows of thumbnails over the document.
    auto* tab = b.getExpandTab();
    tab->triggerClick();
    ASSERT_TRUE (runUntil ([&] { return b.getProgress() == 1.0f; }, 10000));
    EXPECT_TRUE (b.isGridMode());
    // This comes to 28 + 460 + 9 = 497 pixels, and with the bottom still at 768 the top lies at
    // 271.
    EXPECT_EQ (b.getHeight(), 28 + 4 * 115 + 9);
    EXPECT_EQ (b.getBottom(), 768);
    EXPECT_GT (app.getIndexOfChildComponent (tab), app.getIndexOfChildComponent (&b));
    EXPECT_GT (app.getIndexOfChildComponent (&b), app.getIndexOfChildComponent (app.getEffectPanel()));
    EXPECT_TRUE (runUntil ([&] { return ! b.getPresetImageList()->arePicturesLoading(); }, 20000));
    keepShot (shot(), "i50-preset-bar-expanded");

    // A dialog that opens collapses it at once.
    app.showSavePresetDialog();
    // Collapsing puts the bar back on its dock in the same call, without a slide. The grid mode
    // may end later, so it is awaited below.
    EXPECT_FALSE (b.isExpanded());
    EXPECT_EQ (b.getBounds(), b.getDock()->getBounds());
    std::unique_ptr<KvNamingDialog> second (app.getPresetNamingDialog());
    ASSERT_NE (second, nullptr);
    app.exitModalComponent (second.get());
    second.reset();
    EXPECT_TRUE (runUntil ([&] { return ! b.isGridMode(); }, 10000));

    // The group list, over the window.
    b.getGroupButton()->triggerClick();
    ASSERT_TRUE (runUntil ([&] { return b.getGroupList() != nullptr && b.getGroupList()->getCallOutBox() != nullptr; }, 10000));
    EXPECT_EQ (b.getGroupList()->getNumItems(), b.getGroups().size());
    EXPECT_GE (b.getGroupList()->getItemHeight(), 22);
    runFor (100);
    keepShot (shot(), "i50-preset-group-list");

    // A new picture leaves no thumbnail picked.
    ASSERT_FALSE (b.getPresetImageList()->getSelectedPath().isEmpty());
    newProject();
    EXPECT_TRUE (b.getPresetImageList()->getSelectedPath().isEmpty());
}
