/*
 * Drives the placement tool with simulated presses, drags and releases and checks the drag state,
 * the layers and the snapshot count. The fixture stacks a Design layer and two item layers and
 * attaches the tool to them. A press sets the drag mode and the box or anchor it works from, drags
 * change an offset or a scale factor while the layers stay as they were, and the release rebuilds
 * the moved sheets and writes the result as one step. The buildSheet and runBuilds hooks let tests
 * fail or cancel that build. Two plain tests cover the preview scale and the outline worker.
 */
#include "design/VeltraDesignItemGeometry.h"
#include "design/layer/DesignLayerTestSupport.h"
#include "foundation/VeltraUserNotifier.h"
#include "geometry/VeltraDesignSheet.h"
#include "tools/PlacementToolTestSupport.h"
#include "tools/KvToolGeometry.h"
#include "tools/VeltraPlacementTool.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PlacementTest;

namespace
{
    /** A 1000 x 800 document with the source layer, one Design layer and two item layers A and B. */
    struct ArtworkToolFixture : ::testing::Test, ViewSetup, Gestures
    {
        // Bases are built in the order they are listed, so view already exists when Gestures is
        // given it. The body then fills the stack from the bottom up: source, design, A, B. The
        // tool is attached last, once the layers and their items are in place.
        ArtworkToolFixture() : Gestures (view)
        {
            DesignLayerTest::registerLayerClasses();
            designHost.setDocumentSize (1000, 800);
            stack.setCallback (&host);
            stack.addLayer (new Layer());
            design = DesignLayerTest::makeDesignLayer (designHost, 2).release();
            stack.addLayer (design);
            stack.addLayer (a);
            stack.addLayer (b);

            // A covers (150, 150) to (250, 250) and B covers (650, 550) to (750, 650). The points
            // pressed in the tests are worked out from these boxes, so a change here moves what
            // they hit.
            place (a->item(), 200.0f, 200.0f, 100.0f, 100.0f);
            place (b->item(), 700.0f, 600.0f, 100.0f, 100.0f);

            attachLayerTool (tool, stack, host, selection, view);
        }

        ~ArtworkToolFixture() override
        {
            // The tool is detached while it and the view are still whole: members are destroyed
            // after this body runs, and the bases after the members.
            detachTool (tool, view);
        }

        void select (std::initializer_list<Layer*> layers)
        {
            selectOnly (selection, layers);
        }

        /** Ends the drag without applying it (as Escape does), then lets go of the pointer. */
        void abandon()
        {
            // The drag has to end before the pointer goes up. A release in the middle of a drag
            // commits it, which would change the layer and leave the next case with a different
            // box.
            tool.endArtworkDrag (false);
            release (down);
        }

        static juce::Point<float> at (const KvPoint& p) { return { p.x, p.y }; }

        // Members are destroyed in reverse order, so the tool goes first, then the selection,
        // which was built on the stack, then the stack itself. The host and the design callback,
        // which the stack and the design layer were set up with, go last.
        Host host;
        FakeDesignCallback designHost;
        LayerManager stack;
        // The three plain pointers refer to layers handed over to the stack. After deleteLayer
        // such a pointer must not be used, so a test that calls it sets the pointer to null
        // straight away.
        VeltraEffect* design = nullptr;
        ItemLayer* a = new ItemLayer();
        ItemLayer* b = new ItemLayer();
        FakeSelection selection { stack };
        VeltraPlacementTool tool { "placementTool", {}, {}, {} };
    };
}

TEST (ArtworkPreview, PixelBudgetAndPreviewScaleFollowTheDocumentTheSideLimitAndTheZoom)
{
    // The budget shrinks as the document grows: 8,000,000 document pixels leave 1,000,000, while
    // 1,000,000 leave 6,888,608 and a mere 100 leave 7,500,000.
    EXPECT_DOUBLE_EQ (VeltraPlacementTool::pixelBudget (4000, 2000), 1000000.0);
    EXPECT_DOUBLE_EQ (VeltraPlacementTool::pixelBudget (1000, 1000), 6888608.0);
    EXPECT_DOUBLE_EQ (VeltraPlacementTool::pixelBudget (10, 10), 7500000.0);

    // In each case one limit is tighter than the others. 2000 x 1000 on a budget of 1,000,000
    // gives sqrt (1,000,000 / 2,000,000), about 0.707. For 10000 x 10 the budget alone would allow
    // about 8.66, but the long side holds the scale to 0.4088. In the last case the zoom 0.1 times
    // 2 gives 0.2.
    struct Case { double budget, w, h, zoom, s, most; };
    const Case cases[] = {
        { 1000000.0, 2000.0, 1000.0, 4.0, 1.0, std::sqrt (0.5) },       // the budget
        { 7500000.0, 10000.0, 10.0, 4.0, 1.0, 4088.0 / 10000.0 },       // the 4096 side
        { 7500000.0, 100.0, 100.0, 0.1, 2.0, 0.2 },                      // never finer than the screen
    };

    for (const auto& c : cases)
    {
        const auto k = VeltraPlacementTool::previewScaleFor (c.budget, c.w, c.h, c.zoom, c.s);
        // The two checks are lopsided on purpose: the scale may fall a millionth short of its
        // limit, but may pass it by no more than rounding.
        EXPECT_LE (k, c.most + 1.0e-9) << c.w << " x " << c.h;
        EXPECT_NEAR (k, c.most, 1.0e-6) << c.w << " x " << c.h;
    }
}

TEST (ArtworkPreview, ALateOrStaleResultIsNeverTaken)
{
    // The counter is declared before the worker, so it outlives the callback that holds a
    // reference to it. It is atomic because the callback may run on another thread than the one
    // that reads it here.
    std::atomic<int> results { 0 };
    VeltraPlacementTool::OutlineWorker worker ([&results] { ++results; });

    auto job = std::make_unique<VeltraPlacementTool::OutlineJob>();
    job->path.addEllipse (4.0f, 4.0f, 40.0f, 30.0f);
    job->width = 50;
    job->height = 40;
    job->jobNumber = 7;
    // The move leaves job empty, so from here on the number 7 is the test's only hold on this
    // work.
    worker.postJob (std::move (job));

    // Waits in 5 ms naps for at most 2000 rounds, about ten seconds, and stops as soon as the
    // callback has counted a result. The assertion below then ends the test if none came.
    for (int i = 0; i < 2000 && results.load() == 0; ++i)
        juce::Thread::sleep (5);
    ASSERT_EQ (results.load(), 1);

    // Asking with the wrong number must not use the result up: the call with 7 right after it
    // still gets the image.
    EXPECT_FALSE (worker.takeResult (6).isValid()) << "an older job";
    auto image = worker.takeResult (7);
    ASSERT_TRUE (image.isValid());
    // The ellipse spans x 4 to 44 and starts at y 4, so (24, 4) is the middle of its top edge.
    // Only the alpha is tested, which leaves the outline's colour free to change.
    EXPECT_GT (image.getPixelAt (24, 4).getAlpha(), 0) << "the ellipse's top edge is drawn";
    EXPECT_FALSE (worker.takeResult (7).isValid()) << "taken once";

    worker.clearJobAndResult();
    EXPECT_FALSE (worker.takeResult (7).isValid());
}

TEST_F (ArtworkToolFixture, ADesignLayerSwitchesTheToolToArtworkAndItsOutlineHoldsItsJoins)
{
    // Four layers give three items, since the source layer has none to place. The design's own
    // placement item must lead back to its layer, as A's and B's items do to theirs.
    EXPECT_TRUE (tool.isArtworkMode());
    EXPECT_EQ (tool.items().size(), 3u);
    EXPECT_EQ (tool.findLayerFromItem (&design->placementItem()), (Layer*) design);

    select ({ design });
    // Kept from before the press, so that the check after Escape compares with the untouched box
    // and not with one the drag might have changed.
    const auto centre = tool.selectionBounds().center;
    press (at (tool.selectionBounds().center));
    ASSERT_EQ (tool.dragMode, VeltraPlacementTool::dragMove);
    ASSERT_EQ (tool.dragSet.size(), 1u);

    const auto designCopy = design->designFromLayer();
    ASSERT_FALSE (designCopy.textSheet.bridges.empty() && tool.outlinePath.isEmpty());
    EXPECT_FALSE (tool.outlinePath.isEmpty());

    // Escape leaves the artwork where it was and takes no snapshot.
    EXPECT_TRUE (tool.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // Escape alone brings the tool back to idle; no release has been sent at this point.
    EXPECT_EQ (tool.dragMode, VeltraPlacementTool::dragIdle);
    EXPECT_FLOAT_EQ (tool.selectionBounds().center.x, centre.x);
    EXPECT_EQ (host.snapshots, 0);
}

TEST_F (ArtworkToolFixture, APressNearSeveralCornersTakesCorner1Then3Then2Then0)
{
    // A tiny box: every corner lies within reach of its centre.
    place (a->item(), 200.0f, 200.0f, 6.0f, 6.0f);
    // The corners of this 6 x 6 box lie about 4.2 pixels from the centre, so the press is equally
    // far from all four and only the order of the search decides.
    select ({ a });
    press ({ 200.0f, 200.0f });
    EXPECT_EQ (tool.dragMode, VeltraPlacementTool::dragResize);
    // The anchor is the corner diagonally opposite the one grabbed, so an anchor at corner 2 shows
    // that corner 1 was taken.
    EXPECT_FLOAT_EQ (tool.anchor.x, tool.groupBox.handlePoint (2).x);
    EXPECT_FLOAT_EQ (tool.anchor.y, tool.groupBox.handlePoint (2).y);
    abandon();

    // Each corner of a large box alone, with the diagonally opposite anchor.
    place (a->item(), 200.0f, 200.0f, 100.0f, 100.0f);
    struct Case { int corner, anchorCorner; };
    // The pairs add up to 3, which is how opposite corners are numbered: 0 is top left, 3 bottom
    // right. Abandoning each drag keeps the box as it was, so the cases don't build on one
    // another.
    for (const auto& c : { Case { 0, 3 }, Case { 1, 2 }, Case { 2, 1 }, Case { 3, 0 } })
    {
        select ({ a });
        const auto box = tool.selectionBounds();
        press (at (box.handlePoint (c.corner)));
        EXPECT_EQ (tool.dragMode, VeltraPlacementTool::dragResize) << c.corner;
        EXPECT_FLOAT_EQ (tool.anchor.x, box.handlePoint (c.anchorCorner).x) << c.corner;
        EXPECT_FLOAT_EQ (tool.anchor.y, box.handlePoint (c.anchorCorner).y) << c.corner;
        abandon();
    }
}

TEST_F (ArtworkToolFixture, TheTopLeftCornerScalesAboutTheBottomRightWithinTheLimits)
{
    select ({ a });    // the box spans (150, 150) to (250, 250)

    struct Case { float wanted, expected; };
    // The last two cases ask for factors just outside 0.01 to 100 and must be held at the limit.
    // For 0.009 the pointer goes to x = 250 - 0.9 = 249.1, which would leave a box 0.9 wide, and
    // the factor stays 0.01.
    const Case cases[] = { { 0.5f, 0.5f }, { 0.01f, 0.01f }, { 100.0f, 100.0f }, { 0.009f, 0.01f }, { 101.0f, 100.0f } };

    for (const auto& c : cases)
    {
        press ({ 150.0f, 150.0f });
        ASSERT_EQ (tool.dragMode, VeltraPlacementTool::dragResize);
        EXPECT_FLOAT_EQ (tool.anchor.x, 250.0f);

        // Shift: each axis on its own; x to the wanted factor, y to half.
        drag ({ 250.0f - 100.0f * c.wanted, 200.0f }, shift());
        // The anchor is at 250 and the box is 100 wide, so a wanted factor of 0.5 puts the pointer
        // at x = 200. The pointer's y is 200 in each case, 50 of 100 from the anchor, hence the
        // constant 0.5.
        EXPECT_NEAR (tool.scaleFactor.x, c.expected, 1.0e-4f) << c.wanted;
        EXPECT_NEAR (tool.scaleFactor.y, 0.5f, 1.0e-4f) << c.wanted;

        // Without Shift the factor is proportional, projected on the grab vector.
        drag ({ 250.0f - 100.0f * c.wanted, 250.0f - 100.0f * c.wanted });
        // From the anchor the grab vector is (-100, -100). With a wanted factor of 0.5 the pointer
        // is at (-50, -50), and the projection gives (5000 + 5000) / 20000 = 0.5 for both axes.
        // The same drag goes on from the Shift step, so the factor must be worked out afresh and
        // not carried over.
        EXPECT_NEAR (tool.scaleFactor.x, c.expected, 1.0e-4f) << c.wanted;
        EXPECT_FLOAT_EQ (tool.scaleFactor.x, tool.scaleFactor.y);
        abandon();
    }

    EXPECT_FLOAT_EQ (a->item().scale.x, 100.0f) << "no drag was committed";

    press ({ 150.0f, 150.0f });
    drag ({ 200.0f, 200.0f });
    release ({ 200.0f, 200.0f });
    // The top left corner moved halfway to the anchor, so the box now runs from 200 to 250: 50
    // wide with its centre at 225. This is the test's first commit, hence one snapshot.
    EXPECT_FLOAT_EQ (a->item().scale.x, 50.0f);
    EXPECT_FLOAT_EQ (a->item().center.x, 225.0f);
    EXPECT_EQ (host.snapshots, 1);
}

TEST_F (ArtworkToolFixture, ShiftLocksAMoveToTheDominantAxisAndATieGoesVertical)
{
    select ({ a });
    struct Case { float dx, dy, ex, ey; };
    // The sizes of dx and dy are compared without their signs: (10, -30) is vertical and keeps
    // -30. With equal sizes, as in (20, 20), x is the one dropped.
    for (const auto& c : { Case { 30.0f, 10.0f, 30.0f, 0.0f }, Case { 10.0f, -30.0f, 0.0f, -30.0f }, Case { 20.0f, 20.0f, 0.0f, 20.0f } })
    {
        press ({ 200.0f, 200.0f });
        ASSERT_EQ (tool.dragMode, VeltraPlacementTool::dragMove);
        drag ({ 200.0f + c.dx, 200.0f + c.dy }, shift());
        EXPECT_FLOAT_EQ (tool.moveOffset.x, c.ex);
        EXPECT_FLOAT_EQ (tool.moveOffset.y, c.ey);
        abandon();
    }
}

TEST_F (ArtworkToolFixture, ClicksSelectLayersAndAShortMarqueeKeepsOnlyTheBase)
{
    // The full sheet covers the document: hidden, it takes no clicks but keeps the tool on artwork.
    design->setVisible (false);
    ASSERT_TRUE (tool.isArtworkMode());
    select ({ a });

    // A modifier click on B adds its layer and moves nothing.
    press ({ 700.0f, 600.0f }, command());
    // Press and release share one point, so this is a click. B joins A in the selection instead of
    // replacing it, and neither is dragged.
    release ({ 700.0f, 600.0f }, command());
    EXPECT_TRUE (a->isSelected());
    EXPECT_TRUE (b->isSelected());
    EXPECT_FLOAT_EQ (b->item().center.x, 700.0f);

    // A click on empty canvas clears the selection; a marquee over A selects it.
    press ({ 950.0f, 50.0f });
    // The pointer travels about 2.8 pixels, too short for a marquee to catch anything. No modifier
    // is held, so the base it falls back to is empty and both layers are deselected.
    drag ({ 952.0f, 52.0f });
    release ({ 952.0f, 52.0f });
    EXPECT_FALSE (a->isSelected());
    EXPECT_FALSE (b->isSelected());

    press ({ 120.0f, 120.0f });
    drag ({ 230.0f, 230.0f });
    release ({ 230.0f, 230.0f });
    // The marquee ends at (230, 230), inside A, whose far corner is (250, 250). Overlap is
    // therefore enough to select a layer; it need not be enclosed.
    EXPECT_TRUE (a->isSelected());
    EXPECT_FALSE (b->isSelected());
    EXPECT_FLOAT_EQ (a->item().center.x, 200.0f);
}

TEST_F (ArtworkToolFixture, AClickOnTheTransparentPartOfADesignFallsThroughToTheLayerBelow)
{
    // A design of two items on a sheet that is not full: only the items are its artwork.
    auto open = DesignLayerTest::makeDesign (2);
    // Both settings count. A full sheet would put material under every point, and a subtracted
    // item would be a hole and not artwork of its own.
    open.fullSheet = false;
    for (auto& item : open.items)
        item.subtract = false;
    auto result = VeltraSheetGeometry::buildDesignSheet (open, {}, true);
    ASSERT_TRUE (design->applyDesign (open, result, true));
    // Taking the layer out and adding it again moves it to the top of the stack. Detaching, unlike
    // deleting, leaves the layer alive, so the pointer stays good.
    stack.detachLayer (design);
    stack.addLayer (design);    // above A and B
    ASSERT_EQ (stack.getLayers().back(), (Layer*) design);
    place (a->item(), 40.0f, 40.0f, 60.0f, 60.0f);

    const auto corner = KvPoint::at (40.0f, 40.0f);
    // These two checks set up the case: the point is inside the design's placement box, yet its
    // hit test finds no material there. A, now covering (10, 10) to (70, 70), is what lies
    // beneath.
    ASSERT_TRUE (design->placementItem().containsPoint (corner));
    ASSERT_FALSE (design->hitTest (corner.x, corner.y));
    EXPECT_EQ (tool.artworkItemAt (corner), &a->item());

    // On its material, the design is the topmost artwork.
    const auto box = design->placedArtworkPath().getBounds();
    KvPoint inside;
    bool found = false;
    // Tries a grid of 39 x 39 inner points, since the middle of the bounds may fall in the gap
    // between the two items. Both loops test found, so inside keeps the point that hit and isn't
    // overwritten by the next one.
    for (int i = 1; i < 40 && ! found; ++i)
        for (int j = 1; j < 40 && ! found; ++j)
        {
            inside = KvPoint::at (box.getX() + box.getWidth() * (float) i / 40.0f, box.getY() + box.getHeight() * (float) j / 40.0f);
            found = design->hitTest (inside.x, inside.y);
        }
    ASSERT_TRUE (found);
    EXPECT_EQ (tool.artworkItemAt (inside), &design->placementItem());
}

TEST_F (ArtworkToolFixture, MovingADesignLayerRebuildsItsSheetAndMovesItsItemsAsOneStep)
{
    select ({ design, a });
    const auto before = design->designFromLayer();
    // A copy, taken before the move: the step below must be measured against the sheet as it was
    // when the drag began.
    const KvPlacement sheet = design->placementItem();
    const auto centre = tool.selectionBounds().center;

    // A release where it was pressed changes nothing.
    gesture (at (centre), at (centre));
    EXPECT_EQ (host.snapshots, 0);
    EXPECT_TRUE (design->designFromLayer() == before);

    gesture (at (centre), { centre.x + 40.0f, centre.y });
    EXPECT_EQ (host.snapshots, 1);
    EXPECT_FLOAT_EQ (a->item().center.x, 240.0f);

    const auto after = design->designFromLayer();
    ASSERT_EQ (after.items.size(), before.items.size());
    // Positions in a design are shares of its sheet, not document pixels. On a sheet 1000 pixels
    // wide, a move of 40 pixels is a step of 0.04.
    const float step = 40.0f / sheet.scale.x;
    for (size_t i = 0; i < after.items.size(); ++i)
    {
        EXPECT_NEAR (after.items[i].placement.center.x, before.items[i].placement.center.x + step, 1.0e-3f);
        EXPECT_NEAR (after.items[i].placement.center.y, before.items[i].placement.center.y, 1.0e-3f);
    }
    // A rebuild may end with another number of bridges, so the loop stops at the shorter list and
    // reads past the end of neither.
    for (size_t i = 0; i < std::min (after.textSheet.bridges.size(), before.textSheet.bridges.size()); ++i)
        EXPECT_NEAR (after.textSheet.bridges[i].x1, before.textSheet.bridges[i].x1 + step, 1.0e-3f);
}

TEST_F (ArtworkToolFixture, AnArtworkMoveInStepsFollowsThePointerAtEveryStepAndWhenItTurnsBack)
{
    select ({ design, a });
    const auto centre = tool.selectionBounds().center;
    press (at (centre));
    ASSERT_EQ (tool.dragMode, VeltraPlacementTool::dragMove);

    struct Step { float dx, dy; };
    // Each step is measured from the press, not from the step before. After 75 the pointer goes
    // back to 40 and then past its start to -20, so an offset that was added up along the way
    // would show here.
    const Step steps[] = { { 25.0f, 0.0f }, { 75.0f, 10.0f }, { 40.0f, 30.0f }, { -20.0f, -15.0f }, { -35.0f, 5.0f } };

    for (const auto& s : steps)
    {
        drag ({ centre.x + s.dx, centre.y + s.dy });
        // The outline drawn during the drag sits the offset away from the box at the press.
        EXPECT_FLOAT_EQ (tool.groupBox.center.x + tool.moveOffset.x, centre.x + s.dx) << s.dx << "," << s.dy;
        EXPECT_FLOAT_EQ (tool.groupBox.center.y + tool.moveOffset.y, centre.y + s.dy) << s.dx << "," << s.dy;
        EXPECT_FLOAT_EQ (a->item().center.x, 200.0f) << "nothing lands before the release";
    }

    // Of the five steps only the last one counts: 200 - 35 = 165 and 200 + 5 = 205, stored as a
    // single snapshot.
    release ({ centre.x - 35.0f, centre.y + 5.0f });
    EXPECT_FLOAT_EQ (a->item().center.x, 165.0f);
    EXPECT_FLOAT_EQ (a->item().center.y, 205.0f);
    EXPECT_EQ (host.snapshots, 1);
}

TEST_F (ArtworkToolFixture, TwoPointersNeverMoveArtwork)
{
    select ({ a });
    GenericAppDocument::ActivePointer other;
    other.source = 7;
    other.position = other.downPosition = { 600.0f, 100.0f };
    // The second pointer has to be down before the press, because the press itself decides that
    // this is a gesture and not a move.
    view.setActivePointers ({ other });

    press ({ 200.0f, 200.0f });
    EXPECT_EQ (tool.dragMode, VeltraPlacementTool::dragGesture);
    drag ({ 260.0f, 230.0f });
    release ({ 260.0f, 230.0f });
    // Letting go must bring the tool back to idle as well, or the next press would start inside a
    // gesture that has ended.
    EXPECT_EQ (tool.dragMode, VeltraPlacementTool::dragIdle);
    EXPECT_FLOAT_EQ (a->item().center.x, 200.0f);
    EXPECT_EQ (host.snapshots, 0);
}

TEST_F (ArtworkToolFixture, OneSheetThatCannotBeBuiltRejectsTheWholeChangeWithAWarning)
{
    auto* second = DesignLayerTest::makeDesignLayer (designHost, 1).release();
    stack.addLayer (second);
    select ({ design, second, a });
    // The designs are copied before the first case. Each case must be rejected in full, so the
    // same two copies, and the same box, serve for all five.
    const auto firstBefore = design->designFromLayer(), secondBefore = second->designFromLayer();
    const auto box = tool.selectionBounds();

    // The second layer's design has one item: its build goes wrong in each of these ways.
    struct Case { const char* what; std::function<void (VeltraSheetResult&)> spoil; bool resize; };
    const Case cases[] = {
        { "an error",         [] (VeltraSheetResult& r) { r.error = "Too thin."; },            false },
        { "no piece",         [] (VeltraSheetResult& r) { r.components = 0; },                 true },
        { "no material",      [] (VeltraSheetResult& r) { r.material.clear(); },               false },
        { "unresolved",       [] (VeltraSheetResult& r) { r.resolved = false; },               true },
        { "a thrown failure", [] (VeltraSheetResult&) { throw std::runtime_error ("boom"); },  false },
    };

    for (const auto& c : cases)
    {
        int builds = 0;
        // The hook holds references to builds and to the current case, so it is good for one pass
        // of the loop only; the next pass replaces it and the code after the loop clears it.
        tool.buildSheet = [&] (VeltraDesign& d, const std::function<bool()>& cancel)
        {
            ++builds;
            auto result = VeltraSheetGeometry::buildDesignSheet (d, cancel, true);
            // The first Design layer has two items and the second has one, so the item count tells
            // them apart. The first sheet is built well, which proves that a good sheet is held
            // back when its neighbour goes wrong.
            if (d.items.size() == 1)
                c.spoil (result);
            return result;
        };

        VeltraRecordingNotifier notifier;
        VeltraUserNotifier::setCurrent (&notifier);
        if (c.resize)
            gesture (at (box.handlePoint (3)), at (KvToolGeometry::plus (box.handlePoint (3), KvPoint::at (-80.0f, -80.0f))));
        else
            gesture (at (box.center), { box.center.x + 40.0f, box.center.y });
        // The notifier is a local object, so it is taken out before the checks: an ASSERT that
        // returns early would otherwise leave a pointer to a destroyed one.
        VeltraUserNotifier::setCurrent (nullptr);

        // One build for each Design layer; the item layer A needs none. Whatever goes wrong, even
        // a thrown exception, must end in a single message, titled after the kind of drag.
        EXPECT_EQ (builds, 2) << c.what;
        const auto messages = notifier.messages();
        ASSERT_EQ (messages.size(), 1u) << c.what;
        EXPECT_EQ (messages[0].title, c.resize ? "Resize Artwork" : "Move Artwork") << c.what;
        EXPECT_EQ (messages[0].text, "The transformed artwork could not form a sheet. Try a smaller change or review it in Edit Sheet.");
        EXPECT_TRUE (design->designFromLayer() == firstBefore) << c.what;
        EXPECT_TRUE (second->designFromLayer() == secondBefore) << c.what;
        EXPECT_FLOAT_EQ (a->item().center.x, 200.0f) << c.what << ": the item layer waits for the sheets";
        EXPECT_FLOAT_EQ (a->item().scale.x, 100.0f) << c.what;
        EXPECT_EQ (host.snapshots, 0) << c.what;
    }

    // Built well, both sheets and the item take the move together, as one step.
    tool.buildSheet = nullptr;
    // With the hook empty the tool uses its own build again. The box from before the loop still
    // fits, as none of the rejected drags moved anything.
    gesture (at (box.center), { box.center.x + 40.0f, box.center.y });
    EXPECT_FALSE (design->designFromLayer() == firstBefore);
    EXPECT_FALSE (second->designFromLayer() == secondBefore);
    EXPECT_FLOAT_EQ (a->item().center.x, 240.0f);
    EXPECT_EQ (host.snapshots, 1);
}

TEST_F (ArtworkToolFixture, ADesignLayersOutlineHoldsItsBridges)
{
    auto withBridge = DesignLayerTest::makeDesign (2);
    VeltraSheetBridge bridge;
    // The ends are given as shares of the sheet: a level bridge from 0.1 to 0.3 of the width, at
    // 0.9 of the height.
    bridge.x1 = 0.1f; bridge.y1 = 0.9f; bridge.x2 = 0.3f; bridge.y2 = 0.9f;
    withBridge.textSheet.bridges.push_back (bridge);
    // The design has to be applied before the press, because the outline is gathered when the drag
    // starts.
    ASSERT_TRUE (design->applyDesign (withBridge, VeltraSheetGeometry::buildDesignSheet (withBridge, {}, true), true));

    select ({ design });
    press (at (tool.selectionBounds().center));
    ASSERT_EQ (tool.dragMode, VeltraPlacementTool::dragMove);

    // The middle of the bridge, on the document, lies inside the outline; beside it nothing does.
    const auto& sheet = tool.dragSet.front().second;
    // dragSet pairs each dragged layer with its placement, and mapToQuad turns shares of the sheet
    // into document points. (0.2, 0.9) is the bridge's midpoint; the second point lies 0.05 of the
    // sheet's height below it.
    const auto onBridge = sheet.mapToQuad (0.2f, 0.9f), beside = sheet.mapToQuad (0.2f, 0.95f);
    EXPECT_TRUE (tool.outlinePath.contains (onBridge.x, onBridge.y));
    EXPECT_FALSE (tool.outlinePath.contains (beside.x, beside.y));
    abandon();
}

TEST_F (ArtworkToolFixture, AMarqueeCatchesOnlyPastThreePixelsAndKeepsTheBaseOfAModifierPress)
{
    design->setVisible (false);    // its full sheet would take every press

    // From just left of A's left edge (x 150) into it: both ends overlap A, so only the
    // length decides (2.97 and 3.12 view pixels).
    struct Case { juce::Point<float> to; bool modifier; bool catchesA; };
    const Case cases[] = {
        { { 150.2f, 201.0f }, false, false },    // within 3 px: only the base, which is empty
        { { 150.4f, 201.0f }, false, true },
        { { 150.2f, 201.0f }, true, false },     // with Shift: B, the base, stays
        { { 150.4f, 201.0f }, true, true },
    };

    for (const auto& c : cases)
    {
        // B is selected afresh in each case, so it is the base a modifier press keeps. Without a
        // modifier the base is empty, and that is why B's expected state equals c.modifier.
        select ({ b });
        const auto mods = c.modifier ? shift() : juce::ModifierKeys();
        press ({ 148.0f, 199.0f }, mods);
        ASSERT_EQ (tool.dragMode, VeltraPlacementTool::dragMarquee);
        drag (c.to, mods);
        release (c.to, mods);
        EXPECT_EQ (a->isSelected(), c.catchesA) << c.to.x << ", " << c.to.y << " modifier " << c.modifier;
        EXPECT_EQ (b->isSelected(), c.modifier) << c.to.x << ", " << c.to.y << " modifier " << c.modifier;
    }
}

TEST_F (ArtworkToolFixture, KeysSelectAllClearTheSelectionAndAToolSwitchDropsTheDrag)
{
    const auto commandA = juce::KeyPress ('A', juce::ModifierKeys::commandModifier, 'a');
    EXPECT_TRUE (tool.keyPressed (commandA));
    EXPECT_TRUE (design->isSelected() && a->isSelected() && b->isSelected());
    EXPECT_FALSE (stack.getLayers().front()->isSelected()) << "the source picture stays out";

    EXPECT_TRUE (tool.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (stack.getSelectedLayers().empty());

    // During a drag every key is taken, and switching tools leaves the artwork where it was.
    select ({ a });
    press ({ 200.0f, 200.0f });
    drag ({ 260.0f, 200.0f });
    // The tool has no use for this key, but it must still report it as taken, so that nothing else
    // acts on it in the middle of a drag.
    EXPECT_TRUE (tool.keyPressed (juce::KeyPress ('x')));
    tool.setToolActive (false);
    EXPECT_EQ (tool.dragMode, VeltraPlacementTool::dragIdle);
    // This release comes while the tool is switched off and its drag is already gone, so it must
    // not bring the move back to life.
    release ({ 260.0f, 200.0f });
    tool.setToolActive (true);
    EXPECT_FLOAT_EQ (a->item().center.x, 200.0f);
    EXPECT_EQ (host.snapshots, 0);

    // Without a Design layer, keys go to the layer tool: an arrow nudges the item.
    stack.deleteLayer (design);
    // The layer no longer exists. With no Design layer left, the tool must leave artwork mode by
    // itself.
    design = nullptr;
    ASSERT_FALSE (tool.isArtworkMode());
    select ({ a });
    EXPECT_TRUE (tool.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_FLOAT_EQ (a->item().center.x, 201.0f);
}

TEST_F (ArtworkToolFixture, ACancelledRebuildChangesNothingAndWarnsOfNothing)
{
    select ({ design, a });
    const auto before = design->designFromLayer();
    juce::StringArray titles;

    // The user cancels the spinner as soon as the builds start.
    tool.runBuilds = [&] (const juce::String& title, std::function<void()> builds)
    {
        titles.add (title);
        // The flag is raised before builds() runs, so the build finds it already set. The tool
        // must then drop the change quietly, unlike a failed build, which brings up a warning.
        tool.cancelBuilds = true;
        builds();
    };

    VeltraRecordingNotifier notifier;
    VeltraUserNotifier::setCurrent (&notifier);
    const auto centre = at (tool.selectionBounds().center);
    gesture (centre, centre.translated (30.0f, 0.0f));
    VeltraUserNotifier::setCurrent (nullptr);

    EXPECT_EQ (titles, juce::StringArray ("Moving Artwork..."));
    EXPECT_TRUE (notifier.messages().empty());
    EXPECT_TRUE (design->designFromLayer() == before);
    EXPECT_FLOAT_EQ (a->item().center.x, 200.0f);
    EXPECT_EQ (host.snapshots, 0);

    // The next release builds again.
    tool.runBuilds = [&] (const juce::String& title, std::function<void()> builds) { titles.add (title); builds(); };
    // This second hook leaves cancelBuilds alone. The move lands only if the tool itself clears
    // the flag before a new build; otherwise one cancel would block every later release.
    gesture (centre, centre.translated (30.0f, 0.0f));
    EXPECT_FLOAT_EQ (a->item().center.x, 230.0f);
    EXPECT_EQ (host.snapshots, 1);
}

TEST_F (ArtworkToolFixture, ALayerRemovedDuringADragIsLeftOutOfTheRelease)
{
    select ({ design, a });
    const auto before = design->designFromLayer();
    const auto centre = at (tool.selectionBounds().center);
    press (centre);
    drag (centre.translated (30.0f, 0.0f));
    // Both layers are in the drag at this point, so the release has to check whether each of them
    // is still in the stack before it touches it.
    ASSERT_EQ (tool.dragSet.size(), 2u);

    // An undo meanwhile takes A away: its item is gone before the release.
    stack.deleteLayer (a);
    a = nullptr;
    release (centre.translated (30.0f, 0.0f));

    // Losing A doesn't cancel the drag: the design still moves, in one step.
    EXPECT_FALSE (design->designFromLayer() == before);
    EXPECT_EQ (host.snapshots, 1);
}

namespace
{
    /** "HELLO" cut out of the design layer's sheet: the O's counter hangs on solved supports. */
    void giveSupportedText (VeltraEffect& layer)
    {
        auto design = layer.designFromLayer();
        auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindText, design.widthMM, design.heightMM);
        // The text has to be set before relayoutText, which works from the item as it stands.
        // Subtracting the item then makes its letters holes, and replacing the item list leaves
        // the text as the sheet's only content.
        item.text.text = "HELLO";
        VeltraDesignItemGeometry::relayoutText (item);
        item.subtract = true;
        design.items = { item };
        auto result = VeltraSheetGeometry::buildDesignSheet (design, {}, true);
        layer.applyDesign (design, result, true);
    }

    /** The sheet a build gives from what the layer holds now: its design on its stored supports. */
    VeltraSheetResult rebuiltFromStored (const VeltraEffect& layer)
    {
        auto design = layer.designFromLayer();
        // Passing the stored supports makes the build use them instead of solving for new ones, so
        // the result shows whether the layer's design and its supports belong together.
        const VeltraSheetGeometry::SolvedSupports stored { layer.getSheetResult().solvedBridges,
                                                           layer.getSheetResult().internalSupports };
        return VeltraSheetGeometry::buildDesignSheet (design, {}, true, &stored);
    }
}

TEST_F (ArtworkToolFixture, AMovedSheetKeepsItsSupportsMovedAlongAndMatchesARebuildOfWhatTheLayerHolds)
{
    giveSupportedText (*design);
    ASSERT_TRUE (design->areBridgesSolved());
    ASSERT_EQ (design->getSheetResult().components, 1);
    const auto bridgesBefore = design->getSheetResult().solvedBridges;
    // With no bridges before the move, the loop below would compare nothing and still pass.
    ASSERT_FALSE (bridgesBefore.empty());

    select ({ design });
    const auto sheet = KvPlacement (design->placementItem());
    const auto centre = at (tool.selectionBounds().center);
    gesture (centre, centre.translated (40.0f, 0.0f));

    EXPECT_EQ (tool.sheetsWithCarriedSupports, 1) << "a move needs no new solution";
    EXPECT_EQ (tool.sheetsSolvedAnew, 0);
    EXPECT_EQ (host.snapshots, 1);

    // The supports went along with the artwork, by the same share of the sheet.
    const auto& moved = design->getSheetResult();
    ASSERT_EQ (moved.solvedBridges.size(), bridgesBefore.size());
    // The step is again a share of the sheet. The move is purely horizontal, so x1 gains the step
    // while y2 must stay the same.
    const float step = 40.0f / sheet.scale.x;
    for (size_t i = 0; i < bridgesBefore.size(); ++i)
    {
        EXPECT_NEAR (moved.solvedBridges[i].x1, bridgesBefore[i].x1 + step, 1.0e-4f);
        EXPECT_NEAR (moved.solvedBridges[i].y2, bridgesBefore[i].y2, 1.0e-4f);
    }

    // Nothing the layer shows is left over from before: a build of what it holds gives the same sheet.
    const auto rebuilt = rebuiltFromStored (*design);
    // The component count alone could match by chance, so the material and the overlay are
    // compared in full with the rebuilt ones.
    EXPECT_EQ (moved.components, 1);
    EXPECT_EQ (rebuilt.components, moved.components);
    EXPECT_TRUE (rebuilt.material == moved.material) << "the shown sheet is not the moved design's";
    EXPECT_TRUE (rebuilt.overlay1 == moved.overlay1);
}

TEST_F (ArtworkToolFixture, SheetsWhoseSupportsCannotBeCarriedAreSolvedAnewAsAFullBuildWould)
{
    struct Case
    {
        const char* what;
        // Puts the layer into the state under test after the text is in place and before the
        // gesture.
        std::function<void (VeltraEffect&)> before;
        bool resize;
    };

    const Case cases[] = {
        // A design change not yet built: its stored supports belong to the old design.
        { "a move after a design change", [] (VeltraEffect& layer)
          {
              auto changed = layer.designFromLayer();
              changed.items.front().placement.center.y = 0.4f;
              // The centre was changed by hand, so the corners have to be worked out again to
              // match it. setDesign then stores the design without a sheet built from it, unlike
              // applyDesign in the next case.
              changed.items.front().placement.recomputeCorners();
              layer.setDesign (changed);
          }, false },
        { "a move with automatic supports turned off", [] (VeltraEffect& layer)
          {
              auto changed = layer.designFromLayer();
              changed.textSheet.autoSupports = false;
              changed.items.front().subtract = false;
              auto result = VeltraSheetGeometry::buildDesignSheet (changed, {}, true);
              layer.applyDesign (changed, result, true);
          }, false },
        { "a resize", [] (VeltraEffect&) {}, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from the same supported text, since the one before leaves its own
        // design on the layer. The counters are set to zero for the same reason.
        giveSupportedText (*design);
        c.before (*design);
        tool.sheetsWithCarriedSupports = tool.sheetsSolvedAnew = 0;

        select ({ design });
        const auto box = tool.selectionBounds();
        if (c.resize)
            gesture (at (box.handlePoint (3)), at (box.handlePoint (3)).translated (-30.0f, -20.0f));
        else
            gesture (at (box.center), at (box.center).translated (-25.0f, 15.0f));

        EXPECT_EQ (tool.sheetsWithCarriedSupports, 0);
        EXPECT_EQ (tool.sheetsSolvedAnew, 1);
        // No build may be left pending, not even in the case that began with a design change that
        // had none.
        EXPECT_FALSE (design->needsBuildOnLoad());

        auto after = design->designFromLayer();
        // Built without stored supports, so they are solved from scratch. Equal material then
        // shows that the tool did the same and kept nothing of the old solution.
        const auto full = VeltraSheetGeometry::buildDesignSheet (after, {}, true);
        EXPECT_EQ (design->getSheetResult().components, full.components);
        EXPECT_TRUE (design->getSheetResult().material == full.material) << "the sheet is not a full build's";
    }
}
