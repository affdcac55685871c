// A GRBL board that neither answers nor moves: reported once a bound has passed (longer than
// the longest planned line, at least a minute in the product), again after each further
// bound; the job goes on until the user stops it.

#include "GrblRunSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace VeltraLaserSerial;
using namespace GrblRunSupport;

VeltraLaserFrame::Plan timedPlan (int lines, double seconds, double longest = 0.0)
{
    auto plan = planOf (moves (lines));
    plan.lineSeconds.assign ((size_t) lines, seconds);
    if (longest > 0.0)
        plan.lineSeconds[(size_t) lines / 2] = longest;
    // Summed after the replacement so that the estimate includes the long line: 19 x 0.1 + 45 =
    // 46.9 s in that example.
    for (const double s : plan.lineSeconds)
        plan.estimatedSeconds += s;
    return plan;
}

TEST (VeltraGrblStall, TheBoundOutlastsTheLongestLineAndIsNeverUnderTheMinimum)
{
    struct Case { std::vector<double> lineSeconds; double minimumMs; double bound; };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // The bound is twice the longest line time, or the minimum if that is larger: 30.001 s gives
    // 60002 ms, while 29.999 s stays at 60000. Times that are not finite or are negative must not
    // move it, or one bad estimate could put the report off for ever.
    const Case cases[] = {
        { {}, 60000.0, 60000.0 },
        { { 0.1, 0.2 }, 60000.0, 60000.0 },
        { { 0.1, 29.999 }, 60000.0, 60000.0 },
        { { 0.1, 30.001 }, 60000.0, 60002.0 },
        { { 45.0, 1.0 }, 60000.0, 90000.0 },
        { { nan, inf, -5.0, 2.0 }, 60000.0, 60000.0 },
        { { 0.1 }, 1500.0, 1500.0 },
        { { 2.0 }, 1500.0, 4000.0 },
    };
    for (const auto& c : cases)
    {
        VeltraLaserFrame::Plan plan;
        plan.lineSeconds = c.lineSeconds;
        StreamTimes times;
        times.minimumStallMs = c.minimumMs;
        EXPECT_NEAR (stallBoundMs (plan, times), c.bound, 1e-6);
    }
    EXPECT_GE (StreamTimes().minimumStallMs, 60000.0) << "the product waits at least a minute";
    EXPECT_EQ (stallMessage (60000.0), "The device has neither answered nor moved for 1 minute. It may be stuck: "
                                       "Keep Waiting goes on, Stop ends the job.");
    // The time is told in whole units, rounded down: 125 s reads as 2 minutes and 1.5 s as 1
    // second.
    EXPECT_TRUE (stallMessage (125000.0).contains (" for 2 minutes.")) << stallMessage (125000.0);
    EXPECT_TRUE (stallMessage (1500.0).contains (" for 1 second.")) << stallMessage (1500.0);
}

// A stall report as it reached the update callback: the virtual board's clock at that moment and
// the running number of the report.
struct Notice
{
    double atMs;
    int count;
};

/** Runs the plan until the board has been reported stuck twice, then stops it. */
struct StuckRun
{
    VeltraLaserFrame::Update operator() (const VeltraLaserFrame::Plan& plan, const StreamTimes& times)
    {
        // Polled by the streamer while it runs. It reads the notices that the update callback
        // adds, so the second report is what ends the job.
        const VeltraLaserFrame::Cancel stopAfterTwo = [this] { return ! notices.empty() && notices.back().count >= 2; };
        auto record = run.recorder.callback();
        VeltraLaserSerial::run (plan, stopAfterTwo,
                                [&] (const VeltraLaserFrame::Update& u)
                                {
                                    // Updates may repeat the same stall count, so a notice is kept
                                    // only when the number changes. Otherwise one report could be
                                    // taken for two.
                                    if (u.stallCount > 0 && (notices.empty() || notices.back().count != u.stallCount))
                                        notices.push_back ({ run.grbl.clock, u.stallCount });
                                    record (u);
                                },
                                run.log.wrap (run.grbl.link(), [this] { return run.grbl.clock; }), run.grbl.timing(), {}, {},
                                times);
        return run.recorder.finished();
    }

    /** When the board last answered a line. */
    double lastAnswerMs() const
    {
        // Only answers before the first notice count. The stop that follows the second notice may
        // make the board talk again, and a later "ok" would move the point from which the bounds
        // are measured.
        double last = 0.0;
        for (const auto& piece : run.log.pieces)
            if (! piece.fromHost && piece.bytes.find ("ok") != std::string::npos && (notices.empty() || piece.atMs < notices[0].atMs))
                last = piece.atMs;
        return last;
    }

    GrblRun run;
    std::vector<Notice> notices;
};

TEST (VeltraGrblStall, AStuckBoardIsReportedWithinTheBoundAndTheJobGoesOnUntilStopped)
{
    struct Case { const char* name; VeltraLaserFrame::Plan plan; double minimumMs; double bound; };
    const Case cases[] = {
        { "short lines, the product's minute", timedPlan (20, 0.1), StreamTimes().minimumStallMs, 60000.0 },
        { "short lines, a shorter minimum", timedPlan (20, 0.1), 3000.0, 3000.0 },
        { "a long line planned", timedPlan (20, 0.1, 45.0), 60000.0, 90000.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StuckRun stuck;
        // The board goes silent after a few lines, with most of the 20 still to be done, so the
        // silence cannot be taken for the end of the job.
        stuck.run.grbl.stallAfterLine = 5;
        StreamTimes times;
        times.minimumStallMs = c.minimumMs;
        const auto result = stuck (c.plan, times);

        ASSERT_EQ (stuck.notices.size(), 2u);
        const double since = stuck.lastAnswerMs();
        // A notice may be at most one second late but never early. The second is measured from the
        // same last answer, so it is due at twice the bound and not at one bound after the first
        // notice.
        EXPECT_GE (stuck.notices[0].atMs - since, c.bound);
        EXPECT_LE (stuck.notices[0].atMs - since, c.bound + 1000.0);
        EXPECT_GE (stuck.notices[1].atMs - since, 2.0 * c.bound);
        EXPECT_LE (stuck.notices[1].atMs - since, 2.0 * c.bound + 1000.0);
        EXPECT_TRUE (stuck.run.recorder.saw (stallMessage (c.bound))) << stuck.run.recorder.messages().back();

        // Keep Waiting: nothing was stopped between the notices; Stop then stopped the board.
        const auto held = stuck.run.grbl.written.find ('!');
        // The feed hold proves that the stop did reach the board, so the loop below is not
        // satisfied by a run in which no stop was ever sent.
        ASSERT_NE (held, std::string::npos);
        // Neither a feed hold nor a soft reset (0x18) may leave the host before the second notice;
        // a report alone must not touch the job.
        for (const auto& piece : stuck.run.log.pieces)
            if (piece.fromHost && piece.atMs < stuck.notices[1].atMs)
                EXPECT_EQ (piece.bytes.find_first_of ("!\x18"), std::string::npos);
        EXPECT_EQ (result.message, "Sheet stopped. Device is idle.");
    }
}

TEST (VeltraGrblStall, ABoardThatMovesOrWasPausedIsNotStuck)
{
    struct Case { const char* name; std::function<void (VirtualGrbl&)> setUp; };
    const Case cases[] = {
        // A 3-minute line runs with no answer, but the position changes all along.
        { "moving for minutes", [] (VirtualGrbl& g) { g.lineMs = 180000.0; } },
        // Held on the device: the user paused it there.
        { "held", [] (VirtualGrbl& g)
          {
              // The board neither answers nor moves from here on, just like a stuck one. Only the
              // Hold state it reports tells the two apart.
              g.stallAfterLine = 3;
              g.stateAt = [] (double now) { return now > 100.0 ? std::string ("Hold:0") : std::string(); };
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GrblRun run;
        c.setUp (run.grbl);
        // 400 s on the virtual clock is more than six times the one-minute minimum, so a wrong
        // report has ample time to appear. The moving board still has work then (6 lines of 180
        // s), so it is this cancel that ends the job.
        const auto result = run (timedPlan (6, 0.05), [&run] { return run.grbl.clock > 400000.0; });
        EXPECT_EQ (result.message, "Sheet stopped. Device is idle.");
        // Looks through the whole run and not just the last update, since a report could come and
        // be followed by ordinary progress.
        for (const auto& u : run.recorder.all())
            EXPECT_EQ (u.stallCount, 0) << u.message;
    }
}
}
