#include <gtest/gtest.h>

#include "design/layer/DesignLayerTestSupport.h"

namespace
{
    void runMessageLoop (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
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
    layer.commitChange (false, true);
    runMessageLoop (120);
    layer.commitChange (false, true);
    runMessageLoop (120);
    layer.commitChange (false, false);

    EXPECT_TRUE (layer.isChangePending());
    EXPECT_EQ (callback.projectChanges, 3);

    // Still within 350 ms of the last edit: nothing yet, although over 350 ms passed since the first.
    runMessageLoop (150);
    EXPECT_EQ (callback.undoRequests, 0);

    runMessageLoop (900);
    EXPECT_EQ (callback.undoRequests, 1);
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

    runMessageLoop (700);
    EXPECT_EQ (callback.undoRequests, 1);
}
