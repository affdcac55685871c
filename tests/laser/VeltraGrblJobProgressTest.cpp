// Progress and time left of a GRBL job, weighed by time: GRBL answers a line when it enters its
// planner, so the answered lines run ahead of the machine; what is shown must follow the
// machine to within less than one line's share, and run out with its last move.

#include "GrblRunSupport.h"
#include "laser/serial/VeltraGrblJobProgress.h"

#include <gtest/gtest.h>

namespace
{
using namespace VeltraLaserSerial;
using namespace GrblRunSupport;

VeltraLaserFrame::Plan planTimed (const std::vector<double>& seconds, int plainLinesAtEnd = 0)
{
    auto plan = planOf (moves ((int) seconds.size()));
    plan.lineSeconds = seconds;
    for (int i = 0; i < plainLinesAtEnd; ++i)
    {
        plan.gcode << (i % 2 == 0 ? "M5\n" : "M9\n");
        plan.lineSeconds.push_back (0.0);
    }
    for (const double s : plan.lineSeconds)
        plan.estimatedSeconds += s;
    return plan;
}

std::vector<double> runOf (std::initializer_list<std::pair<int, double>> parts)
{
    std::vector<double> seconds;
    for (const auto& [count, each] : parts)
        seconds.insert (seconds.end(), (size_t) count, each);
    return seconds;
}

TEST (VeltraGrblJobProgress, StaysBetweenTheLinesAnsweredAndTheLinesThePlannerCannotHold)
{
    // Ten lines of a second each, a planner of three moves.
    const auto plan = planTimed (std::vector<double> (10, 1.0));
    VeltraGrblJobProgress progress (plan, 10, 3);

    // Seven answered at once: lines 0-3 must have run, 4-6 may wait in the planner.
    progress.advance (0.0, 7, true, false);
    EXPECT_DOUBLE_EQ (progress.workDone(), 4.0);
    progress.advance (1500.0, 7, true, false);
    EXPECT_DOUBLE_EQ (progress.workDone(), 5.5);
    // Held: the clock does not move the work on.
    progress.advance (9000.0, 7, false, false);
    EXPECT_DOUBLE_EQ (progress.workDone(), 5.5);
    // Never past what was answered.
    progress.advance (20000.0, 7, true, false);
    EXPECT_DOUBLE_EQ (progress.workDone(), 7.0);
    // All answered: the planner's last three moves still run, until the board says idle.
    progress.advance (20000.0, 10, true, false);
    EXPECT_DOUBLE_EQ (progress.workDone(), 7.0);
    auto shown = progress.at ("x", 20000.0);
    EXPECT_DOUBLE_EQ (shown.progress, 0.7);
    EXPECT_DOUBLE_EQ (shown.remainingSeconds, 3.0);
    progress.advance (20100.0, 10, true, true);
    shown = progress.at ("x", 20100.0);
    EXPECT_DOUBLE_EQ (shown.progress, 0.99);
    EXPECT_DOUBLE_EQ (shown.remainingSeconds, 0.0);

    // Without line times the answered lines are counted alike and the time left never runs out.
    auto untimed = plan;
    untimed.lineSeconds.clear();
    VeltraGrblJobProgress counted (untimed, 10, 3);
    counted.advance (0.0, 10, true, true);
    shown = counted.at ("x", 0.0);
    EXPECT_DOUBLE_EQ (shown.progress, 0.99);
    EXPECT_NEAR (shown.remainingSeconds, 0.1, 1e-9);
}

TEST (VeltraGrblJobProgress, FollowsTheMachineToWithinLessThanOneLine)
{
    struct Case { const char* name; std::vector<double> seconds; };
    const Case cases[] = {
        { "even lines", runOf ({ { 60, 0.25 } }) },
        { "slow lines first", runOf ({ { 15, 1.0 }, { 45, 0.25 } }) },
        { "slow lines last", runOf ({ { 45, 0.25 }, { 15, 1.0 } }) },
        { "fewer lines than the planner holds", runOf ({ { 10, 0.6 } }) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The job ends as the planner writes it: M5 and M9, which GRBL answers only with
        // its planner empty.
        const auto plan = planTimed (c.seconds, 2);
        const double total = plan.estimatedSeconds;
        const double shortest = *std::min_element (c.seconds.begin(), c.seconds.end());
        const double share = shortest / total;

        GrblRun run;
        run.grbl.plannerBlocks = 15;
        run.grbl.lineMsOf = [&plan] (int n) { return plan.lineSeconds[(size_t) n - 1] * 1000.0; };
        run.grbl.syncs = [] (const std::string& line) { return line == "M5" || line == "M9"; };
        std::vector<std::pair<double, VeltraLaserFrame::Update>> reports;
        auto record = run.recorder.callback();
        VeltraLaserSerial::run (plan, never,
                                [&] (const VeltraLaserFrame::Update& u)
                                {
                                    reports.emplace_back (run.grbl.clock, u);
                                    record (u);
                                },
                                run.grbl.link(), run.grbl.timing());
        EXPECT_EQ (run.recorder.finished().message, "Sheet finished. Device is idle.");

        int checked = 0, duringTheLastMoves = 0;
        const double lastMoveEnds = run.grbl.runs.back().second;
        for (const auto& [at, u] : reports)
        {
            if (u.finished || u.progress < 0.0)
                continue;
            const double done = run.grbl.workDoneAt (at) / 1000.0;
            // Less than half a line either way: one line ahead fails.
            EXPECT_NEAR (u.progress, std::min (done / total, 0.99), share / 2.0) << at;
            EXPECT_NEAR (u.remainingSeconds, total - done, shortest / 2.0) << at;
            ++checked;
            if (lastMoveEnds - at < 3.0 * 1000.0 && lastMoveEnds > at)
                ++duringTheLastMoves;
        }
        EXPECT_GE (checked, (int) (total * 0.8)) << "a report a second";
        EXPECT_GE (duringTheLastMoves, 2) << "reports while the planner empties";
        // The end comes with the machine's last move, not seconds later or earlier.
        EXPECT_GE (reports.back().first, lastMoveEnds);
        EXPECT_LE (reports.back().first, lastMoveEnds + 1000.0);
    }
}
}
