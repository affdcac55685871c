// The captured shape's SVG document, its file name and saving it into the user shape library.

#include "editor/LassoTestSupport.h"

#include "editor/VeltraUserShapes.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/text/VeltraTextEditor.h"

using DesignEditorTest::Fixture;
using namespace LassoTest;

namespace
{
    /** An editor whose user shape library is a fresh temporary folder. */
    struct LibraryFixture : Fixture
    {
        // The base fixture has already built the editor here. The folder must exist and be handed
        // over before open(), and the lambda reads it through this, so a fixture must not be
        // copied or moved.
        LibraryFixture()
        {
            folder.createDirectory();
            editor->userShapeFolder = [this] { return folder; };
            open (emptySheet());
        }

        // The editor goes first, while the folder it asks for through the lambda is still a live
        // member. Left to the base class, it would be destroyed only after this class's members
        // were gone.
        ~LibraryFixture()
        {
            editor.reset();
            folder.deleteRecursively();
        }

        juce::StringArray fileNames() const
        {
            juce::StringArray names;
            for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
                names.add (file.getFileName());
            names.sort (false);
            return names;
        }

        // Waits for the shelf's flag to drop, which says that the import ended but not that it
        // stored anything. The flag is also down before an import starts, so callers first check
        // that a save has begun.
        bool importDone()
        {
            return DesignEditorTest::runUntil ([this] { return ! editor->shapeShelf->importing; }, 30000);
        }

        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("veltra-captured-shapes", "");
    };
}

//==============================================================================
TEST (VeltraCapturedShape, TheDocumentIsWrittenByteForByte)
{
    // The rectangle lies away from the origin to show that the document moves it: 30 to 50 across
    // and 40 to 50 down are written as 0 to 20 and 0 to 10.
    juce::Path rectangle;
    rectangle.startNewSubPath (30.0f, 40.0f);
    rectangle.lineTo (50.0f, 40.0f);
    rectangle.lineTo (50.0f, 50.0f);
    rectangle.lineTo (30.0f, 50.0f);
    rectangle.closeSubPath();

    EXPECT_EQ (VeltraDesignEditor::capturedShapeSvg (rectangle, {}),
               juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20.0000mm\" height=\"10.0000mm\" viewBox=\"0 0 20.0000 10.0000\">\n"
               "  <path fill=\"#000000\" fill-rule=\"nonzero\" d=\"M 0.0000 0.0000 L 20.0000 0.0000 L 20.0000 10.0000 "
               "L 0.0000 10.0000 Z\"/>\n"
               "</svg>\n"));

    // The engraving moves with the outline, may leave its box and comes second, in grey.
    auto engraving = rectangle;
    // Scaling comes before the shift: x runs from 30 * 0.5 + 10 = 25 to 35 and y from 40 * 0.2 +
    // 34 = 42 to 44. Less the outline's corner at 30, 40 that gives -5 to 5 and 2 to 4.
    engraving.applyTransform (juce::AffineTransform::scale (0.5f, 0.2f).translated (10.0f, 34.0f));
    engraving.setUsingNonZeroWinding (false);

    EXPECT_EQ (VeltraDesignEditor::capturedShapeSvg (rectangle, engraving),
               juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20.0000mm\" height=\"10.0000mm\" viewBox=\"0 0 20.0000 10.0000\">\n"
               "  <path fill=\"#000000\" fill-rule=\"nonzero\" d=\"M 0.0000 0.0000 L 20.0000 0.0000 L 20.0000 10.0000 "
               "L 0.0000 10.0000 Z\"/>\n"
               "  <path fill=\"#808080\" fill-rule=\"evenodd\" d=\"M -5.0000 2.0000 L 5.0000 2.0000 L 5.0000 4.0000 "
               "L -5.0000 4.0000 Z\"/>\n"
               "</svg>\n"));
}

TEST (VeltraCapturedShape, NumbersHaveFourDecimalsRoundedHalfUp)
{
    struct Case
    {
        float value;
        const char* text;
    };

    const Case cases[] {
        { 2.5f, "2.5000" },
        { 0.00004f, "0.0000" },
        { 1234.56789f, "1234.5679" },
        { -3.25f, "-3.2500" },
        { 0.0f, "0.0000" },
    };

    for (const auto& c : cases)
    {
        // Puts the value into a move, a control point and an end point, so one element covers M, Q
        // and C. svgPathElement() writes coordinates as they are, without the shift that
        // capturedShapeSvg() applies.
        juce::Path path;
        path.startNewSubPath (c.value, 1.0f);
        path.quadraticTo (1.0f, c.value, 2.0f, 2.0f);
        path.cubicTo (0.5f, 0.5f, 0.25f, 0.75f, c.value, c.value);

        const auto v = juce::String (c.text);
        EXPECT_EQ (VeltraDesignEditor::svgPathElement (path, "#000000"),
                   "  <path fill=\"#000000\" fill-rule=\"nonzero\" d=\"M " + v + " 1.0000 Q 1.0000 " + v
                       + " 2.0000 2.0000 C 0.5000 0.5000 0.2500 0.7500 " + v + " " + v + "\"/>\n")
            << c.text;
    }
}

TEST (VeltraCapturedShape, FileNamesAreCleanedAndNeverEmpty)
{
    struct Case
    {
        juce::String name, file;
    };

    // The limit is 128 characters before .svg is added. This one has 126 + 6 = 132, and its short
    // ending survives: 124 letters and .tar make 128 again. In longFarDot the dot stands near the
    // start, so the name is simply cut at 128.
    const juce::String long130 = juce::String::repeatedString ("a", 126) + "bc.tar";
    const juce::String longNoDot = juce::String::repeatedString ("x", 140);
    const juce::String longFarDot = "a." + juce::String::repeatedString ("y", 140);

    // Forbidden characters vanish without a replacement, as do a leading dot, outer spaces and the
    // tab; a name with nothing left gets a stock name. The backslash between the question marks
    // keeps them from being read as a trigraph.
    const Case cases[] {
        { "Leaf: big", "Leaf big.svg" },
        { "?\?//", "Captured Shape.svg" },
        { "  Oak  ", "Oak.svg" },
        { "a\"b@c#d,e;f:g<h>i*j^k|l?m\\n/o", "abcdefghijklmno.svg" },
        { ".hidden", "hidden.svg" },
        { "tab\there", "tabhere.svg" },
        { juce::String::repeatedString ("a", 128), juce::String::repeatedString ("a", 128) + ".svg" },
        { long130, juce::String::repeatedString ("a", 124) + ".tar.svg" },
        { longNoDot, juce::String::repeatedString ("x", 128) + ".svg" },
        { longFarDot, ("a." + juce::String::repeatedString ("y", 126)) + ".svg" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (VeltraDesignEditor::capturedShapeFileName (c.name), c.file) << c.name;

    // Several bytes per character: the library's cap of 200 bytes holds.
    const auto wide = VeltraDesignEditor::capturedShapeFileName (juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 128));
    // The letter takes two bytes in UTF-8, so 128 of them pass the character limit but come to 256
    // bytes. The ending has to survive the byte cut as well.
    EXPECT_LE ((int) wide.getNumBytesAsUTF8(), VeltraUserShapes::maxLibraryNameBytes);
    EXPECT_TRUE (wide.endsWith (".svg"));
}

TEST (VeltraCapturedShape, SavingStoresTheDocumentAndNeverOverwrites)
{
    LibraryFixture f;
    const auto outline = rectanglePath ({ 30.0f, 40.0f, 20.0f, 10.0f });

    for (const auto* name : { "Leaf: big", "Leaf: big", "?\?//" })
    {
        f.editor->saveCapturedShape (outline, {}, name);
        // The status quotes the name as passed in, while the file gets the cleaned one.
        EXPECT_EQ (statusText (f), "Saving \"" + juce::String (name) + "\" to User Shapes...");
        EXPECT_TRUE (f.editor->shapeShelf->importing);
        ASSERT_TRUE (f.importDone()) << name;
    }

    // The bracket sorts before the dot, so the numbered copy stands ahead of the first one.
    EXPECT_EQ (f.fileNames(), juce::StringArray ("Captured Shape.svg", "Leaf big(2).svg", "Leaf big.svg"));

    for (const auto& name : { "Leaf big.svg", "Leaf big(2).svg" })
        EXPECT_EQ (f.folder.getChildFile (name).loadFileAsString(), VeltraDesignEditor::capturedShapeSvg (outline, {}))
            << name;

    // The library reads the shape back with its proportions.
    const auto entry = VeltraUserShapes::loadShapeFile (f.folder.getChildFile ("Leaf big.svg"), [] { return false; }, nullptr);
    ASSERT_TRUE (entry.isUsable()) << entry.error;
    EXPECT_NEAR (entry.outline.getBounds().getWidth() / entry.outline.getBounds().getHeight(), 2.0f, 0.01f);
}

TEST (VeltraCapturedShape, NothingIsSavedWithoutAnOutlineOrANameOrWhileTheShelfImports)
{
    LibraryFixture f;
    const auto outline = rectanglePath ({ 30.0f, 40.0f, 20.0f, 10.0f });

    struct Case
    {
        const char* what;
        juce::Path outline;
        juce::String name;
        bool importing;
        const char* status;
        bool dialogStays;
    };

    juce::Path flat;
    flat.startNewSubPath (0.0f, 0.0f);
    flat.lineTo (10.0f, 0.0f);

    // The first three give up silently and close the dialog; a running import keeps it open with a
    // message, so that the shape can be saved later.
    const Case cases[] {
        { "no outline", {}, "Leaf", false, "", false },
        { "a flat outline", flat, "Leaf", false, "", false },
        { "no name", outline, "", false, "", false },
        { "importing", outline, "Leaf", true, "Wait for the current import to finish before saving a shape.", true },
    };

    for (const auto& c : cases)
    {
        // The dialog is built from the good outline, and anew for each case since an earlier one
        // may have hidden it. Only the call below gets the case's own outline and name.
        f.editor->captureDialog = std::make_unique<VeltraDesignEditor::CaptureDialog> (*f.editor, outline, juce::Path(), "Leaf");
        f.editor->addAndMakeVisible (*f.editor->captureDialog);
        f.editor->shapeShelf->importing = c.importing;
        // Clears the last text, so an empty status proves that the call wrote none.
        f.editor->status->setText ({}, juce::dontSendNotification);

        f.editor->saveCapturedShape (c.outline, {}, c.name);

        EXPECT_EQ (statusText (f), c.status) << c.what;
        EXPECT_EQ (f.editor->captureDialog->isVisible(), c.dialogStays) << c.what;
        EXPECT_TRUE (f.fileNames().isEmpty()) << c.what;
    }
}

TEST (VeltraCapturedShape, TheDialogsSaveButtonSavesUnderTheCleanedName)
{
    LibraryFixture f;
    auto design = emptySheet();
    design.items.push_back (artwork (design, rectanglePath ({ 20.0f, 20.0f, 40.0f, 30.0f }), "Leaf: big"));
    f.open (design);
    f.editor->setTool (10);
    f.editor->lassoCapture (strokeAround (f.editor->design, { 10.0f, 10.0f, 60.0f, 50.0f }));
    ASSERT_NE (f.editor->captureDialog, nullptr);
    auto& dialog = *f.editor->captureDialog;
    EXPECT_EQ (dialog.nameBox->getText(), "Leaf: big");

    // A name of removed characters only keeps the dialog open.
    dialog.nameBox->setText ("?\?//");
    // saveCapturedShape() would store such a name under the stock one, so the refusal here is the
    // dialog's own.
    dialog.buttonClicked (dialog.saveButton);
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_FALSE (f.editor->shapeShelf->importing);

    dialog.nameBox->setText ("  Leaf: big ");
    dialog.buttonClicked (dialog.saveButton);
    EXPECT_FALSE (dialog.isVisible());
    // The dialog hands over the cleaned and trimmed name, so the status differs from that of a
    // direct call with the raw name.
    EXPECT_EQ (statusText (f), "Saving \"Leaf big\" to User Shapes...");
    ASSERT_TRUE (f.importDone());
    EXPECT_EQ (f.fileNames(), juce::StringArray ("Leaf big.svg"));

    // 40 x 30 mm as drawn.
    const auto text = f.folder.getChildFile ("Leaf big.svg").loadFileAsString();
    EXPECT_TRUE (text.contains ("width=\"40.0000mm\" height=\"30.0000mm\" viewBox=\"0 0 40.0000 30.0000\"")) << text;
}
