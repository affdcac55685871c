/*
 * Exercises the placement tool that works on item layers in a layer stack: arrow-key nudges,
 * single and group drags, rubber-band selection, removal, reset and the edit call-out. Selected
 * layers decide what a gesture or key acts on. Drags and nudges change items at once, while
 * commits and the host's undo snapshot come later, at the release or when the nudge timer fires. A
 * gesture on several layers gives one commit for each layer but a single snapshot. The fixture
 * builds the stack first and then attaches the tool to stack, host, selection and view.
 */
#include "tools/KvLayerFunStuffPlacementTool.h"
#include "tools/PlacementToolTestSupport.h"
#include "widgets/WidgetTestSupport.h"
#include "widgets/popups/KvCallOutBox.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PlacementTest;
using VeltraTest::mouseAt;

namespace
{
    /** A stack of the source layer and three item layers A, B, C on a 1000 x 800 document. */
    struct LayerToolFixture : ::testing::Test, ViewSetup, Gestures
    {
        // The source layer goes in first, so the stack holds four layers with C on top. The items
        // are placed apart: A covers x 150 to 250, B 450 to 550 and C 750 to 850. A press can
        // therefore hit one item, or the gap between two.
        LayerToolFixture() : Gestures (view)
        {
            stack.setCallback (&host);
            stack.addLayer (new Layer());
            for (auto* layer : { a, b, c })
                stack.addLayer (layer);

            place (a->item(), 200.0f, 200.0f, 100.0f, 100.0f);
            place (b->item(), 500.0f, 200.0f, 100.0f, 100.0f);
            place (c->item(), 800.0f, 600.0f, 100.0f, 100.0f);

            attachLayerTool (tool, stack, host, selection, view);
        }

        ~LayerToolFixture() override
        {
            // Detaching has to happen while both tool and view are alive. The tool is a member and
            // is destroyed before the view in the base class.
            detachTool (tool, view);
        }

        void select (std::initializer_list<ItemLayer*> layers)
        {
            selectOnly (selection, layers);
        }

        bool arrow (int keyCode)
        {
            return tool.keyPressed (juce::KeyPress (keyCode));
        }

        bool selected (Layer* layer) const { return layer->isSelected(); }

        Host host;
        LayerManager stack;
        // These pointers are handed to the stack and not deleted here. After a test has removed a
        // layer, its pointer may be compared but no longer dereferenced.
        ItemLayer* a = new ItemLayer();
        ItemLayer* b = new ItemLayer();
        ItemLayer* c = new ItemLayer();
        // Built on the stack, so it has to be declared after it.
        FakeSelection selection { stack };
        KvLayerFunStuffPlacementTool tool { "placementTool", {}, {}, {} };
    };
}

// Twenty presses of 1 pixel take x from 200 to 220, and the twenty-first adds 5 to give 225. After
// the release the step is 1 again: down and up cancel out in y, and left brings x to 224.
TEST_F (LayerToolFixture, ArrowStepsAreOnePixelUntilTheTwentyFirstPressSinceTheLastRelease)
{
    select ({ a });

    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE (arrow (juce::KeyPress::rightKey));
    EXPECT_FLOAT_EQ (a->item().center.x, 220.0f);

    ASSERT_TRUE (arrow (juce::KeyPress::rightKey));
    EXPECT_FLOAT_EQ (a->item().center.x, 225.0f);

    // A release starts the count again.
    EXPECT_TRUE (tool.keyStateChanged (false));
    ASSERT_TRUE (arrow (juce::KeyPress::downKey));
    EXPECT_FLOAT_EQ (a->item().center.y, 201.0f);
    ASSERT_TRUE (arrow (juce::KeyPress::upKey));
    ASSERT_TRUE (arrow (juce::KeyPress::leftKey));
    EXPECT_FLOAT_EQ (a->item().center.x, 224.0f);
    EXPECT_FLOAT_EQ (a->item().center.y, 200.0f);
    EXPECT_FLOAT_EQ (b->item().center.x, 500.0f);
}

// The release starts a one-second timer and nothing is reported until it fires. Three presses move
// the items from 200 to 203, and the commit carries 200, the state before the first press, so one
// undo takes back the whole run.
TEST_F (LayerToolFixture, PressesAndOneReleaseCommitOnceASecondLaterWithTheStateBeforeTheFirstPress)
{
    select ({ a, b });

    for (int i = 0; i < 3; ++i)
        arrow (juce::KeyPress::downKey);
    // A key going down is not a release, so it must neither end the nudge nor be reported as
    // handled.
    EXPECT_FALSE (tool.keyStateChanged (true));
    ASSERT_TRUE (tool.keyStateChanged (false));

    EXPECT_TRUE (tool.isTimerRunning (KvPlacementTool::nudgeTimerId));
    EXPECT_EQ (tool.getTimerInterval (KvPlacementTool::nudgeTimerId), 1000);
    EXPECT_EQ (a->commits() + b->commits(), 0);
    EXPECT_EQ (host.snapshots, 0);

    // The real timer is awaited here. The limit is far above the one second needed, so a slow
    // machine does not fail the test.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([this] { return host.snapshots > 0; }, 10000));
    EXPECT_FALSE (tool.isTimerRunning (KvPlacementTool::nudgeTimerId));

    ASSERT_EQ (a->commits(), 1);
    ASSERT_EQ (b->commits(), 1);
    EXPECT_FLOAT_EQ (a->reports.back().previous.center.y, 200.0f);
    EXPECT_FLOAT_EQ (b->reports.back().previous.center.y, 200.0f);
    EXPECT_FLOAT_EQ (a->item().center.y, 203.0f);
    EXPECT_EQ (host.snapshots, 1);
}

// Each release leaves the nudge open, so the next tap joins it. Four taps from 200 to 204 end in
// one commit whose previous state is 200.
TEST_F (LayerToolFixture, TapsWithinASecondAreOneUndoSnapshot)
{
    select ({ a });
    // With live updates each tap is reported as it happens. Those reports must not count as
    // commits or take snapshots.
    tool.liveUpdates = true;

    for (int tap = 0; tap < 4; ++tap)
    {
        arrow (juce::KeyPress::rightKey);
        tool.keyStateChanged (false);
    }

    EXPECT_EQ (host.snapshots, 0);
    EXPECT_EQ (a->commits(), 0);
    EXPECT_EQ ((int) a->reports.size(), 4);    // the live reports, uncommitted

    // Calling the timer by hand ends the nudge without waiting for the second to pass.
    tool.timerCallback (KvPlacementTool::nudgeTimerId);
    EXPECT_EQ (host.snapshots, 1);
    ASSERT_EQ (a->commits(), 1);
    EXPECT_FLOAT_EQ (a->reports.back().previous.center.x, 200.0f);
    EXPECT_FLOAT_EQ (a->item().center.x, 204.0f);
}

// The arrow is consumed even with no selection, but it opens no nudge, so the release that follows
// is not handled and starts no timer. Keys the tool does not use are passed on.
TEST_F (LayerToolFixture, ArrowsWithNothingSelectedAreHandledAndChangeNothing)
{
    select ({});
    EXPECT_TRUE (arrow (juce::KeyPress::leftKey));
    EXPECT_FALSE (tool.keyStateChanged (false));
    EXPECT_FALSE (tool.isTimerRunning (KvPlacementTool::nudgeTimerId));
    EXPECT_FLOAT_EQ (a->item().center.x, 200.0f);
    EXPECT_FALSE (arrow ('x'));
}

// With nothing selected the key is reported as not handled, so it can go on to other listeners. Of
// the four layers, the source and C are left at the end.
TEST_F (LayerToolFixture, BackspaceAndDeleteRemoveTheSelectedLayersAndSayTheyDidSo)
{
    struct Case { int key; };
    for (const auto& k : { Case { juce::KeyPress::backspaceKey }, Case { juce::KeyPress::deleteKey } })
    {
        auto* layer = k.key == juce::KeyPress::backspaceKey ? a : b;
        select ({ layer });
        EXPECT_TRUE (tool.keyPressed (juce::KeyPress (k.key)));
        // An index equal to the number of layers means not found. The search uses the removed
        // layer's address only.
        EXPECT_EQ (stack.findLayer (layer), stack.getNumLayers());
    }

    EXPECT_EQ (selection.removals, 2);
    EXPECT_EQ (stack.getNumLayers(), 2);

    select ({});
    EXPECT_FALSE (tool.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (selection.removals, 2);
}

// The removal has to finish the open nudge first, while the layer still exists. Otherwise the
// timer would later commit to a layer that is gone.
TEST_F (LayerToolFixture, ANudgePendingWhenItsLayerIsRemovedCommitsFirstAndLeavesNothingBehind)
{
    select ({ a });
    arrow (juce::KeyPress::rightKey);
    tool.keyStateChanged (false);

    EXPECT_TRUE (tool.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_FALSE (tool.isTimerRunning (KvPlacementTool::nudgeTimerId));
    EXPECT_EQ (host.snapshots, 1);

    // The timer of the gone nudge must find nothing to touch.
    tool.timerCallback (KvPlacementTool::nudgeTimerId);
    EXPECT_EQ (host.snapshots, 1);
}

TEST_F (LayerToolFixture, TheResetButtonResetsEveryItemOnTheSelectedLayers)
{
    select ({ a, c });
    juce::TextButton reset;
    // The tool recognises the button by its component ID, so any button carrying this ID will do.
    reset.setComponentID ("resetToolButton");
    tool.buttonClicked (&reset);

    EXPECT_EQ (a->resets.size(), 1u);
    EXPECT_EQ (b->resets.size(), 0u);
    EXPECT_EQ (c->resets.size(), 1u);
    // C stood at x = 800, so the changed position shows that the reset reached the item itself.
    EXPECT_FLOAT_EQ (c->item().center.x, 100.0f);
}

// The threshold applies to each axis and not to the distance: (9, -9) is about 12.7 pixels away
// and still moves freely. Once one difference reaches 10, the larger one picks the axis, and the
// other coordinate returns to its value at the press.
TEST_F (LayerToolFixture, AShiftMoveIsFreeUntilTenPixelsThenSticksToAnAxis)
{
    select ({ a });
    press ({ 200.0f, 200.0f }, shift());

    struct Case { float dx, dy, x, y; };
    const Case steps[] = {
        { 5.0f, 3.0f, 205.0f, 203.0f },       // free
        { 9.0f, -9.0f, 209.0f, 191.0f },      // still free just under 10
        { 10.0f, 4.0f, 210.0f, 200.0f },      // horizontal from 10 itself
        { 12.0f, 4.0f, 212.0f, 200.0f },      // and past it
        { 20.0f, 60.0f, 220.0f, 200.0f },     // and it stays so
    };

    // All steps belong to one press, so their order matters. The last one has a vertical
    // difference of 60 against 20 and still stays horizontal, because the axis was settled
    // earlier.
    for (const auto& s : steps)
    {
        drag ({ 200.0f + s.dx, 200.0f + s.dy }, shift());
        EXPECT_FLOAT_EQ (a->item().center.x, s.x) << s.dx << "," << s.dy;
        EXPECT_FLOAT_EQ (a->item().center.y, s.y) << s.dx << "," << s.dy;
    }

    release ({ 220.0f, 260.0f }, shift());
    EXPECT_EQ (a->commits(), 1);
    EXPECT_EQ (host.snapshots, 1);

    // Vertical wins when the larger difference is vertical.
    press ({ 220.0f, 200.0f }, shift());
    drag ({ 224.0f, 215.0f }, shift());
    drag ({ 260.0f, 230.0f }, shift());
    EXPECT_FLOAT_EQ (a->item().center.x, 220.0f);
    EXPECT_FLOAT_EQ (a->item().center.y, 230.0f);
    release ({ 260.0f, 230.0f }, shift());
}

// A refused step keeps the last accepted position, x = 150, and does not clamp the centre to the
// edge at 0. The release outside changes nothing either.
TEST_F (LayerToolFixture, AMoveOutOfTheDocumentLeavesTheItemWhereItWas)
{
    select ({ a });
    press ({ 200.0f, 200.0f });
    drag ({ 150.0f, 200.0f });
    drag ({ -10.0f, 200.0f });    // centre x would be -10
    EXPECT_FLOAT_EQ (a->item().center.x, 150.0f);
    release ({ -10.0f, 200.0f });
}

// The top edge starts at y = 200 and the bottom edge at 400 stays put. Dragging the top down to
// 280 leaves 400 - 280 = 120.
TEST_F (LayerToolFixture, AFreeFormTopEdgeStopsAtFiftyPixelsAndOtherItemsHaveNoEdgeHandles)
{
    select ({ a });
    place (a->item(), 300.0f, 300.0f, 200.0f, 200.0f);
    a->item().isFreeFormAspect = true;

    gesture ({ 300.0f, 200.0f }, { 300.0f, 280.0f });
    EXPECT_FLOAT_EQ (a->item().scale.y, 120.0f);
    EXPECT_FLOAT_EQ (a->item().scale.x, 200.0f);
    EXPECT_EQ (a->commits(), 1);

    // Grabs the edge where the first gesture left it. Another 200 pixels would turn the height of
    // 120 negative, so it stops at 50.
    gesture ({ 300.0f, 280.0f }, { 300.0f, 480.0f });
    EXPECT_FLOAT_EQ (a->item().scale.y, 50.0f);
    EXPECT_FLOAT_EQ (a->item().scale.x, 200.0f);

    // The same press on a fixed-aspect item moves it instead.
    place (a->item(), 300.0f, 300.0f, 200.0f, 200.0f);
    a->item().isFreeFormAspect = false;
    gesture ({ 300.0f, 201.0f }, { 300.0f, 281.0f });
    EXPECT_FLOAT_EQ (a->item().scale.y, 200.0f);
    EXPECT_FLOAT_EQ (a->item().center.y, 380.0f);
}

// Exactly 2 pixels is not enough for a commit, yet the items keep that move: A stays at 202. The
// next gesture therefore starts from 202 and reports it as the previous state.
TEST_F (LayerToolFixture, AGroupCommitsOnceItsFirstItemMovedOverTwoPixelsWithOneSnapshotPerGesture)
{
    select ({ a, b });
    // The group box spans (150, 150) to (550, 250); press between the items.
    gesture ({ 350.0f, 200.0f }, { 352.0f, 200.0f });
    EXPECT_EQ (a->commits() + b->commits(), 0);
    EXPECT_EQ (host.snapshots, 0);

    gesture ({ 352.0f, 200.0f }, { 362.0f, 205.0f });
    EXPECT_EQ (a->commits(), 1);
    EXPECT_EQ (b->commits(), 1);
    EXPECT_EQ (host.snapshots, 1);
    EXPECT_FLOAT_EQ (a->item().center.x, 212.0f);
    EXPECT_FLOAT_EQ (b->item().center.y, 205.0f);
    EXPECT_FLOAT_EQ (a->reports.back().previous.center.x, 202.0f);

    // Half a pixel past the two: committed.
    gesture ({ 362.0f, 205.0f }, { 364.5f, 205.0f });
    EXPECT_EQ (a->commits(), 2);
    EXPECT_EQ (host.snapshots, 2);
    EXPECT_FLOAT_EQ (a->item().center.x, 214.5f);
}

// Offsets are measured from the press, not from the last step. At the second step A must be at 200
// + 75 = 275. Adding the offset to the place reached by the first step would give 300.
TEST_F (LayerToolFixture, AGroupMoveFollowsThePointerThroughEveryStepOfADragThatTurnsBack)
{
    select ({ a, b });
    const auto box0 = tool.itemGroupPlacement.center;
    press ({ 350.0f, 200.0f });    // between the items, inside the group box

    // Offsets from the press; the third step turns back past where the second began.
    struct Step { float dx, dy; };
    const Step steps[] = { { 25.0f, 0.0f }, { 75.0f, 10.0f }, { 40.0f, 30.0f }, { -20.0f, -15.0f }, { -35.0f, 5.0f } };

    for (const auto& s : steps)
    {
        drag ({ 350.0f + s.dx, 200.0f + s.dy });
        EXPECT_FLOAT_EQ (a->item().center.x, 200.0f + s.dx) << s.dx << "," << s.dy;
        EXPECT_FLOAT_EQ (a->item().center.y, 200.0f + s.dy) << s.dx << "," << s.dy;
        EXPECT_FLOAT_EQ (b->item().center.x, 500.0f + s.dx) << s.dx << "," << s.dy;
        EXPECT_FLOAT_EQ (b->item().center.y, 200.0f + s.dy) << s.dx << "," << s.dy;
        // The group box has to travel with its items, or its handles and the next hit test would
        // be left behind.
        EXPECT_FLOAT_EQ (tool.itemGroupPlacement.center.x, box0.x + s.dx) << s.dx << "," << s.dy;
        EXPECT_FLOAT_EQ (tool.itemGroupPlacement.center.y, box0.y + s.dy) << s.dx << "," << s.dy;
    }

    release ({ 315.0f, 205.0f });
    EXPECT_FLOAT_EQ (a->item().center.x, 165.0f);
    EXPECT_FLOAT_EQ (a->item().center.y, 205.0f);
    EXPECT_FLOAT_EQ (b->item().center.x, 465.0f);
    EXPECT_FLOAT_EQ (c->item().center.x, 800.0f);
    EXPECT_EQ (a->commits(), 1);
    EXPECT_EQ (b->commits(), 1);
    EXPECT_EQ (host.snapshots, 1);
    EXPECT_FLOAT_EQ (a->reports.back().previous.center.x, 200.0f);
}

// The pointer goes from (200, 50) to (400, 100) relative to the centre, along one line, so the
// group only grows. A and B lie 150 to either side of the centre, and the midpoint of their
// centres must stay at x = 350.
TEST_F (LayerToolFixture, AGroupCornerScalesAndTurnsEveryItemAboutTheGroupCentre)
{
    select ({ a, b });
    // Group box: centre (350, 200), 401 x 101; corner 3 at (550.5, 250.5).
    gesture ({ 550.0f, 250.0f }, { 750.0f, 300.0f }, shift());

    EXPECT_EQ (host.snapshots, 1);
    EXPECT_NEAR (a->item().orientation, 0.0, 1e-6);
    EXPECT_GT (a->item().scale.x, 100.0f);
    EXPECT_NEAR (a->item().scale.x, b->item().scale.x, 1e-3f);
    // The items keep their places in the box: mirrored about its centre.
    EXPECT_NEAR ((a->item().center.x + b->item().center.x) * 0.5f, 350.0f, 0.5f);
    EXPECT_NEAR (a->item().center.y, b->item().center.y, 1e-3f);
}

// All steps share one press, and each is checked against the state before it, so errors that build
// up from step to step would show. The last step returns to the press point and must restore the
// start.
TEST_F (LayerToolFixture, AGroupCornerDraggedInStepsKeepsEveryItemInItsPlaceInTheBoxAndComesBackWhenTurnedBack)
{
    select ({ a, b });
    // Group box: centre (350, 200), 401 x 101; corner 3 at (550.5, 250.5).
    const float boxWidth = tool.itemGroupPlacement.scale.x;
    const auto box0 = tool.itemGroupPlacement.center;
    ASSERT_NEAR (boxWidth, 401.0f, 1.0f);

    // Derives where each item belongs from the current group box alone. With the box at 1.5 times
    // its width and no turn, A, which began 150 left of the centre, is expected 225 left of it, at
    // x = 125.
    const auto expectInPlace = [&] (const char* step)
    {
        const auto& group = tool.itemGroupPlacement;
        const float f = group.scale.x / boxWidth;
        const double turn = group.orientation;
        const auto expectAt = [&] (ItemLayer& layer, float x0, float y0, const char* name)
        {
            // Where the item sat relative to the box centre, scaled and turned with the box.
            const float ox = (x0 - box0.x) * f, oy = (y0 - box0.y) * f;
            // A positive orientation turns anticlockwise on the screen (y runs down).
            const float ex = group.center.x + (float) (ox * std::cos (turn) + oy * std::sin (turn));
            // With a quarter turn, cosine 0 and sine 1, an item 150 to the right ends up 150 above
            // the centre, since y decreases upwards.
            const float ey = group.center.y + (float) (-ox * std::sin (turn) + oy * std::cos (turn));
            EXPECT_NEAR (layer.item().center.x, ex, 0.05f) << step << " " << name;
            EXPECT_NEAR (layer.item().center.y, ey, 0.05f) << step << " " << name;
            EXPECT_NEAR (layer.item().scale.x, 100.0f * f, 0.05f) << step << " " << name;
            EXPECT_NEAR (layer.item().orientation, turn, 1e-4) << step << " " << name;
        };
        expectAt (*a, 200.0f, 200.0f, "a");
        expectAt (*b, 500.0f, 200.0f, "b");
    };

    press ({ 550.0f, 250.0f });
    struct Step { float x, y; const char* name; };
    const Step steps[] = {
        { 650.0f, 275.0f, "out" },
        { 750.0f, 300.0f, "further out" },
        { 600.0f, 350.0f, "back and turned" },
        { 450.0f, 230.0f, "inside the start" },
        { 550.0f, 250.0f, "at the press" },
    };

    for (const auto& s : steps)
    {
        drag ({ s.x, s.y });
        expectInPlace (s.name);
    }

    // Back at the press the box and its items are where they began.
    EXPECT_NEAR (tool.itemGroupPlacement.scale.x, boxWidth, 0.05f);
    EXPECT_NEAR (a->item().center.x, 200.0f, 0.05f);
    EXPECT_NEAR (b->item().center.x, 500.0f, 0.05f);
    EXPECT_NEAR (a->item().orientation, 0.0, 1e-4);

    release ({ 550.0f, 250.0f });
    EXPECT_NEAR (a->item().center.x, 200.0f, 0.05f);
    EXPECT_NEAR (b->item().scale.x, 100.0f, 0.05f);
}

// Touching is enough, the band need not enclose the item. The first band reaches x = 460 and y =
// 160, overlapping B by 10 pixels each way, and replaces the selection of A. With command, the
// band adds C and keeps B. A plain band over nothing clears the selection.
TEST_F (LayerToolFixture, ARubberBandSelectsTheLayersItTouchesAndCommandAddsThem)
{
    select ({ a });
    gesture ({ 420.0f, 120.0f }, { 460.0f, 160.0f });    // over B's corner only
    EXPECT_FALSE (selected (a));
    EXPECT_TRUE (selected (b));
    EXPECT_FALSE (selected (c));

    gesture ({ 700.0f, 600.0f }, { 760.0f, 640.0f }, command());
    EXPECT_TRUE (selected (b));
    EXPECT_TRUE (selected (c));

    gesture ({ 20.0f, 700.0f }, { 40.0f, 760.0f });       // over nothing
    for (auto* layer : { a, b, c })
        EXPECT_FALSE (selected (layer));
}

// Press and release at the same point on B make a click. The call must arrive with its add flag
// set, or A would lose its selection.
TEST_F (LayerToolFixture, CommandClickAddsTheLayerOfTheItem)
{
    select ({ a });
    gesture ({ 500.0f, 200.0f }, { 500.0f, 200.0f }, command());
    EXPECT_TRUE (selected (a));
    EXPECT_TRUE (selected (b));
    ASSERT_FALSE (selection.calls.empty());
    EXPECT_EQ (selection.calls.back().layer, b);
    EXPECT_TRUE (selection.calls.back().add);
}

// B covers x from 190 to 290 and A from 150 to 250, so 230 lies in both and 270 in B alone. Unlike
// the list-based tool, this one leaves a locked item alone even when nothing else is there.
TEST_F (LayerToolFixture, LockedItemsAreNeverPicked)
{
    // B lies over A's right half and is locked: where both are, A below it is picked.
    place (b->item(), 240.0f, 200.0f, 100.0f, 100.0f);
    b->item().isCurrentlyLocked = true;
    select ({});

    gesture ({ 230.0f, 200.0f }, { 230.0f, 200.0f });
    EXPECT_TRUE (selected (a));
    EXPECT_FALSE (selected (b));

    // Where only the locked item lies, nothing is picked.
    select ({});
    gesture ({ 270.0f, 200.0f }, { 270.0f, 200.0f });
    for (auto* layer : { a, b, c })
        EXPECT_FALSE (selected (layer));
}

// The press falls on the body, away from the centre, and the pointer does not move. The item
// counts the click, and no undo step may be created for it.
TEST_F (LayerToolFixture, AClickOnTheSelectedItemIsAClickNotACommit)
{
    select ({ a });
    gesture ({ 210.0f, 210.0f }, { 210.0f, 210.0f });
    EXPECT_EQ (a->item().clicks, 1);
    EXPECT_EQ (a->commits(), 0);
    EXPECT_EQ (host.snapshots, 0);
}

// hoverItem and currentItem are plain pointers to items inside layers. Once the layer is removed
// they must be null, or the next mouse event would follow a dead pointer.
TEST_F (LayerToolFixture, TheDeleteButtonRemovesTheLayerAndLayerChangesForgetGonePointers)
{
    select ({ a });
    const auto button = tool.buttonPosition (a->item(), 0, KvFunStuffPlacementTool::buttonSize);
    // Moving over the item first fills hoverItem, so the later null check has something to prove.
    view.mouseMove (mouseAt (view, { 200.0f, 200.0f }));
    EXPECT_EQ (tool.hoverItem, &a->item());

    gesture ({ button.x, button.y }, { button.x, button.y });
    EXPECT_EQ (selection.removals, 1);
    EXPECT_EQ (tool.hoverItem, nullptr);
    EXPECT_EQ (tool.currentItem, nullptr);
}

// The release must not open the call-out directly, so editCallOut is still null right after it. It
// appears once the message loop runs, when the mouse event is finished.
TEST_F (LayerToolFixture, TheEditButtonOpensTheCallOutOnlyAfterTheMouseHandlingReturned)
{
    // Declared first so that it outlives the call-out's whole stay on screen.
    WidgetTest::FakeHost widgets;
    auto& item = a->item();
    place (item, 300.0f, 300.0f, 200.0f, 160.0f);
    item.showEditButton = true;
    item.documentView = &view;
    item.rebuild();
    select ({ a });

    const auto b1 = tool.buttonPosition (item, 1, KvFunStuffPlacementTool::buttonSize);
    press ({ b1.x, b1.y });
    EXPECT_EQ (tool.dragMode, KvLayerFunStuffPlacementTool::modeEditButton);
    release ({ b1.x, b1.y });
    EXPECT_EQ (item.editCallOut, nullptr);

    ASSERT_TRUE (WidgetTest::runLoopUntil ([&item] { return item.editCallOut != nullptr; }));
    // JUCE calls this on a modal component when the user clicks elsewhere. The call-out must give
    // up its modal state in response.
    item.editCallOut->inputAttemptWhenModal();
    EXPECT_EQ (widgets.modalCount, 0);
    // Runs the loop a little longer while view, item and host are still alive, for any work the
    // closing has queued.
    WidgetTest::runLoop (30);
}
