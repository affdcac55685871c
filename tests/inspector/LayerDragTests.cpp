/*
 * Sends made-up mouse events to the layer column and checks what a drag does to the rows, the
 * layer stack and the number of undo snapshots. Events go straight to the panel, with points in
 * the pressed row's own coordinates. A held press arms the drag through a timer, so tests that
 * need an armed drag run the message loop between press and move. The first fixture puts the panel
 * over a LayerManager and compares rows with the stack; the second puts it over a recording model
 * and reads the calls made. Top-level rows rest 42 pixels apart, and row 0 is the bottom one.
 */
#include "inspector/LayerPanelTestSupport.h"
#include "inspector/SubLayerDisclosureButton.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/scroller/KvScroller.h"

using namespace PanelTest;

namespace
{
    struct LayerDrag : public MainPanel
    {
        /** Presses a row at a point of its own, waits for the drag to arm when asked, then
            drags to container y positions and lets go. */
        void dragRow (LayerItem* row, juce::Point<int> at, std::initializer_list<int> containerYs, bool hold = true)
        {
            auto* container = panel->getContainer();
            panel->mouseDown (click (*row, at));
            // A failed ASSERT returns from this helper only; the test that called it carries on
            // with its own checks.
            ASSERT_EQ (panel->getPressedRow(), row);

            if (hold)
                ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return panel->isDragArmed(); }));

            // The press is stamped 1000, and each later event comes 20 ms after the one before.
            juce::int64 t = 1000;
            juce::Point<int> last = at;
            for (int y : containerYs)
            {
                // Rows move under the pointer: each position is taken in the row's coordinates anew.
                const auto inRow = row->getLocalPoint (container, juce::Point<int> (container->getLocalPoint (row, at).x, y));
                // With C at y 0 pressed at its y 20, container y 104 is row y 104, a pull of 84.
                // Once the row has followed to y 84, the same 104 is row y 20 again, a pull of 0.
                panel->mouseDrag (event (*row, inRow, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), t += 20));
                last = inRow;
            }

            // This point was worked out before the last drag event moved the row. Ending the list
            // on a repeated position, as in { 104, 104 }, makes that last pull 0, so the point
            // still fits the row when it is let go.
            panel->mouseUp (event (*row, last, at, {}, t + 20));
        }
    };
}

TEST_F (LayerDrag, AHeldPressMovesTheRowAndCommitsOnceAfterTheDrop)
{
    build ({ "A", "B", "C" });
    ASSERT_EQ (rowOf ("C")->getY(), 0);
    // C, B, A and the Background stack from the top at 0, 42, 84 and 126, so a drop with the row's
    // top at 84 belongs in A's place.
    ASSERT_EQ (rowOf ("A")->getY(), 84);

    dragRow (rowOf ("C"), { 10, 20 }, { 104, 104 });
    EXPECT_EQ (panel->getDragShadow(), nullptr);
    EXPECT_EQ (stackNames (manager).joinIntoString (" "), "Background C A B");
    EXPECT_EQ (rowNames (*panel).joinIntoString (" "), "Background C A B");
    // Row 1 is the lowest place whose layer differs: C took it from A, and A and B each went up
    // one. The Background at 0 kept its place.
    EXPECT_EQ (panel->getLowestChangedRow(), 1);

    EXPECT_EQ (callback.undos, 0) << "the commit waits for its timer";
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return callback.undos == 1; }));
    // The extra 300 ms would show a second commit if the timer fired again.
    WidgetTest::runLoop (300);
    EXPECT_EQ (callback.undos, 1);
    EXPECT_TRUE (layerNamed ("C")->needsRender());
}

TEST_F (LayerDrag, TheShadowFollowsTheRowWhileItIsDragged)
{
    build ({ "A", "B", "C" });
    auto* row = rowOf ("C");
    panel->mouseDown (click (*row, { 10, 20 }));
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return panel->isDragArmed(); }));
    // A pull from y 20 to y 50 is 30 pixels, which is where the row, resting at 0, is expected
    // below.
    panel->mouseDrag (event (*row, { 10, 50 }, { 10, 20 }));

    auto* shadow = panel->getDragShadow();
    ASSERT_NE (shadow, nullptr);
    EXPECT_EQ (shadow->getPosition(), row->getPosition());
    // The shadow shares the row's top left corner and reaches 15 pixels below it.
    EXPECT_EQ (shadow->getHeight(), row->getHeight() + 15);
    EXPECT_EQ (row->getY(), 30);
    EXPECT_TRUE (panel->isRowDragging());
    EXPECT_TRUE (row->dragging);

    // Letting go must clear both the shadow and the row's flag, even when the release is at the
    // press point.
    panel->mouseUp (event (*row, { 10, 20 }, { 10, 20 }));
    EXPECT_EQ (panel->getDragShadow(), nullptr);
    EXPECT_FALSE (row->dragging);
}

TEST_F (LayerDrag, AQuickMoveScrollsAndAPressOnAControlOrTheBackgroundNeverDrags)
{
    juce::StringArray many;
    for (int i = 0; i < 30; ++i)
        many.add ("L" + juce::String (i));
    // Thirty layers and the Background make 31 rows, 1302 pixels at 42 each, against a panel 600
    // high, so there is something to scroll.
    build (many);

    // Moved at once: the list scrolls, nothing is reordered.
    auto* row = rowOf ("L25");
    const auto before = stackNames (manager);
    panel->mouseDown (click (*row, { 10, 20 }));
    // Sent without running the loop after the press, so the arming timer has had no chance to
    // fire.
    panel->mouseDrag (event (*row, { 10, -40 }, { 10, 20 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1020));
    panel->mouseDrag (event (*row, { 10, -100 }, { 10, 20 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1040));
    EXPECT_GT (panel->getScroller()->getViewPositionY(), 0);
    EXPECT_FALSE (panel->isRowDragging());
    panel->mouseUp (event (*row, { 10, -100 }, { 10, 20 }, {}, 1060));
    EXPECT_EQ (stackNames (manager), before);
    // The presses below start only when no commit is pending.
    EXPECT_TRUE (WidgetTest::runLoopUntil ([&] { return ! panel->isTimerRunning (LayerController::commitTimer); }));

    struct Case { const char* what; juce::Component* on; };
    const Case cases[] = {
        { "visibility button", rowOf ("L3")->visibilityToggle },
        { "disclosure button", rowOf ("L3")->disclosureButton },
        { "background row",    rowOf ("Background") },
    };

    // These rows may lie outside the visible part of the list. That does not matter, because the
    // events are handed to the panel directly.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        panel->mouseDown (click (*c.on, { 2, 2 }));
        EXPECT_EQ (panel->getPressedRow(), nullptr);
        // Both checks count: the press is not taken, and no timer is left running that could arm a
        // drag later.
        EXPECT_FALSE (panel->isTimerRunning (LayerController::armTimer));
    }
}

TEST_F (LayerDrag, APressOffTheGripTakesTheRowOnlyPastEightPixels)
{
    build ({ "A", "B", "C" });
    auto* row = rowOf ("C");
    const juce::Point<int> at { 10, 20 };

    struct Case { juce::Point<int> by; bool taken; };
    // The limit is exclusive and measured along the straight line in any direction. { 7, 7 } is
    // 9.9 pixels away, taken as 9, and passes; { 6, 6 } comes down to 8 and does not.
    const Case cases[] = {
        { { 0, 7 },  false },
        { { 0, 8 },  false },
        { { 0, 9 },  true },
        { { -8, 0 }, false },
        { { -9, 0 }, true },
        { { 6, 6 },  false },    // 8.5 pixels away, taken as whole pixels
        { { 7, 7 },  true },
    };

    juce::int64 t = 1000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.by.toString());
        ASSERT_FALSE (row->dragging);
        panel->mouseDown (click (*row, at));
        panel->mouseDrag (event (*row, at + c.by, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), t += 20));
        EXPECT_EQ (row->dragging, c.taken);
        panel->mouseUp (event (*row, at + c.by, at, {}, t += 20));
        EXPECT_FALSE (panel->isRowDragging());
    }
    // Three of the moves took the row, but 9 pixels are too few to change places with a neighbour.
    EXPECT_EQ (stackNames (manager).joinIntoString (" "), "Background A B C");
}

TEST_F (LayerDrag, TheGripOfAnyRowArmsTheDragAtOnce)
{
    build ({ "A", "B", "C" });

    // The grip of a row lower in the column, in that row's own coordinates.
    auto* row = rowOf ("A");
    // Nothing waits for the timer here: on the grip a move of one pixel each way is enough to arm
    // the drag.
    panel->mouseDown (click (*row, { 100, 5 }));
    panel->mouseDrag (event (*row, { 101, 6 }, { 100, 5 }));
    EXPECT_TRUE (panel->isDragArmed());

    // The same place taken in the column's coordinates is the top row's grip, not this row's.
    panel->mouseUp (event (*row, { 101, 6 }, { 100, 5 }));
    panel->mouseDown (click (*row, { 10, 30 }));
    panel->mouseDrag (event (*row, { 11, 31 }, { 10, 30 }));
    EXPECT_FALSE (panel->isDragArmed());
    panel->mouseUp (event (*row, { 11, 31 }, { 10, 30 }));
}

TEST_F (LayerDrag, ABlockOfSelectedRowsKeepsItsOrder)
{
    // The rows start as D 0, C 42, B 84, A 126, Background 168. Taking D and B out closes the
    // others up to C 0, A 42, Background 84. D dropped at 84 therefore has C and A above it, with
    // B directly below D. At 200 the pair ends up under the Background too, since this step alone
    // does not hold the Background at the bottom.
    struct Case { int pressedY; const char* expected; };
    const Case cases[] = {
        { 0,   "Background A C B D" },
        { 84,  "Background B D A C" },
        { 200, "B D Background A C" },
    };

    build ({ "A", "B", "C", "D" });
    panel->selectRow (rowOf ("B"), false, false);
    // The second argument adds D to the selection instead of replacing B.
    panel->selectRow (rowOf ("D"), true, false);
    // The same layer objects are put back for each case, so removing them from the manager must
    // leave them alive.
    std::vector<Layer*> original;
    for (auto name : { "Background", "A", "B", "C", "D" })
        original.push_back (layerNamed (name));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pressedY);
        // The name comparison below skips the manager's first layer, so it relies on the source
        // layer still being there after this call.
        manager.removeAllLayers (false, false);
        for (auto* layer : original)
            manager.addLayer (layer);
        panel->updateComponent();

        auto* pressed = rowOf ("D");
        // Setting null makes JUCE delete the row's positioner, so it cannot place the row again
        // after the test has.
        pressed->setPositioner (nullptr);
        pressed->setTopLeftPosition (0, c.pressedY);
        // Called directly, with no press or drag before it, so only the position of D decides the
        // result.
        panel->regroupDraggedRows ({ pressed, rowOf ("B") }, pressed);
        EXPECT_EQ (rowNames (*panel).joinIntoString (" "), c.expected);
        EXPECT_EQ (stackNames (manager), rowNames (*panel));
    }
}

TEST_F (LayerDrag, DraggingABlockMovesItWhole)
{
    build ({ "A", "B", "C", "D" });
    panel->selectRow (rowOf ("C"), false, false);
    panel->selectRow (rowOf ("D"), true, false);

    // D is on top at y 0; taken down to the bottom, C rides along below it.
    dragRow (rowOf ("D"), { 10, 20 }, { 60, 120, 190, 190 });
    EXPECT_EQ (stackNames (manager).joinIntoString (" "), "Background C D A B");
    EXPECT_EQ (rowNames (*panel), stackNames (manager));
    EXPECT_TRUE (WidgetTest::runLoopUntil ([&] { return callback.undos == 1; }));
}

TEST_F (LayerDrag, TheBackgroundReturnsToTheBottomAfterADrop)
{
    build ({ "A", "B" });
    ASSERT_EQ (rowOf ("A")->getY(), 42);

    // A's top would come to 130 - 20 = 110, lower than the Background's place at 84.
    dragRow (rowOf ("A"), { 10, 20 }, { 120, 130, 130 });
    EXPECT_EQ (stackNames (manager).joinIntoString (" "), "Background A B");
    EXPECT_EQ (rowNames (*panel).joinIntoString (" "), "Background A B");
    EXPECT_EQ (manager.getFirstEffectLayer(), layerNamed ("Background"));
    EXPECT_EQ (panel->getLowestChangedRow(), 1);
    // The order ends as it began, but the drag did pass the Background on the way, so one snapshot
    // is still taken. Compare the next test, where no row is passed.
    EXPECT_TRUE (WidgetTest::runLoopUntil ([&] { return callback.undos == 1; }));
}

TEST_F (LayerDrag, ADragThatChangesNothingTakesNoSnapshot)
{
    build ({ "A", "B" });
    // B's top goes to 10 and back to 2, too little to pass A at 42.
    dragRow (rowOf ("B"), { 10, 20 }, { 30, 22 });
    EXPECT_EQ (stackNames (manager).joinIntoString (" "), "Background A B");
    EXPECT_FALSE (panel->isTimerRunning (LayerController::commitTimer));
    // Waits as long as a commit would need to show up, so the count of 0 means something.
    WidgetTest::runLoop (300);
    EXPECT_EQ (callback.undos, 0);
}

TEST_F (LayerDrag, ASubRowMovesWithinItsKindAndCommitsOnRelease)
{
    build ({ "A" });
    auto* layer = layerNamed ("A");
    for (auto kind : { Layer::subLayerAfter, Layer::subLayerAfter, Layer::subLayerBefore })
    {
        auto* sub = new PanelTestSubLayer (kind);
        // Named by the number of sub-layers already there: fx0 and fx1 are AFTER, fx2 is BEFORE.
        sub->setLayerName ("fx" + juce::String (layer->getSubLayers().size()));
        layer->addSubLayer (sub);
    }
    panel->updateComponent();
    auto* row = rowOf ("A");
    // The rows rest 26 pixels apart with fx0 lowest at 53 and fx1 at 27. The pulls below count
    // from these places, so they must be reached before the press.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return row->subRows[0]->getY() == 53; }));

    // fx1 (AFTER, at y 27) pulled to the top is held below the BEFORE block.
    auto* sub = row->subRows[1];
    panel->mouseDown (click (*sub, { 10, 10 }));
    EXPECT_TRUE (sub->getLayer()->isSelected());
    // A pull of -40 would take fx1 from 27 to -13.
    panel->mouseDrag (event (*sub, { 10, -30 }, { 10, 10 }));
    EXPECT_EQ (sub->getY(), 27) << "clamped to the AFTER block";
    // A pull of 36 - 10 = 26 is one sub-row down, onto fx0's place. The layers change order during
    // the drag, before the release.
    panel->mouseDrag (event (*sub, { 10, 36 }, { 10, 10 }));
    EXPECT_EQ (sub->getY(), 53);
    EXPECT_EQ (layer->getSubLayers()[0]->getLayerName(), "fx1");
    panel->mouseUp (event (*sub, { 10, 36 }, { 10, 10 }));
    // Checked without running the loop: a sub-row commits in the release itself, while a whole row
    // waits for the commit timer.
    EXPECT_EQ (callback.undos, 1);
    EXPECT_FALSE (sub->dragging);
}

TEST_F (LayerDrag, ASubRowIsTakenFromFourPixelsOn)
{
    build ({ "A" });
    auto* layer = layerNamed ("A");
    for (int i = 0; i < 2; ++i)
    {
        auto* added = new PanelTestSubLayer (Layer::subLayerAfter);
        added->setLayerName ("fx" + juce::String (i));
        layer->addSubLayer (added);
    }
    panel->updateComponent();
    auto* row = rowOf ("A");
    // Index 1 of 2 sub-rows, the upper of the two.
    const int restY = LayerItem::subRowY (1, 2);
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return row->subRows.size() == 2 && row->subRows[1]->getY() == restY; }));

    // Four pixels are enough here, up or down, whereas a whole row needs more than eight.
    struct Case { int by; bool taken; };
    for (const auto c : { Case { 3, false }, Case { 4, true }, Case { 5, true }, Case { -3, false }, Case { -4, true } })
    {
        SCOPED_TRACE (c.by);
        auto* sub = row->subRows[1];
        const juce::Point<int> at { 10, 10 };
        panel->mouseDown (click (*sub, at));
        panel->mouseDrag (event (*sub, at.translated (0, c.by), at));
        EXPECT_EQ (sub->dragging, c.taken);
        panel->mouseUp (event (*sub, at.translated (0, c.by), at));
        EXPECT_FALSE (sub->dragging);
        // A taken row has to settle back before the next case, or its pull would start from the
        // wrong place.
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return row->subRows[1] == sub && sub->getY() == restY; }));
    }
}

//==============================================================================
namespace
{
    /** The design editor's panel: a Background row, items, and a Layers Above row on top. */
    struct ModelDrag : public ::testing::Test
    {
        void SetUp() override
        {
            for (auto name : { "Background", "X", "Y", "Z", "Above" })
            {
                auto* layer = new PanelTestLayer();
                layer->setLayerName (name);
                // Both end rows are flagged as background, which makes them the fixed rows that
                // drops must stay between.
                layer->background = juce::String (name) == "Background" || juce::String (name) == "Above";
                model.owned.emplace_back (layer);
                model.layers.push_back (layer);
            }

            panel.setModel (&model);
            panel.setBounds (0, 0, 256, 600);
            panel.updateComponent();
        }

        LayerItem* row (int index) { return panel.getRows()[(size_t) index]; }

        // Members are destroyed in reverse order, so the panel goes before the model and layers it
        // points to.
        Host host;
        Model model;
        LayerController panel;
    };
}

TEST_F (ModelDrag, DropsAreClampedBetweenTheFixedRows)
{
    // There are five rows, so the fixed ones are 0 and 4 and a drop may give 1 to 3. Y rests at
    // 84, so dropping it there keeps index 2.
    struct Case { int rowIndex; int y; int expected; };
    const Case cases[] = {
        { 2, 500, 1 },      // below the Background: no lower than 1
        { 2, -80, 3 },      // above the Layers Above row: no higher than count - 2
        { 2, 84,  2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.y);
        auto* moved = row (c.rowIndex);
        moved->setPositioner (nullptr);
        moved->setTopLeftPosition (0, c.y);
        EXPECT_EQ (panel.dropIndexFor (moved, click (*moved, { 0, 0 })), c.expected);
        // Lays the rows out again, so the moved row does not upset the next case.
        panel.updateComponent();
    }
}

TEST_F (ModelDrag, ADropOnTheRemoveButtonDeletesTheRowAndOtherDropsReorder)
{
    auto* moved = row (1);
    panel.mouseDown (click (*moved, { 10, 20 }));
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return panel.isDragArmed(); }));
    panel.mouseDrag (event (*moved, { 10, 60 }, { 10, 20 }));

    // Converted after the drag, because the row has moved and the button's centre now has other
    // coordinates within it.
    const auto onButton = moved->getLocalPoint (&panel, panel.getRemoveLayerButton()->getBounds().getCentre());
    panel.mouseUp (event (*moved, onButton, { 10, 20 }));
    EXPECT_EQ (model.calls.joinIntoString (", "), "selectOnly X, deleteSelection");

    // The model only recorded the deletion, so X is still there and row 2 is still Y.
    model.calls.clear();
    panel.updateComponent();
    moved = row (2);
    panel.mouseDown (click (*moved, { 10, 20 }));
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return panel.isDragArmed(); }));
    panel.mouseDrag (event (*moved, { 10, 60 }, { 10, 20 }));
    // The same row point is another 40 pixels down, because the row has moved under it. Y goes
    // from 84 to 164, past X at 126.
    panel.mouseDrag (event (*moved, { 10, 60 }, { 10, 20 }));
    panel.mouseUp (event (*moved, { 10, 60 }, { 10, 20 }));
    EXPECT_EQ (model.calls.joinIntoString (", "), "reorder Background Y X Z Above moved Y");
}

TEST_F (ModelDrag, ShiftExtendsTheSelectionThroughTheModel)
{
    // The click is handed to the row itself, which has to pass it on to the model.
    row (1)->mouseUp (click (*row (1), { 10, 10 }));
    row (3)->mouseUp (click (*row (3), { 10, 10 }, juce::ModifierKeys (juce::ModifierKeys::shiftModifier)));
    EXPECT_EQ (model.calls.joinIntoString (", "), "select X, select Z extend");
    EXPECT_TRUE (panel.getRemoveLayerButton()->isEnabled());
}
