#pragma once

#include "widgets/activity/ThreadedActivityWindow.h"

#include <functional>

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

    /** Shows the spinner in parent until done answers true; returns at once when it
        already does. done is called on the caller's thread and then on the spinner's. */
    static void waitWithSpinner (const juce::String& title, std::function<bool()> done, juce::Component& parent);

    /** The overlay of waitWithSpinner: a window whose work polls the done-test. */
    class Spinner : public ThreadedActivityWindow
    {
    public:
        Spinner (const juce::String& title, std::function<bool()> done, juce::Component& parent);

        void run() override;

        static constexpr int pollMs = 20;

    private:
        std::function<bool()> doneTest;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Spinner)
    };

    static constexpr int stopTimeoutMs = 10000;
};
