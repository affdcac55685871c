#pragma once

#include "widgets/activity/ThreadedActivityWindow.h"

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

    /** The overlay of waitWithSpinner: a window whose work polls the done-test. */
    class Spinner : public ThreadedActivityWindow
    {
    public:
        Spinner (const juce::String& title, std::function<bool()> done, juce::Component& parent,
                 std::function<void()> cancel = {});
        ~Spinner() override;

        void run() override;

        /** The spinner's "Cancel" button; null when it was given no cancel. */
        juce::Button* getCancelButton() const noexcept     { return cancelButton.get(); }

        static constexpr int pollMs = 20;

    private:
        std::function<bool()> doneTest;
        std::unique_ptr<juce::TextButton> cancelButton;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Spinner)
    };

    static constexpr int stopTimeoutMs = 10000;
};
