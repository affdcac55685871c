/*
 * Plays pointer gestures into a KvPlacementTool on a view and checks where the placements end up
 * and what the client was told. Each test puts placements into the client, sends presses, drags
 * and releases through the fixture, then reads the placements, the tool's own state and the
 * recorded reports. The selection lives in flags on the placements, so a test that sets those
 * flags itself must call placementsChanged() before the tool is used. Reports come as live steps
 * or as commits, and most expectations turn on which of the two arrived and which earlier state it
 * carries. At zoom 1 the view positions of the gestures can be compared directly with document
 * coordinates.
 */
#include "tools/KvPlacementTool.h"
#include "tools/PlacementToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PlacementTest;

namespace
{
    /** Stands in for the plain tool's one client, a wizard lending its placements: it owns
        them and records every report and button press. */
    struct WizardClient : KvPlacementToolCallback
    {
        // The placement is held through a unique_ptr, so the returned reference stays valid when a
        // later add() makes the vector grow. The tool is not told of it: tests that add a
        // placement already selected call placementsChanged() afterwards.
        KvPlacement& add (float cx, float cy, float w, float h, bool selected = false)
        {
            owned.push_back (std::make_unique<KvPlacement>());
            auto& p = *owned.back();
            p.center = KvPoint::at (cx, cy);
            p.scale = KvPoint::at (w, h);
            p.isSelected = selected;
            // The corners are stored apart from centre and size, so they are worked out after both
            // are set; done earlier, they would describe the default placement.
            p.recomputeCorners();
            return p;
        }

        // The transform is held by value, so it keeps the state before the change while the
        // placement it points to moves on.
        struct Change { KvPlacement* placement; KvTransform previous; bool commit; };
        // The kind uses the numbers that buttonHandlePosition() takes: 0 delete, 1 edit, 2
        // duplicate. The placement is null when the delete button belongs to a group.
        struct Button { int kind; KvPlacement* placement; };

        void placementChanged (KvPlacementTool*, KvPlacement* p, const KvTransform& previous, bool commit) override
        {
            changes.push_back ({ p, previous, commit });
        }

        // Hands out plain pointers in the order of add(); ownership stays here, so they hold only
        // as long as the client does.
        std::vector<KvPlacement*> placements (KvPlacementTool*) override
        {
            std::vector<KvPlacement*> list;
            for (auto& p : owned)
                list.push_back (p.get());
            return list;
        }

        // A null entry is recorded too: the tool sends it when a change leaves several placements
        // selected instead of one.
        void placementSelected (KvPlacementTool*, KvPlacement* p) override   { selections.push_back (p); }
        bool refreshesDocument (KvPlacementTool*) override                   { return false; }
        void paintOverPlacements (KvPlacementTool*, juce::Graphics&, GenericAppDocument*) override {}
        void deleteSelection (KvPlacementTool*) override                     {}
        void editButtonPressed (KvPlacementTool*, KvPlacement* p) override    { buttons.push_back ({ 1, p }); }
        void deleteButtonPressed (KvPlacementTool*, KvPlacement* p) override  { buttons.push_back ({ 0, p }); }
        void duplicateButtonPressed (KvPlacementTool*, KvPlacement* p) override { buttons.push_back ({ 2, p }); }
        // The edge test drags far past this limit and expects to end at exactly 50.
        KvPoint minimumSize() override                                       { return KvPoint::at (50.0f, 50.0f); }

        int commits() const
        {
            return (int) std::count_if (changes.begin(), changes.end(), [] (const Change& c) { return c.commit; });
        }

        // Counts the flags on the placements themselves, so it shows the selection whichever way
        // the tool reported it.
        int selectedCount() const
        {
            return (int) std::count_if (owned.begin(), owned.end(), [] (const auto& p) { return p->isSelected; });
        }

        std::vector<std::unique_ptr<KvPlacement>> owned;
        std::vector<Change> changes;
        std::vector<KvPlacement*> selections;
        std::vector<Button> buttons;
    };

    /** The plain tool current on a 1000 x 800 view at zoom 1, with the wizard's client. */
    struct PlacementMouseFixture : ::testing::Test, ViewSetup, Gestures
    {
        // Gestures takes the view in its constructor, so ViewSetup, which holds the view, has to
        // stay ahead of it in the list of bases.
        PlacementMouseFixture() : Gestures (view)
        {
            tool.placementCallback = &client;
            tool.setToolDocument (&view);
            view.setCurrentTool (&tool);
            tool.setToolActive (true);
        }

        // The view belongs to a base and outlives the tool, which is a member. The tool is
        // therefore taken off the view here, while both still exist.
        ~PlacementMouseFixture() override
        {
            tool.setToolActive (false);
            view.setCurrentTool (nullptr);
        }

        // Writes the flags directly instead of clicking, then has the tool catch up. Tests read
        // the group box straight after this call, so the placementsChanged() at the end must stay.
        void select (std::initializer_list<KvPlacement*> which)
        {
            for (auto& p : client.owned)
                p->isSelected = false;
            for (auto* p : which)
                p->isSelected = true;
            tool.placementsChanged();
        }

        static juce::Point<float> at (const KvPoint& p) { return { p.x, p.y }; }

        // Declared before the tool, so it is destroyed after it and the tool's pointer to its
        // client stays good to the end.
        WizardClient client;
        KvPlacementTool tool { "placementTool", {}, {}, {} };
    };
}

TEST_F (PlacementMouseFixture, APressOnAnUnselectedPlacementSelectsItAndOnlyTheNextPressMovesIt)
{
    auto& p = client.add (300.0f, 300.0f, 100.0f, 80.0f);

    // The press lies inside the placement, which spans (250, 260) to (350, 340), but the placement
    // was not selected yet. The drag of (100, 50) is therefore spent on selecting and moves
    // nothing.
    gesture ({ 320.0f, 310.0f }, { 420.0f, 360.0f });
    EXPECT_TRUE (p.isSelected);
    EXPECT_FLOAT_EQ (p.center.x, 300.0f);
    EXPECT_FLOAT_EQ (p.center.y, 300.0f);
    EXPECT_EQ (client.commits(), 0);

    gesture ({ 320.0f, 310.0f }, { 420.0f, 360.0f });
    // The same gesture now moves the centre by the pointer's travel, 300 + 100 and 300 + 50. The
    // centre does not jump to the pointer, which ends at (420, 360).
    EXPECT_FLOAT_EQ (p.center.x, 400.0f);
    EXPECT_FLOAT_EQ (p.center.y, 350.0f);
    ASSERT_EQ (client.commits(), 1);
    EXPECT_FLOAT_EQ (client.changes.back().previous.center.x, 300.0f);

    // Live steps report against the step before, the release against the press.
    const auto live = std::count_if (client.changes.begin(), client.changes.end(), [] (auto& c) { return ! c.commit; });
    EXPECT_GE (live, 1);
}

TEST_F (PlacementMouseFixture, NearTheCentreAPressMovesEvenWithACornerInReach)
{
    // 20 x 20: every corner is 14.1 view pixels from the centre.
    auto& p = client.add (300.0f, 300.0f, 20.0f, 20.0f, true);
    tool.placementsChanged();

    // The mode is the value expected in dragMode after the press; 0 to 3 are the corners, counted
    // here with 0 at the top left and 3 at the bottom right. The second case is a tie between
    // centre and corner, and the centre wins it. At (289, 289) the press is 1.4 from corner 0 and
    // beyond the reach of the centre, so the corner gets it.
    struct Case { juce::Point<float> at; int mode; };
    const Case cases[] = {
        { { 300.0f, 300.0f }, KvPlacementTool::pressMove },   // 14.1 from every corner
        { { 305.0f, 305.0f }, KvPlacementTool::pressMove },   // 7.1 from the centre and from corner 3
        { { 289.0f, 289.0f }, 0 },                             // 15.6 from the centre
        { { 315.0f, 315.0f }, 3 },
    };

    for (const auto& c : cases)
    {
        press (c.at);
        EXPECT_EQ (tool.dragMode, c.mode) << c.at.toString();
        // Releasing where the press was leaves the square unchanged, so each case meets the same
        // geometry.
        release (c.at);
    }

    EXPECT_TRUE (p.isSelected);
}

TEST_F (PlacementMouseFixture, ACornerDraggedToTwiceItsDistanceDoublesBothSidesAndShiftOnlyTurns)
{
    auto& p = client.add (400.0f, 300.0f, 200.0f, 100.0f, true);
    tool.placementsChanged();

    // Corner 3 at (500, 350); twice its distance from the centre on the same line.
    press ({ 500.0f, 350.0f });
    ASSERT_EQ (tool.dragMode, 3);
    // The pointer goes from (100, 50) to (200, 100) off the centre. The factor is 2, so 200 x 100
    // becomes 400 x 200, and as the direction is unchanged there is no turn.
    drag ({ 600.0f, 400.0f });
    release ({ 600.0f, 400.0f });
    EXPECT_NEAR (p.scale.x, 400.0f, 0.01f);
    EXPECT_NEAR (p.scale.y, 200.0f, 0.01f);
    EXPECT_NEAR (p.orientation, 0.0, 1e-6);
    EXPECT_FLOAT_EQ (p.center.x, 400.0f);
    EXPECT_EQ (client.commits(), 1);

    // With Shift a quarter turn of the pointer turns it a quarter and keeps the size.
    const auto corner = p.handlePoint (3);
    press (at (corner), shift());
    ASSERT_EQ (tool.dragMode, 3);
    const float r = std::hypot (corner.x - 400.0f, corner.y - 300.0f);
    // The angle is taken as atan2 (x, y), so it starts pointing down the screen and grows
    // anticlockwise, and sine gives x and cosine y. A quarter turn takes the corner's offset (200,
    // 100) to (100, -200). The drag goes to twice that, (600, -100), so without Shift the size
    // would double as well; the unchanged 400 x 200 shows that the distance is ignored.
    const float a = std::atan2 (corner.x - 400.0f, corner.y - 300.0f) + juce::MathConstants<float>::halfPi;
    drag ({ 400.0f + 2.0f * r * std::sin (a), 300.0f + 2.0f * r * std::cos (a) }, shift());
    release ({ 400.0f + 2.0f * r * std::sin (a), 300.0f + 2.0f * r * std::cos (a) }, shift());
    EXPECT_NEAR (p.scale.x, 400.0f, 0.01f);
    EXPECT_NEAR (p.scale.y, 200.0f, 0.01f);
    EXPECT_NEAR (p.orientation, juce::MathConstants<double>::halfPi, 1e-4);
}

TEST_F (PlacementMouseFixture, ShrinkingStopsAtFortyFiveDocumentPixelsAtZoomOneAndThePointerOnTheCentreIsHarmless)
{
    auto& p = client.add (400.0f, 300.0f, 100.0f, 100.0f, true);
    tool.placementsChanged();

    press ({ 450.0f, 350.0f });
    ASSERT_EQ (tool.dragMode, 3);

    // 0.5 of the distance would make the larger side 50; 0.4 would make it 40 < 45: held.
    drag ({ 425.0f, 325.0f });
    EXPECT_NEAR (p.scale.x, 50.0f, 0.01f);
    // A step below the limit is refused, not clamped: the size stays at the 50 last accepted
    // instead of going to 45.
    drag ({ 420.0f, 320.0f });
    EXPECT_NEAR (p.scale.x, 50.0f, 0.01f);
    // Exactly on the centre: nothing to divide by, the size stays and every number is finite.
    drag ({ 400.0f, 300.0f });
    EXPECT_NEAR (p.scale.x, 50.0f, 0.01f);
    release ({ 400.0f, 300.0f });

    EXPECT_TRUE (KvPlacementTool::isFinitePlacement (p));
    // A live step carries the state before it, so a bad number that appeared in the middle of the
    // drag would show up here even if a later step had replaced it.
    for (auto& c : client.changes)
        EXPECT_TRUE (std::isfinite (c.previous.scale.x) && std::isfinite (c.previous.orientation));
}

TEST_F (PlacementMouseFixture, CommandClickTogglesAndStartsNoDrag)
{
    auto& a = client.add (200.0f, 200.0f, 100.0f, 100.0f, true);
    auto& b = client.add (600.0f, 400.0f, 100.0f, 100.0f);
    tool.placementsChanged();

    // The pointer travels 50 in both directions after the press, so a drag wrongly begun by a
    // Command click would show in the centre.
    gesture ({ 600.0f, 400.0f }, { 650.0f, 450.0f }, command());
    EXPECT_TRUE (a.isSelected);
    EXPECT_TRUE (b.isSelected);
    EXPECT_FLOAT_EQ (b.center.x, 600.0f);

    gesture ({ 200.0f, 200.0f }, { 250.0f, 250.0f }, command());
    EXPECT_FALSE (a.isSelected);
    EXPECT_TRUE (b.isSelected);
    EXPECT_FLOAT_EQ (a.center.x, 200.0f);
    EXPECT_EQ (client.commits(), 0);
}

TEST_F (PlacementMouseFixture, ARubberBandSelectsWhatItMeetsAndClearsWhenItMeetsNothingUnlessCommand)
{
    tool.rubberBandSelect = true;
    auto& a = client.add (200.0f, 200.0f, 100.0f, 100.0f);
    auto& b = client.add (600.0f, 400.0f, 100.0f, 100.0f);

    // The band ends at 180 while the placement spans 150 to 250: overlapping a part is enough, it
    // need not be enclosed.
    gesture ({ 100.0f, 100.0f }, { 180.0f, 180.0f });
    EXPECT_TRUE (a.isSelected);
    EXPECT_FALSE (b.isSelected);
    EXPECT_EQ (client.selections.back(), &a);

    // Command keeps what the band misses.
    gesture ({ 700.0f, 500.0f }, { 620.0f, 420.0f }, command());
    EXPECT_TRUE (a.isSelected);
    EXPECT_TRUE (b.isSelected);
    EXPECT_EQ (client.selections.back(), nullptr);

    // This band meets nothing. With Command both stay selected; the same band without it clears
    // them.
    gesture ({ 900.0f, 700.0f }, { 950.0f, 750.0f }, command());
    EXPECT_EQ (client.selectedCount(), 2);

    gesture ({ 900.0f, 700.0f }, { 950.0f, 750.0f });
    EXPECT_EQ (client.selectedCount(), 0);
}

TEST_F (PlacementMouseFixture, WithEmptyClickTogglingEmptyClicksDeselectAndReselect)
{
    tool.emptyClickTogglesSelection = true;
    client.add (200.0f, 200.0f, 100.0f, 100.0f);
    auto& b = client.add (600.0f, 400.0f, 100.0f, 100.0f);

    gesture ({ 600.0f, 400.0f }, { 600.0f, 400.0f });
    ASSERT_TRUE (b.isSelected);

    // Press and release at one empty point make a click. The first one deselects b, and the next
    // brings back b alone, so the tool has to remember which placement was selected before.
    gesture ({ 900.0f, 100.0f }, { 900.0f, 100.0f });
    EXPECT_EQ (client.selectedCount(), 0);
    EXPECT_EQ (tool.selectedIndex, -1);

    gesture ({ 900.0f, 100.0f }, { 900.0f, 100.0f });
    EXPECT_TRUE (b.isSelected);
    EXPECT_EQ (client.selectedCount(), 1);

    // Without the setting an empty click keeps the selection.
    tool.emptyClickTogglesSelection = false;
    gesture ({ 900.0f, 100.0f }, { 900.0f, 100.0f });
    EXPECT_TRUE (b.isSelected);
}

TEST_F (PlacementMouseFixture, AReleaseWithoutMovementSendsNoCommitAndButtonsReportAtTheRelease)
{
    auto& p = client.add (400.0f, 300.0f, 200.0f, 100.0f, true);
    tool.deleteButtonEnabled = tool.editButtonEnabled = tool.duplicateButtonEnabled = true;
    tool.placementsChanged();

    press ({ 400.0f, 300.0f });
    release ({ 400.0f, 300.0f });
    EXPECT_EQ (client.commits(), 0);

    struct Case { int kind; int mode; };
    const Case cases[] = {
        { 0, KvPlacementTool::pressDeleteButton },
        { 1, KvPlacementTool::pressEditButton },
        { 2, KvPlacementTool::pressDuplicateButton },
    };

    for (const auto& c : cases)
    {
        const auto button = tool.buttonHandlePosition (p, c.kind);
        press (at (button));
        EXPECT_EQ (tool.dragMode, c.mode) << c.kind;
        // The pointer leaves the button by 30 and returns before the release. A press on a button
        // must not turn into a move, which is why the centre and the commits are checked after the
        // loop.
        drag (at (button) + juce::Point<float> (30.0f, 0.0f));
        release (at (button));
        ASSERT_FALSE (client.buttons.empty());
        EXPECT_EQ (client.buttons.back().kind, c.kind);
        EXPECT_EQ (client.buttons.back().placement, &p);
    }

    EXPECT_FLOAT_EQ (p.center.x, 400.0f);
    EXPECT_EQ (client.commits(), 0);
}

TEST_F (PlacementMouseFixture, AnEdgeResizesOneSideAndShiftResizesAboutTheCentre)
{
    auto& p = client.add (400.0f, 300.0f, 200.0f, 100.0f, true);
    tool.placementsChanged();

    // The right edge's midpoint at (500, 300).
    gesture ({ 500.0f, 300.0f }, { 560.0f, 330.0f });
    EXPECT_NEAR (p.scale.x, 260.0f, 0.01f);
    EXPECT_NEAR (p.scale.y, 100.0f, 0.01f);
    EXPECT_NEAR (p.center.x, 430.0f, 0.01f);

    // The edge now lies at 560. With Shift the opposite edge moves as well, so 20 of travel add 40
    // to the width and the centre stays.
    gesture ({ 560.0f, 300.0f }, { 580.0f, 300.0f }, shift());
    EXPECT_NEAR (p.scale.x, 300.0f, 0.01f);
    EXPECT_NEAR (p.center.x, 430.0f, 0.01f);

    // Never below the client's minimum.
    gesture ({ 580.0f, 300.0f }, { 200.0f, 300.0f });
    EXPECT_NEAR (p.scale.x, 50.0f, 0.01f);
}

TEST_F (PlacementMouseFixture, GroupsMoveScaleAndStretchTogetherAndCommitTheBoxOnce)
{
    auto& a = client.add (300.0f, 300.0f, 100.0f, 100.0f);
    auto& b = client.add (500.0f, 400.0f, 100.0f, 100.0f);
    select ({ &a, &b });

    // The box spans (250, 250)-(550, 450): a press inside moves both.
    gesture ({ 400.0f, 350.0f }, { 450.0f, 370.0f });
    EXPECT_FLOAT_EQ (a.center.x, 350.0f);
    EXPECT_FLOAT_EQ (b.center.y, 420.0f);
    ASSERT_EQ (client.commits(), 1);
    // A group edit is told apart by the address of the tool's own groupPlacement, not by one of
    // the client's placements.
    EXPECT_EQ (client.changes.back().placement, &tool.groupPlacement);
    EXPECT_EQ (client.changes.size(), 1u);    // a group reports nothing while dragging

    // A corner of the box scales every member about the box's centre.
    tool.placementsChanged();
    // Kept as a copy because the tool changes its group placement during the drag, while the
    // target is computed from the box at the press.
    const auto g = tool.groupPlacement;
    const auto corner = g.handlePoint (3);
    press (at (corner));
    ASSERT_EQ (tool.dragMode, 3);
    drag ({ g.center.x + 2.0f * (corner.x - g.center.x), g.center.y + 2.0f * (corner.y - g.center.y) });
    release ({ g.center.x + 2.0f * (corner.x - g.center.x), g.center.y + 2.0f * (corner.y - g.center.y) });
    EXPECT_NEAR (a.scale.x, 200.0f, 0.1f);
    EXPECT_NEAR (b.center.x - a.center.x, 400.0f, 0.2f);

    // With the box drawn as a placement its right edge stretches the members through their corners.
    tool.groupAsPlacement = true;
    tool.placementsChanged();
    const auto box = tool.groupPlacement;
    const auto right = box.handlePoint (7);
    const float widthBefore = a.scale.x, heightBefore = a.scale.y;
    // Handle 7 is the middle of the right edge. Dragging it by the whole width of the box doubles
    // the width, so each member gets twice as wide and keeps its height.
    gesture (at (right), at (right) + juce::Point<float> (box.scale.x, 0.0f));
    EXPECT_NEAR (a.scale.x, 2.0f * widthBefore, 0.5f);
    EXPECT_NEAR (a.scale.y, heightBefore, 0.5f);
}

TEST_F (PlacementMouseFixture, AGroupMovedInStepsThatTurnBackFollowsThePointerAndCommitsOnce)
{
    auto& a = client.add (300.0f, 300.0f, 100.0f, 100.0f);
    auto& b = client.add (500.0f, 400.0f, 100.0f, 100.0f);
    select ({ &a, &b });
    // Read from the tool rather than written as (400, 350): the box is fitted to pixel bounds, so
    // its centre can lie half a pixel off the round number.
    const auto box0 = tool.groupPlacement.center;
    press ({ 400.0f, 350.0f });     // between the two, inside the box
    ASSERT_EQ (tool.dragMode, 5);

    // Offsets from the press; the third step turns back, the last ones past the press.
    struct Step { float dx, dy; };
    // Offsets are totals from the press, not increments. The third step expects a at (340, 330);
    // adding up the steps so far would put it at (440, 340).
    const Step steps[] = { { 25.0f, 0.0f }, { 75.0f, 10.0f }, { 40.0f, 30.0f }, { -20.0f, -15.0f }, { -35.0f, 5.0f } };

    for (const auto& s : steps)
    {
        drag ({ 400.0f + s.dx, 350.0f + s.dy });
        EXPECT_FLOAT_EQ (a.center.x, 300.0f + s.dx) << s.dx << "," << s.dy;
        EXPECT_FLOAT_EQ (a.center.y, 300.0f + s.dy) << s.dx << "," << s.dy;
        EXPECT_FLOAT_EQ (b.center.x, 500.0f + s.dx) << s.dx << "," << s.dy;
        EXPECT_FLOAT_EQ (b.center.y, 400.0f + s.dy) << s.dx << "," << s.dy;
        EXPECT_FLOAT_EQ (tool.groupPlacement.center.x, box0.x + s.dx) << s.dx << "," << s.dy;
        EXPECT_FLOAT_EQ (tool.groupPlacement.center.y, box0.y + s.dy) << s.dx << "," << s.dy;
        EXPECT_FLOAT_EQ (a.scale.x, 100.0f);
    }
    EXPECT_TRUE (client.changes.empty());    // a group reports nothing while dragging

    release ({ 365.0f, 355.0f });
    EXPECT_FLOAT_EQ (a.center.x, 265.0f);
    EXPECT_FLOAT_EQ (b.center.y, 405.0f);
    ASSERT_EQ (client.changes.size(), 1u);
    EXPECT_TRUE (client.changes.front().commit);
    EXPECT_EQ (client.changes.front().placement, &tool.groupPlacement);
    EXPECT_FLOAT_EQ (client.changes.front().previous.center.x, box0.x);
    EXPECT_FLOAT_EQ (client.changes.front().previous.center.y, box0.y);
}

TEST_F (PlacementMouseFixture, AGroupCornerDraggedInStepsKeepsEveryMemberInItsPlaceAndComesBackWhenTurnedBack)
{
    auto& a = client.add (300.0f, 300.0f, 100.0f, 100.0f);
    auto& b = client.add (500.0f, 400.0f, 100.0f, 100.0f);
    select ({ &a, &b });
    const auto box0 = tool.groupPlacement;
    const auto corner = box0.handlePoint (3);
    press (at (corner));
    ASSERT_EQ (tool.dragMode, 3);

    // The box's size follows the pointer's distance from the centre, its turn the pointer's
    // angle about it, each measured from the press however many steps lie between.
    const auto angleOf = [&] (juce::Point<float> p) { return std::atan2 (p.x - box0.center.x, p.y - box0.center.y); };
    const auto distanceOf = [&] (juce::Point<float> p) { return std::hypot (p.x - box0.center.x, p.y - box0.center.y); };

    const auto expectInPlace = [&] (juce::Point<float> p, const char* step)
    {
        // For a 300 x 200 box the corner lies (150, 100) from the centre, 180.3 away. The step
        // "out" reaches (200, 125), 235.8 away, so f is about 1.308 and the width about 392.5.
        const float f = distanceOf (p) / distanceOf (at (corner));
        // The plain difference needs no wrapping because the steps below all stay to the right of
        // the centre and below it. A step passing straight above the centre would cross the jump
        // of atan2 and need it.
        const double turn = angleOf (p) - angleOf (at (corner));
        const auto& group = tool.groupPlacement;
        EXPECT_NEAR (group.scale.x, box0.scale.x * f, 0.05f) << step;
        EXPECT_NEAR (group.scale.y, box0.scale.y * f, 0.05f) << step;
        EXPECT_NEAR (group.orientation, turn, 1e-4) << step;
        EXPECT_FLOAT_EQ (group.center.x, box0.center.x) << step;

        const auto expectAt = [&] (const KvPlacement& member, float x0, float y0, const char* name)
        {
            // Where the member sat about the box centre, scaled and turned with the box; a
            // positive orientation turns anticlockwise on the screen (y runs down).
            const float ox = (x0 - box0.center.x) * f, oy = (y0 - box0.center.y) * f;
            // For a quarter turn, an offset of (100, 0) gives (0, -100): what was to the right of
            // the centre ends up above it.
            EXPECT_NEAR (member.center.x, box0.center.x + (float) (ox * std::cos (turn) + oy * std::sin (turn)), 0.05f)
                << step << " " << name;
            EXPECT_NEAR (member.center.y, box0.center.y + (float) (-ox * std::sin (turn) + oy * std::cos (turn)), 0.05f)
                << step << " " << name;
            EXPECT_NEAR (member.scale.x, 100.0f * f, 0.05f) << step << " " << name;
            EXPECT_NEAR (member.orientation, turn, 1e-4) << step << " " << name;
        };
        expectAt (a, 300.0f, 300.0f, "a");
        expectAt (b, 500.0f, 400.0f, "b");
    };

    struct Step { float x, y; const char* name; };
    // The last step returns exactly to the press, where f is 1 and the turn 0. Errors gathered by
    // scaling step upon step would remain visible there.
    const Step steps[] = {
        { corner.x + 50.0f, corner.y + 25.0f, "out" },
        { corner.x + 150.0f, corner.y + 60.0f, "further out" },
        { corner.x - 20.0f, corner.y + 120.0f, "back and turned" },
        { corner.x - 60.0f, corner.y - 40.0f, "inside the start" },
        { corner.x, corner.y, "at the press" },
    };

    for (const auto& s : steps)
    {
        drag ({ s.x, s.y });
        expectInPlace ({ s.x, s.y }, s.name);
    }

    EXPECT_NEAR (a.center.x, 300.0f, 0.05f);
    EXPECT_NEAR (b.center.y, 400.0f, 0.05f);
    EXPECT_NEAR (b.scale.x, 100.0f, 0.05f);
    EXPECT_NEAR (a.orientation, 0.0, 1e-4);
    // Checked before the release, since only the drag is expected to be silent.
    EXPECT_TRUE (client.changes.empty());
    release (at (corner));
}

TEST_F (PlacementMouseFixture, AGroupEdgeDraggedInStepsThatTurnBackStretchesFromTheBoxAtThePress)
{
    auto& a = client.add (300.0f, 300.0f, 100.0f, 100.0f);
    auto& b = client.add (500.0f, 400.0f, 100.0f, 100.0f);
    // Set before select(), so that the placementsChanged() in there already sees it.
    tool.groupAsPlacement = true;
    select ({ &a, &b });
    const auto box0 = tool.groupPlacement;
    const float left = box0.center.x - box0.scale.x * 0.5f;
    const auto right = box0.handlePoint (7);
    press (at (right));
    ASSERT_EQ (tool.dragMode, 22);

    // The left edge stays; every member keeps its place in the box, which only widens.
    for (const float dx : { 100.0f, 250.0f, 40.0f, -80.0f, -30.0f })
    {
        drag ({ right.x + dx, right.y });
        // Each dx is measured from the press. With a box 300 wide, -80 gives 220 / 300, about
        // 0.733, so a becomes 73.3 wide whatever the steps before it did.
        const float f = (box0.scale.x + dx) / box0.scale.x;
        EXPECT_NEAR (tool.groupPlacement.scale.x, box0.scale.x + dx, 0.05f) << dx;
        EXPECT_NEAR (tool.groupPlacement.center.x - tool.groupPlacement.scale.x * 0.5f, left, 0.05f) << dx;
        EXPECT_NEAR (a.center.x, left + (300.0f - left) * f, 0.05f) << dx;
        EXPECT_NEAR (b.center.x, left + (500.0f - left) * f, 0.05f) << dx;
        EXPECT_NEAR (a.scale.x, 100.0f * f, 0.05f) << dx;
        EXPECT_NEAR (b.scale.y, 100.0f, 0.05f) << dx;
        EXPECT_FLOAT_EQ (a.center.y, 300.0f) << dx;
    }

    release ({ right.x - 30.0f, right.y });
    ASSERT_EQ (client.commits(), 1);
    EXPECT_EQ (client.changes.back().placement, &tool.groupPlacement);
    EXPECT_FLOAT_EQ (client.changes.back().previous.scale.x, box0.scale.x);
    // The release keeps the last step: at 270 of 300 the members stand at 0.9 of their starting
    // distance from the left edge.
    EXPECT_NEAR (a.center.x, left + (300.0f - left) * (box0.scale.x - 30.0f) / box0.scale.x, 0.05f);
}

TEST_F (PlacementMouseFixture, TheGroupDeleteButtonCountsOnlyWhileItIsEnabled)
{
    auto& a = client.add (300.0f, 300.0f, 100.0f, 100.0f);
    auto& b = client.add (500.0f, 400.0f, 100.0f, 100.0f);
    select ({ &a, &b });

    // The position can be computed while the button is disabled, so this clicks where it would be
    // and expects no report.
    const auto button = tool.buttonHandlePosition (tool.groupPlacement, 0);
    gesture (at (button), at (button));
    EXPECT_TRUE (client.buttons.empty());

    tool.deleteButtonEnabled = true;
    tool.placementsChanged();
    const auto shown = tool.buttonHandlePosition (tool.groupPlacement, 0);
    gesture (at (shown), at (shown));
    ASSERT_EQ (client.buttons.size(), 1u);
    EXPECT_EQ (client.buttons.front().kind, 0);
    // A group has no single placement to name, so the client gets null, unlike the single case
    // where it gets the placement itself.
    EXPECT_EQ (client.buttons.front().placement, nullptr);
}

TEST_F (PlacementMouseFixture, TwoPointersEditNothingUntilEveryPointerIsUp)
{
    auto& p = client.add (400.0f, 300.0f, 200.0f, 100.0f, true);
    tool.placementsChanged();

    // The tool takes the number of pointers from the view, so the list is set by hand before the
    // events that depend on it, which gesture() does not do.
    view.setActivePointers ({ ViewTest::pointer (0, { 400.0f, 300.0f }, { 400.0f, 300.0f }),
                              ViewTest::pointer (1, { 600.0f, 300.0f }, { 600.0f, 300.0f }) });
    tool.documentMouseDown (VeltraTest::mouseAt (view, { 400.0f, 300.0f }, { 400.0f, 300.0f }, 1));
    EXPECT_TRUE (tool.pinchActive);
    // One pointer has been lifted and the other moves by 50. Being alone now does not turn it into
    // a drag; the pinch holds until a release finds the list empty.
    view.setActivePointers ({ ViewTest::pointer (0, { 450.0f, 300.0f }, { 400.0f, 300.0f }) });
    tool.documentMouseDrag (VeltraTest::mouseAt (view, { 450.0f, 300.0f }, { 400.0f, 300.0f }, 1));
    EXPECT_FLOAT_EQ (p.center.x, 400.0f);
    tool.documentMouseUp (VeltraTest::mouseAt (view, { 450.0f, 300.0f }, { 400.0f, 300.0f }, 1));
    EXPECT_TRUE (tool.pinchActive);
    view.setActivePointers ({});
    tool.documentMouseUp (VeltraTest::mouseAt (view, { 450.0f, 300.0f }, { 400.0f, 300.0f }, 1));
    EXPECT_FALSE (tool.pinchActive);
    EXPECT_EQ (client.commits(), 0);

    // The same travel with a single pointer moves the placement again, so nothing of the pinch is
    // left over.
    gesture ({ 400.0f, 300.0f }, { 450.0f, 300.0f });
    EXPECT_FLOAT_EQ (p.center.x, 450.0f);
}
