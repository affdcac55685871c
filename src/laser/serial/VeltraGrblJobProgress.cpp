/*
 * Builds two tables indexed by the number of answered lines, then uses them as lower and upper
 * bounds for a work value that follows the clock. advance() changes that value and at() only reads
 * it, so a report is as recent as the last advance().
 */
#include "VeltraGrblJobProgress.h"

#include <algorithm>
#include <cmath>

VeltraGrblJobProgress::VeltraGrblJobProgress (const VeltraLaserFrame::Plan& plan, int lineCount, int plannerBlocks)
    : estimate (plan.estimatedSeconds)
{
    lineCount = std::max (0, lineCount);
    const bool weighed = (int) plan.lineSeconds.size() == lineCount;
    done.reserve ((size_t) lineCount + 1);
    // Running totals with a leading 0: line times 2, 0 and 3 give 0, 2, 2, 5.
    done.push_back (0.0);
    std::vector<int> moves;
    for (int i = 0; i < lineCount; ++i)
    {
        const double seconds = weighed ? plan.lineSeconds[(size_t) i] : 1.0;
        const double share = std::isfinite (seconds) && seconds > 0.0 ? seconds : 0.0;
        if (share > 0.0)
            moves.push_back (i);
        done.push_back (done.back() + share);
    }
    timed = weighed && done.back() > 0.0;
    // Times that are all zero would leave a total of 0 and no progress, so each line counts as 1
    // instead.
    if (weighed && ! timed)
        for (int i = 0; i <= lineCount; ++i)
            done[(size_t) i] = i;

    // With the last `blocks` answered moves possibly still in the planner, every line before
    // the first of them has run.
    const int blocks = std::max (1, plannerBlocks);
    surelyRun.assign ((size_t) lineCount + 1, 0);
    int movesBefore = 0;
    for (int answered = 1; answered <= lineCount; ++answered)
    {
        if (movesBefore < (int) moves.size() && moves[(size_t) movesBefore] == answered - 1)
            ++movesBefore;
        if (timed && movesBefore >= blocks)
            surelyRun[(size_t) answered] = moves[(size_t) (movesBefore - blocks)];
    }
}

void VeltraGrblJobProgress::advance (double nowMs, int confirmed, bool running, bool motionOver)
{
    const auto index = (size_t) juce::jlimit (0, (int) done.size() - 1, confirmed);
    if (! timed)
    {
        work = done[index];
        lastMs = nowMs;
        return;
    }
    if (running && lastMs >= 0.0 && nowMs > lastMs)
        work += (nowMs - lastMs) / 1000.0;
    // Updated during a hold too, so the held time is not added as work on resuming.
    lastMs = nowMs;
    const double lower = motionOver ? done.back() : done[(size_t) surelyRun[index]];
    // When motion is over, lower can exceed the answered work; the max keeps the range valid.
    work = juce::jlimit (lower, std::max (lower, done[index]), work);
}

VeltraLaserFrame::Update VeltraGrblJobProgress::at (const juce::String& message, double elapsedMs) const
{
    VeltraLaserFrame::Update update;
    update.message = message;
    update.elapsedSeconds = std::max (0.0, elapsedMs / 1000.0);
    if (done.back() > 0.0)
    {
        const double fraction = std::min (work / done.back(), 1.0);
        update.progress = std::min (fraction, 0.99);
        // At full work with an estimate of 100 s, timed jobs show 0 s left and counted ones 1 s.
        if (std::isfinite (estimate) && estimate > 0.0)
            // With line times the time left runs out with the work; counted lines only say
            // the job is not over until the controller says so.
            update.remainingSeconds = estimate * (1.0 - (timed ? fraction : update.progress));
    }
    return update;
}
