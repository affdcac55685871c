/*
 * Drives the preview, discovery and frame workers the way a dialog would: hand a worker a request,
 * wait for its notification, then take the result on the caller's own thread. Signal joins the two
 * sides: the worker's callback raises a counter under a mutex, and waitFor() retries a take
 * whenever that counter has moved. Each test that uses a worker declares its Signal first, so the
 * Signal outlives the worker that holds its callback. Keep that order in new tests.
 */
#include "laser/dialog/VeltraLaserDialogWorkers.h"
#include "laser/fakes/FakeFalcon.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
    using namespace VeltraLaserDialogWorkers;

    /** Counts the workers' notifications and lets a test wait for a taken result. */
    struct Signal
    {
        // Guards count, which the callback raises on whatever thread notifies and waitFor() reads
        // on the test's thread.
        std::mutex lock;
        std::condition_variable changed;
        int count = 0;

        // The returned callback holds a bare pointer to this Signal, so the Signal must outlive
        // whoever keeps the callback.
        Notify notifier()
        {
            return [this]
            {
                const std::lock_guard<std::mutex> guard (lock);
                ++count;
                changed.notify_all();
            };
        }

        /** Waits until take() succeeds, re-trying after each notification. */
        template <typename Take>
        bool waitFor (Take take)
        {
            // The lock is held for every read of count, and let go while take() runs.
            std::unique_lock<std::mutex> guard (lock);
            // One deadline covers all retries: 20 seconds in total, not 20 seconds after each
            // notification.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
            for (;;)
            {
                // Remember the count before trying. If a result arrives just after a failed
                // take(), say count goes from 3 to 4, the wait below sees 4 != 3 and returns at
                // once instead of sleeping through the news.
                const int seen = count;
                // take() runs unlocked because the callback needs this mutex. A worker that
                // notified while holding a lock take() also wants would otherwise deadlock with
                // the test.
                guard.unlock();
                if (take())
                    return true;
                guard.lock();
                // False means the deadline passed with no new notification. A spurious wake-up
                // only evaluates the condition again.
                if (! changed.wait_until (guard, deadline, [&] { return count != seen; }))
                    return false;
            }
        }
    };

    // The warning text serves as a tag: it comes back in the sheet result and tells which request
    // was answered.
    VeltraLaserSheetSource sourceWithWarning (const juce::String& warning)
    {
        VeltraLaserSheetSource source;
        source.sheet.warning = warning;
        return source;
    }
}

TEST (VeltraLaserDialogWorkers, FormatDurationRoundsUpToWholeSeconds)
{
    // Rounding comes before the split into units, so 59.2 becomes 60 and reads "1m 0s", not "0m
    // 60s". 3661.5 becomes 3662 = 3600 + 60 + 2. Hours do not roll over into days (90061 s is 25
    // h), and negative input counts as zero.
    const struct { double seconds; const char* text; } cases[] = {
        { 0.0, "0s" }, { 0.5, "1s" }, { 59.0, "59s" }, { 59.2, "1m 0s" }, { 60.0, "1m 0s" },
        { 3599.0, "59m 59s" }, { 3600.0, "1h 0m 0s" }, { 3661.5, "1h 1m 2s" }, { 90061.0, "25h 1m 1s" },
        { -3.0, "0s" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatDuration (c.seconds), juce::String (c.text)) << c.seconds;
}

TEST (VeltraLaserDialogWorkers, OnlyTheNewestPreviewRequestIsShown)
{
    Signal signal;
    Worker worker (signal.notifier());

    // Repeated because the second request may find the worker idle, busy or already done with the
    // first. The first result that can be taken must be the second request's in each case.
    for (int round = 0; round < 20; ++round)
    {
        worker.requestPreview (sourceWithWarning ("first " + juce::String (round)));
        worker.requestPreview (sourceWithWarning ("second " + juce::String (round)));

        VeltraSheetResult shown;
        ASSERT_TRUE (signal.waitFor ([&] { return worker.takeResult (shown); }));
        EXPECT_EQ (shown.warning, "second " + juce::String (round));

        VeltraSheetResult again;
        EXPECT_FALSE (worker.takeResult (again)) << "a result is taken once";
    }
}

TEST (VeltraLaserDialogWorkers, CheckDeviceDropsTheRunningSearchsReports)
{
    Signal signal;
    VeltraLaserDiscovery::SearchSettings settings;
    settings.bindAddress = "127.0.0.1";
    // Port 0 lets the system pick a free port, so the test cannot collide with a real search on
    // the same machine.
    settings.port = 0;
    // Long enough that the search is still listening when the second start() replaces it.
    settings.listenMs = 5000;
    settings.readUsbRecords = [] { return std::vector<VeltraLaserDiscovery::UsbPortRecord> {}; };
    DiscoveryWorker worker (signal.notifier(), settings);

    // True starts a search using the settings above; false, on the next line, checks the one given
    // address.
    worker.start (true, VeltraLaserDiscovery::falconHttp, {});
    worker.start (false, VeltraLaserDiscovery::networkTcp, "192.168.1.20:23");

    VeltraLaserDiscovery::Result shown;
    ASSERT_TRUE (signal.waitFor ([&] { return worker.takeResult (shown); }));
    // The search opens with a "Listening..." report of its own. If that one slipped through, it
    // would be taken here and fail this comparison.
    EXPECT_EQ (shown.message, juce::String (VeltraLaserDiscovery::tcpNotAvailable));
    EXPECT_TRUE (shown.devices.empty());

    // Nothing from the cancelled search arrives afterwards.
    worker.cancel();
    VeltraLaserDiscovery::Result late;
    EXPECT_FALSE (worker.takeResult (late));
}

TEST (VeltraLaserDialogWorkers, CheckDeviceVerifiesAFalconAndReportsOnce)
{
    FakeFalcon falcon;
    falcon.actAsFalcon();
    Signal signal;
    DiscoveryWorker worker (signal.notifier());

    worker.start (false, VeltraLaserDiscovery::falconHttp, falcon.endpoint());

    VeltraLaserDiscovery::Result shown;
    ASSERT_TRUE (signal.waitFor ([&] { return worker.takeResult (shown); }));
    EXPECT_TRUE (shown.finished);
    ASSERT_EQ (shown.devices.size(), 1u);
    EXPECT_TRUE (shown.devices[0].verified);
    EXPECT_EQ (shown.devices[0].endpoint, falcon.endpoint());
    EXPECT_FALSE (worker.takeResult (shown));
}

TEST (VeltraLaserDialogWorkers, FrameWorkerAnswersNetworkTcpWithoutADriver)
{
    Signal signal;
    FrameWorker worker (signal.notifier());

    VeltraLaserFrame::Plan plan;
    plan.gcode = "G0 X0 Y0\n";
    plan.width = plan.height = 10.0;
    // The address need not exist: the expected answer is the fixed TCP message, not a connection
    // error.
    worker.startAction ("192.168.1.20:23", VeltraLaserDiscovery::networkTcp, plan, false, false, false);

    VeltraLaserFrame::Update update;
    // Progress updates may be taken first. They are dropped, and the wait goes on until a finished
    // one comes.
    ASSERT_TRUE (signal.waitFor ([&] { return worker.takeUpdate (update) && update.finished; }));
    EXPECT_EQ (update.message, juce::String (VeltraLaserDiscovery::tcpNotAvailable));
    EXPECT_FALSE (update.prepareFailed);
}

TEST (VeltraLaserDialogWorkers, APlanningFailureIsReportedAsPreparationFailure)
{
    Signal signal;
    FrameWorker worker (signal.notifier());

    VeltraLaserJob::Input input;   // no outline, no size: the planner refuses it
    worker.startSheet ("/dev/null-no-such-port", VeltraLaserDiscovery::usbSerial, input);

    VeltraLaserFrame::Update update;
    ASSERT_TRUE (signal.waitFor ([&] { return worker.takeUpdate (update) && update.finished; }));
    // The port does not exist either, so this flag is what shows that the run ended in planning
    // and not at the port.
    EXPECT_TRUE (update.prepareFailed);
    EXPECT_TRUE (update.message.isNotEmpty());
    // The final text must replace the progress text rather than be left over from it.
    EXPECT_NE (update.message, juce::String ("Preparing sheet toolpaths..."));
}
