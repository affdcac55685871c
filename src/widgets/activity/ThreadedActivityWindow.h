#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <exception>
#include <memory>

class KvActivityContainer;

/**
    Long work on its own thread behind a modal busy overlay. A subclass puts the work in
    run; the caller, on the message thread, constructs it (the overlay shows at once over
    the document view), may change the message, and calls runThread, which keeps the
    message loop going in a modal loop until run has returned.

    An exception escaping run is caught on the worker thread and thrown again from
    runThread once the overlay is gone, so the caller hears the failure's text instead
    of the process ending.

    The overlay goes as soon as run has returned; the tick only refreshes the message.
*/
class ThreadedActivityWindow : private juce::Timer,
                               private juce::AsyncUpdater
{
public:
    ThreadedActivityWindow (const juce::String& message, int stopTimeoutMs);
    virtual ~ThreadedActivityWindow();

    /** The work, on the window's thread. */
    virtual void run() = 0;

    /** Starts the work and runs the modal loop until it has ended; true on the normal end.
        Rethrows what run threw. */
    bool runThread (int priority);

    /** Replaces the overlay's message at once. */
    void setStatusMessage (const juce::String& message);

    virtual bool startThread();
    virtual bool startThread (int priority);

    bool threadShouldExit() const;
    bool isThreadRunning() const;

    KvActivityContainer& getContainer() const noexcept     { return *container; }
    juce::String getStatusMessage() const;

    static constexpr int tickMs = 50;

protected:
    void timerCallback() override;

private:
    class Worker;

    void showInModalLoop();
    void finishModal();
    void closeOverlay();
    void handleAsyncUpdate() override;

    std::unique_ptr<KvActivityContainer> container;
    juce::String message;
    juce::CriticalSection messageLock;
    int stopTimeoutMs;
    std::unique_ptr<Worker> worker;
    std::exception_ptr failure;
    std::atomic<bool> workEnded { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreadedActivityWindow)
};
