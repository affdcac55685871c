#pragma once

#include <juce_core/juce_core.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

/** What the laser drivers take and report: a planned job, progress reports and the
    clock they measure time with. */
namespace VeltraLaserFrame
{
    /** A planned job, ready for a driver. */
    struct Plan
    {
        double x = 0.0, y = 0.0, width = 0.0, height = 0.0;   // bed rectangle of the sheet outline
        juce::String gcode;
        bool isSheet = false;           // false for a laser-off frame
        double estimatedSeconds = 0.0;
        /** The estimated seconds of each line the controller gets (comments left out), in
            order; empty when not known. */
        std::vector<double> lineSeconds;

        /** Drivers refuse anything else with "No valid sheet outline to frame.". */
        bool isValid() const noexcept   { return gcode.isNotEmpty() && width > 0.0 && height > 0.0; }
    };

    /** One progress or result report. */
    struct Update
    {
        juce::String message;
        bool finished = false;
        bool stopUnconfirmed = false;
        double progress = -1.0;         // 0..0.99, -1 unknown
        double elapsedSeconds = 0.0;
        double remainingSeconds = -1.0; // -1 unknown
        bool prepareFailed = false;
        /** While a running device has neither answered nor moved for a whole stall bound: how
            many bounds in a row it has gone so; 0 while it works. */
        int stallCount = 0;
    };

    /** Receives each update on the driver's thread; the reference is valid only during the call. */
    using UpdateCallback = std::function<void (const Update&)>;

    /** Sends a finished update carrying only the text. */
    inline void postFinished (const UpdateCallback& callback, const juce::String& message)
    {
        Update update;
        update.message = message;
        update.finished = true;
        if (callback)
            callback (update);
    }

    /** What either driver ends with when a device did not confirm that it stopped. */
    constexpr const char* stopNotConfirmed
        = "Stop could not be confirmed. Use the device's Stop control; you can retry Stop here.";

    /** A running job's progress report, elapsedMs after it started. The fraction is capped
        below 1: only the device's own idle report finishes a job. */
    inline Update progressUpdate (const juce::String& message, double elapsedMs, double estimatedSeconds)
    {
        Update update;
        update.message = message;
        update.elapsedSeconds = std::max (0.0, elapsedMs / 1000.0);
        if (std::isfinite (estimatedSeconds) && estimatedSeconds > 0.0)
        {
            update.progress = std::min (update.elapsedSeconds / estimatedSeconds, 0.99);
            update.remainingSeconds = std::max (0.0, estimatedSeconds - update.elapsedSeconds);
        }
        return update;
    }

    /** The clock of a driver; tests pass a virtual one. */
    struct Timing
    {
        std::function<double()> now = [] { return juce::Time::getMillisecondCounterHiRes(); };
        std::function<void (int)> wait = [] (int milliseconds) { juce::Thread::sleep (milliseconds); };
    };

    /** Which bed corner the controller's Y counts from. Designs run down from their top-left
        corner; a machine whose Y grows away from the operator needs them flipped. */
    enum class BedOrigin
    {
        topLeft,        // design Y goes to the bed as it is
        bottomLeft      // Y = bed height - y
    };

    /** The line of the dialog's preview legend that names the origin. */
    inline juce::String originLegend (BedOrigin origin)
    {
        return origin == BedOrigin::bottomLeft ? "Origin: bottom left." : "Origin: top left.";
    }

    /** Device states shared by both drivers and the dialog. */
    enum DeviceState
    {
        stateUnknown = -1,
        stateIdle = 2,
        stateAlarm = 4,
        stateDoorOpen = 5,
        stateBusy = 8,
        stateHold = 9
    };
}
