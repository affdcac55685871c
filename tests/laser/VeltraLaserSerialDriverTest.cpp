// The GRBL driver against a controller in virtual time: handshake, flow control, status,
// every way a run ends, and the stop.

#include "GrblRunSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace VeltraLaserSerial;
using namespace GrblRunSupport;

// The tests search for this in VirtualGrbl::written, the record of what was sent, to tell whether
// a reset went out and whether it came after the '!' hold.
const std::string reset = resetByte;
const juce::String stoppedIdle = "Sheet stopped. Device is idle.";
const juce::String stoppedAlarm = "Sheet stopped and the laser is off. Clear the device's alarm before the next job.";

//==============================================================================
TEST (VeltraGrblStatus, MapsStateWordsToDeviceStates)
{
    struct Case { const char* line; int state; };
    // The word between '<' and the first '|', ',' or '>' decides the state. Spaces around it are
    // dropped and so is a ":0" or ":1" suffix, so "Hold:0" and "Hold:1" both give 9. The match is
    // case sensitive, so "<idle|..." and "<RUN>" give -1, as do a word outside the table and a
    // report without its opening or closing bracket.
    const Case cases[] = {
        { "<Idle|MPos:0.000,0.000,0.000|FS:0,0>", 2 },
        { "<Idle,MPos:0.000,0.000,0.000>", 2 },
        { "<Hold:0|MPos:1.000,2.000,0.000>", 9 },
        { "<Hold:1,MPos:1.000,2.000,0.000>", 9 },
        { "<Door:0|MPos:0,0,0>", 5 },
        { "<Alarm|MPos:0,0,0>", 4 },
        { "<Run|MPos:0,0,0>", 8 }, { "<Jog|>", 8 }, { "<Home>", 8 }, { "<Check|WPos:1,2,3>", 8 },
        { "<Cycle>", 8 }, { "<Queue>", 8 },
        { "< Idle |x>", 2 },
        { "<Sleep|MPos:0,0,0>", -1 }, { "<idle|MPos:0,0,0>", -1 }, { "<RUN>", -1 },
        { "ok", -1 }, { "<Idle|MPos:0,0,0", -1 }, { "Idle>", -1 }, { "<>", -1 }, { "", -1 },
        { "[MSG:Reset to continue]", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (parseGrblStatus (c.line), c.state) << c.line;
}

TEST (VeltraGrblLineReader, HandsOverWholeTrimmedLinesAndKeepsTheRest)
{
    // Each element is what one read delivers, split at awkward places. The first read gives "ok"
    // and keeps "  <Idle|". The second completes that report, drops two blank lines and keeps
    // "err". The third completes "error:20". The fourth leaves "x" waiting for its line feed.
    std::vector<juce::String> arrivals { "ok\r\n  <Idle|", "MPos:0,0,0>\r\n\r\n \r\nerr", "or:20\n", "x" };
    size_t at = 0;
    bool healthy = true;
    // The read appends to the buffer rather than replacing it, which is how a partial line
    // survives from one call to the next. Its return value reports the health of the link,
    // separately from whether any text came.
    Link link { [] (const juce::String&) { return true; },
                [&] (juce::String& buffer, int) { if (at < arrivals.size()) buffer += arrivals[at++]; return healthy; } };
    juce::String buffer;
    std::vector<juce::String> got;
    const auto collect = [&got] (const juce::String& line) { got.push_back (line); };

    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (readLines (link, buffer, 20, collect));
    EXPECT_EQ (got, (std::vector<juce::String> { "ok", "<Idle|MPos:0,0,0>", "error:20" }));
    EXPECT_EQ (buffer, "x");

    // All four arrivals are used up by now, so the failed read itself is what makes readLines
    // return false.
    healthy = false;
    EXPECT_FALSE (readLines (link, buffer, 20, collect));

    // A controller that never sends a line feed cannot fill memory: 65,536 characters pass, one more fails.
    healthy = true;
    juce::String full = juce::String::repeatedString ("y", maxReceiveBufferCharacters);
    // This read succeeds and adds nothing, so the length of the text already waiting is the one
    // thing that can make the two calls below differ.
    Link flood { link.write, [] (juce::String&, int) { return true; } };
    EXPECT_TRUE (readLines (flood, full, 20, collect));
    full << "y";
    EXPECT_FALSE (readLines (flood, full, 20, collect));
}

//==============================================================================
TEST (VeltraGrblRun, WaitsForTheBannerChecksIdentityReadsSettingsAndAsksForStatusOnce)
{
    GrblRun run;
    // Left over from before the banner: must not count as answers to the run.
    run.grbl.bannerAtMs = 1200.0;
    // If these were taken as answers, the two "ok"s would confirm lines that had not been sent and
    // the alarm report would refuse the run. The handshake has to discard what it read before the
    // banner at 1200 ms.
    run.grbl.emitAt (0.0, "ok\r\nok\r\n<Alarm|MPos:0,0,0>\r\n");
    const auto plan = planOf ({ "G21", "G90", "G0 X1 Y1" });
    const auto result = run (plan);

    EXPECT_EQ (result.message, "Sheet finished. Device is idle.");
    EXPECT_FALSE (result.stopUnconfirmed);
    ASSERT_FALSE (run.grbl.readLimits.empty());
    EXPECT_EQ (run.grbl.readLimits[0], 50);
    // Eight characters cover the whole handshake and the start of the job: "$I\n" and "$$\n" take
    // three each, '?' goes without a line feed as a GRBL real-time command, and 'G' opens the
    // first line. A second status request before streaming would push that 'G' out of place.
    EXPECT_EQ (run.grbl.written.substr (0, 8), "$I\n$$\n?G") << run.grbl.written;
    EXPECT_EQ (run.grbl.lines, (std::vector<std::string> { "G21", "G90", "G0 X1 Y1" }));
    // '!' is the feed hold that begins a stop. A run that ends normally must not send one.
    EXPECT_EQ (run.grbl.written.find ('!'), std::string::npos);
    EXPECT_EQ (run.recorder.messages().front(), "Checking the USB GRBL device and idle state...");
    EXPECT_TRUE (run.recorder.saw ("Processing sheet - engraving first, outside cut last."));
}

TEST (VeltraGrblRun, RefusesBeforeMotionWithoutIdentityOrIdle)
{
    struct Case
    {
        const char* name;
        std::function<void (VirtualGrbl&)> setUp;
        juce::String message;
        // Whether the handshake got as far as '?'. It is false where the identity is missing or
        // the link fails first, and also where writing the '?' itself fails.
        bool askedStatus;
    };
    const juce::String notIdle = "The GRBL device is not idle or its state is unavailable. Resolve this on the device before continuing.";
    // The identity cases bracket the wait: an answer set to 2100 ms is accepted and one set to
    // 2300 ms is refused. The read failures differ in text: a failure on the very first read means
    // the port could not be read, while one from 1 ms onwards counts as a lost connection.
    const Case cases[] = {
        { "silent identity", [] (VirtualGrbl& g) { g.silentIdentity = true; },
          "Frame requires a verified GRBL device at this port. No identity was received at 115200 baud.", false },
        { "identity too late", [] (VirtualGrbl& g) { g.identityAfterMs = 2300; },
          "Frame requires a verified GRBL device at this port. No identity was received at 115200 baud.", false },
        { "identity just in time", [] (VirtualGrbl& g) { g.identityAfterMs = 2100; }, "Frame finished. Device is idle.", true },
        { "door", [] (VirtualGrbl& g) { g.state = "Door:1"; }, "Close the device's cover, then try again.", true },
        { "alarm", [] (VirtualGrbl& g) { g.state = "Alarm"; }, deviceInAlarm, true },
        { "busy", [] (VirtualGrbl& g) { g.state = "Run"; }, notIdle, true },
        { "unknown state", [] (VirtualGrbl& g) { g.state = "Sleep"; }, notIdle, true },
        { "no status", [] (VirtualGrbl& g) { g.answersStatus = false; }, notIdle, true },
        { "first read fails", [] (VirtualGrbl& g) { g.readFailsAt = [] (double) { return true; }; },
          "Frame could not read from the USB port.", false },
        { "identity write fails", [] (VirtualGrbl& g) { g.writeFails = [] (const juce::String&) { return true; }; },
          "Frame lost the USB connection.", false },
        { "read fails after the banner", [] (VirtualGrbl& g) { g.readFailsAt = [] (double t) { return t >= 1.0; }; },
          "Frame lost the USB connection.", false },
        { "status write fails", [] (VirtualGrbl& g) { g.writeFails = [] (const juce::String& t) { return t == "?"; }; },
          "Frame lost the USB connection.", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GrblRun run;
        c.setUp (run.grbl);
        const auto result = run (planOf ({ "G0 X1" }, false));
        EXPECT_EQ (result.message, c.message);
        // The "just in time" case is the one that goes on to run the frame, so the checks that
        // nothing was streamed do not apply to it.
        if (! c.message.contains ("finished"))
        {
            EXPECT_EQ (run.grbl.statusRequests, c.askedStatus ? 1 : 0);
            EXPECT_TRUE (run.grbl.lines.empty());
            // A refusal comes before any G-code is sent, so there is no motion to stop, and
            // neither the hold nor the reset may appear.
            EXPECT_EQ (run.grbl.written.find_first_of ("!\x18"), std::string::npos);
        }
    }
}

TEST (VeltraGrblRun, RefusesAnEmptyPlanAndHonoursAnEarlyCancel)
{
    GrblRun empty;
    auto plan = planOf ({ "G0 X1" });
    // A plan with lines but no width is refused before the port is used, so not even the identity
    // request is written.
    plan.width = 0.0;
    EXPECT_EQ (empty (plan).message, "No valid sheet outline to frame.");
    EXPECT_TRUE (empty.grbl.written.empty());

    GrblRun cancelled;
    cancelled.grbl.identityAfterMs = 1000;
    // The cancel turns true after 500 ms, while the run is still waiting for an identity due at
    // 1000 ms. The exact "$I\n" below shows that the wait polls the cancel, and that cancelling
    // here sends neither further requests nor a stop.
    const auto result = cancelled (planOf ({ "G0 X1" }), [&cancelled] { return cancelled.grbl.clock > 500.0; });
    EXPECT_EQ (result.message, "Sheet canceled before motion.");
    EXPECT_EQ (cancelled.grbl.written, "$I\n");
}

//==============================================================================
TEST (VeltraGrblRun, KeepsAtMost120BytesAtTheControllerAndSendsLongLinesAlone)
{
    GrblRun run;
    run.grbl.lineMs = 3.0;
    // Lines of 38 to 42 bytes with their line feed: three of them fill the window exactly, or pass it.
    std::vector<juce::String> gcode;
    // In this cycle the sums of three neighbouring sizes fall on both sides of the limit: 40+40+40
    // is exactly 120 and must go out together, while 40+40+41 is 121 and the third line has to
    // wait for an "ok".
    const int sizes[] = { 40, 40, 40, 41, 39, 42, 38 };
    for (int i = 0; i < 60; ++i)
    {
        const juce::String move = "G1 X" + juce::String (i % 10) + ".000 Y1.000 (";
        // The padding sits in a G-code comment, so it changes the length and not the move. For
        // size 40 the move text is 18 characters, 20 'p's and the closing bracket make 39, and the
        // line feed makes 40.
        gcode.push_back (move + juce::String::repeatedString ("p", sizes[i % 7] - 2 - move.length()) + ")");
    }
    // 129 characters and its line feed.
    const juce::String longLine = "G1 X1.000 Y2.000 (" + juce::String::repeatedString ("z", 110) + ")";
    // The entries go in from the back to the front so that an earlier insertion does not shift the
    // position of a later one.
    gcode.insert (gcode.begin() + 30, longLine);
    gcode.insert (gcode.begin() + 10, "; a comment line");
    gcode.insert (gcode.begin() + 5, "   ");
    const auto result = run (planOf (gcode));

    EXPECT_EQ (result.message, "Sheet finished. Device is idle.");
    // The plan holds 63 entries: 60 moves, the long line, a comment and a blank one. The last two
    // are dropped before sending, since they would use up window space without moving anything.
    ASSERT_EQ (run.grbl.lines.size(), 61u);
    const auto longAt = std::find (run.grbl.lines.begin(), run.grbl.lines.end(), longLine.toStdString());
    ASSERT_NE (longAt, run.grbl.lines.end());
    EXPECT_EQ (longAt->size() + 1, 130u);
    // The long line arrived at an empty buffer and nothing followed it into the buffer.
    const auto index = (size_t) (longAt - run.grbl.lines.begin());
    EXPECT_EQ (run.grbl.heldBeforeLine[index], 0);
    // The line after the long one had to wait for its "ok". At 130 bytes the long line is already
    // past the window, so anything sent behind it would add to the excess.
    EXPECT_EQ (run.grbl.heldBeforeLine[index + 1], 0);
    int peak = 0;
    // The long line is left out because its own 130 bytes exceed the window. For the others, the
    // bytes held on arrival plus the line and its line feed give the fill level at that moment.
    for (size_t i = 0; i < run.grbl.lines.size(); ++i)
        if (i != index)
            peak = std::max (peak, run.grbl.heldBeforeLine[i] + (int) run.grbl.lines[i].size() + 1);
    // Used up to its last byte, never past it.
    EXPECT_EQ (peak, windowBytes);
    for (const auto& line : run.grbl.lines)
        EXPECT_NE (line.front(), ';');
}

TEST (VeltraGrblRun, FinishesOnlyAfterEveryOkAndTwoIdleReportsInARow)
{
    // Status requests: 1 the handshake, 2 as streaming starts (busy), then once every line is
    // answered: 3 idle, 4 run, 5 idle, 6 idle. The run between restarts the count.
    GrblRun run;
    run.grbl.lineMs = 10.0;
    // The "Run" is tied to the request count and not to a time, so it lands between two idle
    // reports whatever the polling interval is.
    run.grbl.stateAt = [&run] (double) { return run.grbl.statusRequests == 4 ? std::string ("Run") : std::string(); };
    const auto result = run (planOf ({ "G0 X1", "G0 X2", "G0 X3" }));
    EXPECT_EQ (result.message, "Sheet finished. Device is idle.");
    // The exact count pins both rules: fewer than six would mean one idle report was enough or the
    // run between was ignored, and more would mean extra requests after the end was settled.
    EXPECT_EQ (run.grbl.statusRequests, 6);
}

TEST (VeltraGrblRun, ReportsProgressFromTheConfirmedLinesCappedBelowOne)
{
    // The first three estimates are unusable, and NaN also fails the "> 0.0" test below, so they
    // share the branch that expects -1 for the remaining time. The estimate of 2 s is too short
    // for 40 lines of 100 ms, about 4 s, which puts the 0.99 cap to work.
    for (double estimate : { 0.0, -5.0, std::numeric_limits<double>::quiet_NaN(), 2.0 })
    {
        SCOPED_TRACE (estimate);
        GrblRun run;
        run.grbl.lineMs = 100.0;
        const auto result = run (planOf (moves (40), true, estimate));
        EXPECT_EQ (result.message, "Sheet finished. Device is idle.");
        std::vector<double> progress;
        for (const auto& u : run.recorder.all())
            if (! u.finished && u.progress >= 0.0)
            {
                progress.push_back (u.progress);
                EXPECT_LE (u.progress, 0.99);
                if (estimate > 0.0)
                    EXPECT_NEAR (u.remainingSeconds, estimate * (1.0 - u.progress), 1e-9);
                else
                    EXPECT_EQ (u.remainingSeconds, -1.0);
            }
        ASSERT_GE (progress.size(), 3u);   // about 4 s of streaming, one report a second
        EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));
    }

    // A frame reports no progress, even though this plan carries a usable estimate of 10 s.
    GrblRun frame;
    frame.grbl.lineMs = 100.0;
    frame (planOf (moves (30), false, 10.0));
    for (const auto& u : frame.recorder.all())
        EXPECT_EQ (u.progress, -1.0);
}

TEST (VeltraGrblRun, ProgressWeighsEachLineByItsShareOfTheEstimate)
{
    // Slow lines first, then many quick ones: counting lines alone would lag far behind.
    auto plan = planOf (moves (200), true);
    // The first 40 lines take 8 s and the other 160 take 2 s, 10 s in all. After 5 s about 25
    // lines are done, which is 12.5% by count but 50% by time.
    for (int i = 0; i < 200; ++i)
        plan.lineSeconds.push_back (i < 40 ? 0.2 : 0.0125);
    plan.estimatedSeconds = 40 * 0.2 + 160 * 0.0125;
    GrblRun run;
    // The line number passed in starts at 1, hence the -1 for the index. The lambda refers to the
    // plan, which therefore has to outlive the run.
    run.grbl.lineMsOf = [&plan] (int n) { return plan.lineSeconds[(size_t) n - 1] * 1000.0; };
    EXPECT_EQ (run (plan).message, "Sheet finished. Device is idle.");

    // Counts the reports that were tested near the halfway point. Without it the loop would pass
    // even if no report fell there.
    int checked = 0;
    for (const auto& u : run.recorder.all())
    {
        if (u.finished || u.progress < 0.0)
            continue;
        // The controller runs as estimated: progress is the share of the estimate gone by.
        EXPECT_NEAR (u.progress, u.elapsedSeconds / plan.estimatedSeconds, 0.03) << u.elapsedSeconds;
        EXPECT_NEAR (u.remainingSeconds, plan.estimatedSeconds - u.elapsedSeconds, 0.3) << u.elapsedSeconds;
        // Reports come about a second apart, so a window of half a second either side of the 5 s
        // mark should catch one.
        if (std::abs (u.elapsedSeconds - plan.estimatedSeconds / 2.0) <= 0.5)
        {
            EXPECT_NEAR (u.progress, 0.5, 0.05);
            ++checked;
        }
    }
    EXPECT_GE (checked, 1) << "a report near half the estimated time";
}

TEST (VeltraGrblRun, ShowsAFeedHoldAndGoesBackWhenItResumes)
{
    GrblRun run;
    run.grbl.lineMs = 200.0;
    // The 20 lines need about 4 s at 200 ms each, so the hold from 1 s to 2.5 s falls inside the
    // job and leaves time to see it resume.
    run.grbl.stateAt = [] (double now) -> std::string { return now > 1000.0 && now < 2500.0 ? "Hold:0" : ""; };
    const auto result = run (planOf (moves (20)));
    EXPECT_EQ (result.message, "Sheet finished. Device is idle.");
    const auto messages = run.recorder.messages();
    const juce::String hold = "The device paused the job (feed hold). Resume it on the device, or press Stop.";
    const auto held = std::find (messages.begin(), messages.end(), hold);
    ASSERT_NE (held, messages.end());
    // The hold lasts 1.5 s but is announced once, on entering it. The next message is the normal
    // text again, which shows that the resume was noticed.
    EXPECT_EQ (std::count (messages.begin(), messages.end(), hold), 1);
    EXPECT_EQ (*(held + 1), "Processing sheet - engraving first, outside cut last.");
    // No progress while held.
    for (const auto& u : run.recorder.all())
        if (u.message == hold)
            EXPECT_EQ (u.progress, -1.0);
}

//==============================================================================
TEST (VeltraGrblRun, EndsEveryFailureWithItsTextAndAStop)
{
    struct Case
    {
        const char* name;
        std::function<void (VirtualGrbl&)> setUp;
        juce::String message;
    };
    // Builds a set-up in which one line, counted from 1, gets the given answer and the others get
    // "ok". The values are captured by copy because the returned function is called after this
    // helper has ended.
    auto answerAt = [] (int line, std::vector<std::string> answer)
    {
        return [line, answer] (VirtualGrbl& g)
        {
            g.lineMs = 50.0;
            g.onLine = [line, answer] (int n) { return n == line ? answer : std::vector<std::string> { "ok" }; };
        };
    };
    // Builds a set-up in which status reports show the given word from a certain time on.
    // afterReset is what the stop finds once it has reset the controller, and so decides between
    // the idle and the alarm ending.
    auto stateFrom = [] (double at, std::string word, std::string afterReset = "Idle")
    {
        return [at, word, afterReset] (VirtualGrbl& g)
        {
            g.lineMs = 50.0;
            g.afterReset = afterReset;
            g.stateAt = [at, word] (double now) { return now >= at ? word : std::string(); };
        };
    };
    // Each message has two parts: the reason the run ended, then the outcome of the stop that
    // followed. In the two link failures the stop has to use the same broken link, so it ends as
    // not confirmed.
    const Case cases[] = {
        { "rejected line", answerAt (5, { "error:20" }), "Sheet was rejected by the device (error:20). " + stoppedIdle },
        { "alarm line", [&] (VirtualGrbl& g) { answerAt (5, { "ok", "ALARM:1" }) (g); g.afterReset = "Alarm"; },
          "Sheet raised a device alarm (ALARM:1). " + stoppedAlarm },
        { "restart", answerAt (5, { "ok", "", "GRBL 1.1h ['$' for help]" }), "The device reset unexpectedly. " + stoppedIdle },
        { "cover opened", stateFrom (600.0, "Door:0"), "The device's cover was opened. " + stoppedIdle },
        { "alarm status", stateFrom (600.0, "Alarm", "Alarm"), "Sheet status reported a device alarm. " + stoppedAlarm },
        { "silent", [] (VirtualGrbl& g)
          {
              g.lineMs = 50.0;
              g.afterReset = "";
              g.onLine = [&g] (int n)
              {
                  g.answersStatus = g.answersStatus && n < 5;
                  return n < 5 ? std::vector<std::string> { "ok" } : std::vector<std::string>();
              };
          },
          "Sheet status failed or the device stopped responding. " + juce::String (VeltraLaserFrame::stopNotConfirmed) },
        { "write fails", [] (VirtualGrbl& g) { g.lineMs = 50.0; g.writeFails = [&g] (const juce::String&) { return g.lines.size() >= 6; }; },
          "Sheet lost the USB connection. " + juce::String (VeltraLaserFrame::stopNotConfirmed) },
        { "read fails", [] (VirtualGrbl& g) { g.lineMs = 50.0; g.readFailsAt = [&g] (double) { return g.lines.size() >= 6; }; },
          "Sheet lost the USB connection. " + juce::String (VeltraLaserFrame::stopNotConfirmed) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GrblRun run;
        c.setUp (run.grbl);
        const auto result = run (planOf (moves (30)));
        EXPECT_EQ (result.message, c.message);
        // Ties the flag to the text, so that a caller reading the flag and a user reading the
        // message are told the same thing.
        EXPECT_EQ (result.stopUnconfirmed, c.message.contains ("could not be confirmed"));
        // The silent controller stays in this check: its link still carries writes, so the hold
        // and the reset must be sent even though nothing answers. The broken links are left out
        // because a write may not get through.
        if (! c.message.contains ("USB connection"))
        {
            const auto hold = run.grbl.written.find ('!');
            ASSERT_NE (hold, std::string::npos) << "a stop followed";
            EXPECT_NE (run.grbl.written.find (reset, hold), std::string::npos) << "the reset followed the hold";
        }
        EXPECT_LT (run.grbl.lines.size(), 30u);
    }
}

TEST (VeltraGrblRun, StopsAtTheTimeLimit)
{
    // A frame may take 3 minutes; the controller keeps answering but never finishes.
    GrblRun frame;
    // Thirty lines at 20 s each are 10 minutes of work against a limit of 3.
    frame.grbl.lineMs = 20000.0;
    const auto result = frame (planOf (moves (30), false));
    EXPECT_EQ (result.message, "Frame exceeded the time limit. Frame stopped. Device is idle.");
    EXPECT_GE (frame.grbl.clock, frameTimeLimitMs);
    // The 10 s beyond the limit leave room for noticing it and for the stop, which runs on the
    // same clock.
    EXPECT_LT (frame.grbl.clock, frameTimeLimitMs + 10000.0);

    // A sheet may take 24 hours: the clock jumps to a second short of it, then passes it.
    GrblRun sheet;
    // A line of 1.0e9 ms lasts more than 11 days, so no answer can arrive in time to finish the
    // sheet.
    sheet.grbl.lineMs = 1.0e9;
    double jumpedAt = -1.0;
    auto timing = sheet.grbl.timing();
    timing.wait = [&] (int ms)
    {
        sheet.grbl.clock += ms;
        // The jump happens once, and not until more than two lines have arrived, so the time
        // passes while streaming and not during the handshake with its own short waits.
        if (jumpedAt < 0.0 && sheet.grbl.lines.size() > 2)
        {
            jumpedAt = sheet.grbl.clock;
            sheet.grbl.clock += sheetTimeLimitMs - 1000.0;
        }
    };
    // Called directly so that the altered wait can be passed in with the rest of the timing.
    VeltraLaserSerial::run (planOf (moves (30)), never, sheet.recorder.callback(), sheet.grbl.link(), timing);
    EXPECT_EQ (sheet.recorder.finished().message, "Sheet exceeded the time limit. " + stoppedIdle);
    // Shows that the jump took place, and so that the limit was reached by way of it.
    EXPECT_GT (jumpedAt, 0.0);
}

TEST (VeltraGrblRun, AStrayOkCountsAsHearingFromTheController)
{
    // The controller stops reporting its status once streaming starts but keeps sending stray
    // "ok"s: that is not silence, so the frame runs into its time limit instead.
    GrblRun run;
    run.grbl.onLine = [&run] (int) { run.grbl.answersStatus = false; return std::vector<std::string> { "ok" }; };
    // One "ok" every 5 s, continuing 20 s past the limit so that the controller does not fall
    // silent before it. With both lines answered, the missing idle reports keep the frame from
    // finishing, and the surplus "ok"s must not stand in for them.
    for (double at = 1000.0; at < frameTimeLimitMs + 20000.0; at += 5000.0)
        run.grbl.emitAt (at, "ok\r\n");
    const auto result = run (planOf ({ "G0 X1", "G0 X2" }, false));
    EXPECT_EQ (result.message, "Frame exceeded the time limit. Frame stopped. Device is idle.");
}

TEST (VeltraGrblRun, CancelWhileStreamingStopsTheDevice)
{
    GrblRun run;
    run.grbl.lineMs = 100.0;
    // The cancel comes after ten of the 50 lines, so unlike the early cancel it needs a real stop.
    // The message is the outcome of that stop alone, with no failure text before it.
    const auto result = run (planOf (moves (50)), [&run] { return run.grbl.lines.size() >= 10; });
    EXPECT_EQ (result.message, stoppedIdle);
    EXPECT_NE (run.grbl.written.find ("!"), std::string::npos);
    EXPECT_NE (run.grbl.written.find (reset), std::string::npos);
}

//==============================================================================
TEST (VeltraGrblRecovery, CountsLostAnswersAndNeverCallsSuchARunFinished)
{
    // The 7th "ok" never arrives: once the rest is answered the controller sits idle.
    GrblRun run;
    run.grbl.onLine = [] (int n) { return n == 7 ? std::vector<std::string>() : std::vector<std::string> { "ok" }; };
    const auto result = run (planOf (moves (12)));
    EXPECT_EQ (result.message, "Sheet ended, but 1 line was never confirmed by the device - the USB link may have lost "
                               "data. Check the work before removing the material. The laser and the air assist are off.");
    // The run is reported as incomplete, yet the flag stays false: it concerns the device's final
    // state, which is known here, and not the quality of the work.
    EXPECT_FALSE (result.stopUnconfirmed);
    EXPECT_TRUE (run.recorder.saw ("Sheet recovered the USB link and is continuing."));
    // The lost line might have been the one that switched the laser off: it is switched off again.
    ASSERT_EQ (run.grbl.lines.size(), 14u);
    EXPECT_EQ (run.grbl.lines[12], "M5");
    EXPECT_EQ (run.grbl.lines[13], "M9");
    EXPECT_EQ (run.grbl.written.find ('!'), std::string::npos);

    // Lost mid-job with the window stuck: streaming goes on after the recovery.
    GrblRun stuck;
    stuck.grbl.onLine = [] (int n) { return n % 9 == 0 && n < 40 ? std::vector<std::string>() : std::vector<std::string> { "ok" }; };
    const auto counted = stuck (planOf (moves (60)));
    EXPECT_TRUE (counted.message.startsWith ("Sheet ended, but ")) << counted.message;
    EXPECT_EQ (stuck.grbl.lines.size(), 62u);
}

TEST (VeltraGrblRecovery, GivesUpAfterEightRecoveries)
{
    // Nothing is answered after line 3: each recovery frees the window for a few more lines
    // that go unanswered too, until the run gives up.
    GrblRun run;
    run.grbl.onLine = [] (int n) { return n <= 3 ? std::vector<std::string> { "ok" } : std::vector<std::string>(); };
    const auto result = run (planOf (moves (80)));
    EXPECT_EQ (result.message, "Sheet went idle before the job finished - the USB link lost data. " + stoppedIdle);
    const auto messages = run.recorder.messages();
    // The limit matters because each recovery lets more lines out without proof that they arrived.
    // Once it is used up the run ends with a stop, and the plan's 80 lines are not all sent.
    EXPECT_EQ (std::count (messages.begin(), messages.end(), "Sheet recovered the USB link and is continuing."), maxRecoveries);
    EXPECT_LT (run.grbl.lines.size(), 80u);
}

TEST (VeltraGrblRecovery, IdleReportsWhileAnswersFlowAreNotALoss)
{
    // A controller that finishes each line at once reports idle between lines; its answers
    // keep coming, so nothing is lost and nothing may be counted as done unanswered.
    GrblRun run;
    run.grbl.lineMs = 60.0;
    run.grbl.stateAt = [] (double) { return std::string ("Idle"); };
    const auto result = run (planOf (moves (200)));
    EXPECT_EQ (result.message, "Sheet finished. Device is idle.");
    EXPECT_FALSE (run.recorder.saw ("Sheet recovered the USB link and is continuing."));
    // If an idle report were taken for a lost answer, the window would be released while lines
    // were still waiting in the controller, and the held bytes would rise past it.
    EXPECT_LE (run.grbl.peakHeld, windowBytes);
}

//==============================================================================
TEST (VeltraGrblStop, HoldsResetsAndReportsWhatTheControllerSettledIn)
{
    struct Case
    {
        const char* name;
        std::function<void (VirtualGrbl&)> setUp;
        bool sheet;
        juce::String message;
        bool resetSent;
    };
    // The hold need not be confirmed for the reset to follow: with no status answers the reset
    // still goes out and the report after it decides the result. A failed write or read ends the
    // stop before the reset, and the result is then unconfirmed.
    const Case cases[] = {
        { "idle after the reset", [] (VirtualGrbl&) {}, true, stoppedIdle, true },
        { "alarm after the reset", [] (VirtualGrbl& g) { g.afterReset = "Alarm"; }, false,
          "Frame stopped and the laser is off. Clear the device's alarm before the next job.", true },
        { "hold never confirmed", [] (VirtualGrbl& g) { g.state = "Run"; g.answersStatus = false; g.afterReset = "Idle"; },
          true, stoppedIdle, true },
        { "silent throughout", [] (VirtualGrbl& g) { g.answersStatus = false; g.afterReset = ""; }, true,
          VeltraLaserFrame::stopNotConfirmed, true },
        { "hold write fails", [] (VirtualGrbl& g) { g.writeFails = [] (const juce::String&) { return true; }; }, true,
          VeltraLaserFrame::stopNotConfirmed, false },
        { "status write fails", [] (VirtualGrbl& g) { g.writeFails = [] (const juce::String& t) { return t == "?"; }; }, true,
          VeltraLaserFrame::stopNotConfirmed, false },
        { "read fails", [] (VirtualGrbl& g) { g.readFailsAt = [] (double) { return true; }; }, true,
          VeltraLaserFrame::stopNotConfirmed, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VirtualGrbl grbl;
        c.setUp (grbl);
        const auto result = stop (grbl.link(), c.sheet, grbl.timing());
        EXPECT_TRUE (result.finished);
        EXPECT_EQ (result.message, c.message);
        EXPECT_EQ (result.stopUnconfirmed, c.message == VeltraLaserFrame::stopNotConfirmed);
        EXPECT_EQ (grbl.written.find (reset) != std::string::npos, c.resetSent);
        if (c.resetSent)
            EXPECT_LT (grbl.written.find ('!'), grbl.written.find (reset));
        // 1.5 s for the hold and 2.5 s to settle, at most.
        EXPECT_LE (grbl.clock, 4200.0);
    }
}
}

//==============================================================================
TEST (VeltraGrblOutputs, ReadsTheLaserAndAirAssistFromStatusReports)
{
    // An empty optional means the report does not say, which differs from false, a report that
    // shows the output off. Code that must prove the laser is off can accept only false.
    struct Case { const char* line; std::optional<bool> laser, coolant; };
    // An Ov field without an A field reads as both outputs off. In the A field S or C means the
    // laser is on, and F or M the air assist. A report whose state word is not recognised, such as
    // Sleep, yields nothing even at power 128, and neither does a "[GC:" line that names M4 and
    // M8.
    const Case cases[] = {
        // Power 0 says nothing: M4 stands at 0 while it is on.
        { "<Idle|MPos:0,0,0|FS:0,0>", std::nullopt, std::nullopt },
        { "<Idle|MPos:0,0,0|FS:0,128>", true, std::nullopt },
        { "<Run|MPos:0,0,0|FS:500,107.5>", true, std::nullopt },
        { "<Idle|MPos:0,0,0|FS:0,0|Ov:100,100,100>", false, false },
        // The outputs' own word beats the power: M4 in laser mode stands at power 0 but is on.
        { "<Idle|MPos:0,0,0|FS:0,0|Ov:100,100,100|A:CF>", true, true },
        { "<Idle|MPos:0,0,0|FS:0,0|Ov:100,100,100|A:S>", true, false },
        { "<Idle|MPos:0,0,0|A:M>", false, true },
        { "<Idle|MPos:0,0,0|FS:0,x>", std::nullopt, std::nullopt },
        { "<Idle,MPos:0.000,0.000,0.000>", std::nullopt, std::nullopt },
        { "[GC:G0 G54 G17 G21 G90 G94 M4 M8 T0 F0 S128]", std::nullopt, std::nullopt },
        { "ok", std::nullopt, std::nullopt },
        { "<Sleep|FS:0,128>", std::nullopt, std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        const auto outputs = parseGrblOutputs (c.line);
        EXPECT_EQ (outputs.laser, c.laser);
        EXPECT_EQ (outputs.coolant, c.coolant);
    }
}

namespace
{
    const std::string laserOn = "|FS:0,128|Ov:100,100,100|A:CF";
    // The Ov field is needed here: with "FS:0,0" alone the parser would answer unknown, and the
    // driver could not take the outputs as off.
    const std::string laserOff = "|FS:0,0|Ov:100,100,100";

    /** A controller whose last report shows the laser and the air assist on. */
    void leaveTheLaserOn (VirtualGrbl& grbl, bool obeysM5)
    {
        grbl.outputs = laserOn;
        // The callback keeps a reference to the controller it belongs to, so that object must stay
        // in place. In this model M5 alone clears both outputs and M9 changes nothing.
        grbl.onTake = [&grbl, obeysM5] (const std::string& line)
        {
            if (line == "M5" && obeysM5)
                grbl.outputs = laserOff;
        };
    }
}

TEST (VeltraGrblLaserOff, ALaserLeftOnIsSwitchedOffBeforeTheEndIsReported)
{
    // M5 and M9 first; a controller that does not take them is reset.
    for (bool obeysLines : { true, false })
    {
        SCOPED_TRACE (obeysLines ? "takes M5" : "ignores M5");
        GrblRun run;
        leaveTheLaserOn (run.grbl, obeysLines);
        const auto result = run (planOf ({ "G21", "G1 X1 Y1 S128 F600" }));
        // The ending reads the same whichever way the laser went off, since it rests on a report
        // showing the outputs off and not on the commands sent.
        EXPECT_EQ (result.message, "Sheet finished. Device is idle.");
        EXPECT_FALSE (result.stopUnconfirmed);
        EXPECT_EQ (run.grbl.lines, (std::vector<std::string> { "G21", "G1 X1 Y1 S128 F600", "M5", "M9" }));
        const auto resetAt = run.grbl.written.find (reset);
        EXPECT_EQ (resetAt == std::string::npos, obeysLines);
        if (! obeysLines)
            EXPECT_LT (run.grbl.written.find ("M5\nM9\n"), resetAt);
    }

    // A controller that leaves its outputs off is not touched.
    GrblRun quiet;
    // The closing M5 and M9 answer a report of something left on. Without such a report the
    // controller receives just the two lines of the plan.
    EXPECT_EQ (quiet (planOf ({ "G21", "G1 X1 Y1 S128 F600" })).message, "Sheet finished. Device is idle.");
    EXPECT_EQ (quiet.grbl.lines.size(), 2u);
}

TEST (VeltraGrblLaserOff, NeverReportsTheLaserOffWithoutAReportThatSaysSo)
{
    // Each controller goes wrong once the end sequence begins.
    struct Case { const char* name; std::function<void (VirtualGrbl&)> spoil; };
    const Case cases[] = {
        { "laser stays on after the reset", [] (VirtualGrbl& g) { g.outputsAfterReset = laserOn; } },
        { "echoes garbage", [] (VirtualGrbl& g)
          {
              g.answersStatus = false;
              g.afterReset = "";
              // 400 lines at 30 ms spread over 12 s, longer than the whole end sequence. Each
              // contains "<Idle|FS:0 A:" without a closing bracket, so it must count neither as a
              // status report nor as proof that the outputs are off.
              for (int i = 0; i < 400; ++i)
                  g.emitAt (g.clock + 30.0 * i, "\x01 garbage <Idle|FS:0 A:\r\n");
          } },
        { "answers ok for lines never sent", [] (VirtualGrbl& g)
          {
              // The stray "ok"s can pass for answers to M5 and M9, but an "ok" says that a line
              // was accepted and not what the laser is doing. The reports after the reset still
              // show it on.
              g.outputsAfterReset = laserOn;
              for (int i = 0; i < 400; ++i)
                  g.emitAt (g.clock + 40.0 * i, "ok\r\n");
          } },
        { "falls silent", [] (VirtualGrbl& g)
          {
              g.answersStatus = false;
              g.afterReset = "";
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GrblRun run;
        run.grbl.outputs = laserOn;
        auto& grbl = run.grbl;
        // The trouble starts on M5 so that the handshake, the job and its idle reports all succeed
        // first. That is why the message still opens with "Sheet finished."
        grbl.onTake = [&grbl, &c] (const std::string& line)
        {
            if (line == "M5")
                c.spoil (grbl);
        };
        const auto result = run (planOf ({ "G21", "G1 X1 Y1 S128 F600" }));
        // Both were on, and neither was ever reported off.
        EXPECT_EQ (result.message, "Sheet finished. " + outputsNotConfirmedOff (false, false));
        EXPECT_TRUE (result.stopUnconfirmed);
        // The end sequence waits 2 s for the lines and 2.5 s after the reset, at most.
        EXPECT_LE (run.grbl.clock, 12000.0);
    }
}
