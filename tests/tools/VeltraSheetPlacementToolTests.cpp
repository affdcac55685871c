/*
 * Drives the sheet placement tool with simulated gestures on one selected item and checks what is
 * grabbed, how the item changes and what is reported. The press picks a button, a handle or the
 * body; drags change the item's placement directly; the release commits the change through the
 * client. The tool's settings are switched between cases, as they decide which handles exist and
 * how corners behave. Refreshes go through an override that records each area together with its
 * live flag.
 */
#include "tools/VeltraSheetPlacementTool.h"
#include "tools/PlacementToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PlacementTest;

namespace
{
    using SheetClient = ItemListClientOf<VeltraSheetPlacementToolCallback>;

    /** A sheet tool that counts the areas it was asked to refresh. */
    struct CountingSheetTool : VeltraSheetPlacementTool
    {
        CountingSheetTool() : VeltraSheetPlacementTool ("sheetTool", {}, {}, {}) {}

        // Only records the request and leaves out the base class's own refresh, so the tests can
        // read the order, the areas and the live flags.
        void repaintArea (const KvFloatBox& area, bool live) override
        {
            areas.push_back ({ area, live });
        }

        std::vector<std::pair<KvFloatBox, bool>> areas;
    };

    /** One 200 x 100 item selected at (400, 300) on a 1000 x 800 view at zoom 1, with the
        settings the editor gives the tool: corners resize, the knob turns, edges have handles. */
    struct SheetToolFixture : ::testing::Test, ViewSetup, Gestures
    {
        SheetToolFixture() : Gestures (view)
        {
            client.refreshes = false;
            // The item covers (300, 250) to (500, 350). The presses below are worked out from this
            // box, and as the zoom is 1, view and document pixels are the same.
            item = &client.add (400.0f, 300.0f, 200.0f, 100.0f);
            item->isSelected = true;
            tool.setSheetCallback (&client);
            tool.layerCallback = &host;
            tool.cornerScaleRotate = false;
            tool.showEdgeHandles = true;
            tool.setToolDocument (&view);
            view.setCurrentTool (&tool);
            tool.setToolActive (true);
        }

        ~SheetToolFixture() override
        {
            // The tool is switched off and taken out of the view while it still exists. It is a
            // member and the view a base, so the tool is destroyed first and the view must not
            // keep pointing to it.
            tool.setToolActive (false);
            view.setCurrentTool (nullptr);
        }

        static juce::Point<float> at (const KvPoint& p) { return { p.x, p.y }; }

        Host host;
        SheetClient client;
        CountingItem* item = nullptr;
        CountingSheetTool tool;
    };
}

TEST_F (SheetToolFixture, EdgeHandlesNeedFortyViewPixelsAndNeitherCornerScalingNorAnAspectLock)
{
    struct Case { float w, h; bool cornerScale, keepAspect, edges; bool top, left; };
    // Edges 0 and 1 run along the width, 2 and 3 along the height, so 40 x 39 has handles on the
    // first pair only. The last three cases are long enough both ways and fail because of a
    // setting.
    const Case cases[] = {
        { 40.0f, 39.0f, false, false, true, true, false },
        { 39.0f, 40.0f, false, false, true, false, true },
        { 40.0f, 40.0f, true, false, true, false, false },
        { 40.0f, 40.0f, false, true, true, false, false },
        { 40.0f, 40.0f, false, false, false, false, false },
    };

    for (const auto& c : cases)
    {
        place (*item, 400.0f, 300.0f, c.w, c.h);
        tool.cornerScaleRotate = c.cornerScale;
        tool.alwaysKeepAspect = c.keepAspect;
        tool.showEdgeHandles = c.edges;
        EXPECT_EQ (tool.edgeLongEnoughForHandle (*item, 0), c.top) << c.w << "x" << c.h;
        EXPECT_EQ (tool.edgeLongEnoughForHandle (*item, 1), c.top) << c.w << "x" << c.h;
        EXPECT_EQ (tool.edgeLongEnoughForHandle (*item, 2), c.left) << c.w << "x" << c.h;
        EXPECT_EQ (tool.edgeLongEnoughForHandle (*item, 3), c.left) << c.w << "x" << c.h;
    }

    // The same at zoom 2: 20 document pixels are 40 on screen.
    view.setViewState (2.0f, 0.0f, 0.0f);
    place (*item, 200.0f, 150.0f, 20.0f, 19.0f);
    tool.cornerScaleRotate = tool.alwaysKeepAspect = false;
    tool.showEdgeHandles = true;
    // At zoom 2 the width of 20 shows as 40 pixels and just qualifies, while the height of 19
    // shows as 38 and doesn't.
    EXPECT_TRUE (tool.edgeLongEnoughForHandle (*item, 0));
    EXPECT_FALSE (tool.edgeLongEnoughForHandle (*item, 2));
}

TEST_F (SheetToolFixture, ButtonsSitOnTheTopEdgeOrThirtyFourInsideAndSpreadOnWideItems)
{
    struct Case { float w; bool edges, duplicate; float deleteX, deleteY, duplicateX; };
    // The top edge is at y = 300 - 50 = 250; edge handles push the buttons 34 further in, to 284.
    // Delete and duplicate sit 17 either side of the middle, at 383 and 417. A duplicateX of 0 is
    // a filler for cases without that button.
    const Case cases[] = {
        { 200.0f, false, false, 400.0f, 250.0f, 0.0f },
        { 200.0f, true, false, 400.0f, 284.0f, 0.0f },
        { 200.0f, false, true, 383.0f, 250.0f, 417.0f },
        { 200.0f, true, true, 383.0f, 284.0f, 417.0f },
        { 109.0f, false, true, 400.0f, 250.0f, 417.0f },    // too narrow to spread: delete stays central
        { 110.0f, false, true, 383.0f, 250.0f, 417.0f },
    };

    for (const auto& c : cases)
    {
        place (*item, 400.0f, 300.0f, c.w, 100.0f);
        tool.showEdgeHandles = c.edges;
        item->showDuplicateButton = c.duplicate;
        // Buttons go by number: 0 is delete, 2 duplicate and 4 reset.
        const auto del = tool.buttonPosition (*item, 0, VeltraSheetPlacementTool::buttonSpacing);
        EXPECT_NEAR (del.x, c.deleteX, 1e-3f) << c.w << " " << c.edges << " " << c.duplicate;
        EXPECT_NEAR (del.y, c.deleteY, 1e-3f) << c.w << " " << c.edges << " " << c.duplicate;

        if (c.duplicate)
            EXPECT_NEAR (tool.buttonPosition (*item, 2, VeltraSheetPlacementTool::buttonSpacing).x, c.duplicateX, 1e-3f);

        // The reset button stays on the bottom edge's middle, never inset.
        EXPECT_NEAR (tool.buttonPosition (*item, 4, VeltraSheetPlacementTool::buttonSpacing).y, 350.0f, 1e-3f);
    }
}

TEST_F (SheetToolFixture, UnderOneHundredTenPixelsOnlyDeleteAndResetAnswer)
{
    item->showDuplicateButton = item->showResetButton = true;
    tool.showEdgeHandles = false;

    struct Case { float w; int duplicateMode; };
    const Case cases[] = {
        { 109.0f, KvFunStuffPlacementTool::modeMove },    // the press falls through to the body
        { 110.0f, KvFunStuffPlacementTool::modeDuplicate },
    };

    for (const auto& c : cases)
    {
        place (*item, 400.0f, 300.0f, c.w, 100.0f);
        const auto reset = tool.buttonPosition (*item, 4, VeltraSheetPlacementTool::buttonSpacing);
        // Pressing 3 pixels off the button's middle, and 2 pixels off for duplicate, shows that a
        // button answers around its centre and not just at one point.
        press ({ reset.x, reset.y - 3.0f });
        EXPECT_EQ (tool.dragMode, KvFunStuffPlacementTool::modeReset) << c.w;
        release ({ reset.x, reset.y - 3.0f });

        const auto dup = tool.buttonPosition (*item, 2, VeltraSheetPlacementTool::buttonSpacing);
        press ({ dup.x, dup.y + 2.0f });
        EXPECT_EQ (tool.dragMode, c.duplicateMode) << c.w;
        release ({ dup.x, dup.y + 2.0f });
    }

    // One reset for each width: the narrow item still answers on this button.
    EXPECT_EQ (client.resets.size(), 2u);
}

TEST_F (SheetToolFixture, NearTwoCornersTheOrderZeroTwoThreeOneWinsAndSmallItemsMoveFromNearTheCentre)
{
    tool.showEdgeHandles = false;

    struct Case { float w, h; juce::Point<float> at; int mode, handle; };
    // The 20 x 20 box has its corners at 390 and 410 across, 290 and 310 down. From (388, 300)
    // corners 0 and 1 are both sqrt (4 + 100), about 10.2 away, and 0 wins the tie. In the last
    // two cases the nearer of centre and corner decides between moving and resizing.
    const Case cases[] = {
        { 20.0f, 20.0f, { 388.0f, 300.0f }, KvFunStuffPlacementTool::modeHandle, 0 },  // 10.2 from 0 and 1
        { 20.0f, 20.0f, { 400.0f, 312.0f }, KvFunStuffPlacementTool::modeHandle, 3 },  // 10.2 from 1 and 3
        { 20.0f, 20.0f, { 412.0f, 300.0f }, KvFunStuffPlacementTool::modeHandle, 2 },  // 10.2 from 2 and 3
        { 20.0f, 20.0f, { 400.0f, 300.0f }, KvFunStuffPlacementTool::modeMove, 0 },    // the centre, 14.1 from each
        { 30.0f, 30.0f, { 405.0f, 305.0f }, KvFunStuffPlacementTool::modeMove, 0 },    // 7.1 from the centre, 14.1 from 3
        { 30.0f, 30.0f, { 410.0f, 310.0f }, KvFunStuffPlacementTool::modeHandle, 3 },  // nearer corner 3 than the centre
    };

    for (const auto& c : cases)
    {
        place (*item, 400.0f, 300.0f, c.w, c.h);
        // Cleared so that a handle left over from the case before can't pass for the one expected
        // here.
        tool.grabbedHandle = -1;
        press (c.at);
        EXPECT_EQ (tool.dragMode, c.mode) << c.at.toString();
        if (c.mode == KvFunStuffPlacementTool::modeHandle)
            EXPECT_EQ (tool.grabbedHandle, c.handle) << c.at.toString();
        release (c.at);
    }
}

TEST_F (SheetToolFixture, CornerDragsKeepTheAspectAsTheSettingsAndShiftSay)
{
    tool.showEdgeHandles = false;

    struct Case { bool byDefault, always, shift, keeps; };
    // The settings combine simply: always wins over everything, and otherwise Shift turns the
    // default round. The aspect is thus kept if always is set, or if exactly one of byDefault and
    // shift is.
    const Case cases[] = {
        { false, false, false, false },
        { false, false, true, true },
        { true, false, false, true },
        { true, false, true, false },
        { false, true, false, true },
        { true, true, true, true },
    };

    for (const auto& c : cases)
    {
        place (*item, 400.0f, 300.0f, 200.0f, 100.0f);
        tool.keepAspectByDefault = c.byDefault;
        tool.alwaysKeepAspect = c.always;
        const auto mods = c.shift ? shift() : juce::ModifierKeys();

        // Corner 3 pulled right only: a free corner keeps the height.
        gesture ({ 500.0f, 350.0f }, { 600.0f, 350.0f }, mods);
        // The corner goes from x = 500 to 600 while the left side stays at 300, so the width grows
        // from 200 to 300. When the aspect is kept, the height takes the same factor of 1.5 and
        // becomes 150.
        EXPECT_NEAR (item->scale.x, 300.0f, 0.01f);
        EXPECT_NEAR (item->scale.y, c.keeps ? 150.0f : 100.0f, 0.01f) << c.byDefault << c.always << c.shift;
        EXPECT_NEAR (item->handlePoint (0).x, 300.0f, 0.01f);    // the opposite corner stays
    }
}

TEST_F (SheetToolFixture, EdgesStretchOneSideAndTheKnobTurnsThirtyFivePixelsBelow)
{
    // The right edge's handle at (500, 300) stretches only the width.
    press ({ 500.0f, 300.0f });
    ASSERT_EQ (tool.dragMode, KvFunStuffPlacementTool::modeHandle);
    EXPECT_EQ (tool.grabbedHandle, 8);
    drag ({ 560.0f, 320.0f });
    release ({ 560.0f, 320.0f });
    // The pointer moved 60 right and 20 down. Only the 60 counts, giving 260, and the left side
    // stays at x = 300.
    EXPECT_NEAR (item->scale.x, 260.0f, 0.01f);
    EXPECT_NEAR (item->scale.y, 100.0f, 0.01f);
    EXPECT_NEAR (item->handlePoint (6).x, 300.0f, 0.01f);

    // The top edge cannot take the height below 15.
    place (*item, 400.0f, 300.0f, 200.0f, 100.0f);
    gesture ({ 400.0f, 250.0f }, { 400.0f, 400.0f });
    // The pointer ends at y = 400, below the bottom edge at 350, where the height would turn
    // negative. It stops at 15 instead and the item isn't flipped.
    EXPECT_NEAR (item->scale.y, 15.0f, 0.01f);
    EXPECT_NEAR (item->scale.x, 200.0f, 0.01f);

    // The knob: 100 / 2 + 35 below the centre.
    place (*item, 400.0f, 300.0f, 200.0f, 100.0f);
    press ({ 400.0f, 385.0f });
    ASSERT_EQ (tool.dragMode, KvFunStuffPlacementTool::modeHandle);
    EXPECT_EQ (tool.grabbedHandle, 4);
    drag ({ 485.0f, 300.0f });
    release ({ 485.0f, 300.0f });
    // The pointer went from straight below the centre to the same distance on its right. That
    // quarter turn is counted as plus half pi, and the size is left alone.
    EXPECT_NEAR (item->orientation, juce::MathConstants<double>::halfPi, 1e-4);
    EXPECT_NEAR (item->scale.x, 200.0f, 0.01f);
    // One commit for each of the three gestures; placing the item directly between them adds none.
    EXPECT_EQ (client.commits(), 3);
}

TEST_F (SheetToolFixture, AMovedCentreStopsAtTheDocumentEdgeOnlyWhileKeptInside)
{
    struct Case { bool keep; float expectedX; };
    const Case cases[] = { { true, 990.0f }, { false, 1090.0f } };

    for (const auto& c : cases)
    {
        place (*item, 400.0f, 300.0f, 200.0f, 100.0f);
        tool.keepCentreInDocument = c.keep;
        press ({ 420.0f, 300.0f });
        ASSERT_EQ (tool.dragMode, KvFunStuffPlacementTool::modeMove);
        drag ({ 1010.0f, 300.0f });    // centre 990: inside
        // The press was 20 right of the centre, and that distance is kept: 1010 gives 990, 1110
        // gives 1090. While kept inside, the item stays at 990, its last valid place, and isn't
        // pulled up to the edge at 1000.
        drag ({ 1110.0f, 300.0f });    // centre 1090: outside the 1000 px document
        release ({ 1110.0f, 300.0f });
        EXPECT_FLOAT_EQ (item->center.x, c.expectedX) << c.keep;
    }
}

TEST_F (SheetToolFixture, ADuplicateLandsThirtyRightAndBelowAsTheOnlySelection)
{
    item->showDuplicateButton = true;
    tool.showEdgeHandles = false;
    const auto dup = tool.buttonPosition (*item, 2, VeltraSheetPlacementTool::buttonSpacing);
    press (at (dup));
    ASSERT_EQ (tool.dragMode, KvFunStuffPlacementTool::modeDuplicate);
    release (at (dup));

    ASSERT_EQ (client.list.size(), 2u);
    auto* copy = client.list.back();
    EXPECT_FLOAT_EQ (copy->center.x, 430.0f);
    EXPECT_FLOAT_EQ (copy->center.y, 330.0f);
    EXPECT_TRUE (copy->isSelected);
    EXPECT_FALSE (item->isSelected);
    // The copy is reported as the new selection, and adding it counts as one commit and one
    // snapshot.
    EXPECT_EQ (client.selectedReports.back(), copy);
    EXPECT_EQ (client.commits(), 1);
    EXPECT_EQ (host.snapshots, 1);
    ASSERT_FALSE (tool.areas.empty());
    // The refresh is final, not live, and it is asked for even though this client has refreshes
    // turned off.
    EXPECT_FALSE (tool.areas.back().second);
}

TEST_F (SheetToolFixture, RefreshesGoThroughRepaintAreaLiveDuringTheGestureAndFinalAtTheRelease)
{
    client.refreshes = true;
    press ({ 420.0f, 300.0f });
    ASSERT_EQ (tool.areas.size(), 1u);
    EXPECT_TRUE (tool.areas.back().second);
    // The press refreshes the full width of 1000, and the drag after it adds exactly one smaller
    // live area. The release must end with a final one, so that the area isn't left in its live
    // state.
    EXPECT_GE (tool.areas.back().first.maxX, 999.0f);    // the whole document at the press

    drag ({ 440.0f, 300.0f });
    ASSERT_EQ (tool.areas.size(), 2u);
    EXPECT_TRUE (tool.areas.back().second);
    EXPECT_LT (tool.areas.back().first.maxX, 1000.0f);          // only the dirty box while dragging

    release ({ 440.0f, 300.0f });
    EXPECT_FALSE (tool.areas.back().second);

    // A client that does not refresh: the tool repaints the view itself, nothing is asked for.
    client.refreshes = false;
    // The earlier requests are dropped so that an empty list means none came from this gesture.
    // The item's centre is now at 420, so the press at 440 is again 20 right of it.
    tool.areas.clear();
    press ({ 440.0f, 300.0f });
    drag ({ 460.0f, 300.0f });
    EXPECT_TRUE (tool.areas.empty());
    release ({ 460.0f, 300.0f });
}

TEST_F (SheetToolFixture, PaintingShowsTheKnobEdgeHandlesAndGreyForALockedItem)
{
    const auto paintedAt = [this] (juce::Point<int> p)
    {
        juce::Image image (juce::Image::ARGB, 1000, 800, true);
        {
            // The inner scope ends the Graphics object before the pixel is read, so that its
            // drawing is finished by then.
            juce::Graphics g (image);
            tool.paintOverDocument (g, {});
        }
        return image.getPixelAt (p.x, p.y);
    };

    struct Case { juce::Point<int> at; bool locked; bool edges; juce::Colour expected; };
    // (505, 300) is 5 pixels outside the right edge: within its handle but clear of the item's
    // border. The image starts out transparent, so the default colour in the second case means
    // that nothing was painted there.
    const Case cases[] = {
        { { 505, 300 }, false, true, juce::Colours::white },                 // the right edge's handle
        { { 505, 300 }, false, false, juce::Colour() },                      // no edge handles: nothing there
        { { 400, 385 }, false, true, juce::Colours::white },                 // the knob 35 below the edge
        { { 500, 350 }, true, true, juce::Colour (150, 150, 150) },          // a locked corner in grey
    };

    for (const auto& c : cases)
    {
        item->isCurrentlyLocked = c.locked;
        tool.showEdgeHandles = c.edges;
        EXPECT_EQ (paintedAt (c.at).getARGB(), c.expected.getARGB()) << c.at.toString();
    }
}

TEST_F (SheetToolFixture, TwoFingersEditNothingUntilBothAreLifted)
{
    const auto before = static_cast<KvPlacement> (*item);
    // The events carry the same press point throughout, as those of one continuous gesture do;
    // only the current position changes.
    const auto event = [this] (juce::Point<float> at) { return VeltraTest::mouseAt (view, at, { 420.0f, 300.0f }, 1); };

    view.setActivePointers ({ ViewTest::pointer (0, { 420.0f, 300.0f }, { 420.0f, 300.0f }),
                              ViewTest::pointer (1, { 600.0f, 300.0f }, { 600.0f, 300.0f }) });
    tool.documentMouseDown (event ({ 420.0f, 300.0f }));
    EXPECT_TRUE (tool.pinchActive);
    tool.documentMouseDrag (event ({ 480.0f, 340.0f }));
    // One finger is lifted and the other moves on. The drag that follows has a single pointer, but
    // it still belongs to the pinch and must not start moving the item.
    view.setActivePointers ({ ViewTest::pointer (0, { 480.0f, 340.0f }, { 420.0f, 300.0f }) });
    tool.documentMouseDrag (event ({ 500.0f, 340.0f }));
    tool.documentMouseUp (event ({ 500.0f, 340.0f }));
    view.setActivePointers ({});
    tool.documentMouseUp (event ({ 500.0f, 340.0f }));

    // The pinch ends with the release that finds no pointer left. The item's centre is exactly
    // where it was, and the client has heard nothing.
    EXPECT_FALSE (tool.pinchActive);
    EXPECT_EQ (item->center.x, before.center.x);
    EXPECT_EQ (item->center.y, before.center.y);
    EXPECT_TRUE (client.reports.empty());
}
