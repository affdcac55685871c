/*
 * Runs the laser dialog's slow work on three threads: handing over a sheet preview, finding or
 * checking devices, and planning, running or stopping a device action. A caller writes its request
 * into a slot under the lock and wakes the thread, whose loop copies the request out, works
 * unlocked, stores the answer and calls notify so that the dialog can take it. The preview and
 * discovery loops number their requests and compare that number before storing and again on
 * taking, while the action loop goes by a single cancel flag. Each destructor joins its thread
 * before the members it uses are destroyed.
 */
#include "laser/dialog/VeltraLaserDialogWorkers.h"

#include "laser/VeltraLaserFrameDriver.h"
#include "laser/serial/VeltraLaserSerialDriver.h"
#include "laser/transport/VeltraLaserHttp.h"

#include <cmath>

namespace VeltraLaserDialogWorkers
{
namespace
{
// Planning clips whole sheets and the drivers hold replies on the stack; sanitizer builds
// need far more than the small default of some platforms.
constexpr size_t previewStackBytes = 4 * 1024 * 1024;
constexpr size_t discoveryStackBytes = 4 * 1024 * 1024;
constexpr size_t frameStackBytes = 8 * 1024 * 1024;

/** Clears a flag under its lock however the request ends. */
struct ClearedOnExit
{
    // Both members are references, so the mutex and the flag must outlive this object.
    std::mutex& lock;
    bool& flag;

    ~ClearedOnExit()
    {
        // The mutex is not recursive, so this object must be destroyed at a point where its own
        // thread does not hold the lock.
        const std::lock_guard<std::mutex> guard (lock);
        flag = false;
    }
};
}

juce::String formatDuration (double seconds)
{
    // Infinite, not-a-number and negative input all become 0 and print as "0s". Rounding comes
    // before the split into units, so 59.2 becomes 60 and prints "1m 0s" rather than "60s".
    const double rounded = std::ceil (std::isfinite (seconds) ? std::max (0.0, seconds) : 0.0);
    // The cap keeps the value inside the range of long long; converting a double beyond that range
    // is undefined.
    const auto s = (long long) std::min (rounded, 1.0e15);

    if (s < 60)
        return juce::String (s) + "s";
    if (s < 3600)
        return juce::String (s / 60) + "m " + juce::String (s % 60) + "s";
    // 3661.2 is rounded to 3662, which splits into 1 hour, 62 / 60 = 1 minute and 3662 % 60 = 2
    // seconds: "1h 1m 2s".
    return juce::String (s / 3600) + "h " + juce::String ((s % 3600) / 60) + "m " + juce::String (s % 60) + "s";
}

//==============================================================================
Worker::Worker (Notify n)
    : juce::Thread ("Laser sheet preview", previewStackBytes), notify (std::move (n))
{
    startThread();
}

Worker::~Worker()
{
    signalThreadShouldExit();
    ++requestedGeneration;
    signalThreadShouldExit();
    juce::Thread::notify();
    // A timeout of -1 waits as long as the thread needs, so it is not killed while it holds the
    // lock.
    stopThread (-1);
}

void Worker::requestPreview (const VeltraLaserSheetSource& source)
{
    auto job = std::make_unique<Job>();
    job->sheet = source.sheet;
    // From this increment on takeResult refuses whatever was stored for an earlier request, even
    // before the new job has reached the slot.
    job->generation = ++requestedGeneration;
    {
        const std::lock_guard<std::mutex> guard (lock);
        // A job the thread has not fetched yet is replaced here, so quick selection changes do not
        // queue up.
        pending = std::move (job);
        resultReady = false;
    }
    // The base class has to be named because the member notify hides its function of the same
    // name.
    juce::Thread::notify();
}

bool Worker::takeResult (VeltraSheetResult& taken)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (! resultReady || requestedGeneration.load() != resultGeneration)
        return false;
    taken = result;
    resultReady = false;
    return true;
}

void Worker::run()
{
    while (! threadShouldExit())
    {
        std::unique_ptr<Job> job;
        {
            const std::lock_guard<std::mutex> guard (lock);
            job = std::move (pending);
        }

        if (job == nullptr)
        {
            // A wake-up that arrives early is kept by the thread's event, so a request placed
            // after the slot was read still ends this wait. The loop then reads the slot again,
            // which also makes a needless wake-up harmless.
            wait (-1);
            continue;
        }

        if (! threadShouldExit() && requestedGeneration.load() == job->generation)
        {
            {
                const std::lock_guard<std::mutex> guard (lock);
                result = job->sheet;
                resultGeneration = job->generation;
                resultReady = true;
            }
            // Called with the lock released, because a callback that took the result at once would
            // otherwise lock the same mutex twice.
            if (notify)
                notify();
        }
    }
}

//==============================================================================
DiscoveryWorker::DiscoveryWorker (Notify n, VeltraLaserDiscovery::SearchSettings settings)
    : juce::Thread ("Laser discovery", discoveryStackBytes), notify (std::move (n)),
      searchSettings (std::move (settings))
{
    startThread();
}

DiscoveryWorker::~DiscoveryWorker()
{
    signalThreadShouldExit();
    ++generation;
    {
        const std::lock_guard<std::mutex> guard (lock);
        pending = false;
    }
    signalThreadShouldExit();
    juce::Thread::notify();
    stopThread (-1);
}

void DiscoveryWorker::start (bool search, int connectionId, const juce::String& addressText)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        // The new number is stored together with its request, so run cannot pair one request's
        // settings with another's number.
        requestGeneration = ++generation;
        searchMode = search;
        connection = connectionId;
        address = addressText;
        pending = true;
        resultPending = false;
    }
    juce::Thread::notify();
}

void DiscoveryWorker::cancel()
{
    // Raised before the lock is taken: a report being stored at this moment is either refused by
    // handOver or wiped by the two lines below.
    ++generation;
    const std::lock_guard<std::mutex> guard (lock);
    pending = false;
    resultPending = false;
}

bool DiscoveryWorker::takeResult (VeltraLaserDiscovery::Result& taken)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (! resultPending || generation.load() != resultGeneration)
        return false;
    taken = result;
    resultPending = false;
    return true;
}

void DiscoveryWorker::handOver (const VeltraLaserDiscovery::Result& report, int requested)
{
    if (threadShouldExit() || generation.load() != requested)
        return;
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Checked again under the lock, since a start or cancel may have come between the first
        // test and this one.
        if (generation.load() != requested)
            return;
        result = report;
        resultGeneration = requested;
        resultPending = true;
    }
    if (notify)
        notify();
}

void DiscoveryWorker::run()
{
    while (! threadShouldExit())
    {
        bool search = false;
        int connectionId = 0;
        juce::String addressText;
        int requested = 0;
        {
            std::unique_lock<std::mutex> guard (lock);
            if (! pending)
            {
                guard.unlock();
                wait (-1);
                continue;
            }
            pending = false;
            search = searchMode;
            connectionId = connection;
            addressText = address;
            requested = requestGeneration;
        }

        // The number is captured by value, so a later start or cancel turns this test true for the
        // old request while the new one gets a test of its own.
        const VeltraLaserFrame::Cancel cancelled = [this, requested]
        {
            return threadShouldExit() || generation.load() != requested;
        };

        if (search)
        {
            VeltraLaserDiscovery::run (cancelled,
                                       [this, requested] (const VeltraLaserDiscovery::Result& report)
                                       { handOver (report, requested); },
                                       connectionId == VeltraLaserDiscovery::falconHttp ? addressText : juce::String(),
                                       searchSettings);
        }
        else
        {
            // A check gives one report, which passes through the same staleness test as the
            // reports of a search.
            handOver (VeltraLaserDiscovery::checkDevice (connectionId, addressText, cancelled), requested);
        }
    }
}

//==============================================================================
FrameWorker::FrameWorker (Notify n)
    : juce::Thread ("Falcon actions", frameStackBytes), notify (std::move (n))
{
    startThread();
}

FrameWorker::~FrameWorker()
{
    cancelRequested = true;
    signalThreadShouldExit();
    juce::Thread::notify();
    stopThread (-1);
}

void FrameWorker::startAction (const juce::String& endpointText, int connectionId,
                               const VeltraLaserFrame::Plan& actionPlan, bool stop, bool focus, bool sheet)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        endpoint = endpointText;
        connection = connectionId;
        plan = actionPlan;
        plan.isSheet = sheet;
        stopRequested = stop;
        autoFocus = focus;
        // Drops a sheet that was never fetched; run would otherwise plan that sheet in place of
        // this action.
        input.reset();
        // The flag stays set after a cancelled action and would end the next one at once.
        cancelRequested = false;
        pending = true;
        updatePending = false;
    }
    juce::Thread::notify();
}

void FrameWorker::startSheet (const juce::String& endpointText, int connectionId,
                              const VeltraLaserJob::Input& sheetInput)
{
    // Copied before locking, so that a large sheet does not hold up the worker's posts.
    auto copy = std::make_unique<VeltraLaserJob::Input> (sheetInput);
    {
        const std::lock_guard<std::mutex> guard (lock);
        endpoint = endpointText;
        connection = connectionId;
        plan = {};
        stopRequested = false;
        autoFocus = false;
        input = std::move (copy);
        cancelRequested = false;
        pending = true;
        updatePending = false;
    }
    juce::Thread::notify();
}

void FrameWorker::setStreamTimes (const VeltraLaserSerial::StreamTimes& times)
{
    // Takes effect with the next request, as run copies the times when it fetches one.
    const std::lock_guard<std::mutex> guard (lock);
    streamTimes = times;
}

bool FrameWorker::waitUntilIdle (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        {
            // run clears pending and sets running under one lock, so a request being fetched is
            // not mistaken for idleness. The test comes before the deadline, so a timeout of 0
            // still reports an idle worker.
            const std::lock_guard<std::mutex> guard (lock);
            if (! pending && ! running)
                return true;
        }
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        juce::Thread::sleep (5);
    }
}

bool FrameWorker::takeUpdate (VeltraLaserFrame::Update& taken)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (! updatePending)
        return false;
    taken = lastUpdate;
    updatePending = false;
    return true;
}

void FrameWorker::post (const VeltraLaserFrame::Update& update)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        lastUpdate = update;
        updatePending = true;
    }
    if (notify)
        notify();
}

void FrameWorker::run()
{
    const auto postUpdate = [this] (const VeltraLaserFrame::Update& update) { post (update); };
    const VeltraLaserFrame::Cancel cancelled = [this] { return shouldCancel(); };

    while (! threadShouldExit())
    {
        juce::String target;
        int connectionId = 0;
        VeltraLaserFrame::Plan actionPlan;
        bool stop = false, focus = false;
        std::unique_ptr<VeltraLaserJob::Input> sheetInput;
        VeltraLaserSerial::StreamTimes times;
        {
            std::unique_lock<std::mutex> guard (lock);
            if (! pending)
            {
                guard.unlock();
                wait (-1);
                continue;
            }
            pending = false;
            running = true;
            target = endpoint;
            connectionId = connection;
            actionPlan = plan;
            stop = stopRequested;
            focus = autoFocus;
            sheetInput = std::move (input);
            times = streamTimes;
        }
        // Destroyed at the end of each pass, also on continue. The last update is posted before
        // that, so a caller for whom waitUntilIdle returned true finds it waiting in takeUpdate.
        const ClearedOnExit idleAfterwards { lock, running };

        // "Network / TCP" can be chosen and stored but has no driver: answer as Check Device does.
        if (connectionId != VeltraLaserDiscovery::usbSerial && connectionId != VeltraLaserDiscovery::falconHttp)
        {
            VeltraLaserFrame::postFinished (postUpdate, VeltraLaserDiscovery::tcpNotAvailable);
            continue;
        }

        // Planning happens here rather than in startSheet, so the dialog stays responsive. It
        // fills actionPlan, which the driver branches below then run like a frame plan.
        if (sheetInput != nullptr)
        {
            VeltraLaserFrame::Update preparing;
            preparing.message = "Preparing sheet toolpaths...";
            post (preparing);

            juce::String error;
            if (! VeltraLaserJob::makePlan (*sheetInput, actionPlan, error, [this] { return shouldCancel(); }))
            {
                VeltraLaserFrame::Update failed;
                failed.message = error;
                failed.finished = true;
                // Planning that ended because of a cancel is not reported as a failure, so the
                // dialog does not ask the user to acknowledge it.
                failed.prepareFailed = ! shouldCancel();
                post (failed);
                continue;
            }
        }

        if (stop)
        {
            // The stop is given no cancel test, so cancelling cannot cut it short.
            post (connectionId == VeltraLaserDiscovery::usbSerial
                      ? VeltraLaserSerial::stopPort (target, actionPlan.isSheet)
                      : VeltraLaserFrame::stop (VeltraLaserHttp::requestFunctionFor (target), focus, actionPlan.isSheet));
        }
        else if (connectionId == VeltraLaserDiscovery::usbSerial)
        {
            VeltraLaserSerial::runPort (target, actionPlan, cancelled, postUpdate, {}, times);
        }
        else
        {
            VeltraLaserFrame::run (actionPlan, cancelled, postUpdate, VeltraLaserHttp::requestFunctionFor (target),
                                   focus, VeltraLaserFrame::Timing {});
        }
    }
}
}
