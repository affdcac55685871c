// "Save as User Shape" and the shape files the editor writes into User Shapes.

#include "editor/DesignEditorTestSupport.h"
#include "support/VeltraTestSupport.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/text/VeltraTextEditor.h"

using DesignEditorTest::Fixture;

namespace
{
    /** While alive the support folder, and so User Shapes, is a fresh folder of its own. */
    struct ScopedLibrary
    {
        ScopedLibrary()
        {
            // The old value is copied into a String before setenv() runs, since that call may
            // invalidate the pointer from getenv().
            if (const char* old = std::getenv ("XDG_CONFIG_HOME"))
                previous = old;
            ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
        }

        ~ScopedLibrary()
        {
            // An empty string stands for a variable that was unset or empty. The XDG rules treat
            // both alike, so removing it restores the earlier behaviour.
            if (previous.isEmpty())
                ::unsetenv ("XDG_CONFIG_HOME");
            else
                ::setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
        }

        juce::File library() const      { return folder.getChildFile ("Quor Veltra Studio/User Shapes"); }

        juce::StringArray names() const
        {
            juce::StringArray list;
            // Looks at files directly in the folder; one that does not exist yet gives an empty
            // list.
            for (const auto& f : library().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
                list.add (f.getFileName());
            // The file system promises no order, so the list is sorted, with case respected,
            // before tests compare it.
            list.sort (false);
            return list;
        }

        juce::File folder = VeltraTest::freshFolder ("captureLibrary");
        juce::String previous;
    };

    /** An editor in a window on the screen, so keyboard focus is real. */
    struct ShownEditor : Fixture
    {
        ShownEditor()
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
            open (DesignEditorTest::designWithItems (1));
        }

        ~ShownEditor()
        {
            // This destructor runs before the one of Fixture, so the dialog is closed while its
            // editor still exists and is on the desktop.
            editor->closeCaptureDialog();
            editor->removeFromDesktop();
        }

        // Opens the dialog on an ellipse of 25.4 x 12.7 mm, which is exactly 1.00 x 0.50 in. The
        // unit is set first because the dialog shows its size in it. The reference holds only
        // until the next capture, which deletes this dialog.
        VeltraDesignEditor::CaptureDialog& openDialog (const juce::String& name, int unit = 0)
        {
            editor->displayUnit = unit;
            juce::Path outline, engrave;
            outline.addEllipse (0.0f, 0.0f, 25.4f, 12.7f);
            editor->openCaptureDialog (outline, engrave, name);
            return *editor->captureDialog;
        }

        VeltraTextEditor& nameBox()  { return *editor->captureDialog->nameBox; }
    };

    // Gives easily traced corners: from 10, 20 with size 30 they are 10, 20 then 40, 20 then 25,
    // 50.
    juce::Path triangle (float x, float y, float size)
    {
        juce::Path p;
        p.startNewSubPath (x, y);
        p.lineTo (x + size, y);
        p.lineTo (x + size * 0.5f, y + size);
        p.closeSubPath();
        return p;
    }

    // Supplies four pieces: opaque black, an empty path, red with even-odd winding, and
    // half-transparent black. The empty one counts in pieceCount but gets no path in the SVG, so
    // three are written.
    VeltraTraceResult traceOf (int width, int height)
    {
        VeltraTraceResult result;
        result.width = width;
        result.height = height;
        result.pieces.push_back ({ triangle (10.0f, 20.0f, 30.0f), juce::Colours::black });
        result.pieces.push_back ({ juce::Path(), juce::Colours::black });
        auto holes = triangle (1.25f, 2.5f, 4.0f);
        // A juce::Path starts with non-zero winding, so only this piece must come out with the
        // even-odd fill rule.
        holes.setUsingNonZeroWinding (false);
        result.pieces.push_back ({ holes, juce::Colour (0xffff0000) });
        result.pieces.push_back ({ triangle (0.0f, 0.0f, 1.0f), juce::Colour (0x80000000) });
        result.pieceCount = (int) result.pieces.size();
        return result;
    }
}

TEST (VeltraCaptureDialog, ShowsItsSizeInTheEditorsUnit)
{
    struct Case { float width, height; bool engraving; int unit; const char* text; };
    // Inches have two decimals and millimetres one: 80.5 / 25.4 = 3.169 shows as 3.17, and 0.04 mm
    // as 0.0.
    const Case cases[] {
        { 25.4f, 12.7f, false, 1, "1.00 x 0.50 in" },
        { 120.0f, 80.5f, true, 0, "120.0 x 80.5 mm, with engraving" },
        { 120.0f, 80.5f, true, 1, "4.72 x 3.17 in, with engraving" },
        { 0.04f, 3.0f, false, 0, "0.0 x 3.0 mm" },
    };

    for (const auto& c : cases)
    {
        juce::Path outline, engrave;
        // The outline starts away from the origin, so a size taken from its right and bottom edges
        // instead of its width and height would fail.
        outline.addRectangle (5.0f, 7.0f, c.width, c.height);
        if (c.engraving)
            engrave.addEllipse (6.0f, 8.0f, 2.0f, 2.0f);

        EXPECT_EQ (VeltraDesignEditor::CaptureDialog::sizeText (outline, engrave, c.unit), c.text) << c.text;
    }
}

TEST (VeltraCaptureDialog, IsBuiltWithItsTextsPlacesAndANameOfAtMost80Characters)
{
    ShownEditor f;
    auto& dialog = f.openDialog ("Star", 1);

    EXPECT_EQ (dialog.getBounds().getWidth(), 500);
    EXPECT_EQ (dialog.getBounds().getHeight(), 580);
    EXPECT_EQ (dialog.getBounds().getCentreX(), f.editor->getWidth() / 2);
    EXPECT_GE (dialog.getY(), 0);
    EXPECT_TRUE (dialog.isCurrentlyModal (false));

    struct Case { const char* id; const char* text; juce::Rectangle<int> bounds; };
    // The margins agree across the rows: 54 + 392 = 446 is the right edge of the texts, of the
    // name box (118 + 328) and of the save button (350 + 96), which leaves 54 of the 500 on the
    // right too.
    const Case cases[] {
        { "designCaptureTitle", "Save as User Shape", { 54, 46, 392, 32 } },
        { "designCaptureSize", "1.00 x 0.50 in", { 54, 398, 392, 22 } },
        { "designCaptureHelp", VeltraDesignEditor::CaptureDialog::helpText, { 54, 424, 392, 40 } },
        { "designCaptureNameLabel", "Name", { 54, 474, 60, 28 } },
        { "designCaptureName", "Star", { 118, 474, 328, 28 } },
        { "designCaptureCancel", "Cancel", { 242, 505, 96, 28 } },
        { "designCaptureSave", "Save Shape", { 350, 505, 96, 28 } },
    };

    for (const auto& c : cases)
    {
        auto* control = Fixture::findIn (dialog, c.id);
        ASSERT_NE (control, nullptr) << c.id;
        EXPECT_EQ (control->getBounds(), c.bounds) << c.id;

        // The lookup returns a plain component, so its type decides how the text is read.
        if (auto* label = dynamic_cast<juce::Label*> (control))
            EXPECT_EQ (label->getText(), c.text) << c.id;
        else if (auto* box = dynamic_cast<juce::TextEditor*> (control))
            EXPECT_EQ (box->getText(), c.text) << c.id;
        else if (auto* button = dynamic_cast<KvThreeImageButton*> (control))
            EXPECT_EQ (button->getLabel()->getText(), c.text) << c.id;
    }

    // 80 characters stay whole; the 81st is refused.
    const juce::String eighty = juce::String::repeatedString ("abcdefghij", 8);
    f.nameBox().setText ({}, false);
    // Text goes in as if typed, because a juce::TextEditor applies its input filter to inserted
    // text and not to setText().
    f.nameBox().insertTextAtCaret (eighty);
    EXPECT_EQ (f.nameBox().getText(), eighty);
    f.nameBox().insertTextAtCaret ("k");
    EXPECT_EQ (f.nameBox().getText(), eighty);

    // The preview shows the outline white on black.
    const auto picture = WidgetTest::paint (dialog);
    // The first point is inside the ellipse, the second in a corner of the preview that the
    // ellipse leaves free. Alpha is forced to 255 on both, so only the colour is compared.
    EXPECT_EQ (picture.getPixelAt (250, 240).withAlpha ((juce::uint8) 255), juce::Colours::white);
    EXPECT_EQ (picture.getPixelAt (60, 96).withAlpha ((juce::uint8) 255), juce::Colours::black);
}

TEST (VeltraCaptureDialog, AnUnusableNameSavesNothingAndFocusesTheNameBox)
{
    // Spaces only, characters that file names cannot use, and nothing at all: each leaves no
    // usable name. Each round has its own editor, so no focus or dialog carries over.
    for (const char* name : { "   ", "<>|?*", "" })
    {
        ShownEditor f;
        auto& dialog = f.openDialog (name);
        // Opening the dialog already focuses the name box. Moving the focus away first means the
        // last check sees the focus that the refused save set.
        f.editor->grabKeyboardFocus();

        ASSERT_TRUE (WidgetTest::clickButton (*dialog.saveButton));
        EXPECT_TRUE (dialog.isVisible()) << name;
        EXPECT_TRUE (dialog.isCurrentlyModal (false)) << name;
        EXPECT_TRUE (f.nameBox().hasKeyboardFocus (true)) << name;
    }
}

TEST (VeltraCaptureDialog, EscapeCancelsFromTheNameBoxOrTheDialog)
{
    ShownEditor f;

    for (bool inNameBox : { true, false })
    {
        // The reference is still read after the cancel, which relies on the dialog being hidden
        // and not deleted at that point.
        auto& dialog = f.openDialog ("Star");
        const juce::KeyPress escape (juce::KeyPress::escapeKey);

        if (inNameBox)
            f.nameBox().keyPressed (escape);
        else
            EXPECT_TRUE (dialog.keyPressed (escape));

        // The name box reports its keys through a posted message.
        EXPECT_TRUE (WidgetTest::runLoopUntil ([&] { return ! dialog.isVisible(); })) << inNameBox;
        EXPECT_FALSE (dialog.isCurrentlyModal (false)) << inNameBox;
        EXPECT_EQ (f.host.modalCount, 0);
        // With false the children do not count, so the focus must be back on the editor itself.
        EXPECT_TRUE (f.editor->hasKeyboardFocus (false)) << inNameBox;
    }

    // Other keys are not the dialog's.
    auto& dialog = f.openDialog ("Star");
    // Returning false leaves the key unhandled, and JUCE then offers it to the parent components.
    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (dialog.isVisible());
}

TEST (VeltraCaptureDialog, ANewCaptureReplacesTheOpenDialog)
{
    ShownEditor f;
    f.openDialog ("First");
    // A SafePointer turns null when its component is deleted, so the check below tells a deleted
    // dialog from one that is merely hidden. A plain reference would dangle here.
    juce::Component::SafePointer<juce::Component> first (f.editor->captureDialog.get());
    f.openDialog ("Second");

    EXPECT_EQ (first, nullptr);
    EXPECT_EQ (f.nameBox().getText(), "Second");
    // One and not two: the replaced dialog has given back its modal count.
    EXPECT_EQ (f.host.modalCount, 1);
}

//==============================================================================
TEST (VeltraTracedShape, WritesTheGridSizeAndOnePathPerPieceByteForByte)
{
    // Opaque black stays black, while the red and the half-transparent piece both become the grey
    // #808080. Coordinates have two decimals, and the size comes from the trace result, not from
    // the extent of its paths.
    const auto text = VeltraDesignEditor::tracedShapeSvg (traceOf (640, 480));
    EXPECT_EQ (text,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"480\" viewBox=\"0 0 640 480\">\n"
               "  <path fill=\"#000000\" fill-rule=\"nonzero\" d=\"M 10.00 20.00 L 40.00 20.00 L 25.00 50.00 Z\"/>\n"
               "  <path fill=\"#808080\" fill-rule=\"evenodd\" d=\"M 1.25 2.50 L 5.25 2.50 L 3.25 6.50 Z\"/>\n"
               "  <path fill=\"#808080\" fill-rule=\"nonzero\" d=\"M 0.00 0.00 L 1.00 0.00 L 0.50 1.00 Z\"/>\n"
               "</svg>\n");
}

TEST (VeltraTracedShape, IsFiledUnderACleanFreeNameAndOnlyWhenUsable)
{
    ScopedLibrary scoped;
    Fixture f;
    // Sends the saved files into the scoped folder, where the test looks for them.
    f.editor->userShapeFolder = [&scoped] { return scoped.library(); };
    f.open (DesignEditorTest::designWithItems (0));
    auto& shelf = *f.editor->shapeShelf;

    struct Case { const char* name; const char* saved; };
    // The order matters because the rows share one folder: the second Logo finds the name taken
    // and gets (2). The last two names have no usable character left and fall back to Traced
    // Shape, the second of them again with a number.
    const Case cases[] {
        { "Logo", "Logo.svg" },
        { "Logo", "Logo(2).svg" },
        { ".star", "star.svg" },
        { "  a/b:c  ", "abc.svg" },
        { "   ", "Traced Shape.svg" },
        { "?*<>", "Traced Shape(2).svg" },
    };

    for (const auto& c : cases)
    {
        const auto before = scoped.names();
        f.editor->saveTracedShape (shelf, traceOf (640, 480), c.name);
        // The flag is up as soon as the call returns, and the file is complete only when it drops,
        // so the message loop has to run in between.
        EXPECT_TRUE (shelf.importing) << c.name;
        ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return ! shelf.importing; })) << c.name;

        const auto saved = scoped.library().getChildFile (c.saved);
        ASSERT_TRUE (saved.existsAsFile()) << c.name << " -> " << c.saved << ": " << scoped.names().joinIntoString (", ");
        // One more file than before shows that the save neither overwrote an earlier shape nor
        // left a second file behind.
        EXPECT_EQ (scoped.names().size(), before.size() + 1) << c.name;
        EXPECT_EQ (saved.loadFileAsString(), VeltraDesignEditor::tracedShapeSvg (traceOf (640, 480)));
    }

    // Nothing for an unusable result, or while the shelf imports.
    auto empty = traceOf (640, 480);
    // pieceCount still says 4 here, so the refusal has to come from the empty list itself.
    empty.pieces.clear();
    f.editor->saveTracedShape (shelf, empty, "Empty");
    f.editor->saveTracedShape (shelf, traceOf (0, 480), "No width");
    f.editor->saveTracedShape (shelf, traceOf (640, -1), "No height");
    // A save that starts raises the flag at once, as checked above, so a lowered flag shows that
    // none of the three calls began one.
    EXPECT_FALSE (shelf.importing);

    // Raised by hand with no import running, so the call must return by itself and leave nothing
    // to be written later.
    shelf.importing = true;
    f.editor->saveTracedShape (shelf, traceOf (640, 480), "Busy");
    shelf.importing = false;
    EXPECT_EQ (scoped.names().size(), juce::numElementsInArray (cases));
}

TEST (VeltraCaptureDialog, ReturnSavesAndTheSameNameAgainKeepsBothFiles)
{
    ScopedLibrary scoped;
    ShownEditor f;

    for (const char* expected : { "Star.svg", "Star(2).svg" })
    {
        auto& dialog = f.openDialog ("Star");
        ASSERT_TRUE (f.nameBox().hasKeyboardFocus (false));
        // The whole name is selected, so typing replaces it.
        EXPECT_EQ (f.nameBox().getHighlightedText(), "Star");

        f.nameBox().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! dialog.isVisible(); })) << expected;

        // The library's loader writes the file; the next save waits for it.
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! f.editor->shapeShelf->importing; })) << expected;
        EXPECT_TRUE (scoped.library().getChildFile (expected).existsAsFile()) << scoped.names().joinIntoString (", ");
    }

    // In a case-sensitive sort the bracket comes before the full stop, which puts the second file
    // first.
    EXPECT_EQ (scoped.names().joinIntoString (", "), "Star(2).svg, Star.svg");
}
