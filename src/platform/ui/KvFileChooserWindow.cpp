#include "platform/ui/KvFileChooserWindow.h"

#include "widgets/base/KvDeferredFocus.h"
#include "widgets/base/KvModalWindow.h"
#include "widgets/lookandfeel/KvDialogLookAndFeel.h"

namespace
{
    int browserFlags (KvFileChooserWindow::Mode mode)
    {
        if (mode == KvFileChooserWindow::Mode::saveFolder)
            return juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                 | juce::FileBrowserComponent::canSelectDirectories;

        return juce::FileBrowserComponent::canSelectFiles
             | (mode == KvFileChooserWindow::Mode::save ? juce::FileBrowserComponent::saveMode
                                                        : juce::FileBrowserComponent::openMode);
    }

    struct OpenChooser
    {
        OpenChooser (const juce::String& title, KvFileChooserWindow::Mode mode, const juce::File& initial,
                     const juce::String& pattern)
            : filter (pattern.isEmpty() ? "*" : pattern, "*", title),
              browser (browserFlags (mode), initial, &filter, nullptr),
              box (title, {}, browser, mode == KvFileChooserWindow::Mode::save, KvDialogLookAndFeel::ground, nullptr)
        {
            box.setLookAndFeel (&look.get());
        }

        ~OpenChooser()
        {
            box.setLookAndFeel (nullptr);
        }

        juce::SharedResourcePointer<KvDialogLookAndFeel> look;
        juce::WildcardFileFilter filter;
        juce::FileBrowserComponent browser;
        juce::FileChooserDialogBox box;
    };

    OpenChooser* openChooser = nullptr;
}

juce::TextEditor* KvFileChooserWindow::fileNameField (juce::Component& browser)
{
    for (auto* child : browser.getChildren())
        if (auto* field = dynamic_cast<juce::TextEditor*> (child))
            return field;

    return nullptr;
}

juce::FileChooserDialogBox* KvFileChooserWindow::current()
{
    return openChooser != nullptr ? &openChooser->box : nullptr;
}

void KvFileChooserWindow::launch (const juce::String& title, Mode mode, const juce::File& initial, const juce::String& pattern,
                                  std::function<void (const juce::File&)> chosen)
{
    // A second chooser would answer the first one's question.
    if (openChooser != nullptr)
    {
        openChooser->box.toFront (true);
        return;
    }

    auto* opened = new OpenChooser (title, mode, initial, pattern);
    openChooser = opened;

    opened->box.centreWithDefaultSize (nullptr);
    KvModalWindow::enter (opened->box, [opened, chosen] (int result)
    {
        const auto file = result != 0 ? opened->browser.getSelectedFile (0) : juce::File();

        if (openChooser == opened)
            openChooser = nullptr;

        delete opened;

        if (chosen != nullptr)
            chosen (file);
    }, false);

    // A name can be typed over at once: the field has the focus with its text selected.
    if (auto* field = fileNameField (opened->browser))
    {
        field->setSelectAllWhenFocused (true);
        kvGrabFocusWhenActive (*field);
    }
}
