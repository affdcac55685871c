// Entry of the canvas size fields for a fuzzing engine: the bytes up to the first newline
// are typed or pasted into the width field, the rest into the height field.

#include "VeltraFuzz.h"

#include "app/VeltraSizeEditor.h"
#include "layers/VeltraCanvasRule.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

int veltraFuzzAppSizeText (const std::uint8_t* data, std::size_t size)
{
    // The fields need the framework running. Kept to the end of the process: destroyed among
    // the static objects, it would shut the framework down after parts of it have gone.
    static auto* gui = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (gui);

    const auto text = juce::String::fromUTF8 ((const char*) data, (int) size);
    if (! juce::CharPointer_UTF8::isValidString ((const char*) data, (int) size))
        return 0;

    const auto inches = size > 0 && (data[0] & 1) != 0;
    VeltraDocument start;
    start.displayUnitIsInches = inches;

    VeltraSizeEditor editor;
    editor.setDocument (start);

    auto type = [] (juce::TextEditor& field, const juce::String& typed)
    {
        field.selectAll();
        field.insertTextAtCaret (typed);

        // The field's filter lets only short numbers in.
        if (field.getText().length() > VeltraSizeEditor::maxFieldLength || ! field.getText().containsOnly ("0123456789."))
            std::abort();
    };

    type (editor.getWidthEditor(), text.upToFirstOccurrenceOf ("\n", false, false));
    type (editor.getHeightEditor(), text.fromFirstOccurrenceOf ("\n", false, false));

    VeltraDocument read;
    if (editor.readDocument (read))
    {
        // An accepted size always has a usable canvas.
        const auto pixels = VeltraCanvasRule::pixelSize (read.widthMM, read.heightMM);
        if (! pixels || ! VeltraCanvasRule::pixelsAreUsable (pixels->x, pixels->y) || read.displayUnitIsInches != inches)
            std::abort();
    }

    // A unit change either converts an accepted size or leaves everything as it was.
    editor.getUnitBox().setSelectedId (inches ? VeltraSizeEditor::millimetresId : VeltraSizeEditor::inchesId,
                                       juce::dontSendNotification);
    editor.comboBoxChanged (&editor.getUnitBox());
    if (editor.getDocument().displayUnitIsInches == inches
        && editor.getUnitBox().getSelectedId() != (inches ? VeltraSizeEditor::inchesId : VeltraSizeEditor::millimetresId))
        std::abort();

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzAppSizeText)
