/*
 * Calls a KvPlacementTool directly, with keys, selection calls, hit tests and painting, and checks
 * its answers and its reports to the client. The client holds two fixed placements whose geometry
 * the expected numbers are worked out from. The fixture gives the tool a view but no client; a
 * test that needs one sets placementCallback first, and then selects what it wants to act on.
 */
#include "tools/KvPlacementTool.h"
#include "tools/PlacementToolTestSupport.h"

#include <gtest/gtest.h>

using namespace PlacementTest;

namespace
{
    /** A client with its own placements, recording what the tool tells it. */
    struct Placements : KvPlacementToolCallback
    {
        // Placement 0 spans (150, 160) to (250, 240) and placement 1 (540, 370) to (660, 430).
        // They do not overlap, and changing either means working out the group box and hit test
        // numbers again.
        Placements()
        {
            for (auto& p : owned)
                p = std::make_unique<KvPlacement>();
            set (0, 200.0f, 200.0f, 100.0f, 80.0f);
            set (1, 600.0f, 400.0f, 120.0f, 60.0f);
        }

        // Corners are recomputed last because they follow from centre and size. The index is not
        // checked and must be 0 or 1.
        void set (int i, float cx, float cy, float w, float h)
        {
            owned[(size_t) i]->center = KvPoint::at (cx, cy);
            owned[(size_t) i]->scale = KvPoint::at (w, h);
            owned[(size_t) i]->recomputeCorners();
        }

        KvPlacement& at (int i) { return *owned[(size_t) i]; }

        struct Change { KvPlacement* placement; KvTransform previous; bool commit; };

        void placementChanged (KvPlacementTool*, KvPlacement* p, const KvTransform& previous, bool commit) override
        {
            changes.push_back ({ p, previous, commit });
        }

        std::vector<KvPlacement*> placements (KvPlacementTool*) override
        {
            return { owned[0].get(), owned[1].get() };
        }

        void placementSelected (KvPlacementTool*, KvPlacement* p) override   { selections.push_back (p); }
        bool refreshesDocument (KvPlacementTool*) override                   { return true; }
        void paintOverPlacements (KvPlacementTool*, juce::Graphics&, GenericAppDocument*) override {}
        // Counts the request and removes nothing, so the next key still finds both placements.
        void deleteSelection (KvPlacementTool*) override                     { ++deletions; }
        void editButtonPressed (KvPlacementTool*, KvPlacement*) override      {}
        void deleteButtonPressed (KvPlacementTool*, KvPlacement*) override    {}
        void duplicateButtonPressed (KvPlacementTool*, KvPlacement*) override {}
        KvPoint minimumSize() override                                       { return KvPoint::at (50.0f, 50.0f); }

        int commits() const
        {
            return (int) std::count_if (changes.begin(), changes.end(), [] (const Change& c) { return c.commit; });
        }

        std::unique_ptr<KvPlacement> owned[2];
        std::vector<Change> changes;
        std::vector<KvPlacement*> selections;
        int deletions = 0;
    };

    struct PlacementToolFixture : ::testing::Test, ViewSetup
    {
        // The client is left unattached on purpose for the test that runs without one.
        PlacementToolFixture()
        {
            tool.setToolDocument (&view);
        }

        // Returns what the tool answers, which is whether it handled the key.
        bool key (int code, juce::ModifierKeys mods = {}) { return tool.keyPressed (juce::KeyPress (code, mods, 0)); }

        Placements client;
        KvPlacementTool tool { "placementTool", {}, {}, {} };
    };
}

TEST_F (PlacementToolFixture, WithoutAClientArrowsAreHandledAndOtherKeysAreNot)
{
    EXPECT_TRUE (key (juce::KeyPress::rightKey));
    // The arrow counts as handled although there is nothing to move, but it must not leave a nudge
    // waiting to be committed.
    EXPECT_FALSE (tool.nudgePending);
    EXPECT_FALSE (key (juce::KeyPress::deleteKey));
    EXPECT_FALSE (key (juce::KeyPress::backspaceKey));
    EXPECT_FALSE (key ('A', juce::ModifierKeys::commandModifier));
    EXPECT_FLOAT_EQ (client.at (0).center.x, 200.0f);
}

TEST_F (PlacementToolFixture, KeysThatActSaySo)
{
    tool.placementCallback = &client;

    EXPECT_TRUE (key (juce::KeyPress::backspaceKey));
    EXPECT_TRUE (key (juce::KeyPress::deleteKey));
    EXPECT_EQ (client.deletions, 2);

    EXPECT_TRUE (key ('A', juce::ModifierKeys::commandModifier));
    EXPECT_TRUE (client.at (0).isSelected && client.at (1).isSelected);
    EXPECT_EQ (client.selections.back(), nullptr);
    EXPECT_EQ (tool.hoverPlacement, &client.at (0));

    tool.multiSelect = false;
    // The flags are cleared by hand, so a flag found set afterwards could only come from the key.
    client.at (0).isSelected = client.at (1).isSelected = false;
    EXPECT_FALSE (key ('A', juce::ModifierKeys::commandModifier));
    EXPECT_FALSE (client.at (0).isSelected);
}

TEST_F (PlacementToolFixture, ANudgeCommitsOnceWithTheStateBeforeItsFirstKey)
{
    tool.placementCallback = &client;
    tool.selectPlacement (&client.at (1), false);

    for (int i = 0; i < 21; ++i)
        ASSERT_TRUE (key (juce::KeyPress::upKey));
    // Twenty steps of 1 and a larger one of 5 for the twenty-first press: 400 - 20 - 5 = 375.
    EXPECT_FLOAT_EQ (client.at (1).center.y, 400.0f - 20.0f - 5.0f);
    EXPECT_EQ (client.commits(), 0);
    EXPECT_EQ ((int) client.changes.size(), 21);

    EXPECT_TRUE (tool.keyStateChanged (false));
    EXPECT_TRUE (tool.isTimerRunning (KvPlacementTool::nudgeTimerId));
    // Called directly instead of waiting for the running timer; this is the step that turns the
    // pending nudge into its one commit.
    tool.timerCallback (KvPlacementTool::nudgeTimerId);

    ASSERT_EQ (client.commits(), 1);
    EXPECT_FLOAT_EQ (client.changes.back().previous.center.y, 400.0f);
    EXPECT_FALSE (tool.nudgePending);
    EXPECT_FLOAT_EQ (client.at (0).center.y, 200.0f);
}

TEST_F (PlacementToolFixture, SelectionTogglesClearsAndFitsTheGroupBox)
{
    tool.placementCallback = &client;
    tool.selectPlacement (&client.at (0), false);
    tool.selectPlacement (&client.at (1), true);
    EXPECT_EQ (tool.selectedPlacements().size(), 2u);
    EXPECT_EQ (tool.selectedIndex, 1);

    // The group box: from (150, 160) to (659, 429), the corners' pixel bounds.
    EXPECT_FLOAT_EQ (tool.groupPlacement.scale.x, 510.0f);
    EXPECT_FLOAT_EQ (tool.groupPlacement.scale.y, 270.0f);
    EXPECT_FLOAT_EQ (tool.groupPlacement.center.x, 404.5f);

    // With the second argument true the call toggles, so repeating it for a selected placement
    // takes that one out and leaves the other.
    tool.selectPlacement (&client.at (1), true);
    EXPECT_EQ (tool.selectedPlacements().size(), 1u);

    tool.selectPlacement (nullptr, false);
    EXPECT_TRUE (tool.selectedPlacements().empty());
    EXPECT_EQ (client.selections.back(), nullptr);

    EXPECT_EQ (tool.boundsOfPlacements ({}), KvFloatBox::zero());
}

TEST_F (PlacementToolFixture, TenViewPixelsFromTheOnlySelectedCornerIsAHitOutsideEveryPlacement)
{
    tool.placementCallback = &client;
    tool.selectPlacement (&client.at (0), false);

    struct Case { float x, y; bool hit; };
    const Case cases[] = {
        { 150.0f - 10.0f, 160.0f, true },     // 10 from corner 0
        { 150.0f - 15.0f, 160.0f, false },    // 15: outside the reach
        { 120.0f, 120.0f, false },
        { 200.0f, 200.0f, true },             // inside
    };

    for (const auto& c : cases)
    {
        // The stored pointer position and the argument are set to the same point, so the result
        // does not depend on which of them a check inside the tool reads.
        tool.lastPointerPosition = KvPoint::at (c.x, c.y);
        EXPECT_EQ (tool.hitTestPlacements (KvPoint::at (c.x, c.y)), c.hit) << c.x << "," << c.y;
    }
}

TEST_F (PlacementToolFixture, TheEditButtonShowsOnlyWhileOnePlacementIsSelected)
{
    tool.placementCallback = &client;
    tool.editButtonEnabled = true;
    tool.deleteButtonEnabled = true;

    auto paintedAt = [this] (KvPoint p)
    {
        // The picture starts out fully transparent and is new for each call, so any alpha at the
        // probed pixel was painted by this call.
        juce::Image picture (juce::Image::ARGB, 1000, 800, true);
        juce::Graphics g (picture);
        tool.paintOverDocument (g, KvPixelRect::wholeImage (1000, 800));
        // Below the point, off the outline that runs through it.
        return picture.getPixelAt ((int) p.x, (int) p.y + 8).getAlpha() > 0;
    };

    tool.selectPlacement (&client.at (0), false);
    auto edit = tool.buttonHandlePosition (client.at (0), 1);
    EXPECT_TRUE (paintedAt (edit));

    tool.selectPlacement (&client.at (1), true);
    edit = tool.buttonHandlePosition (tool.groupPlacement, 1);
    EXPECT_FALSE (paintedAt (edit));
    // The delete button of the same group is painted, which shows that the missing edit button is
    // left out by itself and not because the group has no buttons.
    EXPECT_TRUE (paintedAt (tool.buttonHandlePosition (tool.groupPlacement, 0)));
}
