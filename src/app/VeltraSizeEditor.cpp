/*
 * Keeps a canvas size in millimetres behind two text fields and a unit box. The stored document is
 * written out as text in the chosen unit, and the text is turned back into millimetres only when
 * somebody asks or the unit changes. The shown texts and the typed flags record which fields the
 * user has touched, so an untouched length bypasses the rounded text.
 */
#include "app/VeltraSizeEditor.h"

#include "layers/VeltraCanvasRule.h"
#include "widgets/base/KvFocusKeeper.h"

namespace
{
    double unitFactor (bool inInches) noexcept
    {
        // Units per millimetre: multiply by it to show a length, divide by it to read one.
        return inInches ? VeltraSizeEditor::inchesPerMillimetre : 1.0;
    }

    /** Digits and at most one point, with at least one digit. */
    bool isNumberText (const juce::String& text)
    {
        // Both searches give -1 when there is no point, so "210" passes, as do ".5" and "5."; "",
        // "." and "1.2.3" fail.
        return text.containsAnyOf ("0123456789")
            && text.containsOnly ("0123456789.")
            && text.indexOfChar ('.') == text.lastIndexOfChar ('.');
    }
}

VeltraSizeEditor::VeltraSizeEditor()
{
    for (auto* label : { &widthLabel, &heightLabel })
    {
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setFont (juce::Font (13.0f));
        addAndMakeVisible (label);
    }

    for (auto* field : { &widthEditor, &heightEditor })
    {
        field->setMultiLine (false);
        field->setInputRestrictions (maxFieldLength, "0123456789.");
        field->setSelectAllWhenFocused (true);
        field->addListener (this);
        addAndMakeVisible (field);
    }

    // Tab and Shift+Tab go width, height, unit and back, not out into the window.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    unitBox.addItem ("Millimeters", millimetresId);
    unitBox.addItem ("Inches", inchesId);
    unitBox.addListener (this);
    addAndMakeVisible (unitBox);

    showUnit();
    rewriteFields();
}

VeltraSizeEditor::~VeltraSizeEditor()
{
    unitBox.removeListener (this);
    widthEditor.removeListener (this);
    heightEditor.removeListener (this);
}

juce::String VeltraSizeEditor::formatLength (double millimetres, bool inInches)
{
    // Zeros go first and the point after them, which protects whole numbers: 210 becomes
    // "210.0000", then "210.", then "210". In inches 297 mm becomes "11.6929".
    auto text = juce::String (millimetres * unitFactor (inInches), 4);
    text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text;
}

void VeltraSizeEditor::setDocument (const VeltraDocument& newDocument)
{
    document = newDocument;
    showUnit();
    rewriteFields();
}

void VeltraSizeEditor::showUnit()
{
    // Sent silently, since a notification would run comboBoxChanged and convert the fields again.
    unitBox.setSelectedId (document.displayUnitIsInches ? inchesId : millimetresId, juce::dontSendNotification);
}

void VeltraSizeEditor::rewriteFields()
{
    shownWidthText = formatLength (document.widthMM, document.displayUnitIsInches);
    shownHeightText = formatLength (document.heightMM, document.displayUnitIsInches);
    widthEditor.setText (shownWidthText, false);
    heightEditor.setText (shownHeightText, false);
    widthTyped = heightTyped = false;
}

bool VeltraSizeEditor::readDocument (VeltraDocument& out) const
{
    const auto widthText = widthEditor.getText();
    const auto heightText = heightEditor.getText();

    if (! isNumberText (widthText) || ! isNumberText (heightText))
        return false;

    out = document;
    // The unit comes from the document, not from the box: during comboBoxChanged the box already
    // shows the new unit while the texts are still in the old one.
    const double factor = unitFactor (document.displayUnitIsInches);

    // Reading an untouched "11.6929" inches back would turn 297 mm into about 296.9997 mm, so the
    // copied length stands unless the field was typed in or its text differs.
    if (widthTyped || widthText != shownWidthText)
        out.widthMM = widthText.getDoubleValue() / factor;
    if (heightTyped || heightText != shownHeightText)
        out.heightMM = heightText.getDoubleValue() / factor;

    // A refused size still leaves the typed values in out, so callers must go by the result.
    return VeltraCanvasRule::pixelSize (out.widthMM, out.heightMM).has_value();
}

void VeltraSizeEditor::focusWidth()
{
    KvFocusKeeper::keep (widthEditor);
}

void VeltraSizeEditor::comboBoxChanged (juce::ComboBox*)
{
    VeltraDocument read;
    // Text that can't be read as an acceptable size can't be converted either, so the box returns
    // to the unit the fields are still in.
    if (! readDocument (read))
    {
        showUnit();
        return;
    }

    document = read;
    document.displayUnitIsInches = unitBox.getSelectedId() == inchesId;
    rewriteFields();
}

// The flag is set before onChange runs, so a readDocument call made from there already counts the
// field as typed.
void VeltraSizeEditor::textEditorTextChanged (juce::TextEditor& field)
{
    (&field == &widthEditor ? widthTyped : heightTyped) = true;

    if (onChange)
        onChange();
}

void VeltraSizeEditor::textEditorReturnKeyPressed (juce::TextEditor&)
{
    if (onReturn)
        onReturn();
}

void VeltraSizeEditor::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    if (onEscape)
        onEscape();
}

void VeltraSizeEditor::resized()
{
    // The 144 is the 120 wide unit box and two gaps of 12. At a width of 400 each column is 128,
    // the height field spans 140 to 268 and the box starts at 280.
    const int column = (getWidth() - 144) / 2;
    widthLabel.setBounds (0, 0, column, 22);
    heightLabel.setBounds (column + 12, 0, column, 22);
    widthEditor.setBounds (0, 24, column, 28);
    heightEditor.setBounds (column + 12, 24, column, 28);
    unitBox.setBounds (getWidth() - 120, 24, 120, 28);
}
