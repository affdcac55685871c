#pragma once

#include "../VeltraLaserFrame.h"

#include <vector>

/**
    How far a GRBL job is, for the progress and the time left the dialog shows.

    GRBL answers a line when it enters the planner, so the answered lines run ahead of the
    machine by as many moves as the planner holds. When the plan gives each line's seconds,
    the machine's work follows the clock while it runs, never past the answered lines and
    never behind the lines the planner can no longer hold; the job's end counts once the
    controller reports idle after the last line. Without line times, the answered lines are
    counted alike.
*/
class VeltraGrblJobProgress
{
public:
    /** lineCount: the lines the controller gets; plannerBlocks: the moves its planner holds. */
    VeltraGrblJobProgress (const VeltraLaserFrame::Plan& plan, int lineCount, int plannerBlocks);

    /** Moves the work on to nowMs: confirmed lines are answered; running while the controller
        works (not held); motionOver once it reported idle after the last line. */
    void advance (double nowMs, int confirmed, bool running, bool motionOver);

    /** The progress report at elapsedMs after the start: progress capped below 1, the time
        left from the estimate. */
    VeltraLaserFrame::Update at (const juce::String& message, double elapsedMs) const;

    /** Seconds of the job's work done as far as known (line units without line times). */
    double workDone() const noexcept    { return work; }

private:
    double estimate = 0.0;
    bool timed = false;
    std::vector<double> done;       // work of the lines before each index
    std::vector<int> surelyRun;     // for each answered count, the lines the machine has surely run
    double work = 0.0;
    double lastMs = -1.0;
};
