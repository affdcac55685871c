#pragma once

#include "laser/VeltraLaserFrame.h"
#include "laser/VeltraLaserJob.h"
#include "laser/VeltraLaserSheetSource.h"
#include "laser/discovery/VeltraLaserDiscovery.h"
#include "laser/serial/VeltraLaserStreamTimes.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

/** The laser dialog's three worker threads. Each owns one mutex guarding one request slot and
    one result slot; the lock is held only to copy, never during device traffic or geometry.
    Results computed for an older request are dropped, so the dialog only ever shows the
    newest. Each worker calls notify (from its own thread) when a result waits; the dialog
    turns that into its asynchronous update and takes the result on the message thread. */
namespace VeltraLaserDialogWorkers
{
    using Notify = std::function<void()>;

    /** Rounded up to whole seconds: "59s", "1m 0s", "1h 0m 0s". */
    juce::String formatDuration (double seconds);

    /** Hands the selected sheet's geometry to the preview. */
    class Worker : private juce::Thread
    {
    public:
        struct Job
        {
            VeltraSheetResult sheet;
            int generation = 0;
        };

        explicit Worker (Notify notify);
        ~Worker() override;

        void requestPreview (const VeltraLaserSheetSource& source);

        /** On the message thread: the newest requested result, once; false while none waits. */
        bool takeResult (VeltraSheetResult& result);

    private:
        void run() override;

        Notify notify;
        std::mutex lock;
        std::unique_ptr<Job> pending;
        std::atomic<int> requestedGeneration { 0 };
        VeltraSheetResult result;
        int resultGeneration = 0;
        bool resultReady = false;
    };

    /** Runs device searches and Check Device. */
    class DiscoveryWorker : private juce::Thread
    {
    public:
        explicit DiscoveryWorker (Notify notify,
                                  VeltraLaserDiscovery::SearchSettings searchSettings = {});
        ~DiscoveryWorker() override;

        /** A new request also cancels the search or check still running. */
        void start (bool searchMode, int connection, const juce::String& address);
        void cancel();

        bool takeResult (VeltraLaserDiscovery::Result& result);

    private:
        void run() override;
        void handOver (const VeltraLaserDiscovery::Result& report, int requested);

        Notify notify;
        VeltraLaserDiscovery::SearchSettings searchSettings;
        std::mutex lock;
        std::atomic<int> generation { 0 };
        bool pending = false;
        bool searchMode = false;
        int connection = VeltraLaserDiscovery::falconHttp;
        juce::String address;
        int requestGeneration = 0;
        VeltraLaserDiscovery::Result result;
        int resultGeneration = 0;
        bool resultPending = false;
    };

    /** Plans and runs a sheet job, or runs a frame, AutoFocus or Stop, on either driver. A
        running action ends only through cancel: the driver stops the device itself. */
    class FrameWorker : private juce::Thread
    {
    public:
        explicit FrameWorker (Notify notify);
        ~FrameWorker() override;

        /** Frame, AutoFocus and Stop. */
        void startAction (const juce::String& endpoint, int connection, const VeltraLaserFrame::Plan& plan,
                          bool stopRequested, bool autoFocus, bool sheet);
        void startSheet (const juce::String& endpoint, int connection, const VeltraLaserJob::Input& input);
        void cancel() noexcept     { cancelRequested = true; }

        /** How long USB jobs wait on a stuck controller before asking; tests shorten it. */
        void setStreamTimes (const VeltraLaserSerial::StreamTimes& times);

        /** Waits while a request is pending or running; false when it still is after the time. */
        bool waitUntilIdle (int timeoutMs);

        /** The latest update; earlier ones not taken in time are replaced. */
        bool takeUpdate (VeltraLaserFrame::Update& update);

    private:
        void run() override;
        void post (const VeltraLaserFrame::Update& update);
        bool shouldCancel() const  { return cancelRequested.load() || threadShouldExit(); }

        Notify notify;
        std::mutex lock;
        std::atomic<bool> cancelRequested { false };
        bool pending = false;
        int connection = VeltraLaserDiscovery::falconHttp;
        juce::String endpoint;
        VeltraLaserFrame::Plan plan;
        bool stopRequested = false;
        bool autoFocus = false;
        std::unique_ptr<VeltraLaserJob::Input> input;
        VeltraLaserSerial::StreamTimes streamTimes;
        bool running = false;
        VeltraLaserFrame::Update lastUpdate;
        bool updatePending = false;
    };
}
