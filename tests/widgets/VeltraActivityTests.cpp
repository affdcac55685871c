/*
 * Runs real jobs under the busy spinner and checks what the user would see, what the host is told
 * and what the caller gets back. Host stands in for the main component, and its top-bar button
 * mirrors the modal state. While a test sits inside a run call, timers on the message loop look at
 * the overlay and record what they find, and the job on its own thread can hold until that has
 * happened. Flags that cross between the two threads are atomic; plain fields are read back after
 * the run has returned. Most cases finish by checking that the host is back in its idle state.
 */
#include "WidgetTestSupport.h"
#include "support/VeltraTestSupport.h"

#include "widgets/activity/ThreadedActivityWindow.h"
#include "widgets/activity/VeltraActivity.h"
#include "widgets/panels/ActivityIndicator.h"
#include "widgets/panels/KvActivityContainer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace
{
    /** A host whose main component holds a document view and a top-bar button that
        follows the modal state, as the main component's menu buttons do. */
    struct Host : public WidgetTest::FakeHost
    {
        Host()
        {
            // These two children are the baseline that later tests count: a child count of 2 on
            // main means no overlay is left behind. The document area runs from y 60 to 650, so it
            // fills main below the top bar.
            main.setBounds (0, 0, 1000, 650);
            main.addAndMakeVisible (documentArea);
            documentArea.setBounds (0, 60, 1000, 590);
            main.addAndMakeVisible (topBarButton);
            topBarButton.setBounds (10, 10, 80, 40);
            // The ThreadedActivityWindow tests give no parent and expect the overlay inside this
            // view, whereas the VeltraActivity tests pass main themselves.
            view = &documentArea;
        }

        void enterModalComponent (juce::Component* c, bool sound) override
        {
            FakeHost::enterModalComponent (c, sound);
            topBarButton.setEnabled (false);
        }

        void exitModalComponent (juce::Component* c) override
        {
            // The base call comes first because the next line reads modalCount, which must already
            // reflect this exit. While another modal component is still counted, the button stays
            // disabled.
            FakeHost::exitModalComponent (c);
            topBarButton.setEnabled (modalCount == 0);
        }

        juce::Component documentArea;
        juce::TextButton topBarButton { "Get Photo" };
    };

    /** Sleeps on a job's thread until the test holds, within a generous bound, so a busy
        machine's message loop gets the time it needs to show what the test looks for. */
    template <typename Test>
    void holdJobUntil (Test test)
    {
        VeltraTest::sleepUntil (test);
    }

    /** Watches the spinner from the message loop while a job runs. */
    struct Watcher : private juce::Timer
    {
        // A JUCE timer fires on the message thread, so the watcher sees something only while the
        // code under test keeps the message loop running.
        explicit Watcher (Host& h) : host (h) { startTimer (10); }
        ~Watcher() override { stopTimer(); }

        // Searches the children afresh on each tick, since the overlay comes and goes during a
        // run. What it finds is copied into the watcher's own fields, so the tests can read it
        // after the overlay has gone.
        void timerCallback() override
        {
            for (int i = 0; i < parent->getNumChildComponents(); ++i)
                if (auto* overlay = dynamic_cast<KvActivityContainer*> (parent->getChildComponent (i)))
                    if (overlay->isVisible())
                    {
                        seen = true;
                        centre = overlay->getBounds().getCentre();
                        title = overlay->getTitleLabel()->getText();
                        // Latched: one tick with the button disabled is enough, and the
                        // re-enabling at the end of the run cannot clear it.
                        buttonDisabled = buttonDisabled || ! host.topBarButton.isEnabled();
                        // Keeps the highest frame seen, so a spinner that starts again from a low
                        // frame does not lower the count a job is waiting for.
                        frames = juce::jmax (frames.load(), overlay->getIndicator()->getFrame());
                        // Takes one picture per watcher, from frame 4 on, and only for a test that
                        // set shotName.
                        if (shotName.isNotEmpty() && ! shotTaken && frames > 3)
                        {
                            shotTaken = true;
                            juce::Image shot (juce::Image::ARGB, 1000, 650, true);
                            juce::Graphics g (shot);
                            g.fillAll (juce::Colour (45, 45, 48));
                            g.setColour (juce::Colour (220, 220, 220));
                            // Stands in for an open document, drawn before the components so that
                            // the overlay lands on top of it. The area (0, 60, 1000, 590) reduced
                            // by 40 becomes (40, 100, 920, 510).
                            g.fillRect (host.documentArea.getBounds().reduced (40));
                            host.main.paintEntireComponent (g, true);
                            WidgetTest::keepShot (shot, shotName);
                        }
                    }
        }

        Host& host;
        // Must stay below host, because members are initialised in declaration order and this one
        // reads it. A test may point it at another component before its run starts.
        juce::Component* parent = &host.main;
        // Atomic, like frames, because jobs poll it from their own thread. The plain fields below
        // are touched on the message thread alone.
        std::atomic<bool> seen { false };
        bool buttonDisabled = false, shotTaken = false;
        juce::Point<int> centre;
        juce::String title, shotName;
        std::atomic<int> frames { 0 };
    };

    // A window whose work lasts until holdUntil is satisfied, or 400 ms when none is set, and then
    // either throws or marks itself as done. After a throw, ran stays false.
    struct RenderWindow : public ThreadedActivityWindow
    {
        RenderWindow() : ThreadedActivityWindow ("Rendering...", 10000) {}

        void run() override
        {
            if (holdUntil != nullptr)
                holdJobUntil (holdUntil);
            else
                juce::Thread::sleep (400);

            if (fail)
                throw std::runtime_error ("Unable to combine sheet paths.");
            ran = true;
        }

        bool fail = false;
        // Set it before runThread. It is called on the work's thread, so the tests let it read
        // nothing but atomics.
        std::function<bool()> holdUntil;
        std::atomic<bool> ran { false };
    };
}

TEST (VeltraActivity, AShortJobShowsNothing)
{
    Host host;
    Watcher watcher (host);
    std::atomic<int> runs { 0 };
    // A wait far longer than the job, so a slow start of its thread cannot outlast it.
    VeltraActivity::run ("Updating sheets...", [&] { juce::Thread::sleep (20); ++runs; }, host.main, 20000);
    EXPECT_EQ (runs.load(), 1);
    // An empty log shows that the host was not even told of a modal panel, which is stronger than
    // finding no overlay afterwards.
    EXPECT_EQ (host.log.size(), 0u);
    EXPECT_EQ (host.main.getNumChildComponents(), 2);

    // The condition already holds when first asked, so the wait has to return without bringing the
    // spinner up.
    VeltraActivity::waitWithSpinner ("Generating bridges...", [] { return true; }, host.main);
    EXPECT_EQ (host.log.size(), 0u);
}

TEST (VeltraActivity, ALongJobShowsTheSpinnerCentredAndLocksTheTopBarUntilItEnds)
{
    Host host;
    Watcher watcher (host);
    watcher.shotName = "issue-25-spinner";
    std::atomic<bool> finished { false };

    const auto start = juce::Time::getMillisecondCounter();
    VeltraActivity::run ("Updating sheets...", [&]
    {
        // Far beyond the 300 ms wait, so the spinner has to appear. The hold after it keeps the
        // job alive until the watcher has counted past frame 10, however slowly the machine draws.
        juce::Thread::sleep (2000);
        holdJobUntil ([&watcher] { return watcher.frames.load() > 10; });
        finished = true;
    }, host.main, 300);
    // Both values are unsigned 32-bit, so the difference stays right even if the counter wraps
    // during the run.
    const auto elapsed = juce::Time::getMillisecondCounter() - start;

    EXPECT_TRUE (finished.load());
    EXPECT_GE (elapsed, 2000u);
    EXPECT_TRUE (watcher.seen);
    // The overlay's bounds are relative to main, so both centres are expected at (500, 325).
    EXPECT_EQ (watcher.centre, host.main.getLocalBounds().getCentre());
    EXPECT_EQ (watcher.title, "Updating sheets...");
    EXPECT_TRUE (watcher.buttonDisabled);
    EXPECT_GT (watcher.frames, 10);
    EXPECT_TRUE (host.topBarButton.isEnabled());
    EXPECT_EQ (host.modalCount, 0);
    EXPECT_EQ (host.main.getNumChildComponents(), 2);   // the overlay went with the spinner
}

TEST (VeltraActivity, ALongJobEndsUnderAHostThatOnlyRecordsModalPanels)
{
    // The main component keeps a list of its modal panels and leaves the framework's modal
    // state alone; the spinner's loop must still end with the job.
    struct RecordingHost : public Host
    {
        // Neither override calls Host's version, so modalCount, the log and the button stay
        // untouched. A run that relied on those calls to end its loop would not finish.
        void enterModalComponent (juce::Component*, bool) override     { ++entered; }
        void exitModalComponent (juce::Component*) override             { ++exited; }
        int entered = 0, exited = 0;
    };

    RecordingHost host;
    std::atomic<bool> finished { false };
    VeltraActivity::run ("Simplifying scene...", [&] { juce::Thread::sleep (600); finished = true; }, host.main, 300);

    EXPECT_TRUE (finished.load());
    EXPECT_EQ (host.entered, 1);
    // One entry is required, but the exit may be reported more than once.
    EXPECT_GE (host.exited, 1);
}

TEST (VeltraActivity, WhatAJobThrowsReachesTheCallerAfterItEnds)
{
    Host host;
    struct Case { int sleepMs; const char* text; };
    // With a 300 ms wait, the first job fails before the spinner is due and the second at 500 ms,
    // after it is up. Both routes must deliver the same exception and leave the host unlocked.
    for (const auto& c : { Case { 0, "Unable to combine sheet paths." }, Case { 500, "Cancelled" } })
    {
        try
        {
            VeltraActivity::run ("Generating bridges...", [c]
            {
                juce::Thread::sleep (c.sleepMs);
                throw std::runtime_error (c.text);
            }, host.main, 300);
            ADD_FAILURE() << "no exception";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ (e.what(), c.text);
        }
        EXPECT_EQ (host.modalCount, 0);
        EXPECT_TRUE (host.topBarButton.isEnabled());
    }
}

TEST (ThreadedActivityWindow, ShowsItsMessageOverTheDocumentViewAndSwitchesItAtOnce)
{
    Host host;
    Watcher watcher (host);
    watcher.parent = &host.documentArea;

    RenderWindow window;
    // Keeps the work going until the watcher has met the overlay at least once, so the title
    // checked after the run was really on show.
    window.holdUntil = [&watcher] { return watcher.seen.load(); };
    auto& overlay = window.getContainer();
    EXPECT_EQ (overlay.getParentComponent(), &host.documentArea);
    // The overlay is a child of the document area, so its bounds compare with that area's local
    // bounds, whose centre is (500, 295), not with its place in main.
    EXPECT_EQ (overlay.getBounds().getCentre(), host.documentArea.getLocalBounds().getCentre());
    EXPECT_EQ (overlay.getTitleLabel()->getText(), "Rendering...");
    EXPECT_EQ (host.log.front(), "hideActivity");
    // The window is modal as soon as it is constructed, before its thread starts.
    EXPECT_EQ (host.modalCount, 1);
    EXPECT_FALSE (host.topBarButton.isEnabled());

    window.setStatusMessage ("Saving...");
    EXPECT_EQ (overlay.getTitleLabel()->getText(), "Saving...");

    EXPECT_TRUE (window.runThread (5));
    EXPECT_TRUE (window.ran.load());
    EXPECT_EQ (watcher.title, "Saving...");
    // The overlay is still there to ask because the window outlives the run: here it is hidden,
    // not removed.
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (overlay.getIndicator()->isTurning());
    EXPECT_EQ (host.modalCount, 0);
    EXPECT_TRUE (host.topBarButton.isEnabled());
}

TEST (ThreadedActivityWindow, TheOverlayGoesWhenTheWorkEndsWithoutWaitingForATick)
{
    // Ticks that never close anything: only the end of the work itself can end the run.
    struct TicklessWindow : public RenderWindow
    {
        // Counts without calling the base class, so the window's own tick handling does not take
        // place.
        void timerCallback() override { ++ticks; }
        std::atomic<int> ticks { 0 };
    };

    Host host;
    TicklessWindow window;
    // Holds the work until one tick has passed, which proves that ticks were arriving while it ran
    // and did not end the run.
    window.holdUntil = [&window] { return window.ticks.load() > 0; };

    // A backstop, so a run that only a tick could end fails instead of hanging.
    struct Backstop : private juce::Timer
    {
        explicit Backstop (TicklessWindow& w) : window (w) { startTimer (60000); }
        ~Backstop() override { stopTimer(); }

        void timerCallback() override
        {
            // Stopped first so that it fires once; leaving the modal state then releases the
            // waiting runThread.
            stopTimer();
            fired = true;
            window.getContainer().exitModalState (0);
        }

        // The backstop is declared after the window and so destroyed before it, which keeps this
        // reference valid for as long as the timer can fire.
        TicklessWindow& window;
        bool fired = false;
    } backstop (window);

    window.runThread (5);
    EXPECT_FALSE (backstop.fired);
    EXPECT_TRUE (window.ran.load());
    EXPECT_GT (window.ticks.load(), 0) << "the work was still running at a tick";
    EXPECT_FALSE (window.getContainer().isVisible());
    EXPECT_EQ (host.modalCount, 0);
    EXPECT_TRUE (host.topBarButton.isEnabled());
}

TEST (ThreadedActivityWindow, AFailingRunIsHandedBackFromRunThread)
{
    Host host;
    RenderWindow window;
    // No holdUntil is set, so the work sleeps 400 ms and then throws on its own thread. The
    // exception has to cross to the thread that called runThread.
    window.fail = true;
    try
    {
        window.runThread (5);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "Unable to combine sheet paths.");
    }
    EXPECT_EQ (host.modalCount, 0);
    EXPECT_FALSE (window.getContainer().isVisible());
}

TEST (VeltraActivity, TheCancelButtonOfALongJobAsksItToStopAndTheRunEndsWithIt)
{
    Host host;
    std::atomic<bool> cancelled { false };
    std::atomic<int> cancels { 0 };
    bool buttonShown = false;

    // Clicks the spinner's Cancel as soon as it shows.
    struct Clicker : private juce::Timer
    {
        Clicker (juce::Component& p, bool& s) : parent (p), shown (s) { startTimer (20); }
        ~Clicker() override { stopTimer(); }

        void timerCallback() override
        {
            for (int i = 0; i < parent.getNumChildComponents(); ++i)
                if (auto* overlay = dynamic_cast<KvActivityContainer*> (parent.getChildComponent (i)); overlay != nullptr && overlay->isVisible())
                    if (auto* button = dynamic_cast<juce::Button*> (overlay->findChildWithID ("activityCancelButton")))
                    {
                        shown = true;
                        // Stopping before the click keeps later ticks from clicking again, and the
                        // test expects exactly one cancel. triggerClick posts the click instead of
                        // running it here, so the overlay is not torn down inside this loop.
                        stopTimer();
                        button->triggerClick();
                    }
        }

        juce::Component& parent;
        bool& shown;
    } clicker (host.main, buttonShown);

    std::atomic<bool> endedByCancel { false };
    VeltraActivity::run ("Moving Artwork...", [&]
    {
        // Ends only when cancelled, or after a minute as a guard against a hang.
        for (int i = 0; i < 6000 && ! cancelled.load(); ++i)
            juce::Thread::sleep (10);
        // Tells the two ways out of the loop apart: true for a cancel, false when the guard ran
        // out.
        endedByCancel = cancelled.load();
    }, host.main, 100, [&] { ++cancels; cancelled = true; });

    EXPECT_TRUE (buttonShown);
    EXPECT_EQ (cancels.load(), 1);
    EXPECT_TRUE (endedByCancel.load()) << "the job ran to its guard instead of stopping at the cancel";
    EXPECT_EQ (host.modalCount, 0);
    EXPECT_EQ (host.main.getNumChildComponents(), 2);

    // Without a cancel, the spinner has no button.
    VeltraActivity::Spinner plain ("Updating sheets...", [] { return true; }, host.main);
    EXPECT_EQ (plain.getCancelButton(), nullptr);
}

TEST (VeltraActivity, AJobWithProgressShowsItsTextAndBarAtOnceAndItsCancelStopsIt)
{
    Host host;
    std::atomic<double> shownDone { -1.0 };
    std::atomic<bool> halfwaySeen { false }, clicked { false };
    // Plain, like bounds, because the ticker writes it on the message thread and the test reads it
    // there once the run has returned.
    juce::String shownText;
    std::atomic<bool> stoppingShown { false };
    juce::Rectangle<int> bounds;

    // Watches the window from the message loop: once it shows the job half done, keeps a
    // picture of it and clicks its Cancel.
    const WidgetTest::Ticker clicker ([&]
    {
        for (int i = 0; i < host.main.getNumChildComponents(); ++i)
        {
            auto* overlay = dynamic_cast<KvActivityContainer*> (host.main.getChildComponent (i));

            if (overlay == nullptr || ! overlay->isVisible() || overlay->getProgressBar() == nullptr)
                continue;

            // Stored before the text is compared, because the half-done check further down reads
            // it.
            shownDone = overlay->getProgress();

            // After the click the ticker has one task left: to notice the title changing to the
            // stopping text.
            if (clicked.load())
            {
                stoppingShown = stoppingShown || overlay->getTitleLabel()->getText() == VeltraActivity::stoppingText;
                continue;
            }

            // Waits for the text and the value that the job sets together; ticks that still show
            // the opening "Export Project" title are passed over.
            if (overlay->getTitleLabel()->getText() != "Rendering Lamp Pieces - Layers.jpg (3 of 6)..." || shownDone.load() < 0.5)
                continue;

            halfwaySeen = true;
            shownText = overlay->getTitleLabel()->getText();
            bounds = overlay->getBounds();

            juce::Image shot (juce::Image::ARGB, host.main.getWidth(), host.main.getHeight(), true);
            {
                // The inner block ends the Graphics object before the image is saved, so its
                // drawing is complete by then.
                juce::Graphics g (shot);
                g.fillAll (juce::Colour (45, 45, 48));
                host.main.paintEntireComponent (g, true);
            }
            WidgetTest::keepShot (shot, "export-progress");

            // Set before the click so that the next tick takes the stopping branch and does not
            // click again.
            clicked = true;
            overlay->getCancelButton()->triggerClick();
        }
    });

    std::atomic<bool> endedByCancel { false };
    VeltraActivity::runWithProgress ("Export Project", [&] (VeltraActivity::Progress& progress)
    {
        EXPECT_EQ (progress.getText(), "Export Project");
        progress.set ("Rendering Lamp Pieces - Layers.jpg (3 of 6)...", 0.5);
        const auto stop = progress.cancelTest();

        // Ends only when cancelled, or after a minute as a guard against a hang.
        for (int i = 0; i < 6000 && ! stop(); ++i)
            juce::Thread::sleep (10);

        // Asks once more after the loop, so a cancel has to stay in force and not be reported a
        // single time.
        endedByCancel = stop();

        // The window says it is stopping while the job winds down.
        holdJobUntil ([&] { return stoppingShown.load(); });
    }, host.main);

    EXPECT_TRUE (halfwaySeen.load());
    EXPECT_TRUE (endedByCancel.load()) << "the job ran to its guard instead of stopping at the cancel";
    EXPECT_EQ (shownText, "Rendering Lamp Pieces - Layers.jpg (3 of 6)...");
    EXPECT_TRUE (stoppingShown.load());

    // Centred in the parent and wide enough for the name of a picture.
    EXPECT_EQ (bounds.getCentre(), host.main.getLocalBounds().getCentre());
    EXPECT_GE (bounds.getWidth(), KvActivityContainer::progressWidth);
    EXPECT_EQ (host.modalCount, 0);
    EXPECT_EQ (host.main.getNumChildComponents(), 2);
}

TEST (VeltraActivity, AJobWithProgressThatThrowsHandsItsFailureToTheCaller)
{
    Host host;
    // std::bad_alloc is not a runtime_error, so this passes only if the exception keeps its own
    // type on the way to the caller.
    EXPECT_THROW (VeltraActivity::runWithProgress ("Saving...", [] (VeltraActivity::Progress&)
    {
        throw std::bad_alloc();
    }, host.main), std::bad_alloc);

    EXPECT_EQ (host.modalCount, 0);
    EXPECT_EQ (host.main.getNumChildComponents(), 2);
}
