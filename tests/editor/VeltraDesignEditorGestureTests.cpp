/*
 * Drives the design editor's canvas with synthetic mouse events and checks what each gesture
 * leaves in the design, the selection and the gesture state. A shared fixture opens a sheet with
 * items at known fractions, converts sheet and document positions to view pixels, and sends press,
 * drag and release in that order, remembering where the press was. The first group of tests works
 * on the item tool's box with its handles, knob and delete button; the second covers drawing,
 * bridges, marquee, lasso, wheel, panning, guides and text. Expected values are worked out from
 * the starting fractions and the sheet's size on screen.
 */
#include "editor/DesignEditorTestSupport.h"
#include "editor/VeltraDesignEditorCanvas.h"
#include "editor/VeltraDesignEditorItemTool.h"
#include "editor/VeltraDesignEditorWorker.h"
#include "support/MouseEventSupport.h"
#include "widgets/buttons/KvCheckbox.h"

#include <cmath>

using Canvas = VeltraDesignEditor::Canvas;
using ItemTool = VeltraDesignEditor::ItemPlacementTool;

namespace
{
    /** Two 63 mm square items on an A4 landscape sheet, left and right of the middle, and
        the pointer routed through the canvas as a user's would be. */
    struct GestureFixture : DesignEditorTest::Fixture
    {
        // Centres lie at 0.3 + 0.4 * i across the sheet, so two items sit at 0.3 and 0.7, while a
        // third lands at 1.1, past the right edge. Tests that need the third on the sheet move it
        // themselves. Corners are recomputed after each change of centre, and the design is opened
        // only once all placements are final.
        explicit GestureFixture (int items = 2)
        {
            auto design = DesignEditorTest::designWithItems (items);

            for (int i = 0; i < items; ++i)
            {
                auto& p = design.items[(size_t) i].placement;
                p.center.x = 0.3f + 0.4f * (float) i;
                p.center.y = 0.5f;
                p.recomputeCorners();
            }

            open (design);
        }

        Canvas& canvas() const      { return *editor->canvas; }
        ItemTool& tool() const      { return *canvas().itemTool; }
        VeltraDesign& design() const { return editor->design; }
        // The index is not checked, and the reference points into the item vector: take it again
        // after anything that adds or removes items.
        VeltraDesignItem& item (int i) const { return design().items[(size_t) i]; }

        /** A point given in sheet fractions, in view pixels. */
        juce::Point<float> view (float fx, float fy) const
        {
            // The rectangle is read on each call, so the result follows the current zoom and pan.
            // A point worked out before a zoom no longer marks the same place on the sheet.
            const auto r = canvas().sheetRect();
            return { r.getX() + fx * r.getWidth(), r.getY() + fy * r.getHeight() };
        }

        /** A point of the item tool's box (document pixels), in view pixels. */
        juce::Point<float> boxPoint (const KvPoint& documentPoint) const
        {
            // The box is brought up to date with the selection and placements before it is used;
            // otherwise a point could come from the box as it stood before the last change.
            tool().syncGroupBox();
            const auto v = canvas().imageToView (documentPoint);
            return { v.x, v.y };
        }

        juce::Point<float> boxHandle (int handle) const
        {
            tool().syncGroupBox();
            return boxPoint (tool().groupBox.handlePoint (handle));
        }

        // Finds the knob by going from the box centre half the box height in view pixels, plus the
        // knob's fixed reach, which does not scale with zoom. The direction is (sin, cos) of the
        // orientation with y pointing down: at 0 the knob is straight below the centre, at a
        // quarter turn it is to the right of it.
        juce::Point<float> knob() const
        {
            tool().syncGroupBox();
            const auto& box = tool().groupBox;
            const auto c = boxPoint (box.center);
            const float r = box.scale.y * canvas().getZoom() * 0.5f + VeltraSheetPlacementTool::sheetKnobReach;
            return { c.x + (float) std::sin (box.orientation) * r, c.y + (float) std::cos (box.orientation) * r };
        }

        // Stores the press position, which drag and release then pass along as the mouse-down
        // point. Both therefore need a press before them.
        void press (juce::Point<float> at, juce::ModifierKeys mods = {})
        {
            down = at;
            canvas().mouseDown (VeltraTest::mouseAt (canvas(), at, at, 1, mods));
        }

        void drag (juce::Point<float> to, juce::ModifierKeys mods = {})
        {
            canvas().mouseDrag (VeltraTest::mouseAt (canvas(), to, down, 1, mods));
        }

        void release (juce::Point<float> at, juce::ModifierKeys mods = {})
        {
            canvas().mouseUp (VeltraTest::mouseAt (canvas(), at, down, 1, mods));
        }

        /** A press, a few drag steps on the straight line and the release. */
        void gesture (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {})
        {
            // The steps lie at 1/4, 1/2, 3/4 and the whole way, so the last drag is already at the
            // release point. With equal ends this is a click that still sends four drag events
            // without movement.
            press (from, mods);
            for (int step = 1; step <= 4; ++step)
                drag (from + (to - from) * ((float) step / 4.0f), mods);
            release (to, mods);
        }

        // Needs a fixture with at least two items. Selection goes by id, not by index.
        void selectBoth()
        {
            editor->selectItemsById ({ item (0).id, item (1).id });
        }

        juce::Point<float> down;
    };

    juce::ModifierKeys shift()  { return juce::ModifierKeys (juce::ModifierKeys::shiftModifier); }
    juce::ModifierKeys alt()    { return juce::ModifierKeys (juce::ModifierKeys::altModifier); }
    juce::ModifierKeys middle() { return juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier); }

    // Fractions of the width and of the height stand for different lengths, so positions are
    // compared in millimetres once a turn has mixed the two axes.
    juce::Point<float> centreMM (const VeltraDesign& design, const VeltraDesignItem& item)
    {
        return { (float) (item.placement.center.x * design.widthMM), (float) (item.placement.center.y * design.heightMM) };
    }
}

//==============================================================================
TEST (DesignItemTool, OneItemsBoxIsItsTurnedQuadItsEdgeStretchesOneSideAndItsKnobTurnsIt)
{
    GestureFixture f;
    // Turned before it is selected, so the box has to take over an existing angle.
    f.item (0).placement.orientation = 0.5;
    f.item (0).placement.recomputeCorners();
    f.editor->selectItem (0);
    f.tool().syncGroupBox();

    // Placements are fractions of the sheet while the box is in document pixels, so the expected
    // centre and width are multiplied by the image size.
    const auto size = f.canvas().imageSize();
    const auto& box = f.tool().groupBox;
    EXPECT_FALSE (f.tool().multiItem);
    EXPECT_FALSE (f.tool().alwaysKeepAspect);
    EXPECT_NEAR (box.orientation, 0.5, 1e-9);
    EXPECT_NEAR (box.center.x, 0.3f * size.x, 1e-2f);
    EXPECT_NEAR (box.scale.x, f.item (0).placement.scale.x * size.x, 1e-2f);

    // The right edge's handle, pulled outwards along the item's own x axis.
    const auto before = f.item (0).placement;
    // Handles 7 and 6 are the right and left edges. Their difference divided by their distance is
    // a unit vector along the item's turned x axis, so the 40 pixel pull has no part across it and
    // the height can be expected to stay.
    const auto right = f.boxHandle (7), left = f.boxHandle (6);
    const auto outwards = (right - left) / right.getDistanceFrom (left);
    f.gesture (right, right + outwards * 40.0f);
    // Only a lower bound is asked of the width, while height and angle must hold still: the edge
    // stretches one dimension and nothing else.
    EXPECT_GT (f.item (0).placement.scale.x, before.scale.x * 1.2f);
    EXPECT_NEAR (f.item (0).placement.scale.y, before.scale.y, 1e-4f);
    EXPECT_NEAR (f.item (0).placement.orientation, 0.5, 1e-6);

    // The knob follows the pointer a quarter turn about the centre.
    const auto centre = f.boxPoint (f.tool().groupBox.center);
    // A copy made after the stretch, because the turn must keep the stretched width and not the
    // original one.
    const auto stretched = f.item (0).placement;
    const auto k = f.knob();
    const auto arm = k - centre;
    // Turning the arm (x, y) into (y, -x) moves a knob from below the centre, (0, r), to its
    // right, (r, 0). By the knob formula that adds a quarter turn, so 0.5 becomes about 2.07.
    f.gesture (k, centre + juce::Point<float> (arm.y, -arm.x));
    EXPECT_NEAR (f.item (0).placement.orientation, 0.5 + juce::MathConstants<double>::halfPi, 1e-3);
    EXPECT_NEAR (f.item (0).placement.center.x, stretched.center.x, 1e-4f);
    EXPECT_NEAR (f.item (0).placement.scale.x, stretched.scale.x, 1e-4f);
}

TEST (DesignItemTool, SeveralItemsShareAnUprightBoxThatScalesProportionallyAndTurnsEveryItemAlike)
{
    GestureFixture f;
    // Only one of the two items is turned, which shows that the shared box stays at 0 and does not
    // take over an item's angle.
    f.item (1).placement.orientation = 0.2;
    f.item (1).placement.recomputeCorners();
    f.selectBoth();
    f.tool().syncGroupBox();

    EXPECT_TRUE (f.tool().multiItem);
    EXPECT_TRUE (f.tool().alwaysKeepAspect);
    EXPECT_EQ (f.tool().groupBox.orientation, 0.0);
    // With several items the box offers no edge handle, since pulling one edge alone would break
    // the fixed proportions.
    EXPECT_FALSE (f.tool().edgeLongEnoughForHandle (f.tool().groupBox, 0));

    // Corner 3 pulled straight right: the box keeps its proportions, so both items grow alike.
    const auto w0 = f.item (0).placement.scale.x, w1 = f.item (1).placement.scale.x, h0 = f.item (0).placement.scale.y;
    // The distance between the centres has to grow by the same factor as the items, otherwise the
    // group would drift apart or overlap as it scales.
    const auto gap = f.item (1).placement.center.x - f.item (0).placement.center.x;
    const auto corner = f.boxHandle (3);
    f.gesture (corner, corner + juce::Point<float> (60.0f, 0.0f));
    // The factor is measured from the first item's width and not predicted. The second item's
    // width, the first one's height and the gap between them must then all match it.
    const auto k = f.item (0).placement.scale.x / w0;
    EXPECT_GT (k, 1.05f);
    EXPECT_NEAR (f.item (1).placement.scale.x / w1, k, 1e-4f);
    EXPECT_NEAR (f.item (0).placement.scale.y / h0, k, 1e-4f);
    EXPECT_NEAR ((f.item (1).placement.center.x - f.item (0).placement.center.x) / gap, k, 1e-3f);

    // A quarter turn of the knob adds a quarter turn to each item and swings them about the box centre.
    const auto boxCentre = f.boxPoint (f.tool().groupBox.center);
    // Starting angles are kept because the items differ by 0.2: each must gain a quarter turn, not
    // end at the same angle.
    const auto a0 = f.item (0).placement.orientation, a1 = f.item (1).placement.orientation;
    const auto arm = f.knob() - boxCentre;
    f.gesture (f.knob(), boxCentre + juce::Point<float> (arm.y, -arm.x));
    const auto quarter = juce::MathConstants<double>::halfPi;
    EXPECT_NEAR (f.item (0).placement.orientation - a0, quarter, 1e-3);
    EXPECT_NEAR (f.item (1).placement.orientation - a1, quarter, 1e-3);
    // The items stood side by side at the same height, so after a quarter turn about the box
    // centre they stand one above the other and share an x position.
    EXPECT_NEAR (centreMM (f.design(), f.item (0)).x, centreMM (f.design(), f.item (1)).x, 0.05f);
}

TEST (DesignItemTool, AMoveBackToTheStartStillRecordsAnUndoStep)
{
    GestureFixture f;
    f.editor->selectItem (0);
    const auto at = f.view (0.3f, 0.5f);
    // A copy, since the drag changes the placement it is compared with.
    const auto start = f.item (0).placement.center;

    f.press (at);
    ASSERT_TRUE (f.canvas().itemDrag);
    f.drag (at + juce::Point<float> (50.0f, 0.0f));
    EXPECT_GT (f.item (0).placement.center.x, start.x);
    f.drag (at);
    // Any value other than 0 stands for a pending step. The item is back at its start by now, so a
    // release that looked only for a net change would leave this value in place; it has to come
    // back as 0.
    f.editor->undoDue = 123.0;    // a step waiting to be recorded
    f.release (at);

    EXPECT_NEAR (f.item (0).placement.center.x, start.x, 1e-6f);
    EXPECT_EQ (f.editor->undoDue, 0.0);
    EXPECT_FALSE (f.canvas().itemDrag);
}

TEST (DesignItemTool, TwoItemsDraggedInStepsFollowThePointerAtEveryStepAndWhenItTurnsBack)
{
    GestureFixture f;
    f.selectBoth();
    const auto at = f.view (0.3f, 0.5f);
    const auto sheet = f.canvas().sheetRect();

    // Expected positions start from the original 0.3 and 0.7 each time, not from the previous
    // step, so an error that adds up from step to step would show. On a sheet drawn 600 pixels
    // wide, an offset of 75 pixels gives 0.125, which puts the first item at 0.425.
    const auto expectAt = [&] (juce::Point<float> offset, const juce::String& step)
    {
        // Sheet fractions moved by the pointer's offset over the sheet's size on screen.
        const float dx = offset.x / sheet.getWidth(), dy = offset.y / sheet.getHeight();
        EXPECT_NEAR (f.item (0).placement.center.x, 0.3f + dx, 1e-4f) << step;
        EXPECT_NEAR (f.item (0).placement.center.y, 0.5f + dy, 1e-4f) << step;
        EXPECT_NEAR (f.item (1).placement.center.x, 0.7f + dx, 1e-4f) << step;
        EXPECT_NEAR (f.item (1).placement.center.y, 0.5f + dy, 1e-4f) << step;
    };

    f.press (at);
    ASSERT_TRUE (f.canvas().itemDrag);
    // Offsets from the press point, not from one another: the pointer goes out to 75, comes back
    // to 40 and then passes the start to -20.
    const juce::Point<float> steps[] = { { 25.0f, 0.0f }, { 75.0f, 10.0f }, { 40.0f, 30.0f }, { -20.0f, -15.0f }, { -35.0f, 5.0f } };

    for (const auto& s : steps)
    {
        f.drag (at + s);
        expectAt (s, "step " + s.toString());
    }

    // Released where the last drag was, so the release itself must not shift the items any
    // further.
    f.release (at + steps[4]);
    expectAt (steps[4], "released");
    EXPECT_FALSE (f.canvas().itemDrag);
}

TEST (DesignItemTool, TheBoxDeleteButtonDeletesTheWholeSelectionAndLeavesNoBox)
{
    GestureFixture f (3);
    // The first and the last of three are selected. They are not neighbours, so removing one
    // shifts the index of the other, and only the middle item may remain.
    f.editor->selectItemsById ({ f.item (0).id, f.item (2).id });
    f.tool().syncGroupBox();
    const auto keep = f.item (1).id;

    const auto button = f.tool().buttonPosition (f.tool().groupBox, 0, VeltraSheetPlacementTool::buttonSpacing);
    f.press ({ button.x, button.y });
    // The press only enters the delete mode; the items are counted after the release.
    ASSERT_EQ (f.tool().dragMode, KvFunStuffPlacementTool::modeDelete);
    f.release ({ button.x, button.y });

    ASSERT_EQ (f.design().items.size(), 1u);
    EXPECT_EQ (f.item (0).id, keep);
    // Both the group state and the list of boxes must be cleared, since the items they described
    // are gone.
    EXPECT_FALSE (f.tool().groupActive);
    EXPECT_TRUE (f.tool().boxList.empty());
}

// The capture holds items 1 and 2 by index and id. After the erase, index 1 holds a different id
// and index 2 no longer exists, so applying the transform must skip both and not write to whatever
// is found there.
TEST (DesignItemTool, AnItemRemovedWhileCapturedIsLeftAlone)
{
    GestureFixture f (3);
    f.editor->selectItemsById ({ f.item (1).id, f.item (2).id });
    f.tool().syncGroupBox();

    // Item 1 goes; item 2 moves to index 1, where the capture expects item 1's id.
    f.design().items.erase (f.design().items.begin() + 1);
    const auto untouched = f.item (1).placement;
    // Moves the box so that the transform has a real change to apply; with an unmoved box the
    // check would pass for the wrong reason.
    f.tool().groupBox.center.x += 100.0f;
    f.tool().groupBox.recomputeCorners();
    f.tool().applyGroupTransform (true);

    EXPECT_EQ (f.item (1).placement.center.x, untouched.center.x);
    // The first item was never part of the selection and has to keep its centre as well.
    EXPECT_EQ (f.item (0).placement.center.x, 0.3f);
}

//==============================================================================
TEST (DesignCanvasGestures, AnEllipseOrSquareClickLeavesNothingAndADragLeavesTheSelectedOpening)
{
    // Tool 3 draws ellipses and tool 8 rectangles, each tried with and without Shift. Every case
    // gets its own fixture, as a finished drag adds an item and changes the tool.
    struct Case { int tool; bool shift; };
    const Case cases[] = { { 3, false }, { 8, false }, { 3, true }, { 8, true } };

    for (const auto& c : cases)
    {
        GestureFixture f (0);
        f.editor->setTool (c.tool);
        const auto from = f.view (0.2f, 0.2f);
        const auto mods = c.shift ? shift() : juce::ModifierKeys();

        f.gesture (from, from, mods);
        EXPECT_TRUE (f.design().items.empty()) << c.tool;
        // An empty click keeps the drawing tool, so the drag that follows can use it without
        // choosing it again. Only a shape that was really drawn switches back to tool 1.
        EXPECT_EQ (f.editor->currentTool, c.tool);

        f.gesture (from, f.view (0.5f, 0.3f), mods);
        ASSERT_EQ (f.design().items.size(), 1u) << c.tool;
        EXPECT_EQ (f.editor->currentTool, 1);
        EXPECT_TRUE (f.editor->selection.contains (f.item (0).id));
        EXPECT_TRUE (f.item (0).subtract);
        // The ellipse tool gives shape 3, and tool 8 gives shape 2.
        EXPECT_EQ (f.item (0).shape, c.tool == 3 ? 3 : 2);

        // Equal sides have to be compared in millimetres: the same fraction of the width and of
        // the height is not the same length on a sheet that is not square.
        const auto wMM = f.item (0).placement.scale.x * f.design().widthMM;
        const auto hMM = f.item (0).placement.scale.y * f.design().heightMM;

        // Without Shift the width is simply the drag from 0.2 to 0.5, a fraction of 0.3.
        if (c.shift)
            EXPECT_NEAR (wMM, hMM, 1e-3);    // a circle or a square on the sheet
        else
            EXPECT_NEAR (f.item (0).placement.scale.x, 0.3f, 1e-3f);
    }
}

TEST (DesignCanvasGestures, ShapesStopAtTheItemLimitWithAMessage)
{
    // The limit is 256 items: with 255 one more fits, with 256 the drag adds nothing.
    struct Case { int items; size_t after; };
    const Case cases[] = { { 255, 256u }, { 256, 256u } };

    for (const auto& c : cases)
    {
        GestureFixture f (c.items);
        f.editor->setTool (8);
        f.gesture (f.view (0.1f, 0.1f), f.view (0.2f, 0.2f));
        EXPECT_EQ (f.design().items.size(), c.after) << c.items;
        auto* status = f.find<juce::Label> ("designStatus");
        ASSERT_NE (status, nullptr);
        // Compares two yes/no answers, so the message must appear when the sheet is full and must
        // also be absent when the last item still fitted.
        EXPECT_EQ (status->getText() == VeltraDesignEditor::itemLimitMessage, c.items == 256) << status->getText();
    }
}

TEST (DesignCanvasGestures, AnAddBridgeClickLeavesNoBridgeAndADragDrawsOne)
{
    GestureFixture f (0);
    f.editor->setTool (4);
    // A reference to the editor's own list, so it shows the bridges as they are after each
    // gesture.
    auto& bridges = f.design().textSheet.bridges;

    f.gesture (f.view (0.2f, 0.2f), f.view (0.2f, 0.2f));
    EXPECT_TRUE (bridges.empty());
    EXPECT_EQ (f.editor->selectedBridge, -1);

    f.gesture (f.view (0.2f, 0.2f), f.view (0.6f, 0.4f));
    ASSERT_EQ (bridges.size(), 1u);
    EXPECT_NEAR (bridges[0].x1, 0.2f, 1e-4f);
    EXPECT_NEAR (bridges[0].y2, 0.4f, 1e-4f);
    EXPECT_NEAR (bridges[0].x2, 0.6f, 1e-4f);
}

TEST (DesignCanvasGestures, EditBridgesDragsAnEndWithinElevenPixelsAndTheWholeBridgeElsewhere)
{
    GestureFixture f (0);
    f.design().textSheet.autoSupports = false;
    // A level bridge at half height, from 0.2 to 0.6 of the width, which puts its middle at 0.4,
    // where the click below picks it.
    f.design().textSheet.bridges.push_back ({ 0.2f, 0.5f, 0.6f, 0.5f });
    f.editor->setTool (5);

    // Pick it first, by its middle.
    f.gesture (f.view (0.4f, 0.5f), f.view (0.4f, 0.5f));
    ASSERT_EQ (f.editor->selectedBridge, 0);

    // End 0 is the bridge's first end; -1 means that no end was caught and the whole bridge moves.
    struct Case { juce::Point<float> offset; int end; };
    const Case cases[] = {
        { { 10.0f, 0.0f }, 0 },     // 10 px from the first end
        { { 12.0f, 0.0f }, -1 },    // 12 px: the bridge itself
    };

    for (const auto& c : cases)
    {
        // A copy taken afresh for each case, because the first one lowers only one end and leaves
        // the bridge sloping. The second press is then measured from the end's new position.
        const auto before = f.design().textSheet.bridges[0];
        const auto from = f.view (before.x1, before.y1) + c.offset;
        f.press (from);
        EXPECT_EQ (f.canvas().bridgeEnd, c.end);
        f.drag (from + juce::Point<float> (0.0f, 40.0f));
        f.release (from + juce::Point<float> (0.0f, 40.0f));

        const auto& after = f.design().textSheet.bridges[0];
        // The 40 pixel pull as a fraction of the sheet's height on screen, the unit in which the
        // bridge ends are stored.
        const auto dy = 40.0f / f.canvas().sheetRect().getHeight();
        EXPECT_NEAR (after.y1, before.y1 + dy, 1e-4f);
        // The far end stays when the first end was caught, and moves by the same amount when the
        // whole bridge was.
        EXPECT_NEAR (after.y2, before.y2 + (c.end == 0 ? 0.0f : dy), 1e-4f);
        EXPECT_EQ (f.editor->selectedBridge, 0);
    }
}

TEST (DesignCanvasGestures, WithTwoSelectedTheBoxsEmptyPartStartsAMarqueeAndShiftAdds)
{
    GestureFixture f (3);
    // Moves the third item from beyond the right edge to the top middle of the sheet. At 63 mm on
    // a 210 mm high sheet it reaches from about 0 to 0.30 of the height.
    f.item (2).placement.center = KvPoint::at (0.5f, 0.15f);
    f.item (2).placement.recomputeCorners();
    f.selectBoth();

    // Between the two items: inside their box, on neither.
    f.press (f.view (0.5f, 0.5f));
    EXPECT_TRUE (f.canvas().marquee);
    EXPECT_FALSE (f.canvas().itemDrag);
    // The selection is cleared by the press already, before any movement, which is why it is made
    // again for the next part.
    EXPECT_TRUE (f.editor->selection.isEmpty());
    f.release (f.view (0.5f, 0.5f));

    // A Shift-marquee over the third item keeps the first two.
    f.selectBoth();
    // Starts at 0.33, below the third item, and ends at 0.25, inside it, so touching an item is
    // enough to select it. The first two begin at about 0.35 of the height and lie left and right
    // of the 0.45 to 0.55 strip, so the marquee misses them.
    f.gesture (f.view (0.45f, 0.33f), f.view (0.55f, 0.25f), shift());
    EXPECT_EQ (f.editor->selection.size(), 3);

    // Without Shift it takes only what it meets.
    f.gesture (f.view (0.45f, 0.33f), f.view (0.55f, 0.25f));
    ASSERT_EQ (f.editor->selection.size(), 1);
    EXPECT_EQ (f.editor->selection[0], f.item (2).id);

    // A marquee of 3 pixels or less selects nothing.
    f.gesture (f.view (0.5f, 0.8f), f.view (0.5f, 0.8f) + juce::Point<float> (0.0f, 3.0f));
    // The previous marquee left one item selected, so this also shows that a tiny marquee clears
    // the selection and does not keep it.
    EXPECT_TRUE (f.editor->selection.isEmpty());
}

TEST (DesignCanvasGestures, ShiftClickTogglesAnItemWithoutStartingADrag)
{
    GestureFixture f;
    f.editor->selectItem (0);
    const auto at = f.view (0.7f, 0.5f);

    // The 40 pixel drag after a Shift press must not move the item: the press only changes the
    // selection.
    f.gesture (at, at + juce::Point<float> (40.0f, 0.0f), shift());
    EXPECT_EQ (f.editor->selection.size(), 2);
    EXPECT_NEAR (f.item (1).placement.center.x, 0.7f, 1e-6f);

    f.gesture (at, at, shift());
    ASSERT_EQ (f.editor->selection.size(), 1);
    EXPECT_EQ (f.editor->selection[0], f.item (0).id);
}

TEST (DesignCanvasGestures, ALassoKeepsTwentyThousandPointsAndDropsTheRest)
{
    GestureFixture f (0);
    f.editor->setTool (9);
    f.press ({ 100.0f, 100.0f });
    ASSERT_EQ (f.canvas().lassoPoints.size(), 1);

    // A short step is no new point.
    f.drag ({ 101.0f, 100.0f });
    EXPECT_EQ (f.canvas().lassoPoints.size(), 1);

    int i = 1;

    // Lays the points on a grid 3 pixels apart, 300 to a row, so each one is far enough from the
    // last to count: i = 1 gives (103, 100) and i = 301 gives (103, 103). The index runs on after
    // the loop, which gives the next drag a new position too.
    for (; f.canvas().lassoPoints.size() < Canvas::maxLassoPoints; ++i)
        f.drag ({ 100.0f + (float) (i % 300) * 3.0f, 100.0f + (float) (i / 300) * 3.0f });

    // Holding 20,000 it takes one more; holding more than 20,000 it takes none.
    EXPECT_EQ (f.canvas().lassoPoints.size(), 20000);
    f.drag ({ 100.0f + (float) (i % 300) * 3.0f, 100.0f + (float) (i / 300) * 3.0f });
    // One more than the limit is right here: the size is tested before the point is added, so a
    // list holding exactly 20,000 still grows once.
    EXPECT_EQ (f.canvas().lassoPoints.size(), 20001);
    f.drag ({ 50.0f, 50.0f });
    EXPECT_EQ (f.canvas().lassoPoints.size(), 20001);
    f.canvas().resetGestures();

    // At the item limit the lasso does not start and says why.
    GestureFixture full (256);
    full.editor->setTool (9);
    full.press ({ 100.0f, 100.0f });
    // The refused press also leaves no button state behind, so later drags have no stroke to
    // continue.
    EXPECT_FALSE (full.canvas().buttonDown);
    EXPECT_TRUE (full.canvas().lassoPoints.isEmpty());
    EXPECT_EQ (full.find<juce::Label> ("designStatus")->getText(), juce::String (VeltraDesignEditor::itemLimitMessage));
}

TEST (DesignCanvasGestures, ALassoStrokeEndsAtTheReleaseAndGoesToTheToolsOperation)
{
    GestureFixture f (0);
    f.editor->setTool (9);
    // The stroke is a circle of 80 pixels: the press at angle 0 and 31 drags, 11.25 degrees apart.
    // The release comes one pixel from the start, so the outline is nearly closed.
    const float r = 80.0f;
    const auto c = f.view (0.5f, 0.5f);

    f.press (c + juce::Point<float> (r, 0.0f));
    for (int i = 1; i < 32; ++i)
    {
        const auto a = juce::MathConstants<float>::twoPi * (float) i / 32.0f;
        f.drag (c + juce::Point<float> (r * std::cos (a), r * std::sin (a)));
    }
    f.release (c + juce::Point<float> (r, 1.0f));

    EXPECT_TRUE (f.canvas().lassoPoints.isEmpty());
    ASSERT_EQ (f.design().items.size(), 1u);
    // The name tells that the item came from the lasso and not from another tool.
    EXPECT_EQ (f.item (0).name, juce::String (VeltraDesignEditor::lassoItemName));
}

TEST (DesignCanvasGestures, TheWheelZoomsAboutThePointerWithinItsRange)
{
    // Each 0.25 of wheel movement is a factor of 1.25, so -0.5 divides by 1.25 twice and gives
    // 0.64. The range is 0.25 to 8: 7.9 * 1.25 = 9.875 stops at 8, and 0.3 * 0.64 = 0.192 stops at
    // 0.25.
    struct Case { double from, deltaY, expected; };
    const Case cases[] = {
        { 1.0, 0.25, 1.25 },
        { 1.0, -0.5, 1.0 / (1.25 * 1.25) },
        { 7.9, 0.25, 8.0 },
        { 8.0, 0.25, 8.0 },
        { 0.3, -0.5, 0.25 },
    };

    for (const auto& c : cases)
    {
        GestureFixture f (0);
        f.canvas().setZoomAbout (c.from, f.view (0.5f, 0.5f));
        const auto pointer = f.view (0.3f, 0.7f);
        // The sheet point under the pointer before the wheel turns. It must still be there
        // afterwards, also in the cases where the zoom is cut off at a limit.
        const auto sheetPoint = f.canvas().viewToSheet (pointer);

        juce::MouseWheelDetails wheel {};
        wheel.deltaY = (float) c.deltaY;
        f.canvas().mouseWheelMove (VeltraTest::mouseAt (f.canvas(), pointer), wheel);

        EXPECT_NEAR (f.canvas().zoom, c.expected, 1e-9) << c.from << " " << c.deltaY;
        const auto after = f.canvas().viewToSheet (pointer);
        EXPECT_NEAR (after.x, sheetPoint.x, 1e-4f);
        EXPECT_NEAR (after.y, sheetPoint.y, 1e-4f);
    }
}

TEST (DesignCanvasGestures, AltAndTheMiddleButtonPanInEveryTool)
{
    for (const auto tool : { 1, 3, 4, 5, 8, 9 })
        for (const auto mods : { alt(), middle() })
        {
            GestureFixture f;
            f.editor->setTool (tool);
            const auto items = f.design().items.size();
            const auto centre = f.item (0).placement.center;

            // Starts on the first item, where an ordinary press could move it or begin a shape, so
            // the unchanged design shows that panning comes before each tool's own action.
            f.gesture (f.view (0.3f, 0.5f), f.view (0.3f, 0.5f) + juce::Point<float> (30.0f, 20.0f), mods);
            // The pan equals the pointer's offset exactly, which holds because a new fixture
            // starts without any pan.
            EXPECT_EQ (f.canvas().pan, juce::Point<float> (30.0f, 20.0f)) << tool;
            EXPECT_EQ (f.design().items.size(), items) << tool;
            EXPECT_EQ (f.item (0).placement.center.x, centre.x) << tool;
            EXPECT_TRUE (f.design().textSheet.bridges.empty()) << tool;
            EXPECT_FALSE (f.canvas().panning);
        }
}

TEST (DesignCanvasGestures, AMoveReleasedWithoutAChangeRebuildsNothing)
{
    GestureFixture f;
    f.editor->selectItem (0);
    const auto at = f.view (0.3f, 0.5f);
    // The counter is compared before and after: a click must leave it alone, while a real move has
    // to raise it.
    const auto generation = f.editor->generation;

    f.gesture (at, at);
    EXPECT_EQ (f.editor->generation, generation);
    EXPECT_EQ (f.design(), f.canvas().designAtPress);

    f.gesture (at, at + juce::Point<float> (30.0f, 0.0f));
    EXPECT_GT (f.editor->generation, generation);
    EXPECT_GT (f.item (0).placement.center.x, 0.3f);
}

TEST (DesignCanvasGestures, AMoveShowsAlignmentGuidesOnceTheSelectionMoved)
{
    GestureFixture f;
    f.editor->setVisible (true);
    f.editor->alignmentGuides->setChecked (true);
    f.item (0).placement.orientation = 0.35;
    f.item (0).placement.recomputeCorners();
    // Takes the other item off the dragged item's height, so the two are not already level with
    // each other.
    f.item (1).placement.center.y = 0.3f;
    f.item (1).placement.recomputeCorners();
    f.editor->selectItem (0);

    const auto at = f.view (0.3f, 0.5f);
    f.press (at);
    ASSERT_TRUE (f.canvas().itemDrag);
    EXPECT_EQ (f.canvas().guideTargets.size(), 2u);    // the sheet and the other item
    // The dragged item's centre already lies at half the sheet's height, yet no guide may show
    // until it has moved.
    EXPECT_FALSE (f.canvas().currentGuides().x.has_value() || f.canvas().currentGuides().y.has_value());

    // Move the item's centre onto the sheet's vertical middle: a guide at x = W / 2.
    const auto target = f.view (0.5f, 0.5f);
    // Goes halfway first and then to the target, so the guide is checked in the middle of a
    // running drag and not after a single jump.
    f.drag (at + juce::Point<float> ((target.x - at.x) * 0.5f, 0.0f));
    f.drag (target);
    const auto guides = f.canvas().currentGuides();
    ASSERT_TRUE (guides.x.has_value());
    EXPECT_NEAR (*guides.x, f.design().widthMM / 2.0, 0.5);

    f.release (target);

    // The screenshot: the turned item selected with its box, during a move with its guides,
    // over the sheet as the worker built it.
    const auto idle = [&] { return ! f.editor->updatePending && ! f.editor->worker->busy.load(); };
    EXPECT_TRUE (DesignEditorTest::runUntil (idle, 60000));
    // The release above ended the move, so a new one is started to have guides in the picture. One
    // pixel down is enough to count as movement and keeps the centre on the vertical middle.
    f.press (target);
    f.drag (target + juce::Point<float> (0.0f, 1.0f));
    EXPECT_TRUE (DesignEditorTest::runUntil (idle, 60000));
    ASSERT_TRUE (f.canvas().currentGuides().x.has_value());
    WidgetTest::keepShot (WidgetTest::paint (*f.editor), "i60-item-move-guides");
    f.release (target + juce::Point<float> (0.0f, 1.0f));
}

TEST (DesignCanvasGestures, AnAddTextClickPlacesATextItemThereAndEndsTheGesture)
{
    GestureFixture f (0);
    f.editor->setTool (2);
    f.press (f.view (0.25f, 0.75f));
    // The press alone places the text and ends the gesture. The release that follows must add
    // nothing, hence the count of one below.
    EXPECT_FALSE (f.canvas().buttonDown);
    f.release (f.view (0.25f, 0.75f));

    ASSERT_EQ (f.design().items.size(), 1u);
    EXPECT_EQ (f.item (0).kind, (int) VeltraDesignItem::kindText);
    EXPECT_NEAR (f.item (0).placement.center.x, 0.25f, 1e-4f);
    EXPECT_NEAR (f.item (0).placement.center.y, 0.75f, 1e-4f);
    EXPECT_TRUE (f.editor->selection.contains (f.item (0).id));
}
