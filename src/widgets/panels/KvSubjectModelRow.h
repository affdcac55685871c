#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KvThreeImageButton;

/** The preferences row of the subject network: a button that chooses the model file and
    the file Smart Select will use, or "Not installed". The choice is stored in the
    settings at once and takes effect for the next Smart Select. */
class KvSubjectModelRow : public juce::Component,
                          public juce::Button::Listener
{
public:
    KvSubjectModelRow();
    ~KvSubjectModelRow() override;

    static constexpr const char* notInstalledText = "Not installed";
    static constexpr const char* tooLargeText
        = "The subject model asks for tensors larger than 64 MB while it loads, more memory than Smart Select may take.";

    /** Called after a new choice went into the settings, to save them. */
    std::function<void()> onChange;

    /** Shows the file the lookup finds now. */
    void refresh();

    void buttonClicked (juce::Button* button) override;
    void resized() override;

    KvThreeImageButton* getChooseButton() const noexcept   { return chooseButton.get(); }
    juce::Label& getFileLabel() noexcept                   { return fileLabel; }

private:
    void useFile (const juce::File& file);

    std::unique_ptr<KvThreeImageButton> chooseButton;
    juce::Label fileLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvSubjectModelRow)
};
