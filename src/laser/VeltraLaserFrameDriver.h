#pragma once

#include "VeltraLaserFrame.h"
#include "transport/VeltraLaserRequest.h"

/** Runs actions on a networked Falcon A1C through its HTTP request function: a sheet job, a
    laser-off frame or AutoFocus; stops them, and lowers the tray after a finished sheet.
    Every call blocks the calling worker thread; device trouble never throws. */
namespace VeltraLaserFrame
{
    constexpr const char* verifiedModel = "Creality Falcon A1C";
    constexpr double sheetLimitMs = 86400000.0;
    constexpr double shortActionLimitMs = 30000.0;
    constexpr double sheetIdleGraceMs = 10000.0;
    constexpr double shortActionIdleGraceMs = 2000.0;
    constexpr double stopWindowMs = 2000.0;
    constexpr double trayMoveLimitMs = 15000.0;
    constexpr double bedSideMM = 150.0;
    constexpr double maxTrayTravelMM = 148.0;
    constexpr double maxTrayLowerMM = 50.8;
    constexpr double minTrayLowerMM = 0.1;
    constexpr double trayToleranceMM = 0.05;
    constexpr int coverOpenCode = 1001315;

    /** Runs the plan (or AutoFocus, which needs no plan); sends progress and exactly one
        finished update. */
    void run (const Plan& plan, const Cancel& cancel, const UpdateCallback& update, const Request& request,
              bool autoFocus, const Timing& timing = {});

    /** Stops whatever the device does and waits up to 2 s for it to be idle; returns the
        finished update (it does not send it). Its requests are never cancelled. */
    Update stop (const Request& request, bool autoFocus, bool sheet, const Timing& timing = {});

    /** Lowers the tray by the travel it has (at most 2 inches) after a finished sheet; sends
        progress and returns the finished update (the caller sends it). */
    Update lowerTray (const Cancel& cancel, const UpdateCallback& update, const Request& request,
                      const Timing& timing = {});

    /** A JSON object with errorcode the integer 0 and no payload result other than the integer 0. */
    bool falconReplyOk (const juce::String& reply);

    /** The integer payload state of an accepted reply; -1 otherwise. */
    int falconReplyState (const juce::String& reply);

    /** A start reply the device refused: errorcode or the payload result is an integer other than 0. */
    bool falconReplyRejected (const juce::String& reply);

    /** True when the payload result is present and the integer 0 (AutoFocus needs it). */
    bool falconReplyResultIsZero (const juce::String& reply);

    /** Reads the "/work/getWorkArea" reply; true (with zTravel set) only for the 150 x 150 mm
        bed with a Z travel above 0 and at most 148 mm. */
    bool parseWorkArea (const juce::String& reply, double& zTravel);

    /** The user's text for a rejected reply. */
    juce::String falconReplyError (const juce::String& reply);

    /** Reads the "/work/mpos" reply; true (with z set) when the position lies within the bed
        and 0..zLimit. */
    bool parseMachinePosition (const juce::String& reply, double zLimit, double& z);

    /** A trimmed decimal of "-0123456789." only, with a digit, read whole and finite. */
    bool parseStrictNumber (const juce::String& text, double& value);
}
