/*
 * Checks the size editor, which turns two text fields and a unit box into a VeltraDocument. Text
 * goes in either silently through setText or through typeInto, which must also reach the listeners
 * of the field; readDocument then tells whether the entry is usable and fills in the record.
 * setDocument and getDocument cover the other direction, and a unit switch is run by changing the
 * box and calling comboBoxChanged by hand. The later tests cover the owner's callbacks, the
 * layout, the look of the unit box and the seeds for a fuzzer.
 */
#include <gtest/gtest.h>

#include "app/ProjectTestSupport.h"
#include "app/VeltraSizeEditor.h"
#include "layers/VeltraCanvasRule.h"
#include "support/VeltraFuzzReplay.h"
#include "widgets/WidgetTestSupport.h"

#include <cstring>

namespace
{
    // A field that changes without telling its listeners fails here. The test still goes on
    // afterwards, because this is an EXPECT and not an ASSERT.
    void typeInto (juce::TextEditor& field, const juce::String& text)
    {
        EXPECT_TRUE (WidgetTest::typeInto (field, text)) << "the field never told its listeners";
    }
}

TEST (VeltraSizeEditor, AcceptsExactlyTheSizesTheCanvasRuleTurnsIntoPixels)
{
    struct Case { const char* width; const char* height; bool accepted; int pixelsWide; int pixelsHigh; };
    // Plain sizes come out at 150 pixels per inch: 297 / 25.4 * 150 = 1753.9, so 1754. The
    // extremes are adjusted instead: 1 mm would be 6 pixels and becomes 64, and 10000 x 10000 is
    // brought down to 2000 x 2000, although 600 x 100 may be 3543 wide. Each side of 10000 x 1 is
    // acceptable by itself, so that row is refused for its proportions, as are the two 100:1 rows
    // below it, while 6:1 passes.
    const Case cases[] = {
        { "297", "210", true, 1754, 1240 },
        { "250", "250", true, 1476, 1476 },
        { "10000", "10000", true, 2000, 2000 },
        { "1", "1", true, 64, 64 },
        { "600", "100", true, 3543, 591 },
        { "10000", "1", false, 0, 0 },
        { "1000", "10", false, 0, 0 },
        { "10000", "100", false, 0, 0 },
        { "0.5", "210", false, 0, 0 },
        { "297", "10000.5", false, 0, 0 },
        { "", "210", false, 0, 0 },
        { ".", "210", false, 0, 0 },
        { "297", "1.2.3", false, 0, 0 },
        { "0", "0", false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        VeltraSizeEditor editor;
        // The false keeps setText from sending a change message, so readDocument has to take the
        // text from the fields themselves and cannot rely on an earlier callback.
        editor.getWidthEditor().setText (c.width, false);
        editor.getHeightEditor().setText (c.height, false);

        VeltraDocument read;
        const bool accepted = editor.readDocument (read);
        EXPECT_EQ (accepted, c.accepted) << c.width << " x " << c.height;

        if (c.accepted)
        {
            const auto pixels = VeltraCanvasRule::pixelSize (read.widthMM, read.heightMM);
            // Has to be an ASSERT, because the next lines dereference the optional, which is
            // undefined when it is empty.
            ASSERT_TRUE (pixels.has_value());
            EXPECT_EQ (pixels->x, c.pixelsWide) << c.width << " x " << c.height;
            EXPECT_EQ (pixels->y, c.pixelsHigh) << c.width << " x " << c.height;
        }
    }
}

TEST (VeltraSizeEditor, TextThatHoldsNoNumberLeavesTheResultUntouched)
{
    for (const char* text : { "", ".", "1.2.3", "..5" })
    {
        VeltraSizeEditor editor;
        // Only the height is spoiled; the width keeps what a fresh editor holds. One unreadable
        // field must be enough to leave the whole record alone, including the width.
        editor.getHeightEditor().setText (text, false);

        // Filled with recognisable values first, so that a partial write before the refusal would
        // show up below.
        auto out = documentOf (123.0, 45.0, true);
        out.laserSetup = "kept";
        EXPECT_FALSE (editor.readDocument (out)) << text;
        EXPECT_EQ (out.widthMM, 123.0) << text;
        EXPECT_EQ (out.laserSetup, "kept") << text;
    }

    // A number that the rule refuses still fills in the record, with the false answer.
    VeltraSizeEditor editor;
    editor.getWidthEditor().setText ("0.5", false);
    VeltraDocument out;
    EXPECT_FALSE (editor.readDocument (out));
    // The text 0.5 comes back as 0.5 mm, so a fresh editor reads its fields as millimetres.
    EXPECT_EQ (out.widthMM, 0.5);
}

TEST (VeltraSizeEditor, TheFieldsFilterLettersAndSignsAndHoldTwelveCharacters)
{
    VeltraSizeEditor editor;
    auto& field = editor.getWidthEditor();

    struct Case { const char* typed; const char* shown; };
    // Refused characters are dropped one by one and the rest is kept: "-12a.5e3" loses the minus,
    // the a and the e, which leaves 12.53 and not an exponent. The thousands comma goes the same
    // way. The thirteenth digit of the last row is cut off, while the twelve before it stay.
    const Case cases[] = {
        { "-12a.5e3", "12.53" },
        { "+297", "297" },
        { "1,000", "1000" },
        { "123456789012", "123456789012" },
        { "1234567890123", "123456789012" },
    };

    for (const auto& c : cases)
    {
        // The same field is used for all rows, so each typed text has to replace the one before
        // it.
        typeInto (field, c.typed);
        EXPECT_EQ (field.getText(), c.shown) << c.typed;
    }
}

TEST (VeltraSizeEditor, ShowsFourDecimalsAtMostAndReadsUnchangedFieldsExactly)
{
    struct Case { double mm; bool inches; const char* shown; };
    // Trailing zeros are dropped after rounding: 100 / 25.4 = 3.93701 gives 3.9370 and is shown as
    // 3.937. The sum 0.1 + 0.2 is slightly more than 0.3 in binary, and the rounding hides that.
    const Case cases[] = {
        { 297.0, false, "297" },
        { 100.0, true, "3.937" },
        { 210.0, true, "8.2677" },
        { 250.0, true, "9.8425" },
        { 0.1 + 0.2, false, "0.3" },
        { 12.5, false, "12.5" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (VeltraSizeEditor::formatLength (c.mm, c.inches), c.shown) << c.mm;

    VeltraSizeEditor editor;
    // 123.456789 mm cannot survive four decimals in inches, so the comparison below only holds if
    // an untouched field gives back the stored length instead of its text. The grid flag and the
    // laser setup must come through as well.
    auto document = documentOf (100.0, 123.456789, true);
    document.showGridAndRulers = false;
    document.laserSetup = "<laser/>";
    editor.setDocument (document);
    EXPECT_EQ (editor.getWidthEditor().getText(), "3.937");
    EXPECT_EQ (editor.getUnitBox().getSelectedId(), VeltraSizeEditor::inchesId);

    VeltraDocument read;
    ASSERT_TRUE (editor.readDocument (read));
    EXPECT_EQ (read, document);  // every field exactly, no rounding through the text

    // Typing the very text that is already shown still counts as an edit. The width is now read
    // from the text, 3.937 * 25.4 = 99.9998, while the untouched height keeps its exact value.
    typeInto (editor.getWidthEditor(), "3.937");
    ASSERT_TRUE (editor.readDocument (read));
    EXPECT_NEAR (read.widthMM, 99.9998, 1e-9);
    EXPECT_EQ (read.heightMM, 123.456789);
}

TEST (VeltraSizeEditor, SwitchingTheUnitConvertsOrIsRefused)
{
    VeltraSizeEditor editor;
    editor.setDocument (documentOf (100.0, 210.0));

    // The box is changed without a notification and the callback is called directly, so the switch
    // runs once and is finished before the checks.
    editor.getUnitBox().setSelectedId (VeltraSizeEditor::inchesId, juce::dontSendNotification);
    editor.comboBoxChanged (&editor.getUnitBox());
    EXPECT_TRUE (editor.getDocument().displayUnitIsInches);
    EXPECT_EQ (editor.getWidthEditor().getText(), "3.937");
    EXPECT_EQ (editor.getHeightEditor().getText(), "8.2677");
    EXPECT_EQ (editor.getDocument().widthMM, 100.0);

    // A typed size is taken along into the new unit.
    typeInto (editor.getWidthEditor(), "10");
    // The typed 10 is still in inches when the box changes, so it has to be read in the old unit
    // and then written in the new one: 10 * 25.4 = 254.
    editor.getUnitBox().setSelectedId (VeltraSizeEditor::millimetresId, juce::dontSendNotification);
    editor.comboBoxChanged (&editor.getUnitBox());
    EXPECT_FALSE (editor.getDocument().displayUnitIsInches);
    EXPECT_EQ (editor.getWidthEditor().getText(), "254");

    struct Case { const char* width; };
    for (const auto& c : { Case { "1.2.3" }, Case { "." }, Case { "0.5" } })
    {
        // All three entries are refused, the first two as unreadable and 0.5 as too small. The box
        // must then jump back to millimetres, so that unit and text still belong together, and the
        // text stays as typed. That also gives the next round its starting unit.
        editor.getWidthEditor().setText (c.width, false);
        editor.getUnitBox().setSelectedId (VeltraSizeEditor::inchesId, juce::dontSendNotification);
        editor.comboBoxChanged (&editor.getUnitBox());

        EXPECT_EQ (editor.getUnitBox().getSelectedId(), VeltraSizeEditor::millimetresId) << c.width;
        EXPECT_FALSE (editor.getDocument().displayUnitIsInches) << c.width;
        EXPECT_EQ (editor.getWidthEditor().getText(), c.width);
    }
}

TEST (VeltraSizeEditor, TypingAndReturnReachTheOwnerOnlyWhenItListens)
{
    VeltraSizeEditor editor;
    // Typing and Return leave the editor's own document as it was; the new text is only picked up
    // by readDocument or a unit switch.
    const auto before = editor.getDocument();

    // Empty function objects: nothing happens, nothing breaks.
    typeInto (editor.getWidthEditor(), "120");
    editor.textEditorReturnKeyPressed (editor.getWidthEditor());
    EXPECT_EQ (editor.getDocument(), before);

    int changes = 0, returns = 0;
    editor.onChange = [&changes] { ++changes; };
    editor.onReturn = [&returns] { ++returns; };

    typeInto (editor.getHeightEditor(), "99");
    EXPECT_GE (changes, 1);
    // One typed text may cause several change calls, so the count is only bounded from below and
    // then remembered, to show that setDocument adds none.
    const auto typed = changes;

    editor.setDocument (documentOf (10, 10));  // the editor's own writing is not typing
    EXPECT_EQ (changes, typed);

    editor.textEditorReturnKeyPressed (editor.getHeightEditor());
    editor.textEditorReturnKeyPressed (editor.getWidthEditor());
    EXPECT_EQ (returns, 2);
}

TEST (VeltraSizeEditor, LaysOutTwoColumnsAndTheUnitBox)
{
    struct Case { int width; int column; };
    // A column is half of what is left after the unit box (120) and two gaps of 12: (360 - 144) /
    // 2 = 108. At 145 only one pixel is left, which the integer division turns into 0, so the
    // fields vanish but never get a negative width.
    for (const auto& c : { Case { 360, 108 }, Case { 392, 124 }, Case { 145, 0 } })
    {
        VeltraSizeEditor editor;
        editor.setBounds (0, 0, c.width, 56);

        EXPECT_EQ (editor.getWidthEditor().getBounds(), juce::Rectangle<int> (0, 24, c.column, 28)) << c.width;
        EXPECT_EQ (editor.getHeightEditor().getBounds(), juce::Rectangle<int> (c.column + 12, 24, c.column, 28)) << c.width;
        EXPECT_EQ (editor.getUnitBox().getBounds(), juce::Rectangle<int> (c.width - 120, 24, 120, 28)) << c.width;
    }

    VeltraSizeEditor editor;
    EXPECT_EQ (editor.getUnitBox().getName(), "Canvas units");
    EXPECT_EQ (editor.getUnitBox().getItemText (0), "Millimeters");
    EXPECT_EQ (editor.getUnitBox().getItemText (1), "Inches");
    EXPECT_EQ (editor.getWidthEditor().getName(), "Canvas width");
    EXPECT_EQ (editor.getHeightEditor().getName(), "Canvas height");
}

TEST (VeltraSizeEditor, InchesShowInTheSameFontAsMillimeters)
{
    // As the Canvas Size dialog shows it: laid out with millimetres, then switched by the user.
    VeltraSizeEditor millimetres, inches;
    // Both editors get the same document and bounds, so the unit is the only difference that can
    // change the label.
    for (auto* editor : { &millimetres, &inches })
    {
        editor->setDocument (documentOf (297.0, 210.0));
        editor->setBounds (0, 0, 392, 56);
    }
    inches.getUnitBox().setSelectedId (VeltraSizeEditor::inchesId);
    // setSelectedId without a second argument sends its notification later, through the message
    // loop. The direct call makes the switch happen before the checks.
    inches.comboBoxChanged (&inches.getUnitBox());
    ASSERT_TRUE (inches.getDocument().displayUnitIsInches);

    const auto* shownMillimetres = millimetres.getUnitBox().getTextLabel();
    const auto* shownInches = inches.getUnitBox().getTextLabel();
    ASSERT_NE (shownMillimetres, nullptr);
    ASSERT_NE (shownInches, nullptr);
    EXPECT_EQ (shownInches->getText(), "Inches");
    EXPECT_EQ (shownInches->getFont().getHeight(), shownMillimetres->getFont().getHeight());
    EXPECT_EQ (shownInches->getFont().getTypefaceName(), shownMillimetres->getFont().getTypefaceName());
    EXPECT_EQ (shownInches->getBounds(), shownMillimetres->getBounds());

    juce::Image picture (juce::Image::ARGB, 392, 128, true);
    {
        // The inner scope ends the Graphics before the picture is handed on. Each snapshot is 56
        // high, at 4 and at 68, which leaves a margin around both.
        juce::Graphics g (picture);
        g.fillAll (juce::Colour (44, 44, 44));
        g.drawImageAt (millimetres.createComponentSnapshot (millimetres.getLocalBounds()), 0, 4);
        g.drawImageAt (inches.createComponentSnapshot (inches.getLocalBounds()), 0, 68);
    }
    WidgetTest::keepShot (picture, "i46-unit-box");
}

int veltraFuzzAppSizeText (const std::uint8_t* data, std::size_t size);

TEST (VeltraSizeEditor, TypedAndPastedTextNeverGivesAnUnusableCanvas)
{
    // Seeds for the fuzzer: sizes at the limits, in both units, and hostile text.
    struct Case { const char* name; const char* bytes; };
    // The literal in the junk row is split because a hex escape takes every hex digit that
    // follows; unsplit, the 0 would become part of \xa9.
    const Case seeds[] = {
        { "a4.txt", "297\n210" },
        { "inches.txt", "111.6929\n8.2677" },         // odd first byte: typed in inches
        { "limits.txt", "10000\n10000" },
        { "narrow.txt", "10000\n1" },
        { "junk.txt", "-1e308\n..\xc3\xa9" "0x1F" },
        { "long.txt", "99999999999999999999.9\n0000000000000000001" },
    };

    for (const auto& seed : seeds)
    {
        // strlen leaves out the closing zero, so the seed holds just the visible bytes. A seed
        // with a zero inside would be cut short here.
        const juce::MemoryBlock bytes (seed.bytes, std::strlen (seed.bytes));
        VeltraTest::offerFuzzSeed ("app_size_text", veltraFuzzAppSizeText, seed.name, bytes);
    }
}
