#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/**
    A one-shot delay that calls a function object on the message thread, for a component
    that waits for a pause without becoming a timer itself. Restarting it pushes the call
    back; destroying it cancels the call.
*/
class KvCallbackTimer : private juce::Timer
{
public:
    explicit KvCallbackTimer (std::function<void()> callback);
    ~KvCallbackTimer() override;

    /** Calls the function once, the given time after the latest restart. */
    void restart (int milliseconds);
    void cancel();
    bool isPending() const noexcept;

private:
    void timerCallback() override;

    std::function<void()> callback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvCallbackTimer)
};
