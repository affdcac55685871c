/*
 * Runs a task on its own thread while a modal activity overlay covers the window. runThread starts
 * the thread and a timer, then sits in the modal loop until the work ends. The end arrives through
 * an async update or a timer tick, whichever comes first, and both lead to closeOverlay. An
 * exception from the task is kept in failure and thrown again to the caller of runThread.
 */
#include "widgets/activity/ThreadedActivityWindow.h"

#include "widgets/base/KvWidgetHost.h"
#include "widgets/panels/KvActivityContainer.h"

class ThreadedActivityWindow::Worker : public juce::Thread
{
public:
    explicit Worker (ThreadedActivityWindow& w) : juce::Thread ("Activity Window"), window (w) {}

    void run() override
    {
        try
        {
            window.run();
        }
        catch (...)
        {
            // An exception must not leave the thread's run function, so it is stored for runThread
            // to rethrow.
            window.failure = std::current_exception();
        }

        // The message loop hears of the end at once rather than at its next tick.
        window.workEnded = true;
        window.triggerAsyncUpdate();
    }

private:
    ThreadedActivityWindow& window;
};

namespace
{
    // Maps a numeric priority to three levels, with 5 as the normal middle.
    juce::Thread::Priority priorityFor (int priority)
    {
        if (priority < 5)
            return juce::Thread::Priority::low;
        if (priority > 5)
            return juce::Thread::Priority::high;
        return juce::Thread::Priority::normal;
    }
}

ThreadedActivityWindow::ThreadedActivityWindow (const juce::String& text, int stopTimeout)
    : container (std::make_unique<KvActivityContainer>()),
      stopTimeoutMs (stopTimeout),
      worker (std::make_unique<Worker> (*this))
{
    auto* host = KvWidgetHost::current();
    if (host != nullptr)
        host->hideActivity();

    // The overlay goes into the document view if there is one, else into the main component.
    // Without a host it gets no parent here.
    juce::Component* parent = host != nullptr ? host->documentView() : nullptr;
    if (parent == nullptr && host != nullptr)
        parent = host->mainComponent();

    if (parent != nullptr)
    {
        parent->addAndMakeVisible (*container);
        container->setCentreRelative (0.5f, 0.5f);
    }

    // Written without messageLock, as the worker thread has not been started yet.
    message = text;
    container->setTitle (text);

    if (host != nullptr)
        host->enterModalComponent (container.get(), true);
    else if (parent != nullptr)
        container->enterModalState (false);
}

ThreadedActivityWindow::~ThreadedActivityWindow()
{
    stopTimer();
    // The worker holds a reference to this window, so it is stopped before the members go.
    worker->stopThread (stopTimeoutMs);
    if (container->isCurrentlyModal (false))
        finishModal();
}

bool ThreadedActivityWindow::startThread()                { return worker->startThread(); }
bool ThreadedActivityWindow::startThread (int priority)   { return worker->startThread (priorityFor (priority)); }
bool ThreadedActivityWindow::threadShouldExit() const     { return worker->threadShouldExit(); }
bool ThreadedActivityWindow::isThreadRunning() const      { return worker->isThreadRunning(); }

juce::String ThreadedActivityWindow::getStatusMessage() const
{
    // The text can be set on the worker thread while a tick reads it, hence the lock and the
    // returned copy.
    const juce::ScopedLock lock (messageLock);
    return message;
}

void ThreadedActivityWindow::setStatusMessage (const juce::String& text)
{
    {
        const juce::ScopedLock lock (messageLock);
        message = text;
    }
    container->setTitle (text);
}

bool ThreadedActivityWindow::runThread (int priority)
{
    startThread (priority);
    startTimer (tickMs);
    container->startIndicator();
    container->setTitle (getStatusMessage());

    // The constructor may already have made the overlay modal, and a host may have kept just its
    // own record, so the framework's state decides.
    if (! container->isCurrentlyModal (false))
        container->enterModalState (true);

    int result = 0;
   #if JUCE_MODAL_LOOPS_PERMITTED
    result = juce::ModalComponentManager::getInstance()->runEventLoopForCurrentComponent();
   #endif

    // The worker is stopped before failure is read, because it writes that field.
    worker->stopThread (stopTimeoutMs);
    container->stopIndicator();
    container->setVisible (false);
    if (container->isCurrentlyModal (false))
        finishModal();

    // Thrown only after the overlay is gone. The exchange empties failure, so the same exception
    // is not raised twice.
    if (auto thrown = std::exchange (failure, nullptr))
        std::rethrow_exception (thrown);

    return result != 0;
}

void ThreadedActivityWindow::finishModal()
{
    if (auto* host = KvWidgetHost::current())
        host->exitModalComponent (container.get());

    // A host may only keep its own record of modal panels; the modal loop ends on the
    // framework's state alone.
    if (container->isCurrentlyModal (false))
        container->exitModalState (1);
}

void ThreadedActivityWindow::timerCallback()
{
    // workEnded is checked too, because the thread still counts as running for a moment after it
    // has announced its end.
    if (worker->isThreadRunning() && ! workEnded.load())
    {
        container->setTitle (getStatusMessage());
        return;
    }

    closeOverlay();
}

void ThreadedActivityWindow::handleAsyncUpdate()
{
    // The tick stops once the overlay has gone: an end heard after that changes nothing.
    if (isTimerRunning())
        closeOverlay();
}

void ThreadedActivityWindow::closeOverlay()
{
    container->stopIndicator();
    finishModal();
    container->setVisible (false);
    // The stopped timer also marks the overlay as closed: handleAsyncUpdate tests it and then does
    // nothing.
    stopTimer();
}
