#pragma once

#include "editor/VeltraDesignEditor.h"
#include "widgets/panels/KvRoundedComponent.h"

#include <memory>

class KvThreeImageButton;
class VeltraTextEditor;

/**
    "Save as User Shape": the captured outline (white) and engraving (grey) on black, its
    size in the editor's unit, and a name. Saving hands the paths back to the editor, which
    writes the shape file; the editor owns the dialog and only hides it when it closes.
*/
class VeltraDesignEditor::CaptureDialog : public KvRoundedComponent,
                                          public juce::Button::Listener,
                                          public juce::TextEditor::Listener
{
public:
    CaptureDialog (VeltraDesignEditor& owner, const juce::Path& outline, const juce::Path& engrave,
                   const juce::String& defaultName);
    ~CaptureDialog() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void buttonClicked (juce::Button* button) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;

    /** Saves under the typed name; with nothing usable typed, the name box gets the focus back. */
    void save();
    void cancel();

    /** A typed name as a file name: trimmed, made legal for a file, trimmed again. */
    static juce::String cleanName (const juce::String& name);

    /** The outline's size, "120.0 x 80.5 mm" or "4.72 x 3.17 in", and ", with engraving". */
    static juce::String sizeText (const juce::Path& outline, const juce::Path& engrave, int displayUnit);

    static constexpr int dialogWidth = 500;
    static constexpr int dialogHeight = 580;
    static constexpr int maxNameLength = 80;
    static constexpr const char* titleText = "Save as User Shape";
    static constexpr const char* helpText = "White is cut and gray is engraved, as the shape will place from the shelf. "
                                            "Save Shape adds it to User Shapes; the sheet is unchanged.";

    const juce::Path outline, engrave;
    const juce::Rectangle<int> previewArea { 54, 90, 392, 300 };

    juce::Label* title = nullptr;
    juce::Label* help = nullptr;
    juce::Label* size = nullptr;
    juce::Label* nameLabel = nullptr;
    VeltraTextEditor* nameBox = nullptr;
    KvThreeImageButton* saveButton = nullptr;
    KvThreeImageButton* cancelButton = nullptr;

private:
    VeltraDesignEditor& editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptureDialog)
};
