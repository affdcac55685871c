/*
 * Takes a Falcon laser through a job by way of the caller's request function, blocking the calling
 * thread. run checks model and idle state, uploads the G-code, starts the action and polls until
 * the device is idle again; a finished sheet goes on to lowerTray. Before the start request a
 * cancel simply returns; after it, a cancel, failure or timeout ends in stop, unless a refused
 * start left the device idle. Device keeps only the latest reply and error, so each answer must be
 * examined before the next ask.
 */
#include "VeltraLaserFrameDriver.h"

#include "VeltraLaserJob.h"
#include "discovery/VeltraLaserDiscovery.h"

#include <cmath>

namespace VeltraLaserFrame
{
namespace
{
    // Pauses are cut into slices this long, so a cancel is noticed after about 50 ms even within
    // the 500 ms pause between sheet polls.
    constexpr int waitStepMs = 50;
    constexpr int stopPollMs = 100;
    constexpr double progressPeriodMs = 1000.0;

    const char* const processingSheet = "Processing sheet - engraving first, outside cut last.";

    // AutoFocus wins over the sheet flag, so a probe given a sheet plan is still reported as
    // AutoFocus.
    juce::String kindOf (bool autoFocus, bool sheet)
    {
        return autoFocus ? "AutoFocus" : sheet ? "Sheet" : "Frame";
    }

    Update progressOnly (const juce::String& message)
    {
        Update update;
        update.message = message;
        return update;
    }

    void send (const UpdateCallback& callback, const Update& update)
    {
        if (callback)
            callback (update);
    }

    /** One request at a time, through the caller's request function. */
    struct Device
    {
        // The old error is cleared first so that an earlier failure cannot spoil this answer.
        // Without a request function an error is set here, which callers handle like a failed
        // request.
        juce::String ask (const char* path, const juce::String& body = {}, bool post = false)
        {
            error.clear();
            reply = request ? request (path, body, post, cancel, error) : juce::String();
            if (! request && error.isEmpty())
                error = "No device connection.";
            return reply;
        }

        bool cancelled() const { return isCancelled (cancel); }
        // A failed request gives -1, so a comparison with stateIdle fails without a separate look
        // at the error.
        int state() const      { return error.isEmpty() ? falconReplyState (reply) : (int) stateUnknown; }

        /** Waits the given number of 50 ms steps, asking the cancel function before each. */
        void pause (int steps, const Timing& timing) const
        {
            for (int i = 0; i < steps && ! cancelled(); ++i)
                timing.wait (waitStepMs);
        }

        // Held by reference, so a Device must not outlive the caller's function. The member order
        // is also the order of the brace initialisers below.
        const Request& request;
        Cancel cancel;
        juce::String reply, error;
    };

    // Tests the bit rather than equality, so door open (5) counts as an alarm along with 4, while
    // idle (2), busy (8) and hold (9) do not. The sign test keeps out -1, which has that bit set
    // too.
    bool hasAlarmBit (int state)
    {
        return state >= 0 && (state & stateAlarm) != 0;
    }

    Update finishedWith (const juce::String& message)
    {
        Update update;
        update.message = message;
        update.finished = true;
        return update;
    }
}

//==============================================================================
void run (const Plan& plan, const Cancel& cancel, const UpdateCallback& update, const Request& request,
          bool autoFocus, const Timing& timing)
{
    // AutoFocus uploads nothing, so it may run with an empty plan.
    if (! autoFocus && ! plan.isValid())
        return postFinished (update, "No valid sheet outline to frame.");

    const auto kind = kindOf (autoFocus, plan.isSheet);
    const auto cancelledBeforeMotion = kind + " canceled before motion.";
    const bool sheet = plan.isSheet && ! autoFocus;
    Device device { request, cancel, {}, {} };

    send (update, progressOnly ("Checking Falcon A1C and idle state..."));

    device.ask ("/system/getDeviceModel");
    // The cancel is tested before the error, so a request cut short by it is reported as canceled,
    // not as a wrong device.
    if (device.cancelled())
        return postFinished (update, cancelledBeforeMotion);
    {
        VeltraLaserDiscovery::Device model;
        if (device.error.isNotEmpty() || ! VeltraLaserDiscovery::parseFalconModelReply (device.reply, model)
            || model.name != verifiedModel)
            return postFinished (update, kind + " requires a verified Falcon A1C at this address. " + device.error);
    }

    device.ask ("/work/state");
    if (device.cancelled())
        return postFinished (update, cancelledBeforeMotion);
    if (device.state() != stateIdle)
        return postFinished (update, "Falcon is not idle or its state is unavailable. "
                                     "Resolve this on the device before continuing. " + device.error);

    if (! autoFocus)
    {
        send (update, progressOnly (sheet ? "Uploading sheet toolpaths..." : "Uploading the laser-off frame..."));
        device.ask ("/work/upload?action=upload", plan.gcode, true);
        if (device.cancelled())
            return postFinished (update, cancelledBeforeMotion);
        if (device.error.isNotEmpty() || ! falconReplyOk (device.reply))
            return postFinished (update, kind + " upload failed; device was not started. "
                                             + (device.error.isNotEmpty() ? device.error : falconReplyError (device.reply)));
        // The device may have been put to use during the upload, so it must prove idle again
        // before the start.
        device.ask ("/work/state");
        if (device.state() != stateIdle)
            return postFinished (update, "Device stopped being idle after upload; job was not started.");
    }

    // The last point where a cancel can return without a stop: the next request may set the
    // machine moving.
    if (device.cancelled())
        return postFinished (update, cancelledBeforeMotion);
    send (update, progressOnly (autoFocus ? "AutoFocus is adjusting the bed height."
                                : sheet   ? "Starting sheet - engraving first, outline last."
                                          : "Framing the outline bounds - laser off."));
    device.ask (autoFocus ? "/work/probe" : sheet ? "/work/start" : "/work/preview");

    // Holds the reason for an abnormal end and later opens the stop's message.
    juce::String prefix;
    bool poll = false;
    if (device.cancelled())
    {
        // Straight to the stop.
    }
    else if (device.error.isEmpty() && falconReplyRejected (device.reply))
    {
        prefix = kind + " failed. " + falconReplyError (device.reply) + " ";
        // A refused start is final if the device is idle. In any other state it may be moving, so
        // control goes on to the stop.
        device.ask ("/work/state");
        if (device.state() == stateIdle)
            return postFinished (update, prefix);
    }
    else if (device.error.isNotEmpty() || ! falconReplyOk (device.reply)
             || (autoFocus && ! falconReplyResultIsZero (device.reply)))
    {
        // The start may have reached the device even though its answer was lost or unclear, so
        // motion is assumed and the stop follows.
        prefix = kind + " could not be confirmed. " + device.error + " ";
    }
    else
    {
        poll = true;
    }

    if (poll)
    {
        const double start = timing.now();
        const double limit = sheet ? sheetLimitMs : shortActionLimitMs;
        const double idleGrace = sheet ? sheetIdleGraceMs : shortActionIdleGraceMs;
        // Set one period back, so the first poll that finds a sheet running reports progress at
        // once.
        double lastProgress = start - progressPeriodMs;
        bool sawBusy = false;
        for (;;)
        {
            if (device.cancelled() || timing.now() - start >= limit)
                break;
            device.ask ("/work/state");
            if (device.cancelled())
                break;
            const int state = device.state();
            if (device.error.isNotEmpty() || state < stateIdle || hasAlarmBit (state))
            {
                prefix = kind + " status failed or the device reported an alarm. ";
                break;
            }
            // The first polls can come before motion begins, so a sheet or frame counts idle as
            // finished only once another state was seen. AutoFocus accepts idle at once, because
            // its start already had to answer with a zero result.
            if (state == stateIdle && (autoFocus || sawBusy))
            {
                if (! sheet)
                    return postFinished (update, kind + " finished. Device is idle.");
                // The tray step's result is the job's single finished update, which is why nothing
                // was reported as finished before it.
                return send (update, lowerTray (cancel, update, request, timing));
            }
            if (state == stateIdle)
            {
                // Idle with no motion seen is tolerated for the grace time, then taken as a start
                // that never took effect.
                if (timing.now() - start > idleGrace)
                {
                    prefix = kind + " motion was not confirmed. ";
                    break;
                }
            }
            else
            {
                sawBusy = true;
            }

            if (sheet && timing.now() - lastProgress >= progressPeriodMs)
            {
                // One clock reading serves as both the report's time and the start of the next
                // period. With an estimate of 200 s, a report at 50 s shows 0.25 and 150 s
                // remaining.
                lastProgress = timing.now();
                send (update, progressUpdate (processingSheet, lastProgress - start, plan.estimatedSeconds));
            }
            device.pause (sheet ? 10 : 5, timing);
        }
        // With no reason noted and no cancel, only the time limit can have ended the loop.
        if (prefix.isEmpty() && ! device.cancelled())
            prefix = kind + " exceeded the time limit. ";
    }

    // When a cancel ended the polling the prefix is empty, and the user reads only the stop's own
    // outcome.
    auto result = stop (request, autoFocus, plan.isSheet, timing);
    result.message = prefix + result.message;
    send (update, result);
}

//==============================================================================
Update stop (const Request& request, bool autoFocus, bool sheet, const Timing& timing)
{
    // Once begun, a stop is not cancelled.
    Device device { request, {}, {}, {} };
    // The answer to this request is not examined: only an idle state seen afterwards confirms the
    // stop.
    device.ask ("/work/stop");

    // The window opens once the stop request has returned, so a slow request does not use it up.
    const double deadline = timing.now() + stopWindowMs;
    do
    {
        device.ask ("/work/state");
        const int state = device.state();
        // No answer, or a state below 1, gives up at once; other states that are not idle are
        // polled until the deadline.
        if (device.error.isNotEmpty() || state < 1)
            break;
        if (state == stateIdle)
            return finishedWith (kindOf (autoFocus, sheet) + " stopped. Device is idle.");
        timing.wait (stopPollMs);
    }
    while (timing.now() < deadline);

    auto result = finishedWith (stopNotConfirmed);
    result.stopUnconfirmed = true;
    return result;
}

//==============================================================================
Update lowerTray (const Cancel& cancel, const UpdateCallback& update, const Request& request, const Timing& timing)
{
    // The sheet is already done here, so a tray problem still ends in a message that opens with
    // that success.
    auto notLowered = [] (const juce::String& reason) { return finishedWith ("Sheet finished. Tray not lowered: " + reason); };
    Device device { request, cancel, {}, {} };
    if (device.cancelled())
        return notLowered ("canceled.");

    send (update, progressOnly ("Sheet finished. Checking available tray travel..."));
    device.ask ("/work/getWorkArea");
    if (device.cancelled())
        return notLowered ("canceled.");
    double zTravel = 0.0;
    if (device.error.isNotEmpty() || ! parseWorkArea (device.reply, zTravel))
        return notLowered ("the device's travel limits could not be verified.");

    device.ask ("/work/mpos");
    if (device.cancelled())
        return notLowered ("canceled.");
    double z = 0.0;
    if (device.error.isNotEmpty() || ! parseMachinePosition (device.reply, zTravel, z))
        return notLowered ("the tray position is unavailable or outside its travel limits.");

    // Whole micrometres, at most 2 inches.
    const double distance = std::floor (std::min (z, maxTrayLowerMM) * 1000.0) / 1000.0;
    // Rounding down keeps the target from falling below zero: z at 30.4567 gives 30.456, leaving
    // 0.0007.
    if (distance < minTrayLowerMM)
        return finishedWith ("Sheet finished. Tray is already at its lower limit.");

    // State is asked again because the queries above took time, and the jog may only start from
    // idle.
    device.ask ("/work/state");
    if (device.state() != stateIdle)
        return notLowered ("the device is no longer idle.");
    if (device.cancelled())
        return notLowered ("canceled.");

    const auto millimetres = VeltraLaserJob::fixedDecimals (distance, 1) + " mm";
    send (update, progressOnly ("Sheet finished. Lowering tray " + millimetres
                                + (distance < maxTrayLowerMM ? " (available travel)" : " (2 inches)") + "..."));
    // Axis 2 is Z; a negative distance moves the tray down.
    device.ask ("/work/Jog", "{\"axis\":2,\"distance\":" + VeltraLaserJob::fixedDecimals (-distance, 3) + ",\"speed\":1000}",
                true);

    juce::String note;
    if (! device.cancelled() && device.error.isEmpty() && falconReplyOk (device.reply))
    {
        // The jog lowers z, so from 60 mm a 50.8 mm move should end at 9.2.
        const double target = z - distance;
        const double deadline = timing.now() + trayMoveLimitMs;
        while (! device.cancelled() && timing.now() < deadline)
        {
            device.ask ("/work/state");
            if (device.cancelled())
                break;
            const int state = device.state();
            if (device.error.isNotEmpty() || state < stateIdle || hasAlarmBit (state))
            {
                note = "Tray status could not be confirmed. ";
                break;
            }
            device.ask ("/work/mpos");
            if (device.cancelled())
                break;
            double position = 0.0;
            if (device.error.isNotEmpty() || ! parseMachinePosition (device.reply, zTravel, position))
            {
                note = "Tray position could not be confirmed. ";
                break;
            }
            // Both tests are needed: the device may still report idle before the jog begins, and
            // it may pass near the target while moving.
            if (state == stateIdle && std::abs (position - target) <= trayToleranceMM)
                return finishedWith ("Sheet finished. Tray lowered " + millimetres + ". Device is idle.");
            device.pause (4, timing);
        }
        if (note.isEmpty() && ! device.cancelled())
            note = "Tray movement did not finish at the requested position. ";
    }
    else if (! device.cancelled())
    {
        note = "Tray lowering failed. " + (device.error.isNotEmpty() ? device.error : falconReplyError (device.reply)) + " ";
    }

    // A failed or canceled jog may still have moved the tray, so it is stopped too. A confirmed
    // stop gets tray wording, while an unconfirmed one keeps its own text and flag for the caller.
    auto stopped = stop (request, false, true, timing);
    stopped.message = "Sheet finished. " + note
                    + (stopped.stopUnconfirmed ? stopped.message : juce::String ("Tray lowering stopped. Device is idle."));
    return stopped;
}
}
