#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/**
    Runs a function object on the message thread after the current handler has returned,
    so a control can be rebuilt or deleted from inside its own callback. The framework
    deletes the message after delivery.
*/
class DeferredCall : public juce::CallbackMessage
{
public:
    explicit DeferredCall (std::function<void()> function) : callback (std::move (function)) {}

    std::function<void()> callback;

    void messageCallback() override
    {
        if (callback)
            callback();
    }

    /** Makes, fills and posts one call. */
    static void run (std::function<void()> function)
    {
        (new DeferredCall (std::move (function)))->post();
    }
};
