// The design editor's keys, zoom steps, file drops, stamps and image traces.

#include "design/layer/VeltraStampCategories.h"
#include "editor/DesignEditorTestSupport.h"
#include "editor/VeltraDesignEditorCanvas.h"
#include "editor/VeltraShapeShelf.h"
#include "editor/VeltraStampImageList.h"
#include "editor/VeltraUserShapes.h"
#include "vectorize/wizard/VeltraVectorizeWizard.h"
#include "widgets/sliders/VeltraDimensionSlider.h"

using DesignEditorTest::Fixture;

namespace
{
    // JUCE maps this modifier to Command on macOS and to Ctrl elsewhere, so the key presses below
    // match the platform the tests run on.
    const auto cmd = juce::ModifierKeys::commandModifier;

    // Reads the text the user would see. The label is looked up again on each call and
    // dereferenced at once, so it must exist in the fixture's editor.
    juce::String statusOf (Fixture& f)     { return f.find<juce::Label> ("designStatus")->getText(); }

    /** Files of a test, in a folder of their own. */
    struct TempFolder
    {
        // The folder member has its initialiser further down, which runs before this body, so the
        // path is already set when the directory is created.
        TempFolder()    { folder.createDirectory(); }
        // Removes the folder with all files that a test or the editor's import left in it. Tests
        // declare the TempFolder before the Fixture, so the editor is destroyed first and the
        // folder goes last.
        ~TempFolder()   { folder.deleteRecursively(); }

        // Writes a file with exactly these bytes and replaces an older one of the same name. An
        // empty block leaves a file that exists with zero bytes, which is what the empty SVG case
        // needs.
        juce::File withBytes (const juce::String& name, const juce::MemoryBlock& bytes) const
        {
            auto file = folder.getChildFile (name);
            file.deleteFile();
            file.create();

            if (bytes.getSize() > 0)    // replaceWithData deletes the file for no bytes
                file.replaceWithData (bytes.getData(), bytes.getSize());

            return file;
        }

        // Makes an SVG file of exactly the given size in bytes. The document itself takes fewer
        // than 100 bytes; a larger size is filled up behind it, and a smaller one cuts it off, so
        // size 0 gives an empty file.
        juce::File svg (const juce::String& name, size_t size) const
        {
            juce::String text ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"5\"/></svg>");
            juce::MemoryBlock bytes (text.toRawUTF8(), (size_t) text.getNumBytesAsUTF8());

            // Remembers where the document ends before the block is resized, because the padding
            // has to start there.
            const auto header = bytes.getSize();
            bytes.setSize (size);

            // Padded with line breaks after the document.
            for (auto i = header; i < size; ++i)
                bytes[i] = '\n';

            return withBytes (name, bytes);
        }

        // Draws a black ellipse on white, 40 x 30 pixels, so that a trace has one clear shape with
        // strong contrast to find.
        juce::File png (const juce::String& name) const
        {
            juce::Image image (juce::Image::RGB, 40, 30, true);
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);
            g.setColour (juce::Colours::black);
            g.fillEllipse (5.0f, 5.0f, 30.0f, 20.0f);
            juce::MemoryOutputStream out;
            juce::PNGImageFormat().writeImageToStream (image, out);
            return withBytes (name, out.getMemoryBlock());
        }

        /** A user shape library inside the folder, for the editor to save into. */
        juce::File library (VeltraDesignEditor& editor) const
        {
            // The folder is named but not created here. The callback holds its own copy of the
            // path, so it stays valid after this method returns.
            auto shapes = folder.getChildFile ("User Shapes");
            editor.userShapeFolder = [shapes] { return shapes; };
            return shapes;
        }

        // The Uuid gives each instance a folder of its own, so tests that run at the same time
        // cannot delete each other's files.
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("veltra-editor-keys-" + juce::Uuid().toString());
    };

    /** A trace of coloured rectangles on a 100 x 50 grid. */
    VeltraTraceResult traceOf (std::initializer_list<juce::Colour> colours)
    {
        // Lays out one rectangle per colour, 20 wide and 30 apart: three colours cover 0 to 20, 30
        // to 50 and 60 to 80. A fourth would run from 90 to 110 and leave the 100 wide grid.
        VeltraTraceResult result;
        result.width = 100;
        result.height = 50;
        float x = 0.0f;

        for (auto colour : colours)
        {
            VeltraTraceResult::Piece piece;
            piece.path.addRectangle (x, 0.0f, 20.0f, 50.0f);
            piece.colour = colour;
            result.pieces.push_back (piece);
            x += 30.0f;
        }

        result.pieceCount = (juce::int32) result.pieces.size();
        return result;
    }
}

TEST (VeltraDesignEditorKeys, ZoomStepsThroughItsLevels)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (0));
    auto& e = *f.editor;
    // A reference to the canvas's own value, so it follows each key press and can also be set
    // directly to start from a chosen zoom.
    auto& zoom = e.canvas->zoom;

    // Starting at 1.0, the levels upwards. The second 8.0 is the top: the key still counts as
    // handled there, but the zoom stays.
    const double ins[] { 1.5, 2.0, 3.0, 4.0, 6.0, 8.0, 8.0 };

    for (auto expected : ins)
    {
        EXPECT_TRUE (e.keyPressed (juce::KeyPress ('=', cmd, '=')));
        EXPECT_DOUBLE_EQ (zoom, expected);
    }

    struct Case
    {
        double from;
        juce::KeyPress key;
        double expected;
    };

    // From 0.9, which is no level itself, a step goes to the neighbouring level on that side: 1.0
    // upwards, 2/3 downwards. The lowest level, 0.25, holds when stepped down. With Alt added, the
    // reset key leaves the zoom alone, which the row starting at 3.0 shows, since a reset would
    // give 1.0. The number pad keys carry no text character, so they have to be recognised by key
    // code.
    const Case cases[] {
        { 0.9, juce::KeyPress ('+', cmd | juce::ModifierKeys::shiftModifier, '+'), 1.0 },
        { 0.9, juce::KeyPress ('-', cmd, '-'), 2.0 / 3.0 },
        { 1.0, juce::KeyPress (juce::KeyPress::numberPadAdd, cmd, 0), 1.5 },
        { 1.0, juce::KeyPress (juce::KeyPress::numberPadSubtract, cmd, 0), 2.0 / 3.0 },
        { 0.25, juce::KeyPress ('-', cmd, '-'), 0.25 },
        { 1.0, juce::KeyPress ('0', cmd | juce::ModifierKeys::altModifier, '0'), 1.0 },
        { 3.0, juce::KeyPress ('0', cmd | juce::ModifierKeys::altModifier, '0'), 3.0 },
    };

    for (const auto& c : cases)
    {
        zoom = c.from;
        e.keyPressed (c.key);
        EXPECT_NEAR (zoom, c.expected, 1e-9) << c.key.getTextDescription() << " from " << c.from;
    }

    // Ctrl+0 fits and forgets the pan; the main window's zoom goes the same way.
    zoom = 3.0;
    e.canvas->pan = { 40.0f, -20.0f };
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('0', cmd, '0')));
    EXPECT_EQ (zoom, 1.0);
    EXPECT_EQ (e.canvas->pan, juce::Point<float>());

    // Back at 1.0, one step up gives 1.5. While buttonDown is set, the same call has to leave the
    // zoom where it is, so the view cannot change scale in the middle of a drag.
    e.zoomBy (1);
    EXPECT_EQ (zoom, 1.5);
    e.canvas->buttonDown = true;
    e.zoomBy (1);
    EXPECT_EQ (zoom, 1.5);
    e.canvas->buttonDown = false;
}

// One step is 1/2200 of the longer side, in millimetres the same in both directions. On the 300 x
// 150 mm sheet below that is 300 / 2200 = 0.136 mm, which is 1/2200 of the width but 1/1100 of the
// height. Shift makes it five steps.
TEST (VeltraDesignEditorKeys, ArrowsNudgeByTwoThousandTwoHundredthsOfTheLongerSide)
{
    struct Case
    {
        int key;
        juce::ModifierKeys mods;
        double dx, dy;      // in units of 1/2200 of the width and 1/1100 of the height
        bool handled;
    };

    // Arrows with the command or Alt modifier are not handled and must move nothing, so that
    // whatever else listens for them can have them.
    const Case cases[] {
        { juce::KeyPress::rightKey, {}, 1, 0, true },
        { juce::KeyPress::leftKey, {}, -1, 0, true },
        { juce::KeyPress::downKey, {}, 0, 1, true },
        { juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0, -5, true },
        { juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 5, 0, true },
        { juce::KeyPress::rightKey, cmd, 0, 0, false },
        { juce::KeyPress::rightKey, juce::ModifierKeys::altModifier, 0, 0, false },
    };

    for (const auto& c : cases)
    {
        Fixture f;
        auto design = DesignEditorTest::designWithItems (2);
        // The two sides differ on purpose: on a square sheet a step measured against the wrong
        // side would go unnoticed.
        design.widthMM = 300.0;
        design.heightMM = 150.0;
        f.open (design);
        auto& e = *f.editor;
        e.selectItem (1);
        const auto start = e.design.items[1].placement.center;

        EXPECT_EQ (e.keyPressed (juce::KeyPress (c.key, c.mods, 0)), c.handled) << c.key;
        const auto moved = e.design.items[1].placement.center;
        EXPECT_NEAR (moved.x - start.x, c.dx / 2200.0, 1e-7) << c.key;
        EXPECT_NEAR (moved.y - start.y, c.dy / 1100.0, 1e-7) << c.key;
        // Both items of the fixture's design start at the same x, so the other item can be
        // compared with the start of the moved one. It must not move along.
        EXPECT_EQ (e.design.items[0].placement.center.x, start.x);
        // A nudge leaves an undo step waiting, and an arrow that was not handled must not.
        EXPECT_EQ (e.undoDue > 0.0, c.handled);
    }
}

// While a slider of the panel has the keyboard focus, the editor must leave the arrows unhandled,
// or changing a value would also push the selected item across the sheet.
TEST (VeltraDesignEditorKeys, ArrowsGoToAFocusedSlider)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (0));
    auto& e = *f.editor;
    e.addNewItem (VeltraDesignItem::kindText);
    // A component can take the keyboard focus only while it is showing, and that needs a real
    // window on the desktop.
    e.addToDesktop (0);
    e.setVisible (true);

    auto* slider = f.find<VeltraDimensionSlider> ("designTracking")->slider;
    // Showing and focusing go through the window system and may finish later, so both are waited
    // for. Asserting here stops the test before it could blame the key handling for a missing
    // focus.
    ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return e.isShowing() && slider->isShowing(); }));
    slider->setWantsKeyboardFocus (true);
    slider->grabKeyboardFocus();
    ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return slider->hasKeyboardFocus (false); }));

    // The text item added above is the one an arrow would move if the editor took the key.
    const auto start = e.design.items[0].placement.center;
    EXPECT_FALSE (e.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (e.design.items[0].placement.center.x, start.x);

    e.removeFromDesktop();
}

// Each Escape undoes one stage, and the stages come in this order: a pending load, the selection,
// the editor itself. The close counter is checked after each stage to show that no key press did
// two of them.
TEST (VeltraDesignEditorKeys, EscapeCancelsALoadThenClearsTheSelectionThenCloses)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (2));
    auto& e = *f.editor;
    const auto escape = juce::KeyPress (juce::KeyPress::escapeKey);

    // The request is pending as soon as the call returns, so Escape can cancel it before any
    // messages are processed.
    e.requestStamp ("Essentials/Heart");
    EXPECT_TRUE (e.loadingShape);
    EXPECT_TRUE (e.keyPressed (escape));
    EXPECT_FALSE (e.loadingShape);
    // Clearing the flag alone would not do: the request has to be emptied too, so that it no
    // longer names a stamp to load.
    EXPECT_TRUE (e.resourceRequest.name.isEmpty());
    EXPECT_EQ (f.closes, 0);

    e.selectItem (1);
    EXPECT_TRUE (e.keyPressed (escape));
    EXPECT_TRUE (e.selection.isEmpty());
    EXPECT_EQ (e.selectedItem, -1);
    EXPECT_EQ (f.closes, 0);

    // Unchanged, the next Escape closes without applying.
    EXPECT_TRUE (e.keyPressed (escape));
    EXPECT_EQ (f.closes, 1);
    EXPECT_EQ (f.applies, 0);
}

TEST (VeltraDesignEditorKeys, EscapeAsksBeforeItDropsChanges)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (2));
    auto& e = *f.editor;

    e.selectItem (0);
    e.deleteSelection();
    // Without a selection the next Escape reaches the closing stage. With one it would merely
    // clear the selection, and the question would not come up.
    e.selectItem (-1);
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (f.closes, 0);        // the stand-in host answers Cancel
    // Cancelling keeps the editor open with the deletion still in place; the change is neither
    // undone nor applied.
    EXPECT_EQ (e.design.items.size(), 1u);
}

TEST (VeltraDesignEditorKeys, CommandKeysEditTheSelection)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (2));
    auto& e = *f.editor;

    e.selectItem (0);
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('d', cmd, 'd')));
    EXPECT_EQ (e.design.items.size(), 3u);
    // The copy is inserted directly above its original, at index 1, not at the top of the stack.
    EXPECT_EQ (e.design.items[1].name, "Shape 1 copy");

    // The copy can be undone at once, without waiting for a delayed undo step, and the shifted key
    // brings it back.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('z', cmd, 'z')));
    EXPECT_EQ (e.design.items.size(), 2u);
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('z', cmd | juce::ModifierKeys::shiftModifier, 'Z')));
    EXPECT_EQ (e.design.items.size(), 3u);

    e.selectItem (2);
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (e.design.items.size(), 2u);
    // No item is selected again between the two deletions, so the first one has to leave a
    // selection behind for the second to remove.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (e.design.items.size(), 1u);

    // Space is taken by the editor even with nothing further to check in the design, while a plain
    // letter without a meaning is passed on.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('q')));
}

TEST (VeltraDesignEditorKeys, OnlyOneFileOfAnAcceptedKindIsWelcome)
{
    Fixture f;
    auto& e = *f.editor;

    struct Case
    {
        juce::StringArray files;
        bool accepted;
    };

    // The decision rests on the file name alone, as nothing here creates these files. Case does
    // not matter, a file merely called "svg" has no extension, and two files are refused even when
    // both kinds are accepted.
    const Case cases[] {
        { { "/tmp/a.svg" }, true },
        { { "/tmp/a.SVG" }, true },
        { { "/tmp/a.png" }, true },
        { { "/tmp/a.jpg" }, true },
        { { "/tmp/a.JPEG" }, true },
        { { "/tmp/a.gif" }, true },
        { { "/tmp/a.pdf" }, false },
        { { "/tmp/svg" }, false },
        { { "/tmp/a.png", "/tmp/b.png" }, false },
        { {}, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (e.isInterestedInFileDrag (c.files), c.accepted) << c.files.joinIntoString (",");
}

TEST (VeltraDesignEditorKeys, ADroppedSvgIsReadUpToTwoMegabytes)
{
    TempFolder temp;
    Fixture f;
    f.open (DesignEditorTest::designWithItems (0));
    auto& e = *f.editor;
    // Where a file is dropped decides what becomes of it; the middle of the canvas stands for the
    // sheet.
    const auto centre = e.canvas->getBounds().getCentre();

    auto drop = [&] (const juce::File& file) { e.filesDropped ({ file.getFullPathName() }, centre.x, centre.y); };

    struct Case
    {
        const char* name;
        size_t size;
        const char* status;
    };

    // The limit is 2 x 1024 x 1024 = 2097152 bytes, so the first file is one byte over it.
    const Case refused[] {
        { "Big.svg", 2097153, VeltraDesignEditor::svgTooLargeMessage },
        { "Empty.svg", 0, VeltraDesignEditor::svgEmptyMessage },
    };

    for (const auto& c : refused)
    {
        drop (temp.svg (c.name, c.size));
        EXPECT_EQ (statusOf (f), c.status) << c.name;
        EXPECT_TRUE (e.svgRequest.svgText.isEmpty()) << c.name;
    }

    // A file that does not exist ends with the same message as one that is too large.
    drop (temp.folder.getChildFile ("Missing.svg"));
    EXPECT_EQ (statusOf (f), VeltraDesignEditor::svgTooLargeMessage);

    // Exactly at the limit the file is accepted. The text is plain ASCII, so its length in
    // characters equals the size in bytes and shows that nothing was cut off.
    drop (temp.svg ("Badge.svg", 2097152));
    EXPECT_EQ (e.svgRequest.svgText.length(), 2097152);
    EXPECT_EQ (e.svgRequest.itemName, "Badge");
    EXPECT_TRUE (e.svgRequest.asNewItem);
    EXPECT_EQ (e.svgRequest.itemId.length(), 32);

    // While it waits for the worker, no trace may start.
    e.showTraceWizard (temp.png ("Logo.png"));
    EXPECT_EQ (statusOf (f), VeltraDesignEditor::importPendingMessage);
    EXPECT_EQ (e.traceWizard, nullptr);

    // The item appears only after the worker has read the SVG, takes its name from the file
    // without the extension, and is selected.
    ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return e.design.items.size() == 1; }, 60000));
    EXPECT_EQ (e.design.items[0].name, "Badge");
    EXPECT_EQ (e.selectedItem, 0);
}

TEST (VeltraDesignEditorKeys, APictureDroppedOnTheShelfBecomesAUserShapeTraceAndOnTheSheetASheetTrace)
{
    TempFolder temp;
    const auto png = temp.png ("Logo.png");

    struct Case
    {
        bool onShelf;
        bool userShape;
    };

    for (const auto& c : { Case { true, true }, Case { false, false } })
    {
        Fixture f;
        f.open (DesignEditorTest::designWithItems (0));
        auto& e = *f.editor;
        const auto point = (c.onShelf ? e.shapeShelf->getBounds() : e.canvas->getBounds()).getCentre();

        e.filesDropped ({ png.getFullPathName() }, point.x, point.y);
        ASSERT_NE (e.traceWizard, nullptr) << c.onShelf;
        EXPECT_EQ (e.traceWizard->isUserShapeMode(), c.userShape);
        EXPECT_EQ (e.traceWizard->isSheetTraceMode(), ! c.userShape);
        EXPECT_EQ (statusOf (f), "Tracing \"Logo\"...");
        EXPECT_EQ (e.traceWizard->getPendingImageFile(), png.getFullPathName());

        // Once the picture is in, the wizard covers the editor, or uses a trace it is sure of at once.
        const auto library = temp.folder.getChildFile ("User Shapes " + juce::String ((int) c.onShelf));
        e.userShapeFolder = [library] { return library; };
        // The pending path is emptied once the picture has been read, which marks the point from
        // which the result can be judged.
        ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return e.traceWizard->getPendingImageFile().isEmpty(); }, 60000))
            << c.onShelf;

        // Both ways are valid, as the tracer may or may not be sure of its result. The test
        // follows whichever one it finds instead of demanding one.
        if (e.traceWizard->isVisible())
        {
            EXPECT_EQ (statusOf (f), "");
            EXPECT_EQ (e.traceWizard->getBounds(), e.getLocalBounds());

            // Zoom stays with the editor's own canvas meanwhile.
            e.canvas->zoom = 1.0;
            e.zoomBy (1);
            EXPECT_EQ (e.canvas->zoom, 1.0);
        }
        else if (c.userShape)
        {
            // The library's loader writes the shape.
            ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return ! e.shapeShelf->importing
                                                                   && library.getChildFile ("Logo.svg").existsAsFile(); }, 60000));
            EXPECT_EQ (library.getNumberOfChildFiles (juce::File::findFiles), 1);
            EXPECT_TRUE (library.getChildFile ("Logo.svg").existsAsFile());
            // A shape meant for the library must not also land on the sheet.
            EXPECT_TRUE (e.design.items.empty());
        }
        else
        {
            EXPECT_FALSE (e.design.items.empty());
            EXPECT_TRUE (e.design.items[0].name.startsWith ("Logo"));
            EXPECT_FALSE (library.getChildFile ("Logo.svg").existsAsFile());
        }
    }
}

TEST (VeltraDesignEditorKeys, TheTraceImageButtonOpensTheWizardForTheSheet)
{
    Fixture f;
    auto design = DesignEditorTest::designWithItems (4);
    design.fullSheet = true;
    f.open (design);
    auto& e = *f.editor;

    auto* button = f.find<juce::Button> ("designTraceImage");
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getTooltip(), "Trace an image into pieces of this sheet");
    // Called directly because triggerClick would deliver the click later, through the message
    // queue.
    e.buttonClicked (button);

    ASSERT_NE (e.traceWizard, nullptr);
    EXPECT_TRUE (e.traceWizard->isVisible());
    EXPECT_TRUE (e.traceWizard->isSheetTraceMode());
    EXPECT_EQ (e.traceWizard->getOperationId(), 2);      // Cut on a full sheet
}

TEST (VeltraDesignEditorKeys, TracedPiecesBecomeOneCentredGroupOfSelectedItems)
{
    Fixture f;
    auto design = DesignEditorTest::designWithItems (1);
    design.widthMM = 300.0;
    design.heightMM = 200.0;
    design.fullSheet = false;
    // The borders take 10 mm on the left and right, which leaves 280 of 300 mm, so a size worked
    // out from the full width would show up in the scale below.
    design.textSheet.borderLeftMM = design.textSheet.borderRightMM = 10.0;
    design.textSheet.borderTopMM = design.textSheet.borderBottomMM = 0.0;
    f.open (design);
    auto& e = *f.editor;
    // Starts with another tool, so that the switch to tool 1 at the end can be seen.
    e.setTool (9);

    e.addTracedPieces (traceOf ({ juce::Colour (255, 0, 0), juce::Colour (0, 128, 0), juce::Colour (0x12, 0xab, 0xef) }),
                       "Logo", true);

    ASSERT_EQ (e.design.items.size(), 4u);
    const char* names[] { "Logo - #FF0000", "Logo - #008000", "Logo - #12ABEF" };

    for (int i = 0; i < 3; ++i)
    {
        // The item that was there before stays at index 0, so the pieces begin at index 1.
        const auto& item = e.design.items[(size_t) i + 1];
        EXPECT_EQ (item.name, names[i]);
        EXPECT_TRUE (item.subtract);
        EXPECT_EQ (item.shape, VeltraDesignItemGeometry::importedShape);
        // All pieces share one centre and one scale, that of the whole grid: 210 of 300 mm wide
        // and 105 of 200 mm high. Giving each piece a tight box of its own would lose how they lie
        // to each other.
        EXPECT_FLOAT_EQ (item.placement.center.x, 0.5f);
        // Usable 280 x 200 mm: the 100 x 50 grid is held to 0.75 of the width, 2.1 mm a pixel.
        EXPECT_NEAR (item.placement.scale.x, 100.0 * 2.1 / 300.0, 1e-6);
        EXPECT_NEAR (item.placement.scale.y, 50.0 * 2.1 / 200.0, 1e-6);
        EXPECT_TRUE (e.isItemSelected (i + 1));
    }

    // Each piece keeps its place in the common unit box.
    EXPECT_NEAR (e.design.items[2].outline.getBounds().getX(), 0.3f, 1e-6);
    EXPECT_EQ (e.selection.size(), 3);
    EXPECT_EQ (e.currentTool, 1);

    // One piece keeps the plain name; a nameless trace gets one; no room is silence.
    e.addTracedPieces (traceOf ({ juce::Colours::black }), {}, false);
    EXPECT_EQ (e.design.items.back().name, "Traced Image");

    // With room for 256 items, 254 + 3 is one too many. None of the pieces is added, not even the
    // two that would fit.
    auto full = DesignEditorTest::designWithItems (254);
    f.open (full);
    e.addTracedPieces (traceOf ({ juce::Colours::red, juce::Colours::green, juce::Colours::blue }), "Logo", false);
    EXPECT_EQ (e.design.items.size(), 254u);

    // This single piece would still fit, so only the error text can keep it out.
    auto failed = traceOf ({ juce::Colours::red });
    failed.error = "No picture";
    e.addTracedPieces (failed, "Logo", false);
    EXPECT_EQ (e.design.items.size(), 254u);
}

TEST (VeltraDesignEditorKeys, TheShelfListsTheStampCategoriesAndAddsAChosenStamp)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (0));
    auto& e = *f.editor;
    auto& shelf = *e.shapeShelf;

    // One tab per category, in order under its display name, then User Shapes.
    const auto& expected = stampCategories();
    // The extra tab is the one for User Shapes.
    ASSERT_EQ (shelf.tabs.size(), expected.size() + 1);
    EXPECT_EQ (shelf.tabs[0].displayName, "Essentials");

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (shelf.tabs[i].displayName, expected[i].displayName) << i;

    shelf.showTab (0, false);
    ASSERT_GT (shelf.stampList->getItemCount(), 0);
    const auto stampName = shelf.stampList->getItemName (0);
    // Calls the shelf's handler directly, as the list does for a click. The request must carry the
    // very name the list shows.
    shelf.imageSelected (shelf.stampList.get(), 0);
    EXPECT_TRUE (e.loadingShape);
    EXPECT_EQ (e.resourceRequest.name, stampName);

    // Waits for the sheet's update as well as the load, so the item is checked once the editor has
    // settled.
    ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return ! e.loadingShape && ! e.updatePending; }, 60000));
    ASSERT_EQ (e.design.items.size(), 1u);
    EXPECT_EQ (e.design.items[0].kind, VeltraDesignItem::kindClipArt);
    EXPECT_EQ (e.selectedItem, 0);
}

TEST (VeltraDesignEditorKeys, ATraceKeptAsAUserShapeReadsBackFromTheLibrary)
{
    TempFolder temp;
    Fixture f;
    f.open (DesignEditorTest::designWithItems (0));
    auto& e = *f.editor;
    const auto library = temp.library (e);

    const auto trace = traceOf ({ juce::Colours::black, juce::Colour (0xff808080) });
    auto& shelf = *e.shapeShelf;

    // Saves the same name twice. Two files must be there afterwards, so the second gets a free
    // name instead of overwriting the first.
    for (int i = 0; i < 2; ++i)
    {
        e.saveTracedShape (shelf, trace, "Logo");
        // The flag must clear before the next save, because the shelf takes no new import while
        // one is running.
        ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return ! shelf.importing; }, 60000));
    }

    const auto saved = library.findChildFiles (juce::File::findFiles, false);
    ASSERT_EQ (saved.size(), 2);
    EXPECT_TRUE (library.getChildFile ("Logo.svg").existsAsFile());

    for (const auto& file : saved)
    {
        // Reading the files back shows that they are real shapes with an outline, not merely files
        // that exist.
        const auto entry = VeltraUserShapes::loadShapeFile (file, [] { return false; }, nullptr);
        EXPECT_TRUE (entry.error.isEmpty()) << file.getFileName() << ": " << entry.error;
        EXPECT_FALSE (entry.outline.isEmpty()) << file.getFileName();
    }

    // Nothing to keep: nothing is filed.
    e.saveTracedShape (shelf, VeltraTraceResult(), "Logo");
    EXPECT_FALSE (shelf.importing);

    // Nowhere to keep it: the import ends without a file.
    const auto blocked = temp.withBytes ("Blocked", juce::MemoryBlock ("x", 1));
    e.userShapeFolder = [blocked] { return blocked; };
    e.saveTracedShape (shelf, trace, "Logo");
    ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return ! shelf.importing; }, 60000));
    EXPECT_TRUE (blocked.existsAsFile());
    EXPECT_EQ (library.findChildFiles (juce::File::findFiles, false).size(), 2);
}

TEST (VeltraDesignEditorKeys, AnSvgDroppedOnTheShelfGoesIntoTheLibrary)
{
    TempFolder temp;
    Fixture f;
    f.open (DesignEditorTest::designWithItems (0));
    auto& e = *f.editor;
    const auto library = temp.library (e);
    library.createDirectory();
    juce::File remembered;
    e.rememberOpenDirectory = [&remembered] (const juce::File& file) { remembered = file; };

    const auto svg = temp.svg ("Badge.svg", 300);
    const auto point = e.shapeShelf->getBounds().getCentre();
    e.filesDropped ({ svg.getFullPathName() }, point.x, point.y);
    EXPECT_TRUE (e.shapeShelf->importing);
    // The callback is given the dropped file itself, not its folder.
    EXPECT_EQ (remembered, svg);

    // A second drop while the first is imported is dropped.
    e.shapeShelf->importFile (temp.svg ("Other.svg", 300));
    ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return ! e.shapeShelf->importing; }, 60000));

    EXPECT_TRUE (library.getChildFile ("Badge.svg").existsAsFile());
    EXPECT_FALSE (library.getChildFile ("Other.svg").existsAsFile());
    // The shape goes to the library alone; the sheet stays empty.
    EXPECT_TRUE (e.design.items.empty());
}
