#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

/**
    How far a render has come, for a progress bar. The render's passes share 0 ... 1 by
    their planned weights, and each advances by its steps (rows) as they end. Rows end on the
    render's threads at once; the report goes out one call at a time, only rising, and only
    when the share has moved on by a step of the bar (or a pass has ended).
*/
class VeltraRenderProgress
{
public:
    /** report hears the share done, 0 ... 1; it is called from the render's threads. */
    explicit VeltraRenderProgress (std::function<void (double done)> report);

    /** The passes ahead, each with its weight in any unit; the bar runs through them in order. */
    void plan (std::vector<double> weights);

    /** Starts the next planned pass, of steps steps; on the render's calling thread, between passes. */
    void beginPass (int steps);

    /** Steps of the current pass have ended; from any thread. */
    void advance (int steps = 1);

    /** The whole render has ended. */
    void finish();

    /** The share reported last; below 0 before the first report. */
    double reported() const noexcept   { return lastReported.load(); }

    /** The least rise reported within a pass. */
    static constexpr double barStep = 0.002;

private:
    void send (double share);

    std::function<void (double)> report;
    std::vector<double> passEnds;
    size_t nextPass = 0;
    double passStart = 0.0, passEnd = 0.0;
    int passSteps = 1;
    std::atomic<int> stepsDone { 0 };
    std::atomic<double> lastReported { -1.0 };
    std::mutex sending;
};
