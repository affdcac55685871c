/*
 * Drives the item placement tool with simulated presses, drags and releases, and checks the item,
 * the client's list and the reports the client receives. The press picks a mode from what lies
 * under the pointer: a corner handle, a button or the body. Drags then change the item live, and
 * the release commits once, counts as a click or runs the button. Gestures go through the view, so
 * the fixture first makes the tool the view's current one and gives it its client and host.
 */
#include "tools/KvFunStuffPlacementTool.h"
#include "tools/PlacementToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PlacementTest;
using VeltraTest::mouseAt;

namespace
{
    /** One 200 x 100 item selected at (400, 300) on a 1000 x 800 document, its client's list
        owned by the client. */
    struct FunToolFixture : ::testing::Test, ViewSetup, Gestures
    {
        // Bases are built in the order they are declared, so the view from ViewSetup already
        // exists when Gestures receives it.
        FunToolFixture() : Gestures (view)
        {
            item = &client.add (400.0f, 300.0f, 200.0f, 100.0f);
            item->isSelected = true;
            tool.callback = &client;
            tool.layerCallback = &host;
            tool.setToolDocument (&view);
            view.setCurrentTool (&tool);
            tool.setToolActive (true);
        }

        ~FunToolFixture() override
        {
            // Members are destroyed before base classes, so the tool dies before the view. The
            // view has to let go of it here or it would keep a dangling current tool.
            tool.setToolActive (false);
            view.setCurrentTool (nullptr);
        }

        juce::Point<float> at (const KvPoint& p) const { return { p.x, p.y }; }

        // The tool keeps pointers to host and client. Both are declared before it so that they
        // outlive it.
        Host host;
        ItemListClient client;
        CountingItem* item = nullptr;
        KvFunStuffPlacementTool tool { "funTool", {}, {}, {} };
    };
}

// The item spans (300, 250) to (500, 350), so the press at (500, 350) lands exactly on corner 3.
// The first drag takes that corner from offset (100, 50) to (-50, 200), which needs both a turn
// and a scale of about 1.84.
TEST_F (FunToolFixture, ACornerDragScalesAndTurnsAboutTheCentreAndShiftOnlyScales)
{
    press ({ 500.0f, 350.0f });
    ASSERT_EQ (tool.dragMode, KvFunStuffPlacementTool::modeHandle);
    EXPECT_EQ (tool.grabbedHandle, 3);

    // The grabbed corner follows the pointer, turned and scaled about the fixed centre.
    drag ({ 350.0f, 500.0f });
    EXPECT_FLOAT_EQ (item->center.x, 400.0f);
    EXPECT_FLOAT_EQ (item->center.y, 300.0f);
    EXPECT_NEAR (item->handlePoint (3).x, 350.0f, 0.05f);
    EXPECT_NEAR (item->handlePoint (3).y, 500.0f, 0.05f);
    // One factor applies to both sides, so the 200 x 100 item keeps its ratio of 2.
    EXPECT_NEAR (item->scale.x / item->scale.y, 2.0f, 1e-4f);
    release ({ 350.0f, 500.0f });
    EXPECT_EQ (client.commits(), 1);
    EXPECT_FLOAT_EQ (client.reports.back().previous.scale.x, 200.0f);

    const double turned = item->orientation;
    const auto corner = item->handlePoint (3);
    press (at (corner), shift());
    // This point lies on the line from the centre through the corner, 1.5 times as far out, so
    // even without shift it would ask for no turn. The drag after it does change the angle.
    drag ({ 400.0f + (corner.x - 400.0f) * 1.5f, 300.0f + (corner.y - 300.0f) * 1.5f }, shift());
    EXPECT_DOUBLE_EQ (item->orientation, turned);
    drag ({ 400.0f, 600.0f }, shift());    // a different angle still does not turn it
    EXPECT_DOUBLE_EQ (item->orientation, turned);
    release ({ 400.0f, 600.0f }, shift());
}

// The scale factor is radius / previous, and it is replaced by 1 when the resulting side would
// fall below the limit: 45 at zoom 1 and 21 at zoom 2. For example, side 50 with 80 / 100 would
// give 40, so the step is refused as a whole and not clamped to 45.
TEST_F (FunToolFixture, ShrinkingStopsAtThreeHandleReachesOfTheZoom)
{
    struct Case { float side, radius, previous, zoom, factor; };
    const Case cases[] = {
        { 50.0f, 80.0f, 100.0f, 1.0f, 1.0f },      // 40 < 45
        { 50.0f, 90.0f, 100.0f, 1.0f, 0.9f },      // 45, the limit itself
        { 50.0f, 92.0f, 100.0f, 1.0f, 0.92f },     // 46, just over
        { 50.0f, 88.0f, 100.0f, 1.0f, 1.0f },      // 44, just under
        { 25.0f, 80.0f, 100.0f, 2.0f, 1.0f },      // 20 < 21
        { 25.0f, 84.0f, 100.0f, 2.0f, 0.84f },     // 21
        { 10.0f, 200.0f, 100.0f, 1.0f, 2.0f },     // growing is never held
        { 100.0f, 0.0f, 100.0f, 1.0f, 1.0f },      // the pointer on the centre
        { 100.0f, 50.0f, 0.0f, 1.0f, 1.0f },       // nothing to divide by
    };

    for (const auto& c : cases)
        EXPECT_NEAR (KvFunStuffPlacementTool::cornerScaleFactor (c.radius, c.previous, c.side, c.zoom), c.factor, 1e-6f)
            << c.side << " " << c.radius << " " << c.zoom;

    // Through the events: dragging a corner onto the centre leaves a finite item of at least 45.
    press ({ 500.0f, 350.0f });
    for (float t = 0.9f; t >= 0.0f; t -= 0.1f)
        drag ({ 400.0f + 100.0f * t, 300.0f + 50.0f * t });
    // Repeated subtraction of 0.1f need not end on exactly zero, so the centre itself is visited
    // explicitly.
    drag ({ 400.0f, 300.0f });
    release ({ 400.0f, 300.0f });

    EXPECT_TRUE (std::isfinite (item->scale.x) && std::isfinite (item->scale.y));
    EXPECT_GE (std::max (item->scale.x, item->scale.y), 45.0f);
    // The upper bound shows that the item really shrank from 200. Refusing each step would satisfy
    // the lower bound as well.
    EXPECT_LT (std::max (item->scale.x, item->scale.y), 60.0f);
    EXPECT_TRUE (std::isfinite (client.reports.back().previous.scale.x));
}

// Corner 0 is at (390, 270) and the delete button at (400, 270), so their grab areas overlap and
// the distance decides. The delete case comes last so that the handle cases still have their item
// to press.
TEST_F (FunToolFixture, ACornerBeatsTheDeleteButtonOnlyWhenNearerAndTiesGoToTheHandle)
{
    // A 20 px wide item: its delete button, the top edge's middle, is 10 px from corner 0.
    place (*item, 400.0f, 300.0f, 20.0f, 60.0f);
    struct Case { float x; int mode; };
    const Case cases[] = {
        { 393.0f, KvFunStuffPlacementTool::modeHandle },   // 3 from the corner, 7 from the button
        { 395.0f, KvFunStuffPlacementTool::modeHandle },   // 5 and 5: the handle
        { 397.0f, KvFunStuffPlacementTool::modeDelete },   // 7 and 3
    };

    for (const auto& c : cases)
    {
        press ({ c.x, 270.0f });
        EXPECT_EQ (tool.dragMode, c.mode) << c.x;
        release ({ c.x, 270.0f });
        EXPECT_TRUE (client.deleted.size() <= 1u);
    }

    EXPECT_EQ (client.deleted.size(), 1u);
}

// Width 110 still offers the button and 109 does not, so the boundary is inclusive. The same spot
// on the narrower item then starts a move, because the point is inside the body.
TEST_F (FunToolFixture, TheEditDuplicateAndLockButtonsNeedATopEdgeOf110ViewPixels)
{
    item->showEditButton = true;
    item->showDuplicateButton = true;

    struct Case { float width; int duplicateMode; };
    const Case cases[] = {
        { 110.0f, KvFunStuffPlacementTool::modeDuplicate },
        { 109.0f, KvFunStuffPlacementTool::modeMove },      // falls through to the body
    };

    for (const auto& c : cases)
    {
        place (*item, 400.0f, 300.0f, c.width, 100.0f);
        // The position is computed from the item's geometry, so it can be asked for even at a
        // width where the button is not offered.
        auto b2 = tool.buttonPosition (*item, 2, KvFunStuffPlacementTool::buttonSize);
        b2.y += 2.0f;    // just inside the top edge
        press (at (b2));
        EXPECT_EQ (tool.dragMode, c.duplicateMode) << c.width;
        release (at (b2).translated (6.0f, 0.0f));    // not a click: nothing is duplicated
    }

    // The lock takes the edit button's place; a click toggles it.
    place (*item, 400.0f, 300.0f, 200.0f, 100.0f);
    item->showEditButton = false;
    item->showLockButton = true;
    const auto b1 = tool.buttonPosition (*item, 1, KvFunStuffPlacementTool::buttonSize);
    press (at (b1));
    EXPECT_EQ (tool.dragMode, KvFunStuffPlacementTool::modeLock);
    release (at (b1));
    EXPECT_TRUE (item->isCurrentlyLocked);
}

// The button acts on the release, and the source at 200 pixels is wide enough to offer it. The
// copy takes over the selection, and the single commit names the copy and not its source.
TEST_F (FunToolFixture, ADuplicateLandsThirtyPixelsOnSelectedLastAndIsOneSnapshot)
{
    item->showDuplicateButton = true;
    client.add (100.0f, 100.0f, 50.0f, 50.0f);
    // With the source at index 0, finding the copy at the back shows that it is appended to the
    // list and not inserted beside its source.
    std::swap (client.list[0], client.list[1]);    // the source is now first

    const auto b2 = tool.buttonPosition (*item, 2, KvFunStuffPlacementTool::buttonSize);
    press (at (b2));
    release (at (b2));

    ASSERT_EQ (client.list.size(), 3u);
    auto* copy = client.list.back();
    EXPECT_NE (copy, item);
    EXPECT_FLOAT_EQ (copy->center.x, 430.0f);
    EXPECT_FLOAT_EQ (copy->center.y, 330.0f);
    EXPECT_FLOAT_EQ (copy->scale.x, 200.0f);
    EXPECT_TRUE (copy->isSelected);
    EXPECT_FALSE (item->isSelected);
    EXPECT_EQ (host.snapshots, 1);
    ASSERT_EQ (client.commits(), 1);
    EXPECT_EQ (client.reports.back().item, copy);
    ASSERT_FALSE (client.selectedReports.empty());
    EXPECT_EQ (client.selectedReports.back(), copy);
}

// The item is pressed at its centre, so the centre goes wherever the pointer goes. x = 1100 is
// beyond the width of 1000 and y = 0 is the edge itself. Both steps are dropped and the last
// accepted position, (450, 320), stays.
TEST_F (FunToolFixture, AMoveThatTakesTheCentreOutOfTheImageIsRefused)
{
    press ({ 400.0f, 300.0f });
    drag ({ 450.0f, 320.0f });
    EXPECT_FLOAT_EQ (item->center.x, 450.0f);
    drag ({ 1100.0f, 320.0f });
    EXPECT_FLOAT_EQ (item->center.x, 450.0f);
    drag ({ 450.0f, 0.0f });
    EXPECT_FLOAT_EQ (item->center.y, 320.0f);
    release ({ 450.0f, 0.0f });
    EXPECT_EQ (client.commits(), 1);
}

// What separates a click from a commit is whether the item was dragged. A drag of 5 pixels already
// commits and leaves the click count at 1.
TEST_F (FunToolFixture, AReleaseThatDidNotMoveTheItemIsAClickNotACommit)
{
    press ({ 420.0f, 310.0f });
    release ({ 420.0f, 310.0f });
    EXPECT_EQ (item->clicks, 1);
    EXPECT_EQ (client.commits(), 0);

    press ({ 420.0f, 310.0f });
    drag ({ 425.0f, 310.0f });
    release ({ 425.0f, 310.0f });    // dragged: committed even though short
    EXPECT_EQ (item->clicks, 1);
    EXPECT_EQ (client.commits(), 1);
}

// The upper item covers x from 370 to 470 and the lower one from 300 to 500, so (430, 300) lies in
// both. A lock makes the upper one lose to the item below it.
TEST_F (FunToolFixture, TheUpperItemIsPickedAndALockedOneOnlyWhenNothingElseIsThere)
{
    item->isSelected = false;
    auto& upper = client.add (420.0f, 300.0f, 100.0f, 100.0f);
    press ({ 430.0f, 300.0f });
    EXPECT_TRUE (upper.isSelected);
    EXPECT_FALSE (item->isSelected);
    release ({ 430.0f, 300.0f });

    upper.isCurrentlyLocked = true;
    upper.isSelected = false;
    press ({ 430.0f, 300.0f });
    EXPECT_TRUE (item->isSelected);
    release ({ 430.0f, 300.0f });

    item->isSelected = false;
    // Moving the lower item away leaves the locked one alone under the pointer, and then it is
    // picked after all.
    place (*item, 100.0f, 700.0f, 50.0f, 50.0f);
    press ({ 430.0f, 300.0f });
    EXPECT_TRUE (upper.isSelected);
    release ({ 430.0f, 300.0f });

    // A press on nothing selects nothing.
    press ({ 900.0f, 100.0f });
    EXPECT_FALSE (upper.isSelected);
    EXPECT_EQ (client.selectedReports.back(), nullptr);
    release ({ 900.0f, 100.0f });
}

// Without the second pointer this drag would move the item by 50. The pinch state is taken up at
// the press and dropped at the release, and no commit follows.
TEST_F (FunToolFixture, WhileTwoPointersAreDownNothingIsEdited)
{
    // The pointers are set by hand before the press because the tool looks at them when the press
    // arrives. The events then go straight to the tool.
    view.setActivePointers ({ ViewTest::pointer (0, { 400.0f, 300.0f }, { 400.0f, 300.0f }),
                              ViewTest::pointer (1, { 600.0f, 300.0f }, { 600.0f, 300.0f }) });
    tool.documentMouseDown (mouseAt (view, { 400.0f, 300.0f }));
    EXPECT_TRUE (tool.pinchActive);
    tool.documentMouseDrag (mouseAt (view, { 450.0f, 300.0f }, { 400.0f, 300.0f }));
    EXPECT_FLOAT_EQ (item->center.x, 400.0f);

    view.setActivePointers ({});
    tool.documentMouseUp (mouseAt (view, { 450.0f, 300.0f }, { 400.0f, 300.0f }));
    EXPECT_FALSE (tool.pinchActive);
    EXPECT_EQ (client.commits(), 0);
}

// The end of the list is the front. selectedIndex has to follow the item on each reorder, here 0
// to 1 and back to 0, or later actions would hit its neighbour.
TEST_F (FunToolFixture, BringToFrontAndSendToBackReorderTheList)
{
    auto& other = client.add (100.0f, 100.0f, 10.0f, 10.0f);
    tool.selectItem (item);
    EXPECT_EQ (tool.selectedIndex, 0);
    tool.bringToFront();
    EXPECT_EQ (client.list.back(), item);
    EXPECT_EQ (tool.selectedIndex, 1);
    tool.sendToBack();
    EXPECT_EQ (client.list.front(), item);
    EXPECT_EQ (client.list.back(), &other);
    EXPECT_EQ (tool.selectedIndex, 0);
}
