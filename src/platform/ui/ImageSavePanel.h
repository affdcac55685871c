#pragma once

#include "platform/KvImageDestination.h"
#include "widgets/lookandfeel/KvDialogLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/**
    The dialog that saves the finished picture: a file browser with the format and
    quality below it. The format follows the name's extension when the name is given,
    and choosing a format rewrites the name's extension. A new panel serves each save.
*/
class ImageSavePanel : public juce::Component
{
public:
    ImageSavePanel();
    ~ImageSavePanel() override;

    static std::unique_ptr<ImageSavePanel> savePanel()   { return std::make_unique<ImageSavePanel>(); }

    /** Puts the name into the name field and picks the format its extension names. */
    void setNameFieldStringValue (const juce::String& name);
    void setDirectoryURL (const juce::File& folder);

    /** The chosen file. */
    juce::File URL() const;

    KvImageFormat imageType() const noexcept            { return format; }
    KvImageWriteProperties getImageProperties() const;

    /** Shows the current format's controls; runs before the panel is shown. */
    void configureSavePanel();

    /** The format pop-up's action: the controls, the allowed type and the name's extension follow it. */
    void fileTypeChanged();

    /** Shows the panel modally; 1 for OK, 0 for a cancel. */
    int runModal();

    /** Shows the panel over the window; the handler receives 1 for OK, 0 for a cancel. */
    void beginSheetModalForWindow (juce::Component* window, std::function<void (int)> handler);

    // What the user sees, for the callers' checks.
    juce::String getNameFieldText() const;
    juce::String allowedFileType() const                { return allowedExtension; }
    bool qualityControlsShown() const;
    juce::String bestLabelText() const                  { return bestLabel.getText(); }
    juce::ComboBox& formatPopUp() noexcept              { return fileTypes; }
    juce::Slider& qualitySlider() noexcept              { return compressionFactor; }
    juce::TextButton& getSaveButton() noexcept          { return saveButton; }
    juce::TextEditor* getNameField();

    /** The question whether to replace an existing file, while it is open. */
    juce::AlertWindow* getReplaceQuestion() const noexcept  { return replaceQuestion; }

    void resized() override;

    static constexpr int accessoryHeight = 90;

private:
    // First, so it outlives the children that draw with it.
    juce::SharedResourcePointer<KvDialogLookAndFeel> look;
    juce::String imageName;
    juce::File url;
    juce::String title { "Save Image" };
    KvImageFormat format = KvImageFormat::jpeg;
    juce::String allowedExtension { "jpg" };

    /** The browser's filter for its whole life: its folder scan reads it on another thread,
        so a format change swaps the pattern under a lock instead of the browser's pointer. */
    class PictureFilter : public juce::FileFilter
    {
    public:
        PictureFilter();
        void setExtension (const juce::String& extension);
        bool isFileSuitable (const juce::File& file) const override;
        bool isDirectorySuitable (const juce::File&) const override  { return true; }

    private:
        juce::CriticalSection lock;
        juce::String pattern { "*.jpg" };
    };

    PictureFilter filter;
    juce::FileBrowserComponent browser;
    juce::Label formatLabel, compressionFactorLabel, compressionLeastLabel, bestLabel;
    juce::ComboBox fileTypes;
    juce::Slider compressionFactor;
    juce::TextButton saveButton { "Save" }, cancelButton { "Cancel" };

    std::function<void (int)> completion;
    juce::AlertWindow* replaceQuestion = nullptr;

    void focusNameField();
    void showName (const juce::String& name);

    void prepareLaunch (juce::DialogWindow::LaunchOptions& options, juce::Component* window);
    void dress (juce::DialogWindow& dialog);
    void finish (int result);
    /** Runs replace at once for a new file; for an existing one, only once the user agrees. */
    void confirmReplace (const juce::File& file, std::function<void()> replace);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageSavePanel)
};
