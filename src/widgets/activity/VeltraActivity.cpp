#include "widgets/activity/VeltraActivity.h"

#include "widgets/panels/KvActivityContainer.h"

namespace
{
    class JobThread : public juce::Thread
    {
    public:
        explicit JobThread (std::function<void()> jobToRun)
            : juce::Thread ("Veltra activity"), job (std::move (jobToRun)) {}

        ~JobThread() override { stopThread (-1); }

        void run() override
        {
            try
            {
                if (job)
                    job();
            }
            catch (...)
            {
                failure = std::current_exception();
            }
        }

        std::exception_ptr failure;

    private:
        std::function<void()> job;
    };
}

void VeltraActivity::run (const juce::String& title, std::function<void()> job, juce::Component& parent, int waitMs)
{
    run (title, std::move (job), parent, waitMs, {});
}

void VeltraActivity::run (const juce::String& title, std::function<void()> job, juce::Component& parent, int waitMs,
                          std::function<void()> cancel)
{
    runJob (title, std::move (job), parent, waitMs, std::move (cancel), nullptr);
}

void VeltraActivity::runWithProgress (const juce::String& title, std::function<void (Progress&)> job, juce::Component& parent)
{
    Progress progress;
    progress.set (title, 0.0);
    runJob (title, [&progress, work = std::move (job)] { work (progress); }, parent, 0,
            [&progress] { progress.requestCancel(); }, &progress);
}

void VeltraActivity::runJob (const juce::String& title, std::function<void()> job, juce::Component& parent, int waitMs,
                             std::function<void()> cancel, Progress* progress)
{
    auto thread = std::make_unique<JobThread> (std::move (job));
    thread->startThread();

    if (! thread->waitForThreadToExit (waitMs))
    {
        auto* jobThread = thread.get();
        const auto done = [jobThread] { return ! jobThread->isThreadRunning(); };

        if (! done())
        {
            Spinner spinner (title, done, parent, std::move (cancel), progress);
            spinner.runThread (5);
        }

        thread->waitForThreadToExit (-1);
    }

    auto failure = thread->failure;
    thread.reset();
    if (failure)
        std::rethrow_exception (failure);
}

void VeltraActivity::waitWithSpinner (const juce::String& title, std::function<bool()> done, juce::Component& parent,
                                      std::function<void()> cancel)
{
    if (done == nullptr || done())
        return;

    Spinner spinner (title, std::move (done), parent, std::move (cancel));
    spinner.runThread (5);
}

//==============================================================================
void VeltraActivity::Progress::set (const juce::String& newText, double newDone)
{
    {
        const juce::ScopedLock sl (lock);
        text = newText;
    }

    done = juce::jlimit (0.0, 1.0, newDone);
}

juce::String VeltraActivity::Progress::getText() const
{
    const juce::ScopedLock sl (lock);
    return text;
}

std::function<bool()> VeltraActivity::Progress::cancelTest() const
{
    return [this] { return isCancelRequested(); };
}

//==============================================================================
VeltraActivity::Spinner::Spinner (const juce::String& title, std::function<bool()> done, juce::Component& parent,
                                  std::function<void()> cancel, Progress* progressToShow)
    : ThreadedActivityWindow (title, VeltraActivity::stopTimeoutMs), doneTest (std::move (done)), progress (progressToShow)
{
    auto& overlay = getContainer();

    if (progress != nullptr)
    {
        shownDone = progress->getDone();
        overlay.showProgressBar (shownDone);
    }

    if (cancel != nullptr)
        overlay.showCancelButton (std::move (cancel));

    const bool wasModal = overlay.isCurrentlyModal (false);
    if (wasModal)
        overlay.exitModalState (0);

    parent.addAndMakeVisible (overlay);
    overlay.setCentreRelative (0.5f, 0.5f);
    overlay.toFront (false);
    overlay.enterModalState (false);
}

juce::Button* VeltraActivity::Spinner::getCancelButton() const noexcept
{
    return getContainer().getCancelButton();
}

void VeltraActivity::Spinner::timerCallback()
{
    if (progress != nullptr)
    {
        setStatusMessage (progress->isCancelRequested() ? juce::String (stoppingText) : progress->getText());
        shownDone = progress->getDone();
    }

    ThreadedActivityWindow::timerCallback();
}

void VeltraActivity::Spinner::run()
{
    while (! threadShouldExit())
    {
        if (doneTest())
            return;
        juce::Thread::sleep (pollMs);
    }
}
