/*
 * Turns the framework's repeating timer into a one-shot: timerCallback stops it before calling the
 * function, and starting it again while it runs begins the wait anew.
 */
#include "widgets/base/KvCallbackTimer.h"

KvCallbackTimer::KvCallbackTimer (std::function<void()> function)
    : callback (std::move (function))
{
}

KvCallbackTimer::~KvCallbackTimer()
{
    stopTimer();
}

void KvCallbackTimer::restart (int milliseconds)
{
    startTimer (milliseconds);
}

void KvCallbackTimer::cancel()
{
    stopTimer();
}

bool KvCallbackTimer::isPending() const noexcept
{
    return isTimerRunning();
}

void KvCallbackTimer::timerCallback()
{
    // Stopped first: the call may restart it.
    stopTimer();
    if (callback)
        callback();
}
