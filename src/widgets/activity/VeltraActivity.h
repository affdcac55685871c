#pragma once

#include "widgets/activity/ThreadedActivityWindow.h"

#include <atomic>
#include <functional>
#include <memory>

/**
    Background jobs behind a spinner that shows only when the job takes longer than a
    short wait (callers pass 300 ms), so quick rebuilds never flash an overlay.
    Message thread only; the job runs on a fresh thread.
*/
class VeltraActivity
{
public:
    /** Runs the job on its own thread and returns when it has ended. After the wait the
        spinner, titled with title, shows in the middle of parent. What the job throws is
        thrown again here once the job has ended. */
    static void run (const juce::String& title, std::function<void()> job, juce::Component& parent, int waitMs);

    /** As run, with a "Cancel" button on the spinner that calls cancel (on the message
        thread); the job must then end on its own, soon. */
    static void run (const juce::String& title, std::function<void()> job, juce::Component& parent, int waitMs,
                     std::function<void()> cancel);

    /** Shows the spinner in parent until done answers true; returns at once when it
        already does. done is called on the caller's thread and then on the spinner's. */
    static void waitWithSpinner (const juce::String& title, std::function<bool()> done, juce::Component& parent,
                                 std::function<void()> cancel = {});

    /**
        What a job with a progress bar tells its window and hears from it. The job sets the
        text and the share done from its thread; the window shows them at its next tick and
        sets the cancel when "Cancel" is clicked. Every member may be used from any thread.
    */
    class Progress
    {
    public:
        /** The text shown, and the share of the whole job done, 0 ... 1. */
        void set (const juce::String& text, double done);

        juce::String getText() const;
        double getDone() const noexcept                       { return done.load(); }

        void requestCancel() noexcept                         { cancelled = true; }
        bool isCancelRequested() const noexcept               { return cancelled.load(); }

        /** A test that answers whether the cancel was asked for, for work that takes one;
            it reads only an atomic. Valid while this object is. */
        std::function<bool()> cancelTest() const;

    private:
        mutable juce::CriticalSection lock;
        juce::String text;
        std::atomic<double> done { 0.0 };
        std::atomic<bool> cancelled { false };
    };

    /**
        Runs the job on its own thread behind a window shown at once in the middle of parent,
        with the title (until the job sets a text), a progress bar and "Cancel"; returns when
        the job has ended. "Cancel" asks the job, through its Progress, to stop: it must then
        end soon. What the job throws is thrown again here once it has ended.
    */
    static void runWithProgress (const juce::String& title, std::function<void (Progress&)> job, juce::Component& parent);

    /** The overlay of waitWithSpinner and runWithProgress: a window whose work polls the done-test. */
    class Spinner : public ThreadedActivityWindow
    {
    public:
        Spinner (const juce::String& title, std::function<bool()> done, juce::Component& parent,
                 std::function<void()> cancel = {}, Progress* progress = nullptr);

        void run() override;

        /** The spinner's "Cancel" button; null when it was given no cancel. */
        juce::Button* getCancelButton() const noexcept;

        static constexpr int pollMs = 20;

    protected:
        void timerCallback() override;

    private:
        std::function<bool()> doneTest;
        Progress* progress = nullptr;
        double shownDone = 0.0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Spinner)
    };

    static constexpr const char* stoppingText = "Stopping...";

    static constexpr int stopTimeoutMs = 10000;

private:
    static void runJob (const juce::String& title, std::function<void()> job, juce::Component& parent, int waitMs,
                        std::function<void()> cancel, Progress* progress);
};
