// GRBL controllers as they are found: boards that reset when the port opens, the controller's
// own settings ($$) and what they change in a job, on the fake controller in real time.

#include "LaserDriverRecorder.h"
#include "support/VeltraTestSupport.h"
#include "VirtualGrbl.h"
#include "laser/VeltraLaserJob.h"
#include "laser/discovery/VeltraLaserDiscovery.h"
#include "laser/fakes/FakeGrbl.h"
#include "laser/serial/VeltraLaserSerialDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <thread>

namespace
{
using namespace VeltraLaserSerial;

const VeltraLaserFrame::Cancel never = [] { return false; };

HandshakeTimes bannerWait (int milliseconds)
{
    HandshakeTimes times;
    times.bannerWaitMs = milliseconds;
    return times;
}

/** Long enough for a board that boots on opening to print its banner on a loaded machine. */
constexpr int bootedBannerWaitMs = 20000;

FakeGrbl::Options withSettings (std::map<int, std::string> changes, double speedFactor = 0.05)
{
    FakeGrbl::Options options;
    options.speedFactor = speedFactor;
    for (const auto& [key, value] : changes)
        options.settings[key] = value;
    return options;
}

/** The sheet the real controller ran: a square cut with a round hole and a fill strip. */
VeltraLaserJob::Input sampleSheet (const VeltraLaserJob::Machine& machine)
{
    VeltraLaserJob::Input input;
    input.widthMM = input.heightMM = 40.0;
    input.design.widthMM = input.design.heightMM = 40.0;
    input.outline.addRectangle (0.0f, 0.0f, 40.0f, 40.0f);
    input.outline.addEllipse (26.0f, 26.0f, 3.0f, 3.0f);
    input.outline.setUsingNonZeroWinding (false);
    input.sheet.materialEngrave.addRectangle (4.0f, 4.0f, 30.0f, 12.0f);

    LaserOperationSettings cut;
    cut.speed = "600";
    cut.power = "80";
    LaserOperationSettings fill;
    fill.mode = LaserOperationSettings::fillEngrave;
    fill.allArtwork = true;
    fill.speed = "1500";
    fill.power = "50";
    fill.interval = "1.5";
    input.settings.operations = { cut, fill };
    input.machine = machine;
    return input;
}

VeltraLaserFrame::Plan planOf (const VeltraLaserJob::Input& input)
{
    VeltraLaserFrame::Plan plan;
    juce::String error;
    EXPECT_TRUE (VeltraLaserJob::makePlan (input, plan, error)) << error;
    return plan;
}

VeltraLaserDiscovery::Device checkedDevice (FakeGrbl& grbl, const HandshakeTimes& times = bannerWait (100))
{
    const auto result = VeltraLaserDiscovery::checkDevice (VeltraLaserDiscovery::usbSerial, grbl.devicePath(),
                                                           never, times);
    EXPECT_EQ (result.devices.size(), 1u) << result.message;
    return result.devices.empty() ? VeltraLaserDiscovery::Device() : result.devices.front();
}

//==============================================================================
TEST (VeltraGrblController, ABoardThatResetsOnOpeningPassesCheckDeviceAndRunsASheet)
{
    auto options = withSettings ({ { 32, "1" } });
    options.resetOnOpenMs = 300.0;
    FakeGrbl grbl (options);

    const auto check = VeltraLaserDiscovery::checkDevice (VeltraLaserDiscovery::usbSerial, grbl.devicePath(),
                                                          never, bannerWait (bootedBannerWaitMs));
    EXPECT_EQ (check.message, "Verified GRBL controller - firmware 1.1h.20190825 at " + grbl.devicePath()
                                + " - laser mode on");
    EXPECT_EQ (grbl.resetsOnOpen(), 1);
    EXPECT_EQ (grbl.receivedBytes(), "$I\n$$\n") << "nothing went out before the banner";

    // The board must see the port closed before it can see it opened again.
    ASSERT_TRUE (VeltraTest::sleepUntil ([&] { return ! grbl.portHeld(); })) << "the board never saw the port closed";
    LaserDriverRecorder recorder;
    runPort (grbl.devicePath(), planOf (sampleSheet ({})), never, recorder.callback(), bannerWait (bootedBannerWaitMs));
    EXPECT_EQ (recorder.finished().message, "Sheet finished. Device is idle.");
    EXPECT_EQ (grbl.resetsOnOpen(), 2);
    EXPECT_EQ (grbl.overflowedBytes(), 0);
}

TEST (VeltraGrblController, AnIdentityRequestLostInTheBootLoaderIsSentOnceMore)
{
    FakeGrbl::Options options;
    options.resetOnOpenMs = 60000.0;   // boots when told
    FakeGrbl grbl (options);
    // The banner comes once "$I" went out, into the boot loader.
    auto times = bannerWait (100);
    times.identityMs = 20000;
    VeltraLaserDiscovery::Device device;
    std::thread check ([&] { device = checkedDevice (grbl, times); });
    const bool asked = VeltraTest::sleepUntil ([&] { return grbl.receivedBytes() == "$I\n"; });
    grbl.finishBooting();
    check.join();
    ASSERT_TRUE (asked) << "no identity request reached the boot loader: " << grbl.receivedBytes();
    EXPECT_TRUE (device.verified);
    EXPECT_EQ (grbl.receivedBytes(), "$I\n$I\n$$\n");
    EXPECT_EQ (grbl.gcodeLinesAccepted(), 0);

    // Without any banner the request still goes out after the wait, and only once.
    FakeGrbl quiet;
    EXPECT_TRUE (checkedDevice (quiet, bannerWait (100)).verified);
    EXPECT_EQ (quiet.receivedBytes(), "$I\n$$\n");
}

TEST (VeltraGrblController, CheckDeviceKeepsTheSettingsAndNamesTheLaserMode)
{
    FakeGrbl shipped;   // $32=0, as GRBL ships
    auto device = checkedDevice (shipped);
    EXPECT_EQ (device.controller.laserMode, false);
    EXPECT_EQ (device.controller.maxPower, 1000.0);
    EXPECT_EQ (device.controller.travelX, 200.0);
    EXPECT_EQ (device.origin, VeltraLaserFrame::BedOrigin::bottomLeft);

    // Start Sheet and Frame warn once, then run.
    VeltraLaserModeNotice notice;
    EXPECT_EQ (notice.take (device.endpoint, device.controller), VeltraLaserModeNotice::text);
    EXPECT_EQ (notice.take (device.endpoint, device.controller), "");

    FakeGrbl::Options refusing;
    refusing.faults.refuseSettings = true;
    FakeGrbl locked (refusing);
    const auto result = VeltraLaserDiscovery::checkDevice (VeltraLaserDiscovery::usbSerial, locked.devicePath(),
                                                           never, bannerWait (100));
    EXPECT_EQ (result.message, "Verified GRBL controller - firmware 1.1h.20190825 at " + locked.devicePath());
    ASSERT_EQ (result.devices.size(), 1u);
    EXPECT_FALSE (result.devices[0].controller.anyKnown());
    EXPECT_EQ (notice.take (locked.devicePath(), result.devices[0].controller), "");
}

TEST (VeltraGrblController, PowerFollowsTheControllersFullScale)
{
    FakeGrbl grbl (withSettings ({ { 30, "255" }, { 32, "1" } }));
    VeltraLaserJob::Machine machine;
    machine.controller = checkedDevice (grbl).controller;
    auto input = sampleSheet (machine);
    input.settings.operations.resize (1);   // the cut alone, at 50 %
    input.settings.operations[0].power = "50";
    const auto plan = planOf (input);

    LaserDriverRecorder recorder;
    runPort (grbl.devicePath(), plan, never, recorder.callback(), bannerWait (100));
    EXPECT_EQ (recorder.finished().message, "Sheet finished. Device is idle.");
    int burning = 0;
    for (const auto& line : grbl.receivedLines())
    {
        if (line.rfind ("G1 ", 0) != 0)
            continue;
        ++burning;
        EXPECT_NE (line.find (" S128 "), std::string::npos) << line;
    }
    EXPECT_GT (burning, 4);
}

TEST (VeltraGrblController, ASheetPastTheTravelIsRefusedBeforeSending)
{
    FakeGrbl grbl (withSettings ({ { 130, "80" } }));
    // Centred on a 150 mm bed the 40 mm sheet reaches X95.
    const auto plan = planOf (sampleSheet ({}));
    LaserDriverRecorder recorder;
    runPort (grbl.devicePath(), plan, never, recorder.callback(), bannerWait (100));
    EXPECT_EQ (recorder.finished().message, "The complete sheet outline must fit the 80.0 x 200.0 mm bed.");
    EXPECT_EQ (grbl.gcodeLinesAccepted(), 0);
    EXPECT_EQ (grbl.realtimeBytes(), "") << "not even a status request";

    // Planned with the settings Check Device read, the job is refused before it reaches the port.
    VeltraLaserJob::Machine machine;
    machine.controller = checkedDevice (grbl).controller;
    EXPECT_EQ (VeltraLaserJob::validate (sampleSheet (machine)),
               "The complete sheet outline must fit the 80.0 x 150.0 mm bed.");
}

TEST (VeltraGrblController, TheEstimateFollowsTheControllersFeedCapAndAcceleration)
{
    // GRBL as shipped: 500 mm/min on both axes, 10 mm/s², laser mode on.
    FakeGrbl grbl (withSettings ({ { 110, "500" }, { 111, "500" }, { 32, "1" } }, 0.01));
    VeltraLaserJob::Machine machine;
    machine.controller = checkedDevice (grbl).controller;
    const auto plan = planOf (sampleSheet (machine));
    const auto unknown = planOf (sampleSheet ({}));

    LaserDriverRecorder recorder;
    runPort (grbl.devicePath(), plan, never, recorder.callback(), bannerWait (100));
    ASSERT_EQ (recorder.finished().message, "Sheet finished. Device is idle.");

    const double simulated = grbl.simulatedSeconds();
    const int lines = juce::StringArray::fromLines (plan.gcode.trimEnd()).size();
    std::cout << "[ estimate ] " << lines << "-line plan at $110=500: estimate " << plan.estimatedSeconds
              << " s (length over feed: " << unknown.estimatedSeconds << " s), simulated run "
              << simulated << " s\n";
    EXPECT_GT (lines, 120);
    EXPECT_NEAR (plan.estimatedSeconds, simulated, 0.2 * simulated);
    EXPECT_GT (std::abs (unknown.estimatedSeconds - simulated), 0.2 * simulated)
        << "the plain sum of length over feed is far off";
}

//==============================================================================
TEST (VeltraGrblHandshake, ReadsSettingsOnceAndLeavesARefusalUnknown)
{
    struct Case
    {
        const char* name;
        std::function<void (VirtualGrbl&)> setUp;
        bool known;
    };
    const Case cases[] = {
        { "a full listing", [] (VirtualGrbl&) {}, true },
        { "refused", [] (VirtualGrbl& g) { g.refuseSettings = true; }, false },
        { "beyond 200 lines", [] (VirtualGrbl& g)
          {
              g.settings.assign (VeltraGrblSettings::maxReplyLines, "$999=1");
              g.settings.push_back ("$30=255");
          }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VirtualGrbl grbl;
        c.setUp (grbl);
        juce::String buffer;
        const auto greeting = greet (grbl.link(), buffer, never, grbl.timing(), {});
        EXPECT_EQ (greeting.outcome, Greeting::verified);
        EXPECT_EQ (greeting.device.controller.anyKnown(), c.known);
        EXPECT_EQ (grbl.written, "$I\n$$\n");
        EXPECT_LT (grbl.clock, 2500.0) << "the banner ended the wait";
    }

    // A controller that never finishes its listing is given 2 s.
    VirtualGrbl endless;
    endless.settings = { "$30=255" };
    endless.replyMs = 1.0;
    endless.refuseSettings = false;
    endless.onLine = nullptr;
    juce::String buffer;
    HandshakeTimes times;
    times.settingsMs = 2000;
    endless.bannerAtMs = -1.0;
    const auto slow = greet (endless.link(), buffer, never, endless.timing(), times);
    EXPECT_EQ (slow.device.controller.maxPower, 255.0);
    EXPECT_GE (endless.clock, 2500.0) << "no banner: the whole wait";
}
}

namespace
{
/** A sheet whose fill strip is scanned every 0.12 mm: some 600 lines. */
VeltraLaserJob::Input finelyFilledSheet (const VeltraLaserJob::Machine& machine)
{
    auto input = sampleSheet (machine);
    input.settings.operations[1].interval = "0.12";
    return input;
}

int sentLines (const VeltraLaserFrame::Plan& plan)
{
    int count = 0;
    for (const auto& line : juce::StringArray::fromLines (plan.gcode))
        count += line.isNotEmpty() && ! line.startsWithChar (';') ? 1 : 0;
    return count;
}

juce::String loadAverage()
{
    return juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false);
}
}

TEST (VeltraGrblController, FeedsCappedAtTheControllersLimitBurnAtThePowerSet)
{
    // GRBL as shipped: 500 mm/min on both axes. In laser mode M4 scales the power by actual
    // over programmed feed: a cut programmed at 600 would burn at 5/6 of the power asked.
    auto options = withSettings ({ { 110, "500" }, { 111, "500" }, { 30, "255" }, { 32, "1" } }, 0.25);
    FakeGrbl grbl (options);
    VeltraLaserJob::Machine machine;
    machine.controller = checkedDevice (grbl).controller;
    auto input = sampleSheet (machine);
    input.settings.operations.resize (1);   // the cut alone, asked at 600 mm/min and 50 %
    input.settings.operations[0].power = "50";
    const auto plan = planOf (input);
    // No axis is asked for more than 500: along an axis the feed is 500, on a diagonal each
    // axis's share of it is.
    juce::Point<double> from;
    int alongAnAxis = 0;
    for (const auto& line : juce::StringArray::fromLines (plan.gcode))
    {
        if (! (line.startsWith ("G0 ") || line.startsWith ("G1 ")))
            continue;
        auto word = [&line] (const char* letter)
        {
            return line.fromFirstOccurrenceOf (letter, false, false).upToFirstOccurrenceOf (" ", false, false)
                       .getDoubleValue();
        };
        const juce::Point<double> to (word (" X"), word (" Y"));
        const double feed = word (" F"), length = from.getDistanceFrom (to);
        if (length > 0.0)
        {
            EXPECT_LE (feed * std::abs (to.x - from.x) / length, 500.0 + 1e-9) << line;
            EXPECT_LE (feed * std::abs (to.y - from.y) / length, 500.0 + 1e-9) << line;
        }
        if (to.x == from.x || to.y == from.y)
        {
            EXPECT_LE (feed, 500.0) << line;
            ++alongAnAxis;
        }
        from = to;
    }
    EXPECT_GE (alongAnAxis, 4) << "the square's sides";

    LaserDriverRecorder recorder;
    runPort (grbl.devicePath(), plan, never, recorder.callback(), bannerWait (100));
    ASSERT_EQ (recorder.finished().message, "Sheet finished. Device is idle.");
    const auto powers = grbl.burningPowersReported();
    ASSERT_FALSE (powers.empty()) << "no status report came while the cut burnt";
    for (int power : powers)
        EXPECT_EQ (power, 128);
}

TEST (VeltraGrblController, ASixHundredLinePlansEstimateAgainstItsSimulatedRun)
{
    // GRBL as shipped: 500 mm/min and 10 mm/s² on both axes, laser mode on.
    FakeGrbl grbl (withSettings ({ { 110, "500" }, { 111, "500" }, { 120, "10" }, { 121, "10" }, { 32, "1" } }, 0.01));
    VeltraLaserJob::Machine machine;
    machine.controller = checkedDevice (grbl).controller;
    const auto plan = planOf (finelyFilledSheet (machine));
    const int lines = sentLines (plan);

    LaserDriverRecorder recorder;
    runPort (grbl.devicePath(), plan, never, recorder.callback(), bannerWait (100));
    ASSERT_EQ (recorder.finished().message, "Sheet finished. Device is idle.");
    const double simulated = grbl.simulatedSeconds();
    std::cout << "[ estimate ] " << lines << "-line plan: estimate " << plan.estimatedSeconds << " s, simulated run "
              << simulated << " s (" << (plan.estimatedSeconds / simulated - 1.0) * 100.0 << " %), load "
              << loadAverage() << "\n";
    EXPECT_GT (lines, 550);
    EXPECT_LT (lines, 700);
    EXPECT_NEAR (plan.estimatedSeconds, simulated, 0.1 * simulated);
}

TEST (VeltraGrblController, ProgressHalfwayThroughTheEstimateReadsAboutHalf)
{
    // Quick acceleration, so the fake's real-time run (which ignores it) takes what the
    // estimate says, scaled by the speed factor.
    constexpr double speedFactor = 0.02;
    FakeGrbl grbl (withSettings ({ { 110, "500" }, { 111, "500" }, { 120, "100000" }, { 121, "100000" },
                                   { 32, "1" } }, speedFactor));
    VeltraLaserJob::Machine machine;
    machine.controller = checkedDevice (grbl).controller;
    const auto plan = planOf (finelyFilledSheet (machine));
    const double runSeconds = plan.estimatedSeconds * speedFactor;

    LaserDriverRecorder recorder;
    runPort (grbl.devicePath(), plan, never, recorder.callback(), bannerWait (100));
    ASSERT_EQ (recorder.finished().message, "Sheet finished. Device is idle.");

    const VeltraLaserFrame::Update* halfway = nullptr;
    const auto updates = recorder.all();
    for (const auto& u : updates)
        if (! u.finished && u.progress >= 0.0
            && (halfway == nullptr || std::abs (u.elapsedSeconds - runSeconds / 2.0)
                                        < std::abs (halfway->elapsedSeconds - runSeconds / 2.0)))
            halfway = &u;
    ASSERT_NE (halfway, nullptr);
    std::cout << "[ progress ] " << halfway->progress * 100.0 << " % at " << halfway->elapsedSeconds << " s of "
              << runSeconds << " s, load " << loadAverage() << "\n";
    // Reports come once a second: the nearest lies within half a second of halfway.
    const double share = halfway->elapsedSeconds / runSeconds;
    EXPECT_NEAR (share, 0.5, 0.5 / runSeconds + 0.01);
    EXPECT_NEAR (halfway->progress, 0.5, 0.1);
    EXPECT_NEAR (halfway->progress, share, 0.1);
}

TEST (VeltraGrblController, ABoardThatDoesNotResetIsCheckedAgainWithoutWaitingForABanner)
{
    FakeGrbl grbl;   // never resets on opening
    const auto path = grbl.devicePath();
    const HandshakeTimes product;   // the 2.5 s banner wait
    EXPECT_FALSE (resetsOnOpening (path).has_value());

    juce::String error;
    const auto first = greetPort (path, never, product, error);
    EXPECT_EQ (first.outcome, Greeting::verified);
    EXPECT_TRUE (first.waitedForBanner);
    EXPECT_FALSE (first.resetOnOpening);
    EXPECT_EQ (resetsOnOpening (path), false);

    // Check Device again: at once.
    const double started = juce::Time::getMillisecondCounterHiRes();
    const auto check = VeltraLaserDiscovery::checkDevice (VeltraLaserDiscovery::usbSerial, path, never, product);
    const double took = juce::Time::getMillisecondCounterHiRes() - started;
    std::cout << "[ check ] second Check Device took " << took << " ms, load " << loadAverage() << "\n";
    EXPECT_EQ (check.devices.size(), 1u) << check.message;
    const auto third = greetPort (path, never, product, error);
    EXPECT_EQ (third.outcome, Greeting::verified);
    EXPECT_FALSE (third.waitedForBanner);
    EXPECT_EQ (resetsOnOpening (path), false);
    EXPECT_EQ (grbl.receivedBytes(), "$I\n$$\n$I\n$$\n$I\n$$\n");

    // A board that resets is waited for every time.
    auto resetting = withSettings ({});
    resetting.resetOnOpenMs = 200.0;
    FakeGrbl booting (resetting);
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE (VeltraTest::sleepUntil ([&] { return ! booting.portHeld(); }));
        const auto greeting = greetPort (booting.devicePath(), never, bannerWait (bootedBannerWaitMs), error);
        EXPECT_EQ (greeting.outcome, Greeting::verified);
        EXPECT_TRUE (greeting.waitedForBanner);
        EXPECT_TRUE (greeting.resetOnOpening);
    }
    EXPECT_EQ (resetsOnOpening (booting.devicePath()), true);
}

TEST (VeltraGrblHandshake, ABoardThatStartsResettingIsLearntAgain)
{
    // Taken for one that does not reset, it is asked at once; its banner comes after the
    // question, which is asked again, and the board is known to reset from then on.
    VirtualGrbl grbl;
    grbl.bannerAtMs = 300.0;
    grbl.identityAfterMs = 400.0;   // what reached the boot loader is lost
    juce::String buffer;
    const auto greeting = greet (grbl.link(), buffer, never, grbl.timing(), {}, true);
    EXPECT_EQ (greeting.outcome, Greeting::verified);
    EXPECT_FALSE (greeting.waitedForBanner);
    EXPECT_TRUE (greeting.resetOnOpening);
    EXPECT_EQ (grbl.written, "$I\n$I\n$$\n");
}
