// The Lasso, Simplify and Capture Shape tools: loops from strokes, new shapes, cutting
// loops out of the layers and collecting the artwork under a loop.

#include "editor/LassoTestSupport.h"

#include "editor/VeltraDesignEditorCanvas.h"
#include "widgets/text/VeltraTextEditor.h"
#include "widgets/buttons/KvCheckbox.h"

using DesignEditorTest::Fixture;
using namespace LassoTest;
namespace Geometry = VeltraSheetGeometry;

namespace
{
    /** A small square stroke around the middle of a 1 x 1 mm sheet, in fractions. */
    juce::Array<juce::Point<float>> smallSquare (float side)
    {
        // On a sheet of 1 x 1 mm a fraction and a millimetre are the same number, so side can be
        // read as either.
        VeltraDesign unit;
        unit.widthMM = unit.heightMM = 1.0;
        return strokeAround (unit, juce::Rectangle<float> (side, side).withCentre ({ 0.5f, 0.5f }), 4);
    }

    // The scale of the current view. The empty stroke yields no path of interest; the call is made
    // for the second argument, which lassoPath fills in.
    double mmPerPixelOf (const VeltraDesignEditor& editor)
    {
        double m = 0.0;
        editor.lassoPath ({}, m);
        return m;
    }
}

//==============================================================================
TEST (VeltraDesignEditorLasso, StrokesTooShortOrBrokenGiveNoLoop)
{
    struct Case
    {
        const char* what;
        std::vector<juce::Point<float>> stroke;
        double widthMM, mmPerPixel;
    };

    // The same good square serves the "no view" and "no sheet" cases, so the zero scale or width
    // is the sole reason for their refusal.
    const auto square = smallSquare (0.5f);
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // A stroke needs at least three finite points that enclose an area. In the last case the step
    // is three pixels, 0.03 mm, over more than 3e9 mm of stroke, about 1e11 points: it has to be
    // refused before resampling, or it would exhaust the memory.
    const Case cases[] {
        { "no point", {}, 1.0, 0.01 },
        { "a click", { { 0.5f, 0.5f } }, 1.0, 0.01 },
        { "two points", { { 0.1f, 0.1f }, { 0.9f, 0.9f } }, 1.0, 0.01 },
        { "a line", { { 0.1f, 0.1f }, { 0.5f, 0.5f }, { 0.9f, 0.9f } }, 1.0, 0.01 },
        { "not a number", { { 0.1f, 0.1f }, { nan, 0.5f }, { 0.9f, 0.1f } }, 1.0, 0.01 },
        { "no view", { square.begin(), square.end() }, 1.0, 0.0 },
        { "no sheet", { square.begin(), square.end() }, 0.0, 0.01 },
        { "far away, millions of steps", { { 0.0f, 0.0f }, { 1.0e9f, 0.0f }, { 1.0e9f, 1.0e9f } }, 1.0, 0.01 },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (VeltraDesignEditor::loopFromStroke (juce::Array<juce::Point<float>> (c.stroke.data(), (int) c.stroke.size()),
                                                         c.widthMM, 1.0, c.mmPerPixel).isEmpty()) << c.what;

    // The square that was refused twice above gives a loop once both sheet and scale are valid.
    const auto loop = VeltraDesignEditor::loopFromStroke (square, 1.0, 1.0, 0.01);
    ASSERT_FALSE (loop.isEmpty());
    EXPECT_TRUE (loop.isUsingNonZeroWinding());
}

TEST (VeltraDesignEditorLasso, TheLoopRunsSmoothlyInsideTheResampledStroke)
{
    // A 100 mm square drawn at 1 mm per pixel is resampled every 3 mm; the smoothed loop
    // cuts each corner a little and stays inside the stroke.
    VeltraDesign sheet;
    const auto box = juce::Rectangle<float> (50.0f, 40.0f, 100.0f, 100.0f);
    const auto loop = VeltraDesignEditor::loopFromStroke (strokeAround (sheet, box, 50), sheet.widthMM, sheet.heightMM, 1.0);
    ASSERT_FALSE (loop.isEmpty());

    const auto bounds = loop.getBounds();
    EXPECT_GE (bounds.getX(), box.getX() - 0.01f);
    EXPECT_LE (bounds.getRight(), box.getRight() + 0.01f);
    // The area may fall short of the square by at most 40 mm², and has to fall short of it at all,
    // because the smoothing rounds the corners inwards.
    EXPECT_NEAR (Geometry::area (loop), 10000.0, 40.0);
    EXPECT_LT (Geometry::area (loop), 10000.0);

    // Counts the curve segments, which tells how many points the resampling produced.
    int curves = 0;
    for (juce::Path::Iterator it (loop); it.next();)
        curves += it.elementType == juce::Path::Iterator::quadraticTo ? 1 : 0;

    // 400 mm of stroke at 3 mm: one curve per resampled point, whatever the mouse recorded.
    EXPECT_NEAR (curves, 400 / 3 + 1, 2);

    // Never finer than 0.01 mm, however far the view is zoomed in.
    const auto fine = VeltraDesignEditor::loopFromStroke (strokeAround (sheet, box, 50), sheet.widthMM, sheet.heightMM, 1e-6);
    curves = 0;
    for (juce::Path::Iterator it (fine); it.next();)
        curves += it.elementType == juce::Path::Iterator::quadraticTo ? 1 : 0;
    EXPECT_NEAR (curves, 40000, 2);
}

TEST (VeltraDesignEditorLasso, ALoopOfSixteenSquarePixelsIsTheSmallestKept)
{
    // Below 1/300 mm per pixel the step stays 0.01 mm, so only the limit moves with the view.
    const auto stroke = smallSquare (0.012f);
    // Measures the loop at a scale where it is surely kept: 16 square pixels of 0.0005 mm are
    // 0.000004 mm², far below the area of a square with 0.012 mm sides.
    const auto loop = VeltraDesignEditor::loopFromStroke (stroke, 1.0, 1.0, 0.0005);
    ASSERT_FALSE (loop.isEmpty());
    // Solves area = 16 x scale² for the scale at which this loop is exactly as large as the limit.
    const auto limit = std::sqrt (Geometry::area (loop) / 16.0);
    // Three pixels at the limit must stay below the 0.01 mm floor. Otherwise the step, and with it
    // the loop's area, would change with the scale, and the limit computed above would no longer
    // hold.
    ASSERT_LT (3.0 * limit, 0.01);

    // One ten-thousandth to either side of the limit decides between a loop and none.
    EXPECT_FALSE (VeltraDesignEditor::loopFromStroke (stroke, 1.0, 1.0, limit * (1.0 - 1e-4)).isEmpty());
    EXPECT_TRUE (VeltraDesignEditor::loopFromStroke (stroke, 1.0, 1.0, limit * (1.0 + 1e-4)).isEmpty());

    // The same through the editor, at the zoom of its canvas.
    Fixture f;
    auto design = emptySheet();
    design.widthMM = design.heightMM = 1.0;
    f.open (design);
    f.editor->lassoCut = false;

    // Taken while the canvas still has the zoom it opened with, 1.0, as the base for the zooms set
    // below.
    const auto atZoomOne = mmPerPixelOf (*f.editor);
    ASSERT_GT (atZoomOne, 0.0);

    struct Case
    {
        double mmPerPixel;
        size_t items;
    };

    // The margin is 1 percent here, wider than above, because the scale the editor reaches is
    // checked to 0.1 percent.
    for (const auto& c : { Case { limit * 0.99, 1 }, Case { limit * 1.01, 0 } })
    {
        f.editor->design.items.clear();
        // Millimetres per pixel fall as the zoom rises, so dividing gives the zoom for the wanted
        // scale. It is set directly, as it lies between or beyond the levels the zoom keys reach.
        f.editor->canvas->zoom = atZoomOne / c.mmPerPixel;
        ASSERT_NEAR (mmPerPixelOf (*f.editor), c.mmPerPixel, c.mmPerPixel * 1e-3);
        f.editor->addLassoShape (stroke);
        EXPECT_EQ (f.editor->design.items.size(), c.items) << c.mmPerPixel / limit;
    }
}

TEST (VeltraDesignEditorLasso, ALoopBecomesALassoItemThatAddsOrCuts)
{
    for (const bool cut : { false, true })
    {
        Fixture f;
        f.open (DesignEditorTest::designWithItems (1));
        f.editor->setTool (9);
        f.editor->lassoCut = cut;
        // Settles whatever opening the design and changing the tool left to record, so that the
        // count afterwards contains the lasso alone.
        f.editor->recordUndoStep();
        const auto stepsBefore = undoSteps (*f.editor);

        const auto& sheet = f.editor->design;
        const auto box = juce::Rectangle<float> (20.0f, 30.0f, 60.0f, 40.0f);
        f.editor->addLassoShape (strokeAround (sheet, box));

        ASSERT_EQ (sheet.items.size(), 2u) << cut;
        const auto& item = sheet.items.back();
        EXPECT_EQ (item.name, "Lasso");
        EXPECT_EQ (item.kind, VeltraDesignItem::kindClipArt);
        EXPECT_EQ (item.shape, 99);
        // The outline is carried by the item itself, so there is no asset to name.
        EXPECT_TRUE (item.shapeAsset.isEmpty());
        EXPECT_TRUE (item.engrave.isEmpty());
        EXPECT_EQ (item.subtract, cut);
        EXPECT_FALSE (item.lockAspect);
        EXPECT_FALSE (item.silhouette);
        EXPECT_EQ (item.placement.orientation, 0.0);

        // The outline fills its unit box, and the box is where the loop was drawn.
        const auto unit = item.outline.getBounds();
        EXPECT_NEAR (unit.getX(), 0.0f, 1e-4f);
        EXPECT_NEAR (unit.getY(), 0.0f, 1e-4f);
        EXPECT_NEAR (unit.getRight(), 1.0f, 1e-4f);
        EXPECT_NEAR (unit.getBottom(), 1.0f, 1e-4f);

        const auto onSheet = placed (item, sheet).getBounds();
        EXPECT_NEAR (onSheet.getCentreX(), box.getCentreX(), 0.5f);
        EXPECT_NEAR (onSheet.getCentreY(), box.getCentreY(), 0.5f);
        // The smoothed loop is slightly smaller than the stroke, hence the wider tolerance for the
        // width than for the centre.
        EXPECT_NEAR (onSheet.getWidth(), box.getWidth(), 1.5f);

        EXPECT_EQ (f.editor->currentTool, 1);
        // The new item replaces the selection, by its id as well as by its index.
        EXPECT_EQ (f.editor->selection, juce::StringArray (item.id));
        EXPECT_EQ (f.editor->selectedItem, 1);

        f.editor->recordUndoStep();
        // Adding the shape, selecting it and changing the tool together make one undo step.
        EXPECT_EQ (undoSteps (*f.editor), stepsBefore + 1);
    }
}

TEST (VeltraDesignEditorLasso, TheItemLimitRefusesALassoWithoutAMessage)
{
    struct Case
    {
        int items;
        size_t after;
    };

    // The item limit is 256: from 255 the loop still fits, from 256 it is refused.
    for (const auto& c : { Case { 255, 256 }, Case { 256, 256 } })
    {
        Fixture f;
        f.open (DesignEditorTest::designWithItems (c.items));
        f.editor->setTool (9);
        f.editor->addLassoShape (strokeAround (f.editor->design, { 20.0f, 30.0f, 60.0f, 40.0f }));
        EXPECT_EQ (f.editor->design.items.size(), c.after) << c.items;
        // A refused loop also leaves the Lasso tool active, so the tool shows the outcome as well
        // as the item count does.
        EXPECT_EQ (f.editor->currentTool, c.items < 256 ? 1 : 9);
        EXPECT_NE (statusText (f), VeltraDesignEditor::itemLimitMessage);
    }
}

//==============================================================================
TEST (VeltraDesignEditorSimplify, ALoopOverNoArtworkChangesNothingAndSaysSo)
{
    Fixture f;
    auto design = emptySheet();
    design.items.push_back (artwork (design, rectanglePath ({ 20.0f, 20.0f, 40.0f, 40.0f }), "Square"));
    f.open (design);
    f.editor->setTool (11);
    // Puts the undo history in a known state, so an equal count later proves that the failed cut
    // recorded nothing.
    f.editor->recordUndoStep();
    const auto steps = undoSteps (*f.editor);

    // The loop starts at x = 150 while the square ends at 60, so the two do not touch.
    f.editor->lassoSimplify (strokeAround (f.editor->design, { 150.0f, 100.0f, 50.0f, 50.0f }));

    EXPECT_EQ (statusText (f), "No visible layer has artwork inside the loop.");
    EXPECT_TRUE (f.editor->design == design);
    f.editor->recordUndoStep();
    EXPECT_EQ (undoSteps (*f.editor), steps);
    EXPECT_EQ (f.editor->currentTool, 11);

    // A hidden item under the loop is not artwork either.
    f.editor->design.items[0].visible = false;
    f.editor->lassoSimplify (strokeAround (f.editor->design, { 10.0f, 10.0f, 60.0f, 60.0f }));
    EXPECT_EQ (f.editor->design.items.size(), 1u);
}

TEST (VeltraDesignEditorSimplify, ALayerLeftWithNothingIsDeletedWithItsPendingRequest)
{
    struct Case
    {
        bool svg;
    };

    for (const auto& c : { Case { true }, Case { false } })
    {
        Fixture f;
        auto design = emptySheet();
        design.items.push_back (artwork (design, rectanglePath ({ 20.0f, 20.0f, 40.0f, 40.0f }), "Gone"));
        design.items.push_back (artwork (design, rectanglePath ({ 150.0f, 20.0f, 40.0f, 40.0f }), "Kept"));
        f.open (design);
        const auto goneId = design.items[0].id;
        // Both are selected, so the test sees the deleted id leave the selection while the other
        // one stays.
        f.editor->selectItemsById ({ goneId, design.items[1].id });

        // One of two kinds of pending request is aimed at the item about to go. If it survived the
        // cut, its answer would arrive for an id that is no longer in the design.
        if (c.svg)
            f.editor->svgRequest = { "<svg/>", goneId, "Gone", false };
        else
            f.editor->resourceRequest = { "StampShapes", "Leaf", goneId };

        f.editor->recordUndoStep();
        const auto steps = undoSteps (*f.editor);

        // Starting at -1 shows that the call sets both counts itself, including the zero.
        int changed = -1, deleted = -1;
        EXPECT_TRUE (f.editor->cutLoopFromLayers (rectanglePath ({ 10.0f, 10.0f, 60.0f, 60.0f }), changed, deleted));
        EXPECT_EQ (changed, 0);
        EXPECT_EQ (deleted, 1);
        ASSERT_EQ (f.editor->design.items.size(), 1u);
        EXPECT_EQ (f.editor->design.items[0].name, "Kept");
        EXPECT_EQ (f.editor->selection, juce::StringArray (design.items[1].id));
        // The kept item moves from index 1 to 0, and the selected index has to follow it.
        EXPECT_EQ (f.editor->selectedItem, 0);
        EXPECT_TRUE (f.editor->svgRequest.itemId.isEmpty());
        EXPECT_TRUE (f.editor->svgRequest.svgText.isEmpty());
        EXPECT_TRUE (f.editor->resourceRequest.itemId.isEmpty());
        EXPECT_TRUE (f.editor->resourceRequest.name.isEmpty());

        f.editor->recordUndoStep();
        EXPECT_EQ (undoSteps (*f.editor), steps + 1);
        // A single step back restores the deleted layer, so the whole cut is one entry in the
        // history.
        f.editor->stepHistory (-1);
        EXPECT_EQ (f.editor->design.items.size(), 2u);
    }
}

TEST (VeltraDesignEditorSimplify, ATextItemItCutsBecomesPlainArtworkKeepingNameAndMode)
{
    Fixture f;
    auto design = emptySheet();
    auto text = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindText, design.widthMM, design.heightMM);
    text.name = "Title";
    text.subtract = true;
    design.items.push_back (text);
    f.open (design);

    // Taken from the untouched item, as the reference for what the cut must leave.
    const auto before = placed (text, design);
    const auto box = before.getBounds();
    // Covers the left half of the letters, with 5 mm to spare above and below, so no slivers
    // remain at the edges.
    const auto loop = rectanglePath (box.withWidth (box.getWidth() / 2.0f).expanded (0.0f, 5.0f));

    int changed = 0, deleted = 0;
    ASSERT_TRUE (f.editor->cutLoopFromLayers (loop, changed, deleted));
    EXPECT_EQ (changed, 1);

    const auto& item = f.editor->design.items[0];
    EXPECT_EQ (item.kind, VeltraDesignItem::kindClipArt);
    EXPECT_EQ (item.shape, 99);
    EXPECT_EQ (item.name, "Title");
    EXPECT_TRUE (item.subtract);
    // The text settings return to their defaults, since the letters now exist as an outline alone
    // and stale text would no longer match what is drawn.
    EXPECT_EQ (item.text.text, VeltraTextDesign().text);
    EXPECT_EQ (item.text.fontName, VeltraTextDesign().fontName);
    EXPECT_TRUE (item.text.outline.isEmpty());
    // The id survives the change of kind, so a selection or request that refers to the item still
    // finds it.
    EXPECT_EQ (item.id, text.id);

    // What is left is the right half of the letters.
    EXPECT_LT (differenceArea (placed (item, f.editor->design), Geometry::subtract (before, loop)), 1.0);
}

TEST (VeltraDesignEditorSimplify, ARotatedFlippedItemKeepsItsLookWithoutRotationOrFlips)
{
    Fixture f;
    auto design = emptySheet();
    juce::Path arrow;
    // A lopsided triangle: with a symmetric shape a lost flip or a wrong turn could look the same
    // as the right result.
    arrow.addTriangle (0.0f, 0.0f, 1.0f, 0.3f, 0.2f, 1.0f);
    auto item = artwork (design, rectanglePath ({ 0.0f, 0.0f, 1.0f, 1.0f }), "Arrow");
    item.outline = arrow;
    item.engrave = rectanglePath ({ 0.1f, 0.1f, 0.2f, 0.2f });
    item.placement.center = { 0.4f, 0.5f };
    item.placement.scale = { 0.2f, 0.25f };
    item.placement.orientation = 0.6;
    // The corners are derived from centre, scale and orientation, so they have to be recomputed
    // after these are set by hand.
    item.placement.recomputeCorners();
    item.flipX = true;
    item.flipY = true;
    design.items.push_back (item);
    f.open (design);

    const auto before = placed (item, design);
    const auto engraveBefore = VeltraDesignItemGeometry::sheetEngrave (item, design.widthMM, design.heightMM);
    const auto b = before.getBounds();
    const auto loop = ellipsePath (juce::Rectangle<float> (b.getWidth() * 0.3f, b.getHeight() * 0.3f).withCentre (b.getCentre()));
    // Makes sure the loop really takes something away. If it missed, the item would stay as it was
    // and the comparison below would prove nothing.
    ASSERT_GT (Geometry::area (Geometry::intersect (before, loop)), 10.0);

    int changed = 0, deleted = 0;
    ASSERT_TRUE (f.editor->cutLoopFromLayers (loop, changed, deleted));

    const auto& after = f.editor->design.items[0];
    // Turn and flips are worked into the new outline. Were they also kept on the item, they would
    // be applied a second time when it is drawn.
    EXPECT_EQ (after.placement.orientation, 0.0);
    EXPECT_FALSE (after.flipX);
    EXPECT_FALSE (after.flipY);
    EXPECT_LT (differenceArea (placed (after, f.editor->design), Geometry::subtract (before, loop)), 0.5);

    // The engraving loses the loop like the outline does, and is also held to the material area.
    const auto expectedEngrave = Geometry::intersect (Geometry::subtract (engraveBefore, loop), f.editor->materialArea());
    EXPECT_LT (differenceArea (VeltraDesignItemGeometry::sheetEngrave (after, design.widthMM, design.heightMM), expectedEngrave),
               0.5);
}

TEST (VeltraDesignEditorSimplify, AnOutlineItemWhoseBoxTheLoopReachesIsTrimmedToTheMaterial)
{
    struct Case
    {
        const char* what;
        bool outlineItem;
        bool trimmed;
    };

    const Case cases[] {
        { "outline item", true, true },
        { "text item", false, false },
    };

    for (const auto& c : cases)
    {
        Fixture f;
        auto design = emptySheet();

        // The outline fills the left half of its box and runs over the left border.
        auto item = artwork (design, rectanglePath ({ -20.0f, 50.0f, 60.0f, 40.0f }), "Half");
        juce::Path half;
        half.addTriangle (0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 1.0f);
        item.outline = half;

        // The same item as a text is left alone, which shows that reaching the box is enough for
        // outline items but not for text.
        if (! c.outlineItem)
            item.kind = VeltraDesignItem::kindText;

        design.items.push_back (item);
        f.open (design);

        // The loop lies over the empty right half of the box.
        const auto loop = rectanglePath ({ 25.0f, 55.0f, 10.0f, 10.0f });
        // Confirms that the loop meets nothing but the empty part of the box, so the trimming
        // cannot come from an actual cut.
        ASSERT_TRUE (Geometry::intersect (placed (item, design), loop).isEmpty());

        int changed = 0, deleted = 0;
        EXPECT_EQ (f.editor->cutLoopFromLayers (loop, changed, deleted), c.trimmed) << c.what;
        EXPECT_EQ (changed, c.trimmed ? 1 : 0) << c.what;

        if (! c.trimmed)
            continue;

        const auto& after = f.editor->design.items[0];
        // Since the loop takes nothing from the outline, the change is the removal of what lay
        // outside the material.
        const auto expected = Geometry::intersect (placed (item, design), f.editor->materialArea());
        EXPECT_LT (differenceArea (placed (after, f.editor->design), expected), 0.5) << c.what;

        // The box now fits the outline: from the 4 mm border to the triangle's tip.
        const auto box = LassoTest::placed (after, f.editor->design).getBounds();
        EXPECT_NEAR (box.getX(), 4.0f, 0.01f);
        EXPECT_NEAR (box.getRight(), 10.0f, 0.01f);
        // The scale is a fraction of the 297 mm sheet width: a box from 4 to 10 mm gives about 6 /
        // 297 = 0.02.
        EXPECT_NEAR ((float) after.placement.scale.x * 297.0f, box.getWidth(), 0.01f);
    }
}

TEST (VeltraDesignEditorSimplify, AFailedPathOperationLeavesTheDesignAsItWas)
{
    Fixture f;
    auto design = emptySheet();
    design.items.push_back (artwork (design, rectanglePath ({ 20.0f, 20.0f, 40.0f, 40.0f }), "Near"));
    auto huge = artwork (design, rectanglePath ({ 20.0f, 20.0f, 40.0f, 40.0f }), "Huge");
    // At this size the coordinates are beyond what the path operations can handle, which makes the
    // cut fail on the second layer.
    huge.placement.scale = { 1.0e14f, 1.0e14f };
    huge.placement.recomputeCorners();
    design.items.push_back (huge);
    f.open (design);

    int changed = -1, deleted = -1;
    // The first layer could be cut without trouble, yet nothing of it may be kept: either all
    // layers change or none does, and the counts go back to zero.
    EXPECT_FALSE (f.editor->cutLoopFromLayers (rectanglePath ({ 10.0f, 10.0f, 60.0f, 60.0f }), changed, deleted));
    EXPECT_EQ (changed, 0);
    EXPECT_EQ (deleted, 0);
    EXPECT_TRUE (f.editor->design == design);
    EXPECT_EQ (statusText (f), "Unable to combine sheet paths.");

    juce::Path outline, engrave;
    juce::String message;
    // Capturing meets the same failure but returns the text through its argument, and leaves the
    // outline empty instead of handing back a partial one.
    EXPECT_FALSE (f.editor->captureLayers (rectanglePath ({ 10.0f, 10.0f, 60.0f, 60.0f }), true, outline, engrave, message));
    EXPECT_EQ (message, "Unable to combine sheet paths.");
    EXPECT_TRUE (outline.isEmpty());
}

//==============================================================================
TEST (VeltraDesignEditorCapture, CutLayersCaptureTheirShapeOnlyAloneOrAboveAddingLayers)
{
    // The loop ends at x = 90 and so takes 70 x 60 mm of the adding layer, 4200 mm². The cut box
    // lies entirely inside both.
    const auto addingBox = juce::Rectangle<float> (20.0f, 20.0f, 100.0f, 60.0f);
    const auto cutBox = juce::Rectangle<float> (40.0f, 30.0f, 30.0f, 30.0f);
    const auto loop = rectanglePath ({ 10.0f, 10.0f, 80.0f, 80.0f });

    struct Case
    {
        const char* what;
        std::vector<Role> stack;     // bottom first: adding at addingBox, cut at cutBox
        juce::Path expected;
    };

    // Alone, the cut layer gives its own shape, 30 x 30 = 900 mm². Above the adding layer it makes
    // a hole, 4200 - 900 = 3300 mm². Below it, the adding layer covers the hole again and the full
    // 4200 mm² remain.
    const Case cases[] {
        { "only a cut layer", { cut }, rectanglePath (cutBox) },
        { "cut above adding", { adding, cut },
          Geometry::subtract (Geometry::intersect (rectanglePath (addingBox), loop), rectanglePath (cutBox)) },
        { "cut below adding", { cut, adding }, Geometry::intersect (rectanglePath (addingBox), loop) },
    };

    for (const auto& c : cases)
    {
        Fixture f;
        auto design = emptySheet();

        for (auto role : c.stack)
            design.items.push_back (artwork (design, rectanglePath (role == cut ? cutBox : addingBox), "Layer", role));

        f.open (design);

        juce::Path outline, engrave;
        juce::String message;
        ASSERT_TRUE (f.editor->captureLayers (loop, true, outline, engrave, message)) << c.what << ": " << message;
        EXPECT_LT (differenceArea (outline, c.expected), 0.01) << c.what;
        EXPECT_TRUE (engrave.isEmpty()) << c.what;
        // Capturing reads the layers and must not change them.
        EXPECT_TRUE (f.editor->design == design) << c.what;
    }
}

TEST (VeltraDesignEditorCapture, EngravingUnderTheLoopIsClippedToTheCapturedMaterial)
{
    Fixture f;
    auto design = emptySheet();
    const auto ownEngraving = rectanglePath ({ 30.0f, 30.0f, 10.0f, 10.0f });
    design.items.push_back (artwork (design, rectanglePath ({ 20.0f, 20.0f, 60.0f, 60.0f }), "Plate", adding, ownEngraving));
    // The mark reaches from 60 to 120 and the loop to 100, but the plate ends at 80, so 20 x 20 mm
    // of the mark are left.
    design.items.push_back (artwork (design, rectanglePath ({ 60.0f, 60.0f, 60.0f, 60.0f }), "Mark", engraving));
    f.open (design);

    juce::Path outline, engrave;
    juce::String message;
    const auto loop = rectanglePath ({ 0.0f, 0.0f, 100.0f, 100.0f });
    ASSERT_TRUE (f.editor->captureLayers (loop, true, outline, engrave, message)) << message;

    const auto expected = Geometry::unite ({ ownEngraving, rectanglePath ({ 60.0f, 60.0f, 20.0f, 20.0f }) }, {});
    EXPECT_LT (differenceArea (engrave, expected), 0.01);
    // The engraving layer adds no material, so the outline is the plate's alone.
    EXPECT_LT (differenceArea (outline, rectanglePath ({ 20.0f, 20.0f, 60.0f, 60.0f })), 0.01);
}

TEST (VeltraDesignEditorCapture, EachRefusalHasItsMessageAndOpensNoDialog)
{
    struct Case
    {
        const char* message;
        bool allLayers, hidden, selected, importing;
        juce::Rectangle<float> loop;
    };

    const auto over = juce::Rectangle<float> (10.0f, 10.0f, 60.0f, 60.0f);
    const auto away = juce::Rectangle<float> (150.0f, 100.0f, 50.0f, 50.0f);

    // Each row breaks one condition. The last one has artwork under the loop and all layers in
    // use, so the running import is the reason for its refusal.
    const Case cases[] {
        { "There are no visible layers to capture.", true, true, false, false, over },
        { "Select the layers to capture, or check All Layers.", false, false, false, false, over },
        { "Nothing to capture inside the loop.", true, false, false, false, away },
        { "Nothing to capture inside the loop.", false, false, true, false, away },
        { "Wait for the current import to finish before capturing a shape.", true, false, false, true, over },
    };

    for (const auto& c : cases)
    {
        Fixture f;
        auto design = emptySheet();
        design.items.push_back (artwork (design, rectanglePath ({ 20.0f, 20.0f, 40.0f, 40.0f }), "Square"));
        design.items[0].visible = ! c.hidden;
        f.open (design);
        f.editor->setTool (10);
        f.editor->captureAllLayers->setChecked (c.allLayers);
        f.editor->selectItemsById (c.selected ? juce::StringArray (design.items[0].id) : juce::StringArray());
        // Set by hand to imitate a running import, without starting one that could end during the
        // test.
        f.editor->shapeShelf->importing = c.importing;

        f.editor->lassoCapture (strokeAround (f.editor->design, c.loop));

        EXPECT_EQ (statusText (f), c.message) << c.message;
        // The dialog may not have been created at all, or may exist without showing; either is
        // fine.
        EXPECT_TRUE (f.editor->captureDialog == nullptr || ! f.editor->captureDialog->isVisible()) << c.message;
        EXPECT_TRUE (f.editor->design == design);
        EXPECT_EQ (f.editor->currentTool, 10);
    }

    Fixture f;
    f.open (emptySheet());
    juce::Path outline, engrave;
    juce::String message;
    // Called directly, as this concerns a loop that is already empty rather than a stroke. The
    // sheet has no layers either, so the message also shows that the loop is checked before the
    // layers.
    EXPECT_FALSE (f.editor->captureLayers ({}, true, outline, engrave, message));
    EXPECT_EQ (message, "Circle part of the sheet to capture it.");
}

TEST (VeltraDesignEditorCapture, ACaptureOpensTheDialogWithANameSuggestedByTheLayerUnderTheLoop)
{
    struct Case
    {
        std::vector<const char*> names;      // side by side, all under the loop
        bool allLayers;
        int selected;                        // how many of them, from the first
        const char* suggested;
    };

    // A single captured layer lends its name, with its outer spaces unchanged. A name of nothing
    // but spaces, or more than one layer, falls back to the general one. In the last row both
    // squares are under the loop, but one is selected, so its name counts.
    const Case cases[] {
        { { "Leaf" }, true, 0, "Leaf" },
        { { " Leaf " }, true, 0, " Leaf " },
        { { "   " }, true, 0, "Captured Shape" },
        { { "Leaf", "Stem" }, true, 0, "Captured Shape" },
        { { "Leaf", "Stem" }, false, 1, "Leaf" },
    };

    for (const auto& c : cases)
    {
        Fixture f;
        auto design = emptySheet();

        // Squares of 20 mm, 30 mm apart: the first covers 20 to 40, the second 50 to 70. The loop
        // below reaches from 10 to 110 and encloses them both.
        for (size_t i = 0; i < c.names.size(); ++i)
            design.items.push_back (artwork (design, rectanglePath ({ 20.0f + 30.0f * (float) i, 20.0f, 20.0f, 20.0f }),
                                             c.names[i]));

        f.open (design);
        f.editor->setTool (10);
        f.editor->captureAllLayers->setChecked (c.allLayers);
        juce::StringArray selected;
        for (int i = 0; i < c.selected; ++i)
            selected.add (design.items[(size_t) i].id);
        f.editor->selectItemsById (selected);

        f.editor->lassoCapture (strokeAround (f.editor->design, { 10.0f, 10.0f, 100.0f, 40.0f }));

        ASSERT_NE (f.editor->captureDialog, nullptr) << c.suggested;
        auto* dialog = f.editor->captureDialog.get();
        EXPECT_TRUE (dialog->isVisible());
        EXPECT_EQ (dialog->getParentComponent(), f.editor.get());
        EXPECT_EQ (dialog->nameBox->getText(), c.suggested);
        // The title bar or top edge must not end up above the editor, where the dialog could not
        // be reached.
        EXPECT_GE (dialog->getY(), 0);
        EXPECT_NEAR (dialog->getBounds().getCentreX(), f.editor->getLocalBounds().getCentreX(), 1);
        EXPECT_TRUE (statusText (f).isEmpty());
        EXPECT_TRUE (f.editor->design == design);
        EXPECT_FALSE (dialog->outline.isEmpty());

        // Only the selected square is captured without All Layers.
        const auto expectedWidth = c.allLayers ? 20.0f + 30.0f * (float) (c.names.size() - 1) : 20.0f;
        EXPECT_NEAR (dialog->outline.getBounds().getWidth(), expectedWidth, 0.01f) << c.suggested;
    }
}

//==============================================================================
TEST (VeltraDesignEditorLasso, ScreenshotsOfALassoShapeAndTheCaptureDialog)
{
    Fixture f;
    auto design = emptySheet (true);
    design.items.push_back (artwork (design, ellipsePath ({ 40.0f, 50.0f, 90.0f, 90.0f }), "Moon", cut));
    design.items.push_back (artwork (design, rectanglePath ({ 170.0f, 120.0f, 80.0f, 50.0f }), "Window", cut));
    f.open (design);
    f.editor->setVisible (true);
    f.editor->setTool (9);
    f.editor->lassoCut = true;

    // A kidney-shaped stroke over the upper right of the sheet.
    juce::Array<juce::Point<float>> stroke;
    for (int i = 0; i < 120; ++i)
    {
        // The radius swings between 0.75 and 1.25 twice per turn. The last point stops one step
        // short of the first, so closing the loop is left to the editor.
        const auto t = juce::MathConstants<float>::twoPi * (float) i / 120.0f;
        const auto r = 1.0f + 0.25f * std::sin (2.0f * t);
        stroke.add ({ 0.7f + 0.16f * r * std::cos (t), 0.3f + 0.14f * r * std::sin (t) });
    }

    f.editor->addLassoShape (stroke);
    ASSERT_EQ (f.editor->design.items.size(), 3u);
    ASSERT_EQ (f.editor->selectedItem, 2);

    // Two things have to be quiet: an update that is still to be sent, and the worker that may be
    // busy with an earlier one. Checking one alone could catch the gap between them.
    const auto idle = [&] { return ! f.editor->updatePending && ! f.editor->worker->busy.load(); };
    ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return idle() && statusText (f).startsWith ("Bridges are paused"); }, 60000))
        << statusText (f);
    // The new shape leaves the bridges paused, so they are asked for here; the picture is taken
    // once the sheet result has components again.
    f.editor->generateBridges (false);
    ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return idle() && ! f.editor->bridgesPaused && f.editor->sheetResult.components > 0; },
                                             60000))
        << statusText (f);
    const auto sheetShot = WidgetTest::paint (*f.editor);
    EXPECT_EQ (sheetShot.getWidth(), 1200);
    WidgetTest::keepShot (sheetShot, "i61-lasso-shape");

    f.editor->setTool (10);
    // The stroke runs from x = 25 to 140 and encloses the ellipse at 40 to 130, but not the
    // rectangle that starts at 170. One layer is caught, and its name is suggested.
    f.editor->lassoCapture (strokeAround (f.editor->design, { 25.0f, 40.0f, 115.0f, 110.0f }));
    ASSERT_NE (f.editor->captureDialog, nullptr);
    ASSERT_TRUE (f.editor->captureDialog->isVisible());
    EXPECT_EQ (f.editor->captureDialog->nameBox->getText(), "Moon");
    WidgetTest::keepShot (WidgetTest::paint (*f.editor), "i61-capture-dialog");
}
