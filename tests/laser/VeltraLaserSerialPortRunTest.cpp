// The GRBL driver through the real serial port against the fake controller on a
// pseudo-terminal, in real time.

#include "LaserDriverRecorder.h"
#include "laser/fakes/FakeGrbl.h"
#include "laser/serial/VeltraLaserSerialDriver.h"
#include "laser/serial/VeltraLaserSerialPort.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace VeltraLaserSerial;

// Default for runOn's cancel parameter: a job started with it ends by itself or through a fault,
// not because the test asked for a stop.
const VeltraLaserFrame::Cancel never = [] { return false; };
// Closing words expected when the stop left the controller ready for work. Tests join them to the
// reason for the stop, so the whole message is compared and not just its beginning.
const juce::String stoppedIdle = "Sheet stopped. Device is idle.";
const juce::String stoppedAlarm = "Sheet stopped and the laser is off. Clear the device's alarm before the next job.";

// Builds a job with a predictable line count: G21, G90, the moves and M5 make lines + 3, so 150
// moves give 153. The tests' expected totals rest on this sum. Comment lines are left out of it,
// because the driver is expected to strip them before sending.
VeltraLaserFrame::Plan sheetOf (int lines, const juce::String& feed = "G0", bool comments = false)
{
    VeltraLaserFrame::Plan plan;
    plan.width = plan.height = 20.0;
    plan.isSheet = true;
    plan.gcode = "; sheet\nG21\nG90\n";
    for (int i = 0; i < lines; ++i)
    {
        // X alternates between 1.5 and 0.5, so no two neighbouring lines name the same point and
        // every line is a real move. Y runs from 0.5 to 6.5, which keeps the path inside the 20 by
        // 20 plan. With feed "G1 F3000" the first move reads "G1 F3000 X1.5 Y0.5".
        plan.gcode << feed << " X" << (i % 2 == 0 ? "1.5" : "0.5") << " Y" << juce::String (i % 7) << ".5\n";
        if (comments && i % 10 == 0)
            plan.gcode << "; pass " << i << "\n";
    }
    plan.gcode << "M5\n";
    return plan;
}

// Options for a fake with the given speed factor. Tests that hold, cancel, unplug or disturb a job
// under way pass 1.0; those that only need the job to run through keep 0.05.
FakeGrbl::Options fast (double speedFactor = 0.05)
{
    FakeGrbl::Options options;
    options.speedFactor = speedFactor;
    return options;
}

/** The fake prints no banner unless it resets on open: a short banner wait keeps the tests quick. */
HandshakeTimes quickHandshake()
{
    HandshakeTimes times;
    times.bannerWaitMs = 100;
    return times;
}

// Runs one whole job on the calling thread and returns the update the recorder kept as the final
// one. A test that must act on the controller during the job needs a second thread or the cancel
// callback, since control comes back here only at the end.
VeltraLaserFrame::Update runOn (FakeGrbl& grbl, const VeltraLaserFrame::Plan& plan, LaserDriverRecorder& recorder,
                                const VeltraLaserFrame::Cancel& cancel = never,
                                const HandshakeTimes& times = quickHandshake())
{
    runPort (grbl.devicePath(), plan, cancel, recorder.callback(), times);
    return recorder.finished();
}

/** The last status report the controller sent. */
std::string lastReportOf (const FakeGrbl& grbl)
{
    // The search goes backwards for the last '<', then forwards to its '>', and the + 1 keeps the
    // closing bracket. From "ok\n<Idle|FS:0,0>\n" it takes 13 characters from index 3,
    // "<Idle|FS:0,0>". With no report sent yet the result is an empty string.
    const auto sent = grbl.sentBytes();
    const auto at = sent.rfind ('<');
    return at == std::string::npos ? std::string() : sent.substr (at, sent.find ('>', at) - at + 1);
}

//==============================================================================
TEST (VeltraGrblOnPort, StreamsASheetWithinTheControllersBuffer)
{
    FakeGrbl grbl (fast());
    LaserDriverRecorder recorder;
    const auto plan = sheetOf (150, "G0", true);
    const auto result = runOn (grbl, plan, recorder);

    EXPECT_EQ (result.message, "Sheet finished. Device is idle.");
    const auto received = grbl.receivedBytes();
    // Seven handshake characters and the three of G21 make the ten compared here. G21 directly
    // after the '?' also shows that the leading "; sheet" comment was not sent.
    EXPECT_EQ (received.substr (0, 10), "$I\n$$\n?G21") << "identity, settings, one status request, then the job";
    EXPECT_EQ (grbl.gcodeLinesAccepted(), 153);
    EXPECT_TRUE (grbl.comments().empty());
    EXPECT_LE (grbl.peakUnacknowledgedBytes(), windowBytes);
    EXPECT_EQ (grbl.overflowedBytes(), 0);
    // A job that ends normally must not contain a feed hold ('!') or a soft reset (0x18); both
    // belong to the stop sequence.
    EXPECT_EQ (grbl.realtimeBytes().find_first_of ("!\x18"), std::string::npos);
    EXPECT_EQ (grbl.stateWord(), "Idle");
}

TEST (VeltraGrblOnPort, SendsALineLongerThanTheWindowAlone)
{
    FakeGrbl grbl (fast());
    auto plan = sheetOf (30);
    // 129 characters and the line feed: more than the controller's whole receive buffer.
    const juce::String longLine = "G0 X2.5 Y2.5 (" + juce::String::repeatedString ("w", 114) + ")";
    // The long line goes in after G90, so ordinary moves follow it and the test also covers the
    // return to normal streaming.
    plan.gcode = plan.gcode.replaceFirstOccurrenceOf ("G90\n", "G90\n" + longLine + "\n");
    LaserDriverRecorder recorder;
    EXPECT_EQ (runOn (grbl, plan, recorder).message, "Sheet finished. Device is idle.");
    EXPECT_EQ (grbl.overflowedBytes(), 0);
    // The text before the padding is 14 characters, the padding 114 and the bracket 1, which makes
    // 129, or 130 with the line feed. A single byte of another line still unanswered beside it
    // would push the peak past 130, so this bound shows that the line travelled alone.
    EXPECT_LE (grbl.peakUnacknowledgedBytes(), 130);
    const auto lines = grbl.receivedLines();
    EXPECT_NE (std::find (lines.begin(), lines.end(), longLine.toStdString()), lines.end());
    // 30 moves, the three fixed lines and the long one.
    EXPECT_EQ (grbl.gcodeLinesAccepted(), 34);
}

// Each refusal must come before any G-code is accepted. The realtime bytes are compared exactly: a
// controller without an identity is not even asked for its status, while door and alarm are
// learned from a single '?'. No hold or reset may be sent to a device on which no job was started.
TEST (VeltraGrblOnPort, RefusesBeforeMotion)
{
    struct Case { const char* name; FakeGrbl::Faults faults; juce::String message; const char* realtime; };
    FakeGrbl::Faults silent, door, alarm;
    silent.silentIdentity = true;
    door.startState = FakeGrbl::StartState::door;
    alarm.startState = FakeGrbl::StartState::alarm;
    const Case cases[] = {
        { "silent", silent, "Sheet requires a verified GRBL device at this port. No identity was received at 115200 baud.", "" },
        { "door", door, "Close the device's cover, then try again.", "?" },
        { "alarm", alarm, deviceInAlarm, "?" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeGrbl::Options options;
        options.faults = c.faults;
        FakeGrbl grbl (options);
        LaserDriverRecorder recorder;
        EXPECT_EQ (runOn (grbl, sheetOf (5), recorder).message, c.message);
        EXPECT_EQ (grbl.realtimeBytes(), c.realtime);
        EXPECT_EQ (grbl.gcodeLinesAccepted(), 0);
    }

    LaserDriverRecorder recorder;
    // Here opening the port itself fails, so no controller is needed and the default handshake
    // times cost nothing.
    runPort ("/dev/veltra-no-such-port", sheetOf (5), never, recorder.callback());
    EXPECT_EQ (recorder.finished().message,
               "Cannot open USB port. Close other laser apps and check the cable or port permissions.");
}

TEST (VeltraGrblOnPort, EndsControllerTroubleWithAHoldAndAReset)
{
    struct Case { const char* name; std::function<void (FakeGrbl::Faults&)> fault; juce::String message; };
    const Case cases[] = {
        { "rejected", [] (FakeGrbl::Faults& f) { f.errorAtLine = 20; }, "Sheet was rejected by the device (error:20). " + stoppedIdle },
        { "alarm", [] (FakeGrbl::Faults& f) { f.alarmAtLine = 20; }, "Sheet raised a device alarm (ALARM:1). " + stoppedAlarm },
        { "restart", [] (FakeGrbl::Faults& f) { f.bannerAtLine = 20; }, "The device reset unexpectedly. " + stoppedIdle },
        // How a controller with its cover open takes the reset depends on whether it was still
        // decelerating; either way the stop must not claim it is idle.
        { "cover", [] (FakeGrbl::Faults& f) { f.doorAtLine = 20; }, "The device's cover was opened. " },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto options = fast (1.0);
        c.fault (options.faults);
        FakeGrbl grbl (options);
        LaserDriverRecorder recorder;
        const auto result = runOn (grbl, sheetOf (60, "G1 F3000"), recorder);
        // A trailing space marks a case whose ending is open. Only the cover case has one, and it
        // accepts either of two endings, neither of which says the device is idle. A new case with
        // a fixed ending must therefore not end in a space.
        if (c.message.endsWith (" "))
        {
            EXPECT_TRUE (result.message == c.message + stoppedAlarm
                         || result.message == c.message + VeltraLaserFrame::stopNotConfirmed) << result.message;
        }
        else
        {
            EXPECT_EQ (result.message, c.message);
        }
        const auto realtime = grbl.realtimeBytes();
        const auto hold = realtime.find ('!');
        ASSERT_NE (hold, std::string::npos);
        // The search starts at the hold, so a reset sent only before it would not count: motion
        // has to be held before the controller is reset.
        EXPECT_NE (realtime.find ('\x18', hold), std::string::npos);
        // The job has 60 + 3 = 63 lines; fewer accepted shows that the rest was not streamed after
        // the fault.
        EXPECT_LT (grbl.gcodeLinesAccepted(), 63);
    }
}

TEST (VeltraGrblOnPort, ShowsAHoldOnTheDeviceAndGoesOn)
{
    auto options = fast (1.0);
    options.faults.holdAtLine = 5;
    // Ten minutes, far longer than the job needs, so that the resumer thread ends the hold and not
    // the fake's own timer.
    options.faults.holdForMs = 600000;
    FakeGrbl grbl (options);
    LaserDriverRecorder recorder;
    const juce::String holdMessage = "The device paused the job (feed hold). Resume it on the device, or press Stop.";
    // The hold lasts until the driver has shown it, however late that comes on a loaded machine.
    std::thread resumer ([&]
    {
        recorder.waitToSee (holdMessage);
        grbl.resume();
    });
    EXPECT_EQ (runOn (grbl, sheetOf (20, "G1 F3000"), recorder).message, "Sheet finished. Device is idle.");
    // The thread uses the recorder and the fake by reference, so it has to be finished before
    // either goes out of scope.
    resumer.join();
    const auto messages = recorder.messages();
    const auto held = std::find (messages.begin(), messages.end(), holdMessage);
    ASSERT_NE (held, messages.end());
    // The message after the hold must be the normal progress text again, or the user would go on
    // reading that the job is paused while it runs.
    EXPECT_EQ (*(held + 1), "Processing sheet - engraving first, outside cut last.");
    EXPECT_EQ (grbl.gcodeLinesAccepted(), 23);
}

TEST (VeltraGrblOnPort, StopAfterACancelReportsHowTheControllerEnded)
{
    for (bool alarmsOnReset : { false, true })
    {
        SCOPED_TRACE (alarmsOnReset);
        auto options = fast (1.0);
        options.faults.alarmOnResetInHold = alarmsOnReset;
        FakeGrbl grbl (options);
        LaserDriverRecorder recorder;
        // The cancel condition reads the fake's own count, so the stop falls in the middle of the
        // job, after eight accepted lines, however fast the machine is.
        const auto result = runOn (grbl, sheetOf (200, "G1 F600"), recorder, [&grbl] { return grbl.gcodeLinesAccepted() >= 8; });
        EXPECT_EQ (result.message, alarmsOnReset ? stoppedAlarm : stoppedIdle);
        EXPECT_EQ (grbl.stateWord(), alarmsOnReset ? "Alarm" : "Idle");
        // Lines already sent when the cancel is noticed may still be accepted, so the bound is 30
        // and not 8. It is still far below the job's 203 lines.
        EXPECT_LT (grbl.gcodeLinesAccepted(), 30);
    }

    // Stop on its own, as the dialog asks for it while no job holds the port.
    FakeGrbl idle;
    const auto result = stopPort (idle.devicePath(), false);
    EXPECT_EQ (result.message, "Frame stopped. Device is idle.");
    EXPECT_TRUE (result.finished);
    // The hold goes out first and the status is asked for straight after it; the reset has to
    // appear as well, but its place is not fixed here.
    EXPECT_EQ (idle.realtimeBytes().substr (0, 2), "!?");
    EXPECT_NE (idle.realtimeBytes().find ('\x18'), std::string::npos);
}

// Without a controller that answers, a stop must be reported as unconfirmed, both at the end of
// the job and on a later retry. The retry's message is checked only at its start and end, which
// leaves the reason in between open.
TEST (VeltraGrblOnPort, AnUnpluggedDeviceNeverReadsAsStopped)
{
    auto options = fast (1.0);
    options.faults.hangUpAfterLine = 10;
    FakeGrbl grbl (options);
    LaserDriverRecorder recorder;
    const auto result = runOn (grbl, sheetOf (60, "G1 F3000"), recorder);
    EXPECT_EQ (result.message, "Sheet lost the USB connection. " + juce::String (VeltraLaserFrame::stopNotConfirmed));
    EXPECT_TRUE (result.stopUnconfirmed);

    const auto again = stopPort (grbl.devicePath(), true);
    EXPECT_TRUE (again.stopUnconfirmed);
    EXPECT_TRUE (again.message.startsWith ("Stop could not be confirmed. ")) << again.message;
    EXPECT_TRUE (again.message.endsWith (" Use the device's Stop control; you can retry Stop here.")) << again.message;

    // A port someone else holds cannot be stopped from here.
    FakeGrbl busy;
    // The holder keeps the port open until the test ends. The refused stop must leave no realtime
    // byte on the line, because the port belongs to someone else.
    Port holder;
    juce::String error;
    ASSERT_TRUE (holder.open (busy.devicePath(), error));
    const auto refused = stopPort (busy.devicePath(), true);
    EXPECT_EQ (refused.message, "Stop could not be confirmed. Cannot open USB port. Close other laser apps and check the cable "
                                "or port permissions. Use the device's Stop control; you can retry Stop here.");
    EXPECT_TRUE (refused.stopUnconfirmed);
    EXPECT_TRUE (busy.realtimeBytes().empty());
}

TEST (VeltraGrblOnPort, LostAnswersAndLostLinesAreCountedNotHidden)
{
    struct Case { const char* name; std::function<void (FakeGrbl::Faults&)> fault; int lost; };
    const Case cases[] = {
        { "answers", [] (FakeGrbl::Faults& f) { f.dropOkEvery = 7; }, 5 },
        { "lines", [] (FakeGrbl::Faults& f) { f.dropLineEvery = 9; }, 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto options = fast();
        c.fault (options.faults);
        FakeGrbl grbl (options);
        LaserDriverRecorder recorder;
        // 37 + 3 lines, short enough that the lost ones never fill the window.
        const auto result = runOn (grbl, sheetOf (37), recorder);
        EXPECT_EQ (result.message, "Sheet ended, but " + juce::String (c.lost) + " lines were never confirmed by the device - "
                                   "the USB link may have lost data. Check the work before removing the material. "
                                   "The laser and the air assist are off.");
        EXPECT_TRUE (recorder.saw ("Sheet recovered the USB link and is continuing."));
        EXPECT_EQ (grbl.gcodeLinesAccepted(), 42) << "the job's 40 lines, then M5 and M9";
        EXPECT_EQ (grbl.spindleWord(), "M5");
        EXPECT_EQ (grbl.coolantWord(), "M9");
        EXPECT_EQ (grbl.overflowedBytes(), 0);
    }
}
}

namespace
{
/** A sheet with the air assist and the laser on (M8, M4), then its end lines. On a controller
    whose laser mode is off M4 burns at its power even standing still, so a lost M5 leaves the
    laser burning, and a lost M9 the air pump running. */
VeltraLaserFrame::Plan sheetEndingWith (const juce::String& start, const juce::String& end)
{
    VeltraLaserFrame::Plan plan;
    plan.width = plan.height = 20.0;
    plan.isSheet = true;
    plan.gcode = "G21\nG90\n" + start + "M8\nG0 X1.000 Y1.000 S0 F3000.00\nM4 S0\nG1 X5.000 Y1.000 S128 F600.00\n"
                 "G1 X5.000 Y5.000 S128 F600.00\n" + end;
    return plan;
}

/** The end of a sheet as the planner writes it. */
VeltraLaserFrame::Plan sheetEndingWithTheLaserOn()
{
    return sheetEndingWith ("M5\n", "M5\nM5\nM9\n");
}

// In Grbl, setting 32 at 0 turns laser mode off, and setting 30 is the spindle value for full
// power, so S128 of 255 burns at about half power.
FakeGrbl::Options laserModeOff()
{
    auto options = fast();
    options.settings[30] = "255";
    options.settings[32] = "0";
    return options;
}
}

TEST (VeltraGrblOnPort, EndLinesLostOnTheLinkStillEndWithTheLaserConfirmedOff)
{
    auto options = laserModeOff();
    // The last three lines (M5, M5, M9) never reach the controller.
    options.faults.loseLinesFrom = 9;
    options.faults.loseLinesCount = 3;
    FakeGrbl grbl (options);
    LaserDriverRecorder recorder;
    const auto result = runOn (grbl, sheetEndingWithTheLaserOn(), recorder);

    EXPECT_TRUE (result.message.startsWith ("Sheet ended, but 3 lines were never confirmed")) << result.message;
    EXPECT_TRUE (result.message.endsWith (" The laser and the air assist are off.")) << result.message;
    EXPECT_FALSE (result.stopUnconfirmed);
    EXPECT_EQ (grbl.spindleWord(), "M5");
    EXPECT_EQ (grbl.coolantWord(), "M9");
    EXPECT_EQ (grbl.realtimeBytes().find ('\x18'), std::string::npos) << "the controller took M5 and M9";
    // What the controller told the driver last: nothing on.
    EXPECT_NE (lastReportOf (grbl).find ("|FS:0,0"), std::string::npos) << lastReportOf (grbl);
}

namespace
{
/** A sheet whose only M5 and M9 are its end lines. */
VeltraLaserFrame::Plan sheetEndingWithItsOutputs()
{
    return sheetEndingWith ({}, "M5\nM9\n");
}

/** Keeps the wire log as name.txt beside the review screenshots (VELTRA_SHOTS_DIR), for the record. */
void keepWireLog (const FakeGrbl& grbl, const juce::String& name)
{
    // Nothing is written unless the variable is set. A log of the same name from an earlier run is
    // replaced.
    const auto folder = juce::SystemStats::getEnvironmentVariable ("VELTRA_SHOTS_DIR", {});
    if (folder.isNotEmpty())
        juce::File (folder).getChildFile (name + ".txt").replaceWithText (FakeGrbl::formatWireLog (grbl.wireLog()));
}
}

// The map gives how many times a line with that text is lost. The plan holds M5 and M9 once each,
// so one loss takes the job's own line and the driver's repeat gets through. With M9 lost twice
// the repeat is gone too, and only then is a reset expected. The unconfirmed count covers the
// job's lines and not the repeats, so it stays 1 in that case.
TEST (VeltraGrblOnPort, EndLinesLostOnTheWireAreSentAgainAndEveryOutputEndsOff)
{
    struct Case { const char* name; std::map<std::string, int> lose; int unconfirmed; bool reset; };
    const Case cases[] = {
        { "M9 lost twice", { { "M9", 2 } }, 1, true },
        { "M5 lost", { { "M5", 1 } }, 1, false },
        { "both lost", { { "M5", 1 }, { "M9", 1 } }, 2, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto options = laserModeOff();
        options.faults.loseLineText = c.lose;
        FakeGrbl grbl (options);
        LaserDriverRecorder recorder;
        const auto result = runOn (grbl, sheetEndingWithItsOutputs(), recorder);
        // The log is saved before the checks, so it is there for a failing case too.
        keepWireLog (grbl, juce::String ("laser-wire-") + juce::String (c.name).replace (" ", "-"));

        EXPECT_EQ (result.message, "Sheet ended, but " + juce::String (c.unconfirmed)
                                       + (c.unconfirmed == 1 ? " line was" : " lines were")
                                       + " never confirmed by the device - the USB link may have lost data. Check the "
                                         "work before removing the material. The laser and the air assist are off.");
        EXPECT_FALSE (result.stopUnconfirmed);
        EXPECT_EQ (grbl.spindleWord(), "M5");
        EXPECT_EQ (grbl.coolantWord(), "M9");
        EXPECT_EQ (grbl.realtimeBytes().find ('\x18') != std::string::npos, c.reset);
        EXPECT_LE (grbl.peakUnacknowledgedBytes(), controllerBufferBytes);
        EXPECT_EQ (grbl.overflowedBytes(), 0);
        // What the controller said last: nothing on.
        EXPECT_EQ (lastReportOf (grbl).find ("|A:"), std::string::npos) << lastReportOf (grbl);
    }
}

// Here no line is lost: the controller answers, but one output stays on. The message therefore
// begins with "Sheet finished." and not with a count of unconfirmed lines, and the result still
// has to be marked as unconfirmed.
TEST (VeltraGrblOnPort, AnOutputThatWillNotGoOffIsNamedAndThePortClosed)
{
    struct Case { const char* name; bool laserStuck; const char* spindle; const char* coolant; juce::String message; };
    const Case cases[] = {
        { "laser", true, "M4", "M9", laserNotConfirmedOff },
        { "air assist", false, "M5", "M8", outputsNotConfirmedOff (true, false) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto options = laserModeOff();
        options.faults.laserStuckOn = c.laserStuck;
        // Exactly one output sticks in each case, so the message must name that one while the
        // other is seen to go off.
        options.faults.airStuckOn = ! c.laserStuck;
        FakeGrbl grbl (options);
        LaserDriverRecorder recorder;
        const auto result = runOn (grbl, c.laserStuck ? sheetEndingWithTheLaserOn() : sheetEndingWithItsOutputs(), recorder);

        EXPECT_EQ (result.message, "Sheet finished. " + c.message);
        EXPECT_TRUE (result.stopUnconfirmed);
        EXPECT_EQ (grbl.spindleWord(), c.spindle);
        EXPECT_EQ (grbl.coolantWord(), c.coolant);
        EXPECT_NE (grbl.realtimeBytes().find ('\x18'), std::string::npos) << "M5 or M9 did not take: the reset was tried";

        // The port was let go: Retry Stop can open it, and still says what it sees.
        const auto retried = stopPort (grbl.devicePath(), true);
        EXPECT_TRUE (retried.stopUnconfirmed);
        // The retry reports the same output as the job did, without the "Sheet finished." in
        // front, since no job ran this time.
        EXPECT_EQ (retried.message, c.message);
    }
}

// Such a controller accepts M5 and M9 but its status cannot show that the outputs went off, so the
// driver has to send a reset even after a job without faults. If the reset takes, the job ends as
// idle; if it is ignored, the result must stay unconfirmed.
TEST (VeltraGrblOnPort, ABoardWithoutTheOutputsFieldIsConfirmedOffByItsResetAlone)
{
    for (bool resetLost : { false, true })
    {
        SCOPED_TRACE (resetLost ? "reset lost" : "resets");
        auto options = laserModeOff();
        options.outputsInStatus = false;
        options.faults.ignoresReset = resetLost;
        FakeGrbl grbl (options);
        LaserDriverRecorder recorder;
        const auto result = runOn (grbl, sheetEndingWithItsOutputs(), recorder);
        EXPECT_EQ (result.message, resetLost ? "Sheet finished. " + outputsNotConfirmedOff (false, false)
                                             : juce::String ("Sheet finished. Device is idle."));
        EXPECT_EQ (result.stopUnconfirmed, resetLost);
        // Checked in both cases: the reset byte must have been sent even where the controller
        // ignores it.
        EXPECT_NE (grbl.realtimeBytes().find ('\x18'), std::string::npos);
        EXPECT_EQ (grbl.sentBytes().find ("|Ov:"), std::string::npos);
    }
}
