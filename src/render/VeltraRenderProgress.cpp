/*
 * Turns steps finished on several threads into one rising share of the whole. plan stores where
 * each pass ends, beginPass selects the next stretch, advance interpolates inside it and send lets
 * one report through at a time.
 */
#include "render/VeltraRenderProgress.h"

#include <algorithm>
#include <numeric>

VeltraRenderProgress::VeltraRenderProgress (std::function<void (double)> reportToUse)
    : report (std::move (reportToUse))
{
}

void VeltraRenderProgress::plan (std::vector<double> weights)
{
    passEnds.clear();
    nextPass = 0;
    passStart = passEnd = 0.0;

    const auto total = std::accumulate (weights.begin(), weights.end(), 0.0, [] (double sum, double w) { return sum + std::max (0.0, w); });
    double reached = 0.0;

    for (auto w : weights)
    {
        // Weights 1 and 3 give ends 0.25 and 1.0; if none is positive, the passes share equally.
        reached += total > 0.0 ? std::max (0.0, w) / total : 1.0 / (double) weights.size();
        passEnds.push_back (std::min (1.0, reached));
    }
}

void VeltraRenderProgress::beginPass (int steps)
{
    passStart = passEnd;
    // A pass beyond the plan gets an empty stretch, so the bar stands still.
    passEnd = nextPass < passEnds.size() ? passEnds[nextPass] : passStart;
    ++nextPass;
    passSteps = std::max (1, steps);
    stepsDone = 0;
    send (passStart);
}

void VeltraRenderProgress::advance (int steps)
{
    const auto n = std::min (stepsDone.fetch_add (steps) + steps, passSteps);
    const auto share = passStart + (passEnd - passStart) * (double) n / (double) passSteps;

    // Most rows move the bar by less than a pixel: those are not worth the lock.
    if (n < passSteps && share - lastReported.load() < barStep)
        return;

    send (share);
}

void VeltraRenderProgress::finish()
{
    send (1.0);
}

void VeltraRenderProgress::send (double share)
{
    if (report == nullptr)
        return;

    const std::lock_guard<std::mutex> one (sending);

    // Checked again under the lock, because another thread may have reported a higher share
    // meanwhile.
    if (share <= lastReported.load())
        return;

    lastReported = share;
    report (share);
}
