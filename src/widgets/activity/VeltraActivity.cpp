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
    auto thread = std::make_unique<JobThread> (std::move (job));
    thread->startThread();

    if (! thread->waitForThreadToExit (waitMs))
    {
        auto* jobThread = thread.get();
        waitWithSpinner (title, [jobThread] { return ! jobThread->isThreadRunning(); }, parent, std::move (cancel));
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

VeltraActivity::Spinner::Spinner (const juce::String& title, std::function<bool()> done, juce::Component& parent,
                                  std::function<void()> cancel)
    : ThreadedActivityWindow (title, VeltraActivity::stopTimeoutMs), doneTest (std::move (done))
{
    auto& overlay = getContainer();

    if (cancel != nullptr)
    {
        // Below the title, on a panel grown to hold it.
        cancelButton = std::make_unique<juce::TextButton> ("Cancel");
        cancelButton->setComponentID ("activityCancelButton");
        overlay.setSize (overlay.getWidth(), overlay.getHeight() + 34);
        overlay.addAndMakeVisible (*cancelButton);
        cancelButton->setBounds ((overlay.getWidth() - 90) / 2, overlay.getHeight() - 40, 90, 26);
        cancelButton->onClick = [this, onCancel = std::move (cancel)]
        {
            cancelButton->setEnabled (false);
            onCancel();
        };
    }

    const bool wasModal = overlay.isCurrentlyModal (false);
    if (wasModal)
        overlay.exitModalState (0);

    parent.addAndMakeVisible (overlay);
    overlay.setCentreRelative (0.5f, 0.5f);
    overlay.toFront (false);
    overlay.enterModalState (false);
}

VeltraActivity::Spinner::~Spinner()
{
    if (cancelButton != nullptr)
        getContainer().removeChildComponent (cancelButton.get());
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
