// The networked-laser driver against a device in virtual time behind a scripted request
// function, so its 24 h, 30 s, 10 s and 2 s windows pass at once.

#include "LaserDriverRecorder.h"
#include "laser/VeltraLaserFrameDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
using namespace VeltraLaserFrame;

const Cancel never = [] { return false; };
// The end of a message after a confirmed stop. Tests put "Sheet" or "Frame" in front of it.
const juce::String stopped = " stopped. Device is idle.";

// The smallest accepted reply that carries a state. In these tests 2 is idle and 8 is busy.
std::string stateReply (int state)
{
    return "{\"errorcode\":0,\"payload\":{\"state\":" + std::to_string (state) + "}}";
}

/** A Falcon whose job runs for jobMs of virtual time after its start request. */
struct VirtualFalcon
{
    std::string model = "Creality Falcon A1C";
    // The time each request takes on the virtual clock. It adds to the driver's waits, so a 500 ms
    // poll step shows up as 505 ms between reads.
    double requestMs = 5.0;
    double jobMs = 3000.0;
    // Height above the tray's lower limit, which is also the travel left: at 30.0 the driver can
    // lower it by 30 mm.
    double trayZ = 30.0;
    std::string area = "150*150*148mm";
    // Sets how long a Jog keeps the device busy: 30 mm at 10 mm/s takes 3000 ms.
    double trayMmPerSecond = 10.0;
    // When false, a Jog is accepted and takes its usual time, but the height stays the same.
    bool trayMoves = true;
    /** Replaces the reply of a path (the error text may be set). */
    std::map<std::string, std::function<juce::String (juce::String& error)>> replies;
    /** Overrides the state at a moment (-100 keeps the default). */
    std::function<int (double)> stateAt;

    // Virtual milliseconds. Time passes only through requests, waits and what a test adds itself,
    // so the results do not depend on the machine's load.
    double clock = 0.0;
    // paths, times and bodies grow together: the same index in each describes one request. POST
    // requests are logged with a "POST " prefix.
    std::vector<std::string> paths;
    std::vector<double> times;
    std::vector<std::string> bodies;

    // Gives the driver this clock. A wait returns at once after advancing it, so a day's limit
    // costs no real time. The functions point to this object, so it must outlive the run.
    Timing timing()
    {
        Timing t;
        t.now = [this] { return clock; };
        t.wait = [this] (int ms) { clock += ms; };
        return t;
    }

    Request request()
    {
        // The cancel argument is ignored: a request here runs to its end, and a cancel is noticed
        // by the driver between requests.
        return [this] (const char* path, const juce::String& body, bool post, const Cancel&, juce::String& error) -> juce::String
        {
            // The clock moves first, so the logged time and the state in the reply both belong to
            // the moment the request completes.
            clock += requestMs;
            paths.push_back (std::string (post ? "POST " : "") + path);
            times.push_back (clock);
            bodies.push_back (body.toStdString());
            // Looked up by the bare path, without the "POST " prefix used in the log. A scripted
            // reply replaces answer() entirely, so a scripted start does not make the device busy
            // unless the test also sets stateAt.
            const auto scripted = replies.find (path);
            if (scripted != replies.end())
                return scripted->second (error);
            return answer (path, body);
        };
    }

    int state() const
    {
        // stateAt outranks the running job. -100 means no override; -1 could not serve for that
        // because a test uses it as a state.
        const int forced = stateAt ? stateAt (clock) : -100;
        if (forced != -100)
            return forced;
        if (clock < busyUntil)
            return 8;
        return 2;
    }

private:
    juce::String answer (const std::string& path, const juce::String& body)
    {
        if (path == "/system/getDeviceModel")
            return "{\"errorcode\":0,\"payload\":{\"deviceModel\":\"" + model + "\"}}";
        if (path == "/work/state")
            return stateReply (state());
        if (path == "/work/start" || path == "/work/preview" || path == "/work/probe")
        {
            // With jobMs at 0 the device is idle again by the next state read, as if it had not
            // moved.
            busyUntil = clock + jobMs;
            return "{\"errorcode\":0,\"payload\":{\"result\":0}}";
        }
        if (path == "/work/getWorkArea")
            return "{\"errorcode\":0,\"payload\":{\"area\":\"" + area + "\"}}";
        if (path == "/work/mpos")
        {
            double z = trayZ;
            // trayZ already holds the target during a Jog, so the height is worked out from the
            // time left. Going from 30 to 0 in 3000 ms, with 1500 ms left: 30 - 30 * (1 - 0.5) =
            // 15.
            if (clock < busyUntil && trayMoves)
                z = trayFrom - (trayFrom - trayZ) * (1.0 - (busyUntil - clock) / (busyUntil - jogAt));
            return "{\"errorcode\":0,\"payload\":{\"mpos\":\"<75.000,75.000," + std::to_string (z) + ",0.000>\"}}";
        }
        if (path == "/work/Jog")
        {
            const auto parsed = juce::JSON::parse (body);
            const double distance = parsed.getProperty ("distance", 0.0);
            // Keep the old height as the start of the movement before trayZ takes the new one.
            trayFrom = trayZ;
            jogAt = clock;
            busyUntil = clock + std::abs (distance) / trayMmPerSecond * 1000.0;
            if (trayMoves)
                trayZ += distance;
            return "{\"errorcode\":0}";
        }
        return "{\"errorcode\":0}";
    }

    double busyUntil = 0.0, trayFrom = 0.0, jogAt = 0.0;
};

// A 50 mm job. The estimate matters only to tests that look at progress and remaining time.
Plan planOf (bool sheet, double estimate = 0.0)
{
    Plan plan;
    plan.width = plan.height = 50.0;
    plan.gcode = "G21\nG90\nG0 X10 Y10\n";
    plan.isSheet = sheet;
    plan.estimatedSeconds = estimate;
    return plan;
}

// Runs the driver once against its own virtual device and returns the finished update. The
// device's log and the recorder belong to that one run, so tests create a new FalconRun for each.
struct FalconRun
{
    Update operator() (const Plan& plan, bool autoFocus = false, const Cancel& cancel = never)
    {
        VeltraLaserFrame::run (plan, cancel, recorder.callback(), falcon.request(), autoFocus, falcon.timing());
        return recorder.finished();
    }

    // Merges consecutive repeats, so a test can compare the order of steps without knowing how
    // often the state was polled: start, state, state, area becomes start, state, area. A path
    // that returns later is listed again.
    std::vector<std::string> pathsWithoutRepeats() const
    {
        std::vector<std::string> seen;
        for (const auto& p : falcon.paths)
            if (seen.empty() || seen.back() != p)
                seen.push_back (p);
        return seen;
    }

    // Collects the times between consecutive requests for path in the first unbroken series after
    // the given request. It stops at the next different path, so the state reads that follow a Jog
    // are not mixed with those of the job.
    std::vector<double> gapsBetween (const std::string& path, const std::string& after) const
    {
        std::vector<double> gaps;
        bool started = false;
        // Negative until the first read, which therefore sets a starting point and yields no gap.
        double last = -1.0;
        for (size_t i = 0; i < falcon.paths.size(); ++i)
        {
            if (falcon.paths[i] == after)
                started = true;
            else if (started && falcon.paths[i] == path)
            {
                if (last >= 0.0)
                    gaps.push_back (falcon.times[i] - last);
                last = falcon.times[i];
            }
            else if (started && falcon.paths[i] != path)
                break;
        }
        return gaps;
    }

    VirtualFalcon falcon;
    LaserDriverRecorder recorder;
};

//==============================================================================
TEST (VeltraFalconReplies, AcceptReadAndExplainReplies)
{
    // ok, state, error and rejected are what the four reply functions must return for the same
    // text. rejected is true only where the device gives a readable error code; an unreadable
    // reply does not tell what the device decided.
    struct Case { const char* reply; bool ok; int state; const char* error; bool rejected; };
    // Codes and states must be JSON integers that fit 32 bits. 4294967298 is 2^32 + 2 and would
    // turn into 2, the idle state, if it were cut to 32 bits; 2147483648 is one too many for an
    // int. A bad state alone leaves the reply accepted with state -1, while a bad result or
    // errorcode makes it invalid. If both codes report an error, the result is named: 7 and 9 give
    // "error 9".
    const Case cases[] = {
        { R"({"errorcode":0})", true, -1, "Invalid device reply.", false },
        { R"({"errorcode":0,"payload":{"state":2}})", true, 2, "Invalid device reply.", false },
        { R"({"errorcode":0,"payload":{"result":0,"state":12}})", true, 12, "Invalid device reply.", false },
        { R"({"errorcode":0,"payload":{"state":"2"}})", true, -1, "Invalid device reply.", false },
        { R"({"errorcode":0,"payload":{"state":2.0}})", true, -1, "Invalid device reply.", false },
        { R"({"errorcode":0,"payload":{"state":4294967298}})", true, -1, "Invalid device reply.", false },
        { R"({"errorcode":0,"payload":{"result":1001315,"state":2}})", false, -1,
          "Close the Falcon's cover, then try again (1001315).", true },
        { R"({"errorcode":0,"payload":{"result":"0"}})", false, -1, "Invalid device reply.", false },
        { R"({"errorcode":0,"payload":{"result":0.0}})", false, -1, "Invalid device reply.", false },
        { R"({"errorcode":7,"payload":{"state":2}})", false, -1, "Falcon reported error 7.", true },
        { R"({"errorcode":-3,"payload":{"result":0}})", false, -1, "Falcon reported error -3.", true },
        { R"({"errorcode":7,"payload":{"result":9}})", false, -1, "Falcon reported error 9.", true },
        { R"({"errorcode":"0"})", false, -1, "Invalid device reply.", false },
        { R"({"errorcode":0.0})", false, -1, "Invalid device reply.", false },
        { R"({"errorcode":2147483648})", false, -1, "Invalid device reply.", false },
        { R"({"payload":{"state":2}})", false, -1, "Invalid device reply.", false },
        { R"({"errorcode":12345678901234567890123})", false, -1, "Invalid device reply.", false },
        { "[0]", false, -1, "Invalid device reply.", false },
        { "not json", false, -1, "Invalid device reply.", false },
        { "", false, -1, "Invalid device reply.", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reply);
        EXPECT_EQ (falconReplyOk (c.reply), c.ok);
        EXPECT_EQ (falconReplyState (c.reply), c.state);
        EXPECT_EQ (falconReplyError (c.reply), c.error);
        EXPECT_EQ (falconReplyRejected (c.reply), c.rejected);
    }
    // Stricter than falconReplyOk(), which accepts a reply with no result. AutoFocus depends on
    // this difference.
    EXPECT_TRUE (falconReplyResultIsZero (R"({"errorcode":0,"payload":{"result":0}})"));
    EXPECT_FALSE (falconReplyResultIsZero (R"({"errorcode":0,"payload":{}})"));
    EXPECT_FALSE (falconReplyResultIsZero (R"({"errorcode":0})"));
}

TEST (VeltraFalconReplies, ReadsNumbersStrictly)
{
    struct Case { const char* text; bool ok; double value; };
    // Plain decimals with an optional minus and surrounding spaces are accepted; exponents, plus
    // signs, hex, commas and named values are not. The long number at the end is refused although
    // it consists of digits alone.
    const Case cases[] = {
        { "30", true, 30.0 }, { " -1.5 ", true, -1.5 }, { "0.05", true, 0.05 }, { ".5", true, 0.5 }, { "7.", true, 7.0 },
        { "-0", true, 0.0 },
        { "", false, 0 }, { " ", false, 0 }, { "-", false, 0 }, { ".", false, 0 }, { "+1", false, 0 }, { "1e3", false, 0 },
        { "1-2", false, 0 }, { "1.2.3", false, 0 }, { "0x10", false, 0 }, { "1 2", false, 0 }, { "nan", false, 0 },
        { "inf", false, 0 }, { "1,5", false, 0 }, { "--1", false, 0 },
        { "1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
          "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
          "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000", false, 0 },
    };
    for (const auto& c : cases)
    {
        // A starting value that no case expects, so a parser that returned true without storing a
        // number would fail the comparison.
        double value = -99.0;
        EXPECT_EQ (parseStrictNumber (c.text, value), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ (value, c.value) << c.text;
    }
}

TEST (VeltraFalconReplies, ReadsTheWorkAreaAndTheTrayPosition)
{
    auto areaReply = [] (const std::string& area) { return "{\"errorcode\":0,\"payload\":{\"area\":\"" + area + "\"}}"; };
    struct AreaCase { std::string area; bool ok; double z; };
    // The bed must be exactly 150 by 150 and the depth above 0 and at most 148, with the unit in
    // either case. 148 passes and 148.001 does not. "1e1" fails because the fields follow the
    // strict number rules above.
    const AreaCase areas[] = {
        { "150*150*148mm", true, 148.0 }, { "150*150*30MM", true, 30.0 }, { " 150 * 150.0 * 0.001 Mm", true, 0.001 },
        { "150*150*148.001mm", false, 0 }, { "150*150*0mm", false, 0 }, { "150*150*-5mm", false, 0 },
        { "151*150*30mm", false, 0 }, { "150*149.9*30mm", false, 0 }, { "150*150*30", false, 0 },
        { "150*150mm", false, 0 }, { "150*150*30*1mm", false, 0 }, { "150*150*1e1mm", false, 0 }, { "mm", false, 0 },
    };
    for (const auto& c : areas)
    {
        double z = -1.0;
        EXPECT_EQ (parseWorkArea (areaReply (c.area), z), c.ok) << c.area;
        if (c.ok)
            EXPECT_EQ (z, c.z) << c.area;
    }
    double z = -1.0;
    // An area is not used when the reply itself reports an error, however well formed it is. The
    // next line covers an area that is a number instead of text.
    EXPECT_FALSE (parseWorkArea (R"({"errorcode":1,"payload":{"area":"150*150*30mm"}})", z));
    EXPECT_FALSE (parseWorkArea (R"({"errorcode":0,"payload":{"area":150}})", z));

    auto mposReply = [] (const std::string& mpos) { return "{\"errorcode\":0,\"payload\":{\"mpos\":\"" + mpos + "\"}}"; };
    // limit is the greatest height allowed, which depends on the device's work area: a height of
    // 31 fails with a limit of 30.
    struct PositionCase { std::string mpos; double limit; bool ok; double z; };
    // Four numbers in angle brackets. X and Y must lie in 0 to 150 and Z in 0 to limit, ends
    // included. The fourth must be a number, but its value is not limited, as -7 shows.
    const PositionCase positions[] = {
        { "<75.000,75.000,30.000,0.000>", 148.0, true, 30.0 }, { "<0,0,0,-7>", 148.0, true, 0.0 },
        { "<150,150,148,0>", 148.0, true, 148.0 }, { "<150,150,148.001,0>", 148.0, false, 0 },
        { "<150.001,0,1,0>", 148.0, false, 0 }, { "<0,-0.001,1,0>", 148.0, false, 0 }, { "<0,0,-0.001,0>", 148.0, false, 0 },
        { "<0,0,31,0>", 30.0, false, 0 }, { "<0,0,1>", 148.0, false, 0 }, { "<0,0,1,0,0>", 148.0, false, 0 },
        { "0,0,1,0", 148.0, false, 0 }, { "<0,0,1,x>", 148.0, false, 0 }, { "<0,0,,0>", 148.0, false, 0 }, { "<>", 148.0, false, 0 },
    };
    for (const auto& c : positions)
    {
        double at = -1.0;
        EXPECT_EQ (parseMachinePosition (mposReply (c.mpos), c.limit, at), c.ok) << c.mpos;
        if (c.ok)
            EXPECT_EQ (at, c.z) << c.mpos;
    }
}

//==============================================================================
TEST (VeltraFalconRun, SheetUploadsStartsPollsAndLowersTheTray)
{
    FalconRun run;
    // The estimate of 2 s is shorter than the 3 s job on purpose: the last part of the run tests
    // the cap on progress and the zero floor on remaining time.
    const auto plan = planOf (true, 2.0);
    const auto result = run (plan);
    EXPECT_EQ (result.message, "Sheet finished. Tray lowered 30.0 mm. Device is idle.");
    EXPECT_FALSE (result.stopUnconfirmed);
    const std::vector<std::string> expected { "/system/getDeviceModel", "/work/state", "POST /work/upload?action=upload",
                                              "/work/state", "/work/start", "/work/state", "/work/getWorkArea", "/work/mpos",
                                              "/work/state", "POST /work/Jog" };
    const auto seen = run.pathsWithoutRepeats();
    ASSERT_GE (seen.size(), expected.size());
    // Compares the beginning only, because the driver goes on reading the device after the Jog.
    EXPECT_EQ (std::vector<std::string> (seen.begin(), seen.begin() + (long) expected.size()), expected);
    // The third request is the upload, after the model and the first state read.
    EXPECT_EQ (run.falcon.bodies[2], plan.gcode.toStdString());
    const auto jog = std::find (run.falcon.paths.begin(), run.falcon.paths.end(), "POST /work/Jog");
    // The position in paths also finds the body, since both logs share their indexes.
    EXPECT_EQ (run.falcon.bodies[(size_t) (jog - run.falcon.paths.begin())], R"({"axis":2,"distance":-30.000,"speed":1000})");

    // The job's state is read about every half second; the first read follows the start at once.
    const auto gaps = run.gapsBetween ("/work/state", "/work/start");
    ASSERT_GE (gaps.size(), 4u);
    // 500 ms of waiting plus 5 ms for the request. Virtual time has no jitter, so the comparison
    // can be exact.
    for (double gap : gaps)
        EXPECT_EQ (gap, 505.0);

    EXPECT_TRUE (run.recorder.saw ("Uploading sheet toolpaths..."));
    EXPECT_TRUE (run.recorder.saw ("Starting sheet - engraving first, outline last."));
    EXPECT_TRUE (run.recorder.saw ("Sheet finished. Checking available tray travel..."));
    EXPECT_TRUE (run.recorder.saw ("Sheet finished. Lowering tray 30.0 mm (available travel)..."));
    int progressReports = 0;
    for (const auto& u : run.recorder.all())
        if (u.message == "Processing sheet - engraving first, outside cut last.")
        {
            ++progressReports;
            // Progress stays below 1 while the job runs, even when it takes longer than estimated:
            // at 2.5 s of an estimated 2 s the plain ratio would be 1.25.
            EXPECT_LE (u.progress, 0.99);
            EXPECT_GE (u.progress, 0.0);
            EXPECT_NEAR (u.remainingSeconds, std::max (0.0, 2.0 - u.elapsedSeconds), 1e-9);
        }
    EXPECT_EQ (progressReports, 3);   // a 3 s job, one report a second
}

TEST (VeltraFalconRun, FrameAndAutoFocusTakeTheirOwnRequests)
{
    FalconRun frame;
    frame.falcon.jobMs = 1500.0;
    EXPECT_EQ (frame (planOf (false)).message, "Frame finished. Device is idle.");
    EXPECT_EQ (frame.pathsWithoutRepeats(), (std::vector<std::string> { "/system/getDeviceModel", "/work/state",
                                                                        "POST /work/upload?action=upload", "/work/state",
                                                                        "/work/preview", "/work/state" }));
    // 250 ms of waiting plus 5 ms for the request, twice as frequent as for a sheet.
    for (double gap : frame.gapsBetween ("/work/state", "/work/preview"))
        EXPECT_EQ (gap, 255.0);
    EXPECT_TRUE (frame.recorder.saw ("Uploading the laser-off frame..."));
    EXPECT_TRUE (frame.recorder.saw ("Framing the outline bounds - laser off."));

    // AutoFocus needs no plan, skips the upload and is done at the first idle after the probe.
    FalconRun focus;
    // No motion is visible at all. A frame or sheet in this situation is reported as unconfirmed,
    // but the probe's explicit zero result is enough for AutoFocus.
    focus.falcon.jobMs = 0.0;
    EXPECT_EQ (focus (Plan(), true).message, "AutoFocus finished. Device is idle.");
    EXPECT_EQ (focus.falcon.paths, (std::vector<std::string> { "/system/getDeviceModel", "/work/state", "/work/probe", "/work/state" }));
    EXPECT_TRUE (focus.recorder.saw ("AutoFocus is adjusting the bed height."));
}

TEST (VeltraFalconRun, OnlyAutoFocusNeedsAnExplicitZeroResult)
{
    for (const char* path : { "/work/start", "/work/preview", "/work/probe" })
    {
        SCOPED_TRACE (path);
        FalconRun run;
        run.falcon.jobMs = 600.0;
        // The scripted reply bypasses the fake's own start, so it also has to imitate the motion:
        // busy for 600 ms from this moment, then back to the default state.
        run.falcon.replies[path] = [&run] (juce::String&)
        {
            const double until = run.falcon.clock + 600.0;
            run.falcon.stateAt = [until] (double now) { return now < until ? 8 : -100; };
            return juce::String ("{\"errorcode\":0}");
        };
        // The device runs anyway, so a stop finds it busy until the job's end.
        const bool autoFocus = std::string (path) == "/work/probe";
        // Only "/work/start" needs a sheet plan; the preview takes a frame, and the probe ignores
        // the plan.
        const auto result = run (planOf (std::string (path) == "/work/start"), autoFocus);
        if (autoFocus)
        {
            EXPECT_EQ (result.message, "AutoFocus could not be confirmed.  AutoFocus stopped. Device is idle.");
            // Index 3 follows the model, state and probe requests: the stop goes out at once, with
            // no polling in between.
            EXPECT_EQ (run.falcon.paths[3], "/work/stop");
        }
        else
        {
            // For a sheet or a frame a reply without a result is accepted, and the motion seen
            // while polling confirms the start.
            EXPECT_TRUE (result.message.contains ("finished")) << result.message;
        }
    }
}

TEST (VeltraFalconRun, RefusesBeforeTouchingTheDevice)
{
    struct Case
    {
        const char* name;
        // Spoils one step before the start; everything else on the device behaves normally.
        std::function<void (VirtualFalcon&)> setUp;
        juce::String message;
    };
    // Ends in a space, after which the driver puts the request's error text if there is one, as in
    // the "no answer" case.
    const auto modelRefused = juce::String ("Sheet requires a verified Falcon A1C at this address. ");
    const Case cases[] = {
        { "A1", [] (VirtualFalcon& f) { f.model = "Creality Falcon A1"; }, modelRefused },
        { "lower-case A1C", [] (VirtualFalcon& f) { f.model = "creality falcon a1c"; }, modelRefused },
        { "another make", [] (VirtualFalcon& f) { f.model = "Laser 3000"; }, modelRefused },
        { "no answer", [] (VirtualFalcon& f) { f.replies["/system/getDeviceModel"] = [] (juce::String& e) { e = "Device did not answer."; return juce::String(); }; },
          modelRefused + "Device did not answer." },
        { "busy", [] (VirtualFalcon& f) { f.stateAt = [] (double) { return 8; }; },
          "Falcon is not idle or its state is unavailable. Resolve this on the device before continuing. " },
        { "state unreadable", [] (VirtualFalcon& f) { f.replies["/work/state"] = [] (juce::String& e) { e = "Timed out."; return juce::String(); }; },
          "Falcon is not idle or its state is unavailable. Resolve this on the device before continuing. Timed out." },
        { "upload refused", [] (VirtualFalcon& f) { f.replies["/work/upload?action=upload"] = [] (juce::String&) { return juce::String (R"({"errorcode":5})"); }; },
          "Sheet upload failed; device was not started. Falcon reported error 5." },
        { "upload lost", [] (VirtualFalcon& f) { f.replies["/work/upload?action=upload"] = [] (juce::String& e) { e = "Connection lost."; return juce::String(); }; },
          "Sheet upload failed; device was not started. Connection lost." },
        { "busy after upload", [] (VirtualFalcon& f) { f.replies["/work/upload?action=upload"] = [&f] (juce::String&) { f.stateAt = [] (double) { return 8; }; return juce::String (R"({"errorcode":0})"); }; },
          "Device stopped being idle after upload; job was not started." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FalconRun run;
        c.setUp (run.falcon);
        EXPECT_EQ (run (planOf (true)).message, c.message);
        // A stop would be wrong here as well as a start: in the "busy" case the device is running
        // something this driver did not begin.
        for (const auto& path : run.falcon.paths)
        {
            EXPECT_NE (path, "/work/start");
            EXPECT_NE (path, "/work/stop");
        }
    }

    // A plan without G-code is refused before a single request is made.
    FalconRun empty;
    auto plan = planOf (false);
    plan.gcode.clear();
    EXPECT_EQ (empty (plan).message, "No valid sheet outline to frame.");
    EXPECT_TRUE (empty.falcon.paths.empty());

    // A cancel after each request before the start.
    for (size_t after = 1; after <= 4; ++after)
    {
        FalconRun run;
        // The cancel turns true once the given number of requests has been made. The four are
        // model, state, upload and state; the count below shows that neither another request nor a
        // stop follows.
        const auto result = run (planOf (false), false, [&run, after] { return run.falcon.paths.size() >= after; });
        EXPECT_EQ (result.message, "Frame canceled before motion.") << after;
        EXPECT_EQ (run.falcon.paths.size(), after);
    }
}

TEST (VeltraFalconRun, ARejectedStartStopsOnlyADeviceThatMoved)
{
    const char* cover = R"({"errorcode":0,"payload":{"result":1001315}})";
    FalconRun idle;
    // The refusal is scripted, so the fake stays idle. The driver reads the state once to see
    // whether the device moved after all and ends there.
    idle.falcon.replies["/work/start"] = [cover] (juce::String&) { return juce::String (cover); };
    EXPECT_EQ (idle (planOf (true)).message, "Sheet failed. Close the Falcon's cover, then try again (1001315). ");
    EXPECT_EQ (idle.falcon.paths.back(), "/work/state");

    FalconRun moved;
    moved.falcon.replies["/work/start"] = [&moved, cover] (juce::String&)
    {
        // Busy from the refused start until 700 ms on the virtual clock. The state read after the
        // refusal finds motion and leads to a stop, which then sees the device become idle.
        moved.falcon.stateAt = [] (double now) { return now < 700.0 ? 8 : -100; };
        return juce::String (cover);
    };
    EXPECT_EQ (moved (planOf (true)).message, "Sheet failed. Close the Falcon's cover, then try again (1001315). Sheet" + stopped);
    EXPECT_NE (std::find (moved.falcon.paths.begin(), moved.falcon.paths.end(), "/work/stop"), moved.falcon.paths.end());

    FalconRun lost;
    // With no reply the device may or may not have started, so the driver sends a stop without
    // relying on an idle state first.
    lost.falcon.replies["/work/preview"] = [] (juce::String& e) { e = "Connection reset."; return juce::String(); };
    EXPECT_EQ (lost (planOf (false)).message, "Frame could not be confirmed. Connection reset. Frame" + stopped);
}

TEST (VeltraFalconRun, EndsThroughTheStopWhenPollingGoesWrong)
{
    struct Case
    {
        const char* name;
        bool sheet;
        std::function<void (VirtualFalcon&)> setUp;
        juce::String prefix;
        // Upper bound on the virtual clock in milliseconds. It shows that the run ended for the
        // expected reason and not at some later limit.
        double endsBefore;
    };
    auto stateAfterStart = [] (int state)
    {
        // The forced state lasts from 800 to 2000 ms. By then the start, due within the first 30
        // ms, is over, and the 3 s job is still running.
        return [state] (VirtualFalcon& f) { f.stateAt = [state] (double now) { return now > 800.0 && now < 2000.0 ? state : -100; }; };
    };
    std::vector<Case> cases;
    // 4, 5, 6 and 12 all contain the bit of value 4; 12 is 8 + 4, so an alarm counts even while
    // the device is busy. 1, 0 and -1 lack that bit and are refused as states of a running job.
    for (int alarm : { 4, 5, 6, 12, 1, 0, -1 })
        cases.push_back ({ "alarm bit or unusable state", true, stateAfterStart (alarm),
                           "Sheet status failed or the device reported an alarm. ", 5000.0 });
    // A frame gets 2 s to show motion and a sheet 10 s, hence the bounds of 2500 and 11000 ms.
    cases.push_back ({ "frame never moved", false, [] (VirtualFalcon& f) { f.jobMs = 0.0; },
                       "Frame motion was not confirmed. ", 2500.0 });
    cases.push_back ({ "sheet never moved", true, [] (VirtualFalcon& f) { f.jobMs = 0.0; },
                       "Sheet motion was not confirmed. ", 11000.0 });
    // A job far longer than the test can run, so only the 30 s limit on frames can end it.
    cases.push_back ({ "frame time limit", false, [] (VirtualFalcon& f) { f.jobMs = 1.0e12; },
                       "Frame exceeded the time limit. ", 33000.0 });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name + std::string (" ") + c.prefix.toStdString());
        FalconRun run;
        run.falcon.stateAt = nullptr;
        c.setUp (run.falcon);
        // The stop ends whatever runs.
        run.falcon.replies["/work/stop"] = [&run] (juce::String&) { run.falcon.stateAt = [] (double) { return 2; }; return juce::String ("{\"errorcode\":0}"); };
        const auto result = run (planOf (c.sheet));
        EXPECT_EQ (result.message, c.prefix + (c.sheet ? "Sheet" : "Frame") + stopped);
        EXPECT_LT (run.falcon.clock, c.endsBefore);
    }
}

TEST (VeltraFalconRun, ASheetMayRunADay)
{
    FalconRun run;
    run.falcon.jobMs = 1.0e12;
    // The fake's default reply to a stop does not end the job. Without this script it would stay
    // busy and the stop would be unconfirmed.
    run.falcon.replies["/work/stop"] = [&run] (juce::String&) { run.falcon.stateAt = [] (double) { return 2; }; return juce::String ("{\"errorcode\":0}"); };
    // The clock jumps to three seconds short of the day once the job is running.
    auto timing = run.falcon.timing();
    bool jumped = false;
    timing.wait = [&] (int ms)
    {
        run.falcon.clock += ms;
        // Jump once only, and only after a state read. Six requests lead up to and include the
        // first read after the start, so with more than six the job has already been seen running.
        if (! jumped && run.falcon.paths.back() == "/work/state" && run.falcon.paths.size() > 6)
        {
            jumped = true;
            run.falcon.clock += sheetLimitMs - 3000.0;
        }
    };
    // An infinite estimate gives no meaningful share of work done, so the progress of the
    // unfinished updates must be -1, as checked at the end.
    VeltraLaserFrame::run (planOf (true, std::numeric_limits<double>::infinity()), never, run.recorder.callback(),
                           run.falcon.request(), false, timing);
    EXPECT_EQ (run.recorder.finished().message, "Sheet exceeded the time limit. Sheet" + stopped);
    EXPECT_GE (run.falcon.clock, sheetLimitMs);
    // Three seconds were left after the jump, so the run must end soon after the limit, including
    // the time the stop needs.
    EXPECT_LT (run.falcon.clock, sheetLimitMs + 5000.0);
    // It was still polling just before the limit.
    EXPECT_GT (run.falcon.times[run.falcon.times.size() - 3], sheetLimitMs - 1000.0);
    for (const auto& u : run.recorder.all())
        if (! u.finished)
            EXPECT_EQ (u.progress, -1.0);
}

TEST (VeltraFalconRun, CancelAfterTheStartGivesTheStopResultAlone)
{
    FalconRun run;
    run.falcon.replies["/work/stop"] = [&run] (juce::String&) { run.falcon.stateAt = [] (double) { return 2; }; return juce::String ("{\"errorcode\":0}"); };
    // 1500 ms falls inside the 3 s job, well after the start request.
    const auto result = run (planOf (true), false, [&run] { return run.falcon.clock > 1500.0; });
    // A cancel is no failure, so no reason stands before the stop's own message.
    EXPECT_EQ (result.message, "Sheet stopped. Device is idle.");
    EXPECT_NE (std::find (run.falcon.paths.begin(), run.falcon.paths.end(), "/work/stop"), run.falcon.paths.end());
}

//==============================================================================
TEST (VeltraFalconStop, WaitsTwoSecondsForIdle)
{
    VirtualFalcon idle;
    auto result = stop (idle.request(), false, true, idle.timing());
    EXPECT_EQ (result.message, "Sheet stopped. Device is idle.");
    EXPECT_FALSE (result.stopUnconfirmed);
    // An idle device confirms the stop at the first state read, and no second one is made.
    EXPECT_EQ (idle.paths, (std::vector<std::string> { "/work/stop", "/work/state" }));

    VirtualFalcon settling;
    // State 1 fails a running sheet, but during a stop it only means not idle yet, so the wait
    // continues until 2 appears at 1500 ms.
    settling.stateAt = [] (double now) { return now < 1500.0 ? 1 : 2; };
    // With both flags set, the AutoFocus wording wins over the sheet's.
    EXPECT_EQ (stop (settling.request(), true, true, settling.timing()).message, "AutoFocus stopped. Device is idle.");

    VirtualFalcon busy;
    busy.stateAt = [] (double) { return 8; };
    result = stop (busy.request(), false, false, busy.timing());
    EXPECT_EQ (result.message, stopNotConfirmed);
    EXPECT_TRUE (result.stopUnconfirmed);
    EXPECT_TRUE (result.finished);
    EXPECT_GE (busy.clock, stopWindowMs);
    // The wait may run past the window by no more than about one more poll.
    EXPECT_LT (busy.clock, stopWindowMs + 200.0);

    // An unreadable state ends the wait at once.
    VirtualFalcon gone;
    gone.replies["/work/state"] = [] (juce::String& e) { e = "Cannot connect."; return juce::String(); };
    result = stop (gone.request(), false, true, gone.timing());
    // Unconfirmed just like a device that stays busy, but without using up the two seconds.
    EXPECT_TRUE (result.stopUnconfirmed);
    EXPECT_LT (gone.clock, 100.0);
}

//==============================================================================
TEST (VeltraFalconTray, LowersByTheTravelThereIsAtMostTwoInches)
{
    struct Case
    {
        const char* name;
        // Sets the height, the area or a scripted reply before the tray is lowered.
        std::function<void (VirtualFalcon&)> setUp;
        juce::String message;
        const char* jog;   // the Jog body, or nothing
    };
    // Makes a setUp function that scripts one path with a fixed reply. The text is captured by
    // value because it is used long after this call has returned.
    auto reply = [] (const char* path, std::string text)
    {
        return [path, text] (VirtualFalcon& f) { f.replies[path] = [text] (juce::String&) { return juce::String (text); }; };
    };
    // The distance is the height left, at most 50.8 mm, cut to whole thousandths: 60 gives 50.800,
    // and 12.34567 gives 12.345, where rounding to 12.346 would ask for more than there is. Less
    // than 0.1 mm counts as already down, so 0.0999 sends no Jog and 0.1 does. A depth over 148,
    // another bed size or a height above the reported depth also prevents the move.
    const Case cases[] = {
        { "30 mm", [] (VirtualFalcon& f) { f.trayZ = 30.0; }, "Sheet finished. Tray lowered 30.0 mm. Device is idle.",
          R"({"axis":2,"distance":-30.000,"speed":1000})" },
        { "60 mm", [] (VirtualFalcon& f) { f.trayZ = 60.0; }, "Sheet finished. Tray lowered 50.8 mm. Device is idle.",
          R"({"axis":2,"distance":-50.800,"speed":1000})" },
        { "50.8 mm", [] (VirtualFalcon& f) { f.trayZ = 50.8; }, "Sheet finished. Tray lowered 50.8 mm. Device is idle.",
          R"({"axis":2,"distance":-50.800,"speed":1000})" },
        { "micrometres", [] (VirtualFalcon& f) { f.trayZ = 12.34567; }, "Sheet finished. Tray lowered 12.3 mm. Device is idle.",
          R"({"axis":2,"distance":-12.345,"speed":1000})" },
        { "0.1 mm", [] (VirtualFalcon& f) { f.trayZ = 0.1; }, "Sheet finished. Tray lowered 0.1 mm. Device is idle.",
          R"({"axis":2,"distance":-0.100,"speed":1000})" },
        { "0.05 mm", [] (VirtualFalcon& f) { f.trayZ = 0.05; }, "Sheet finished. Tray is already at its lower limit.", nullptr },
        { "0.0999 mm", [] (VirtualFalcon& f) { f.trayZ = 0.0999; }, "Sheet finished. Tray is already at its lower limit.", nullptr },
        { "area too deep", [] (VirtualFalcon& f) { f.area = "150*150*150mm"; },
          "Sheet finished. Tray not lowered: the device's travel limits could not be verified.", nullptr },
        { "another bed", [] (VirtualFalcon& f) { f.area = "400*400*100mm"; },
          "Sheet finished. Tray not lowered: the device's travel limits could not be verified.", nullptr },
        { "area refused", reply ("/work/getWorkArea", R"({"errorcode":3})"),
          "Sheet finished. Tray not lowered: the device's travel limits could not be verified.", nullptr },
        { "above the travel", [] (VirtualFalcon& f) { f.area = "150*150*20mm"; f.trayZ = 30.0; },
          "Sheet finished. Tray not lowered: the tray position is unavailable or outside its travel limits.", nullptr },
        { "position unreadable", reply ("/work/mpos", R"({"errorcode":0,"payload":{"mpos":"<1,2,3>"}})"),
          "Sheet finished. Tray not lowered: the tray position is unavailable or outside its travel limits.", nullptr },
        { "jog refused", reply ("/work/Jog", R"({"errorcode":0,"payload":{"result":42}})"),
          "Sheet finished. Tray lowering failed. Falcon reported error 42. Tray lowering stopped. Device is idle.",
          R"({"axis":2,"distance":-30.000,"speed":1000})" },
        { "tray stuck", [] (VirtualFalcon& f) { f.trayMoves = false; },
          "Sheet finished. Tray movement did not finish at the requested position. Tray lowering stopped. Device is idle.",
          R"({"axis":2,"distance":-30.000,"speed":1000})" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VirtualFalcon falcon;
        c.setUp (falcon);
        LaserDriverRecorder recorder;
        // Calls the tray step on its own, as it would follow a finished sheet; that is why each
        // message starts with "Sheet finished."
        const auto result = lowerTray (never, recorder.callback(), falcon.request(), falcon.timing());
        EXPECT_TRUE (result.finished);
        EXPECT_EQ (result.message, c.message);
        // lowerTray() returns its final result and reports only progress through the callback. A
        // finished update here would give the caller two endings.
        for (const auto& u : recorder.all())
            EXPECT_FALSE (u.finished);
        const auto jog = std::find (falcon.paths.begin(), falcon.paths.end(), "POST /work/Jog");
        // No expected body means that no Jog may be sent at all, whatever the message says.
        if (c.jog == nullptr)
        {
            EXPECT_EQ (jog, falcon.paths.end());
        }
        else
        {
            ASSERT_NE (jog, falcon.paths.end());
            // The distance has exactly three decimals, so the body can be compared as text.
            EXPECT_EQ (falcon.bodies[(size_t) (jog - falcon.paths.begin())], c.jog);
            // The last progress report names the distance with one decimal and why it is that much.
            const auto distance = juce::String (c.jog).fromFirstOccurrenceOf ("-", false, false).getDoubleValue();
            // The distance is read back from the expected Jog body, after its minus sign:
            // "-12.345" gives 12.345 and is shown as 12.3. From 50.8 on, the reason given is the
            // two-inch limit; below that, it is the travel available.
            EXPECT_EQ (recorder.messages().back(), "Sheet finished. Lowering tray " + juce::String (distance, 1) + " mm"
                                                       + (distance >= 50.8 ? " (2 inches)" : " (available travel)") + "...");
        }
    }

    VirtualFalcon falcon;
    // Canceled before the first step: not even the work area is requested.
    EXPECT_EQ (lowerTray ([] { return true; }, {}, falcon.request(), falcon.timing()).message,
               "Sheet finished. Tray not lowered: canceled.");
    EXPECT_TRUE (falcon.paths.empty());
}
}
