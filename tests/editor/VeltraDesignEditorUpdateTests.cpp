/*
 * Runs the design editor's update cycle step by step: a change is requested, a timer tick posts a
 * build to the worker thread, and a later tick takes the result and refreshes the status text and
 * buttons. The fixture replaces the clock and the sheet build, so a test sets the time itself and
 * decides what a build returns and when. Editor and worker share generation numbers, which tell a
 * current result from a stale one. Builds run on another thread, so tests wait for a counter or
 * flag before checking their effects.
 */
#include "DesignWorkerTestSupport.h"

#include "editor/DesignEditorTestSupport.h"
#include "inspector/design/VeltraMaterialControls.h"
#include "widgets/buttons/KvThreeImageButton.h"

using namespace DesignWorkerTest;

namespace
{
    /** A host that answers the OK/Cancel question as told and keeps what it was asked. */
    struct QuestionHost : DesignEditorTest::Host
    {
        // Answers inside the call, so the editor's reaction to OK has already begun when the
        // request that asked returns.
        void askOkCancel (const juce::String& title, const juce::String& message, juce::Component*,
                          std::function<void (bool)> answer) override
        {
            // Title and message are joined with a bar, so one string comparison covers both.
            questions.add (title + "|" + message);

            if (answer)
                answer (answerOk);
        }

        juce::StringArray questions;
        bool answerOk = true;
    };

    /** An editor whose sheet builds and clock the test controls. */
    struct CycleFixture : DesignEditorTest::Fixture
    {
        // The base fixture has already made the editor, so the fake build has to be in place
        // before openWithItems causes the first job. Fresh and reused sheets start out equal,
        // which keeps the status at 3 supports whichever way a build gets them.
        CycleFixture()
        {
            VeltraDesignEditor::clockOverride() = [this] { return now.load(); };
            editor->worker->setBuildFunction (build.function());
            build.freshSheet = sheetOf (1, 3);
            build.reusedSheet = sheetOf (1, 3);
        }

        // The order matters. A held build is let go first so that the worker can finish, then the
        // editor goes while the fake build and the clock value it uses still exist; both are
        // members of this class and would otherwise be destroyed before the base's editor. The
        // clock override is static and captures this fixture, so it is cleared last.
        ~CycleFixture()
        {
            build.release();
            editor.reset();
            VeltraDesignEditor::clockOverride() = nullptr;
        }

        // Returns after the opening build has finished. Tests therefore count from one build
        // already started, and must set build.hold afterwards, or settle() would wait on a held
        // build.
        void openWithItems (int items, bool autoSupports = true)
        {
            auto design = DesignEditorTest::designWithItems (items);
            design.textSheet.autoSupports = autoSupports;
            open (design);
            settle();
        }

        /** Lets time pass and ticks until no update is pending and the worker is idle. */
        void settle()
        {
            // 100 ms is well past the 20 ms for which changes are gathered, so the first tick can
            // post. The fake time then stands still while waitFor polls.
            now = now + 100.0;
            EXPECT_TRUE (waitFor ([&]
            {
                editor->timerCallback();
                return ! editor->updatePending && ! editor->worker->busy.load();
            }));
        }

        // Changes the design directly and passes true as the second argument, unlike the other
        // requests here. With automatic supports on, this is the request that pauses the bridges.
        // The design needs at least one item.
        void moveFirstItem (float dx)
        {
            editor->design.items[0].placement.center.x += dx;
            editor->requestSheetUpdate (false, true);
        }

        juce::String statusText() const    { return find<juce::Label> ("designStatus")->getText(); }

        QuestionHost questionHost;
        // Fake time in milliseconds. It moves only when a test writes it, so the time limits can
        // be checked to the exact value.
        std::atomic<double> now { 1000.0 };
        FakeBuild build;
    };
}

// Later changes do not restart the wait: the last one comes at 10 ms, yet the build is posted at
// 20 ms and not at 30. The tick at 19 ms shows that nothing leaves earlier.
TEST (DesignEditorUpdate, ThreeControlChangesWithin20MsPostOneBuild)
{
    CycleFixture f;
    f.openWithItems (2, false);
    const auto before = f.build.callCount();

    const auto start = f.now.load();
    f.editor->requestSheetUpdate (false, false);
    f.now = start + 5.0;
    f.editor->requestSheetUpdate (false, false);
    f.now = start + 10.0;
    f.editor->requestSheetUpdate (false, false);

    f.now = start + 19.0;
    f.editor->timerCallback();
    EXPECT_FALSE (f.editor->worker->busy.load());
    EXPECT_TRUE (f.editor->updatePending);

    f.now = start + 20.0;
    f.editor->timerCallback();
    EXPECT_FALSE (f.editor->updatePending);
    f.settle();
    EXPECT_EQ (f.build.callCount(), before + 1);
    // The fake sheet reports 3 supports, but with automatic supports off the text counts the
    // bridges drawn in the design, and there are none.
    EXPECT_EQ (f.statusText(), "Connected sheet  |  0 hand-drawn supports");
}

// During a drag the running draft stays useful although the item has moved on, so its sheet and
// picture are shown while the newer item position is kept.
TEST (DesignEditorUpdate, AnItemDragLetsTheRunningDraftFinishAndItsResultsChangeOnlySheetAndPicture)
{
    CycleFixture f;
    f.openWithItems (2, false);
    f.editor->currentTool = 1;
    f.editor->canvas->buttonDown = true;
    f.build.hold = true;

    f.moveFirstItem (0.05f);
    const auto firstGeneration = f.editor->generation;
    EXPECT_EQ (f.editor->worker->targetGeneration.load(), firstGeneration);
    // The clock has not moved since the last build, so a draft during a drag does not sit out the
    // 20 ms wait.
    f.editor->timerCallback();
    // The opening build was the first to start, so a count of 2 means the draft is now inside the
    // held build.
    ASSERT_TRUE (waitFor ([&] { return f.build.started.load() == 2; }));

    // The next move of the same drag leaves the running draft alone.
    f.moveFirstItem (0.05f);
    // The worker gives up a job once the target moves past its generation. Keeping the target back
    // lets the draft finish, while the editor's own generation already counts the second move.
    EXPECT_EQ (f.editor->worker->targetGeneration.load(), firstGeneration);
    EXPECT_NE (f.editor->generation, firstGeneration);
    const auto movedX = f.editor->design.items[0].placement.center.x;

    auto marked = sheetOf (1, 9);
    marked.material.addRectangle (200.0f, 100.0f, 10.0f, 10.0f);
    {
        // The worker is in the middle of a build here, so the sheet is replaced under the fake's
        // mutex. Tests that change it after settle() have an idle worker and need no lock.
        std::lock_guard<std::mutex> l (f.build.mutex);
        f.build.freshSheet = marked;
    }
    f.build.release();
    ASSERT_TRUE (waitFor ([&] { return f.editor->worker->finishedGeneration.load() == firstGeneration; }));
    ASSERT_TRUE (waitFor ([&] { f.editor->timerCallback(); return f.editor->sheetResult.supports == 9; }));

    // The draft was built from the earlier position. Taking over its whole design would make the
    // item jump back under the mouse.
    EXPECT_EQ (f.editor->design.items[0].placement.center.x, movedX);
    EXPECT_TRUE (f.editor->canvas->livePicture.isValid());
    EXPECT_FALSE (f.editor->applyButton->isEnabled());
}

// With automatic supports on, a move switches to builds without supports, and they stay off until
// the button asks for them.
TEST (DesignEditorUpdate, MovingAnItemPausesAutomaticBridgesUntilGenerateBridges)
{
    CycleFixture f;
    f.openWithItems (2);
    EXPECT_FALSE (f.editor->generateBridgesButton->isVisible());
    EXPECT_EQ (f.statusText(), "Connected sheet  |  3 automatic supports");

    // Two pieces and not resolved: the state of a sheet whose bridges are still to be added.
    VeltraSheetResult unresolved = sheetOf (2);
    unresolved.resolved = false;
    f.build.freshSheet = unresolved;
    f.moveFirstItem (0.1f);
    EXPECT_TRUE (f.editor->bridgesPaused);
    EXPECT_TRUE (f.editor->generateBridgesButton->isVisible());
    f.settle();

    EXPECT_FALSE (f.build.call (f.build.callCount() - 1).withSupports);
    EXPECT_EQ (f.statusText(), "Bridges are paused while you arrange the sheet. Press Generate Bridges to add them.");
    // Apply stays enabled although the sheet is unresolved, because applying in this state first
    // asks whether to generate the bridges.
    EXPECT_TRUE (f.editor->applyButton->isEnabled());

    f.build.freshSheet = sheetOf (1, 4);
    f.editor->buttonClicked (f.editor->generateBridgesButton);
    EXPECT_EQ (f.statusText(), "Generating bridges...");
    EXPECT_FALSE (f.editor->generateBridgesButton->isVisible());
    f.settle();
    EXPECT_TRUE (f.build.call (f.build.callCount() - 1).withSupports);
    EXPECT_EQ (f.statusText(), "Connected sheet  |  4 automatic supports");
    // Generating bridges from the button only rebuilds the sheet. It must not apply it as well.
    EXPECT_EQ (f.applies, 0);
}

// Saying OK does not apply at once: the editor starts a support build and applies when its result
// arrives, provided the sheet carries no warning. The two cases differ only in that warning, which
// gives 1 apply without it and 0 with it.
TEST (DesignEditorUpdate, ApplyWithPausedBridgesAsksAndAppliesOnceTheSheetCanBeApplied)
{
    struct Case
    {
        const char* warning;
        int applies;
    };

    for (const auto& c : { Case { "", 1 }, Case { "Some pieces still fall out.", 0 } })
    {
        SCOPED_TRACE (c.warning);
        CycleFixture f;
        f.openWithItems (2);

        VeltraSheetResult unresolved = sheetOf (2);
        unresolved.resolved = false;
        f.build.freshSheet = unresolved;
        f.moveFirstItem (0.1f);
        f.settle();

        auto generated = sheetOf (1, 3);
        generated.warning = c.warning;
        f.build.freshSheet = generated;
        f.editor->applyRequested();

        ASSERT_EQ (f.questionHost.questions.size(), 1);
        EXPECT_EQ (f.questionHost.questions[0], "Generate Bridges|Bridges have not been generated for the latest "
                                                "changes.\n\nGenerate them now and apply the sheet?");
        EXPECT_EQ (f.statusText(), "Generating bridges...");
        f.settle();

        EXPECT_EQ (f.applies, c.applies);
        // The editor closes only along with a successful apply, so a warning leaves it open with
        // the sheet in view.
        EXPECT_EQ (f.closes, c.applies);
        // Still one question after the build: the finished result must not ask again.
        EXPECT_EQ (f.questionHost.questions.size(), 1);
    }
}

// Unlike an item drag, a bridge drag shows no drafts. The request stays pending through the ticks
// and leads to a single build after the release.
TEST (DesignEditorUpdate, ABridgeDragPostsNothingUntilTheButtonIsReleased)
{
    CycleFixture f;
    f.openWithItems (2, false);
    const auto before = f.build.callCount();

    f.editor->currentTool = 4;
    f.editor->canvas->buttonDown = true;
    f.editor->beginBridgeDrag();
    EXPECT_EQ (f.statusText(), "The sheet updates when you release the bridge.");
    // Starting the drag brings the target up to the editor's newest generation, so a build still
    // running for an older one would count as stale.
    EXPECT_EQ (f.editor->worker->targetGeneration.load(), f.editor->generation);
    EXPECT_FALSE (f.editor->applyButton->isEnabled());

    f.editor->requestSheetUpdate (false, false);

    // Five ticks cover 500 ms, far beyond the 20 ms wait, so it is the held button and not the
    // clock that keeps the build back.
    for (int i = 0; i < 5; ++i)
    {
        f.now = f.now + 100.0;
        f.editor->timerCallback();
    }

    EXPECT_EQ (f.build.callCount(), before);
    EXPECT_TRUE (f.editor->updatePending);

    f.editor->canvas->buttonDown = false;
    f.settle();
    EXPECT_EQ (f.build.callCount(), before + 1);
}

// Sets the fields the text is made from and calls sheetStatusText() directly, without a build. The
// cases also fix the precedence: a content message hides the supports of a good sheet, and a build
// error replaces the connected text.
TEST (DesignEditorUpdate, StatusLineTexts)
{
    struct Case
    {
        const char* what;
        bool cutout;
        bool autoSupports;
        int handDrawn;
        VeltraSheetResult sheet;
        const char* content;
        const char* expected;
    };

    auto withInternal = sheetOf (1, 3);
    withInternal.internalSupports = 2;
    auto empty = VeltraSheetResult();
    auto twoPieces = sheetOf (2);
    auto failed = sheetOf (0);
    failed.error = "The sheet has no material.";

    const Case cases[] = {
        { "automatic", false, true, 1, withInternal, "",
          "Connected sheet  |  3 automatic supports + 1 hand-drawn + 2 internal links" },
        { "manual", false, false, 2, sheetOf (1), "", "Connected sheet  |  2 hand-drawn supports" },
        { "one piece", true, false, 0, sheetOf (1), "", "Cutout shape  |  1 piece. Every sheet is cut to this outline." },
        { "two pieces", true, false, 0, twoPieces, "", "Cutout shape  |  2 pieces. Every sheet is cut to this outline." },
        { "no cutout", true, false, 0, empty, "", "No cutout. The finished design keeps the full sheet." },
        { "content", false, true, 0, withInternal, "This wood could not be loaded.",
          "Content: This wood could not be loaded." },
        { "error", false, true, 0, failed, "", "The sheet has no material." },
    };

    CycleFixture f;
    f.openWithItems (1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        f.editor->cutoutMode = c.cutout;
        f.editor->design.textSheet.autoSupports = c.autoSupports;
        // The hand-drawn count comes from the number of bridges in the design, so empty bridges
        // are enough.
        f.editor->design.textSheet.bridges.assign ((size_t) c.handDrawn, VeltraSheetBridge());
        f.editor->sheetResult = c.sheet;
        f.editor->contentMessage = c.content;
        EXPECT_EQ (f.editor->sheetStatusText(), c.expected);
    }

    f.editor->cutoutMode = false;
}

TEST (DesignEditorUpdate, AWoodThatCannotBeLoadedShowsAsContent)
{
    CycleFixture f;
    f.openWithItems (1);
    f.editor->resourceRequest = { "WoodTextures", "no_such_wood_anywhere", {} };
    f.editor->requestSheetUpdate (false, false);
    f.settle();
    EXPECT_EQ (f.statusText(), "Content: This wood could not be loaded.");
    // The request is used up even though it failed; otherwise each later build would try the same
    // wood again.
    EXPECT_TRUE (f.editor->resourceRequest.name.isEmpty());
}

// The spinner opens on the tick that finds a support build 300 ms old. A build of 250 ms ends
// before that and shows none; one of 400 ms shows it once, for its last 100 ms.
TEST (DesignEditorUpdate, OnlyASupportSolveLongerThan300MsShowsTheSpinner)
{
    struct Case
    {
        double lasts;
        bool spinner;
    };

    for (const auto& c : { Case { 250.0, false }, Case { 400.0, true } })
    {
        SCOPED_TRACE (c.lasts);
        CycleFixture f;
        f.openWithItems (1);

        int spinners = 0;
        double shownAt = 0.0;
        juce::String title, status;
        // Stands in for the modal spinner and, like it, returns only when done() is true. It has
        // to release the held build itself, since the test body is waiting inside timerCallback()
        // at that point.
        f.editor->showSpinner = [&] (const juce::String& text, std::function<bool()> done)
        {
            ++spinners;
            shownAt = f.now.load();
            title = text;
            status = f.statusText();
            EXPECT_FALSE (done());
            f.now = f.now + (c.lasts - 300.0);
            f.build.release();
            EXPECT_TRUE (waitFor (done));
        };

        // A support change drops the solved supports, so the next build solves them.
        f.build.hold = true;
        f.editor->haveCachedSupports = false;
        f.editor->requestSheetUpdate (false, false);
        f.now = f.now + 100.0;
        f.editor->timerCallback();
        const auto start = f.editor->bridgeBuildStart;
        ASSERT_GT (start, 0.0);
        ASSERT_TRUE (waitFor ([&] { return f.build.started.load() >= 2; }));

        // Ticks every 16 ms and stops short of the deciding moment: the last tick is at 240 ms for
        // the 250 ms case and at 288 ms for the 400 ms case.
        for (double t = 16.0; t < c.lasts && t < 300.0; t += 16.0)
        {
            f.now = start + t;
            f.editor->timerCallback();
        }

        EXPECT_EQ (spinners, 0);

        if (c.spinner)
        {
            f.now = start + 300.0;
            f.editor->timerCallback();
        }
        else
        {
            f.now = start + c.lasts;
            f.build.release();
            ASSERT_TRUE (waitFor ([&] { return f.editor->worker->finishedGeneration.load() == f.editor->generation; }));
            f.editor->timerCallback();
        }

        f.settle();
        EXPECT_EQ (spinners, c.spinner ? 1 : 0);
        EXPECT_EQ (f.editor->bridgeBuildStart, 0.0);

        if (c.spinner)
        {
            EXPECT_EQ (shownAt, start + 300.0);
            EXPECT_EQ (title, "Generating bridges...");
            EXPECT_EQ (status, "Generating bridges...");
        }
    }
}

// The counterpart of the drag test: once the button is up, a draft older than the current design
// is no longer shown, and the tick that drops it also posts the waiting build.
TEST (DesignEditorUpdate, AStaleResultIsDroppedAndTheSameTickPostsThePendingBuild)
{
    CycleFixture f;
    f.openWithItems (2, false);
    const auto sheetBefore = f.editor->sheetResult.supports;
    f.editor->currentTool = 1;
    f.editor->canvas->buttonDown = true;
    f.build.hold = true;

    f.moveFirstItem (0.05f);
    const auto dragGeneration = f.editor->generation;
    f.editor->timerCallback();
    ASSERT_TRUE (waitFor ([&] { return f.build.started.load() == 2; }));
    f.moveFirstItem (0.05f);

    // The drag ends before its draft comes back: that draft is no longer live.
    f.editor->canvas->buttonDown = false;
    {
        std::lock_guard<std::mutex> l (f.build.mutex);
        // Both the draft and the next build return 9 supports, so an unchanged count after the
        // tick proves that the draft was dropped.
        f.build.freshSheet = sheetOf (1, 9);
    }
    f.build.release();
    ASSERT_TRUE (waitFor ([&] { return f.editor->worker->finishedGeneration.load() == dragGeneration; }));

    f.now = f.now + 100.0;
    f.editor->timerCallback();
    EXPECT_EQ (f.editor->sheetResult.supports, sheetBefore);
    EXPECT_FALSE (f.editor->updatePending);
    // The new build may finish before this line runs, so either a busy worker or a third call
    // counts as posted: opening, draft, then this one.
    EXPECT_TRUE (f.editor->worker->busy.load() || f.build.callCount() == 3u);

    f.settle();
    EXPECT_EQ (f.editor->sheetResult.supports, 9);
    EXPECT_EQ (f.build.callCount(), 3u);
}

// Calls the panels' callbacks as their controls would. Each change must lead to exactly one build
// and leave a sheet that can be applied.
TEST (DesignEditorUpdate, MaterialAndSupportChangesRebuildTheSheet)
{
    CycleFixture f;
    f.openWithItems (2);
    auto before = f.build.callCount();

    f.editor->material->onMaterialChanged (false);
    f.settle();
    EXPECT_EQ (f.build.callCount(), before + 1);
    EXPECT_EQ (f.statusText(), "Connected sheet  |  3 automatic supports");

    // Hand-drawn supports only: the next build solves nothing automatic.
    before = f.build.callCount();
    f.build.freshSheet = sheetOf (1);
    f.editor->supports->onSupportChosen (2);
    f.settle();
    EXPECT_EQ (f.build.callCount(), before + 1);
    EXPECT_FALSE (f.editor->design.textSheet.autoSupports);
    EXPECT_EQ (f.statusText(), "Connected sheet  |  0 hand-drawn supports");
    EXPECT_TRUE (f.editor->applyButton->isEnabled());
}
