#pragma once

#include <juce_core/juce_core.h>
#include <functional>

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
    };

    /** The clock of a driver; tests pass a virtual one. */
    struct Timing
    {
        std::function<double()> now = [] { return juce::Time::getMillisecondCounterHiRes(); };
        std::function<void (int)> wait = [] (int milliseconds) { juce::Thread::sleep (milliseconds); };
    };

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
