#pragma once

#include "layers/VeltraDocument.h"
#include "widgets/combo/KvComboBox.h"
#include "widgets/text/VeltraTextEditor.h"

#include <functional>

/**
    Width, height and unit of a canvas, typed in millimetres or inches. It holds a whole
    document record, shows its size in the chosen unit, and reads the typed text back into
    millimetres, accepting only sizes the canvas rule can turn into pixels. A field the user
    has not typed in keeps its stored millimetres exactly, so the 4-decimal display never
    rounds a size; a retyped one means what it says.
*/
class VeltraSizeEditor : public juce::Component,
                         public juce::ComboBox::Listener,
                         public juce::TextEditor::Listener
{
public:
    VeltraSizeEditor();
    ~VeltraSizeEditor() override;

    /** Told when the text of either field changes; may be empty. */
    std::function<void()> onChange;
    /** Told when Return is pressed in either field; may be empty. */
    std::function<void()> onReturn;
    /** Told when Escape is pressed in either field, which keeps the key; may be empty. */
    std::function<void()> onEscape;

    void setDocument (const VeltraDocument& newDocument);

    /** The fields read into a copy of the document; true only for an acceptable size, and
        out is written only when both fields hold a number. */
    bool readDocument (VeltraDocument& out) const;

    const VeltraDocument& getDocument() const noexcept  { return document; }

    /** Puts the keyboard focus in the width field, now or as soon as its window can take it. */
    void focusWidth();

    void comboBoxChanged (juce::ComboBox* box) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;
    void resized() override;

    VeltraTextEditor& getWidthEditor() noexcept         { return widthEditor; }
    VeltraTextEditor& getHeightEditor() noexcept        { return heightEditor; }
    KvComboBox& getUnitBox() noexcept                   { return unitBox; }

    /** A length as the fields show it: 4 decimals at most, no trailing zeros or point. */
    static juce::String formatLength (double millimetres, bool inInches);

    static constexpr int millimetresId = 1, inchesId = 2;
    static constexpr double inchesPerMillimetre = 0.03937007874015748;
    static constexpr int maxFieldLength = 12;

private:
    VeltraDocument document;
    juce::Label widthLabel { "widthLabel", "Width" };
    juce::Label heightLabel { "heightLabel", "Height" };
    VeltraTextEditor widthEditor { "Canvas width" };
    VeltraTextEditor heightEditor { "Canvas height" };
    KvComboBox unitBox { "Canvas units", 380, 0 };
    juce::String shownWidthText, shownHeightText;
    // Typed in since the editor last wrote the field, even when the text came out the same.
    bool widthTyped = false, heightTyped = false;

    void showUnit();
    void rewriteFields();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraSizeEditor)
};
