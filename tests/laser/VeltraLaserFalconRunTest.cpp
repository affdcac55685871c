// The networked-laser driver over real HTTP against the fake Falcon on 127.0.0.1, in real time.

#include "LaserDriverRecorder.h"
#include "ScriptedFalcon.h"
#include "laser/VeltraLaserFrameDriver.h"
#include "laser/fakes/FakeFalcon.h"
#include "laser/transport/VeltraLaserHttp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace
{
using Reply = FakeFalcon::Reply;

const VeltraLaserFrame::Cancel never = [] { return false; };
// Uses the scripted device's clock, so busyUntil and the measured times can be compared.
double nowMs() { return ScriptedFalcon::nowMs(); }

// Builds a small job. The sheet flag decides whether the driver starts it as a sheet or previews
// it as a frame.
VeltraLaserFrame::Plan planOf (bool sheet)
{
    VeltraLaserFrame::Plan plan;
    plan.width = plan.height = 40.0;
    plan.isSheet = sheet;
    plan.gcode = "G21\nG90\nG0 X10 Y10\nM3 S0\nG1 X50 F3000\nM5\n";
    plan.estimatedSeconds = 1.0;
    return plan;
}

//==============================================================================
TEST (VeltraFalconOverHttp, RunsASheetAndLowersTheTray)
{
    ScriptedFalcon device;
    const auto plan = planOf (true);
    EXPECT_EQ (device.run (plan).message, "Sheet finished. Tray lowered 30.0 mm. Device is idle.");

    // The idle state is read both before and after the upload, so a device that became busy in the
    // meantime is not started. The work area and the tray position are read before the Jog because
    // its distance depends on them.
    const std::vector<std::string> expected { "GET /system/getDeviceModel", "GET /work/state", "POST /work/upload?action=upload",
                                              "GET /work/state", "GET /work/start", "GET /work/state", "GET /work/getWorkArea",
                                              "GET /work/mpos", "GET /work/state", "POST /work/Jog" };
    // paths() lists consecutive repeats once, so the number of polls does not matter. Only the
    // beginning is compared, since more requests follow the Jog.
    const auto seen = device.paths();
    ASSERT_GT (seen.size(), expected.size());
    EXPECT_EQ (std::vector<std::string> (seen.begin(), seen.begin() + (long) expected.size()), expected);

    const auto requests = device.falcon.requests();
    for (const auto& r : requests)
    {
        if (r.path == "/work/upload?action=upload")
        {
            EXPECT_EQ (r.body, plan.gcode.toStdString());
            EXPECT_NE (r.head.find ("Content-Type: application/octet-stream"), std::string::npos);
        }
        if (r.path == "/work/Jog")
        {
            // A negative distance lowers the tray. The value is the full 30 mm of travel the
            // device reports.
            EXPECT_EQ (r.body, R"({"axis":2,"distance":-30.000,"speed":1000})");
            EXPECT_NE (r.head.find ("Content-Type: application/json"), std::string::npos);
        }
    }
    // About twice a second while the sheet runs.
    const auto gaps = device.stateGapsAfter ("/work/start");
    ASSERT_GE (gaps.size(), 2u);
    for (double gap : gaps)
    {
        // Slightly below the 500 ms step to allow for timer rounding; the upper bound leaves room
        // for the request itself on a loaded machine.
        EXPECT_GE (gap, 490.0);
        EXPECT_LT (gap, 800.0);
    }
    EXPECT_TRUE (device.recorder.saw ("Sheet finished. Lowering tray 30.0 mm (available travel)..."));
    // A job that ends normally is not followed by a stop.
    EXPECT_EQ (device.falcon.countRequests ("/work/stop"), 0);
}

TEST (VeltraFalconOverHttp, FramesWithQuickPollsAndFocusesWithoutUpload)
{
    ScriptedFalcon frame;
    // At about 250 ms per poll, 900 ms of motion leaves enough state reads for at least two gaps.
    frame.actionMs = 900.0;
    EXPECT_EQ (frame.run (planOf (false)).message, "Frame finished. Device is idle.");
    EXPECT_EQ (frame.paths(), (std::vector<std::string> { "GET /system/getDeviceModel", "GET /work/state",
                                                          "POST /work/upload?action=upload", "GET /work/state",
                                                          "GET /work/preview", "GET /work/state" }));
    const auto gaps = frame.stateGapsAfter ("/work/preview");
    ASSERT_GE (gaps.size(), 2u);
    for (double gap : gaps)
    {
        EXPECT_GE (gap, 240.0);
        EXPECT_LT (gap, 500.0);
    }

    ScriptedFalcon focus;
    focus.actionMs = 300.0;
    // True selects AutoFocus, which uploads nothing, so an empty plan will do.
    EXPECT_EQ (focus.run (VeltraLaserFrame::Plan(), true).message, "AutoFocus finished. Device is idle.");
    EXPECT_EQ (focus.paths(), (std::vector<std::string> { "GET /system/getDeviceModel", "GET /work/state", "GET /work/probe",
                                                          "GET /work/state" }));

    // Without an explicit result of 0 the probe is not trusted, and what it started is stopped.
    ScriptedFalcon unsure;
    unsure.actionMs = 300.0;
    // The reply reports no error but has no result field. The two spaces in the message below
    // surround the place where an error text would stand.
    unsure.startReply = R"({"errorcode":0})";
    EXPECT_EQ (unsure.run (VeltraLaserFrame::Plan(), true).message,
               "AutoFocus could not be confirmed.  AutoFocus stopped. Device is idle.");
    EXPECT_EQ (unsure.falcon.countRequests ("/work/stop"), 1);
}

TEST (VeltraFalconOverHttp, RefusesOtherModelsAndUnconfirmedMotion)
{
    // The model must match in full and in case: the first name is merely the beginning of the
    // accepted one, the second differs only in capitals.
    for (const char* model : { "Creality Falcon A1", "creality falcon a1c" })
    {
        ScriptedFalcon device;
        device.model = model;
        EXPECT_EQ (device.run (planOf (true)).message, "Sheet requires a verified Falcon A1C at this address. ");
        EXPECT_EQ (device.paths(), std::vector<std::string> { "GET /system/getDeviceModel" });
    }

    ScriptedFalcon idle;
    // The start is accepted but the state stays idle. The driver gives the frame two seconds to
    // show motion, then sends a stop because it cannot tell what the device did.
    idle.actionMs = 0.0;
    const double start = nowMs();
    EXPECT_EQ (idle.run (planOf (false)).message, "Frame motion was not confirmed. Frame stopped. Device is idle.");
    EXPECT_GE (nowMs() - start, 2000.0);
    EXPECT_EQ (idle.falcon.countRequests ("/work/stop"), 1);

    ScriptedFalcon cover;
    // Here the device itself refuses the start and stays idle, so there is nothing to stop.
    cover.startReply = R"({"errorcode":0,"payload":{"result":1001315}})";
    cover.actionMs = 0.0;
    EXPECT_EQ (cover.run (planOf (true)).message, "Sheet failed. Close the Falcon's cover, then try again (1001315). ");
    EXPECT_EQ (cover.falcon.countRequests ("/work/stop"), 0);
}

TEST (VeltraFalconOverHttp, StopsAndWaitsTwoSecondsForIdle)
{
    ScriptedFalcon device;
    // Keeps the fake busy long past the stop window, as if the stop had no effect.
    device.busyUntil = nowMs() + 60000.0;
    const auto request = VeltraLaserHttp::requestFunctionFor (device.falcon.endpoint());
    const double start = nowMs();
    // The second argument selects the AutoFocus wording; when it is false, the third chooses
    // between "Sheet" and "Frame".
    const auto result = VeltraLaserFrame::stop (request, false, true);
    const double took = nowMs() - start;
    EXPECT_EQ (result.message, VeltraLaserFrame::stopNotConfirmed);
    EXPECT_TRUE (result.stopUnconfirmed);
    EXPECT_GE (took, 2000.0);
    EXPECT_LT (took, 3500.0);
    const auto paths = device.paths();
    ASSERT_EQ (paths.size(), 2u);
    EXPECT_EQ (paths[0], "GET /work/stop");
    EXPECT_EQ (paths[1], "GET /work/state");
    // At least ten state reads within about two seconds, although paths() shows them as one entry.
    EXPECT_GE (device.falcon.countRequests ("/work/state"), 10);

    ScriptedFalcon settles;
    // Becomes idle well inside the two-second window, so the stop is confirmed.
    settles.busyUntil = nowMs() + 400.0;
    EXPECT_EQ (VeltraLaserFrame::stop (VeltraLaserHttp::requestFunctionFor (settles.falcon.endpoint()), false, false).message,
               "Frame stopped. Device is idle.");
}
}
