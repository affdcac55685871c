#include <gtest/gtest.h>

#include "design/layer/DesignLayerTestSupport.h"
#include "widgets/WidgetTestSupport.h"

namespace
{
    void runMessageLoop (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** The framework starts its timer thread from the message loop, and timers count no time
        before that: runs the loop until a timer has fired once. */
    bool timersRunning()
    {
        struct Probe : public juce::Timer
        {
            void timerCallback() override { fired = true; stopTimer(); }
            bool fired = false;
        } probe;

        probe.startTimer (1);
        return WidgetTest::runLoopUntil ([&probe] { return probe.fired; });
    }

    struct DeferredChange : public ::testing::Test
    {
        DeferredChange() { layer.setLayerCallback (&callback); }

        FakeDesignCallback callback;
        VeltraEffect layer { VeltraEffect::kindText };
    };
}

TEST_F (DeferredChange, EditsInQuickSuccessionAskForOneUndoSnapshotAfterTheLast)
{
    ASSERT_TRUE (timersRunning());

    // The loop does not run between the edits, so no timer comes due there however slow the machine.
    constexpr int gapMs = 150;
    layer.commitChange (false, true);
    juce::Thread::sleep (gapMs);
    layer.commitChange (false, true);
    juce::Thread::sleep (gapMs);
    const auto lastEdit = juce::Time::getMillisecondCounter();
    layer.commitChange (false, false);

    EXPECT_TRUE (layer.isChangePending());
    EXPECT_EQ (callback.projectChanges, 3);

    ASSERT_TRUE (WidgetTest::runLoopUntil ([this] { return callback.undoRequests > 0; })) << "no snapshot was asked for";
    EXPECT_EQ (callback.undoRequests, 1);
    // Timed from the last edit: a wait not started again by each edit would have come 50 ms after
    // it. A restarted timer may come up to 100 ms early, as the framework counts in steps that long.
    EXPECT_GE (callback.lastUndoAt - lastEdit, (juce::uint32) (VeltraEffect::deferredChangeMs - gapMs - 50));
    EXPECT_FALSE (layer.isChangePending());

    // Nothing more follows.
    runMessageLoop (450);
    EXPECT_EQ (callback.undoRequests, 1);
}

TEST_F (DeferredChange, ALoadInTheMiddleSendsNone)
{
    const auto saved = DesignLayerTest::savedSettings (layer);

    layer.commitChange (false, true);
    layer.loadSettings (saved, {});
    EXPECT_FALSE (layer.isChangePending());

    runMessageLoop (600);
    EXPECT_EQ (callback.undoRequests, 0);
}

TEST_F (DeferredChange, FlushesEndTheChangeAtOnce)
{
    // Letting go of one of the sliders that feed the deferred change.
    juce::Slider opacity;
    opacity.setComponentID ("veltraShadowOpacity");
    juce::Slider other;
    other.setComponentID ("somethingElse");

    layer.commitChange (false, true);
    layer.sliderDragEnded (&other);
    EXPECT_EQ (callback.undoRequests, 0);
    layer.sliderDragEnded (&opacity);
    EXPECT_EQ (callback.undoRequests, 1);

    // The text editor losing the focus.
    juce::TextEditor editor;
    layer.commitChange (false, true);
    layer.textEditorFocusLost (editor);
    EXPECT_EQ (callback.undoRequests, 2);

    // Closing the controls.
    layer.commitChange (false, true);
    layer.deleteMainUI();
    EXPECT_EQ (callback.undoRequests, 3);

    // A flush with nothing pending sends nothing.
    layer.flushPendingChange();
    EXPECT_EQ (callback.undoRequests, 3);

    runMessageLoop (500);
    EXPECT_EQ (callback.undoRequests, 3);
}

TEST_F (DeferredChange, UndoAndSaveTakeThePendingChangeWithoutNotifying)
{
    EXPECT_FALSE (layer.consumePendingChange());

    layer.commitChange (false, true);
    EXPECT_TRUE (layer.consumePendingChange());
    EXPECT_FALSE (layer.consumePendingChange());

    runMessageLoop (500);
    EXPECT_EQ (callback.undoRequests, 0);
}

TEST_F (DeferredChange, ACommitAtOnceStopsAWaitingOne)
{
    layer.setInteractiveTextSheet (true);
    layer.setArtworkCacheValid (true);
    layer.commitChange (false, false);
    EXPECT_FALSE (layer.isInteractiveTextSheet());
    EXPECT_TRUE (layer.isArtworkCacheValid());

    layer.commitChange (true, true);
    EXPECT_FALSE (layer.isArtworkCacheValid());
    EXPECT_EQ (callback.undoRequests, 1);

    runMessageLoop (500);
    EXPECT_EQ (callback.undoRequests, 1);
}

TEST_F (DeferredChange, TypedTextRebuildsTheOutlineAndDefersTheChange)
{
    juce::TextEditor editor;
    editor.setText ("Hello\nWorld", false);
    const auto before = layer.getTextOutline().getBounds();

    layer.textEditorTextChanged (editor);

    EXPECT_EQ (layer.getArtworkText(), "Hello\nWorld");
    EXPECT_NE (layer.getTextOutline().getBounds(), before);
    EXPECT_TRUE (layer.isChangePending());
    EXPECT_EQ (callback.undoRequests, 0);

    ASSERT_TRUE (WidgetTest::runLoopUntil ([this] { return callback.undoRequests > 0; })) << "no snapshot was asked for";
    EXPECT_EQ (callback.undoRequests, 1);
}
