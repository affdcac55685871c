// The design editor's undo history: snapshots, the limit, redo and deferred steps.

#include "editor/DesignEditorTestSupport.h"

using DesignEditorTest::Fixture;

namespace
{
    /** Makes the nth distinct change: the first item's name. */
    void change (VeltraDesignEditor& e, int n)
    {
        // The name is the whole change, so calling this twice with the same number gives two equal
        // designs, and the second call records nothing.
        e.design.items[0].name = "Step " + juce::String (n);
        e.recordUndoStep();
    }

    // Asks the buttons themselves, so a history that moved without updating the inspector would be
    // noticed.
    bool undoEnabled (Fixture& f)   { return f.find<juce::Button> ("designUndo")->isEnabled(); }
    bool redoEnabled (Fixture& f)   { return f.find<juce::Button> ("designRedo")->isEnabled(); }
}

TEST (VeltraDesignEditorHistory, RecordingWithoutAChangeAddsNothing)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (2));
    auto& e = *f.editor;

    e.recordUndoStep();
    e.recordUndoStep();
    // Opening a design already stores one snapshot, so the count starts at 1 and not at 0.
    EXPECT_EQ (e.undoHistory.size(), 1u);

    // A selection change alone rewrites the stored selection.
    e.selectItem (1);
    e.recordUndoStep();
    ASSERT_EQ (e.undoHistory.size(), 1u);
    // The current entry's selection is replaced in place: undo has no step of its own for a mere
    // selection change.
    EXPECT_EQ (e.selectionHistory[0], juce::StringArray (e.design.items[1].id));

    change (e, 1);
    change (e, 1);
    EXPECT_EQ (e.undoHistory.size(), 2u);
    EXPECT_EQ (e.undoPosition, 1);
    EXPECT_TRUE (undoEnabled (f));
    EXPECT_FALSE (redoEnabled (f));

    // Snapshots hold no surface pictures.
    e.design.surfaceImage = juce::Image (juce::Image::ARGB, 4, 4, true);
    // The name changes together with the picture so that a new snapshot is certain to be recorded
    // and can be examined.
    e.design.items[0].name = "With picture";
    e.recordUndoStep();
    EXPECT_FALSE (e.undoHistory.back().surfaceImage.isValid());
}

TEST (VeltraDesignEditorHistory, KeepsEightySnapshots)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (1));
    auto& e = *f.editor;

    // 79 changes and the opened state fill the history to exactly 80.
    for (int n = 1; n <= 79; ++n)
        change (e, n);

    EXPECT_EQ (e.undoHistory.size(), 80u);
    EXPECT_EQ (e.undoHistory.front().items[0].name, "Shape 1");     // the opened state is still there

    // Two more changes push out the two oldest entries, the opened state and Step 1, which leaves
    // Step 2 in front. The selections must be trimmed along with the designs, as both lists share
    // one index.
    change (e, 80);
    change (e, 81);
    ASSERT_EQ (e.undoHistory.size(), 80u);
    ASSERT_EQ (e.selectionHistory.size(), 80u);
    EXPECT_EQ (e.undoPosition, 79);
    EXPECT_EQ (e.undoHistory.front().items[0].name, "Step 2");

    // From position 79 it takes 79 steps back to reach 0, and Undo must be enabled before each of
    // them.
    for (int i = 0; i < 79; ++i)
    {
        EXPECT_TRUE (undoEnabled (f)) << i;
        e.stepHistory (-1);
    }

    EXPECT_EQ (e.design.items[0].name, "Step 2");
    EXPECT_FALSE (undoEnabled (f));
    EXPECT_EQ (e.undoPosition, 0);

    e.stepHistory (-1);     // nothing before the oldest
    EXPECT_EQ (e.design.items[0].name, "Step 2");
}

TEST (VeltraDesignEditorHistory, EditingAfterUndoDropsTheRedoSteps)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (1));
    auto& e = *f.editor;

    change (e, 1);
    change (e, 2);
    change (e, 3);
    e.stepHistory (-1);
    e.stepHistory (-1);
    EXPECT_EQ (e.design.items[0].name, "Step 1");
    EXPECT_TRUE (redoEnabled (f));

    // One step forward and back again shows that redo works before the new edit removes it.
    e.stepHistory (1);
    EXPECT_EQ (e.design.items[0].name, "Step 2");
    e.stepHistory (-1);

    change (e, 10);
    // What remains is the opened state, Step 1 and Step 10; Steps 2 and 3 are gone.
    EXPECT_EQ (e.undoHistory.size(), 3u);
    EXPECT_EQ (e.undoHistory.back().items[0].name, "Step 10");
    EXPECT_FALSE (redoEnabled (f));

    e.stepHistory (1);
    EXPECT_EQ (e.design.items[0].name, "Step 10");
}

TEST (VeltraDesignEditorHistory, UndoRestoresTheSelectionOfItsStep)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (3));
    auto& e = *f.editor;

    // Each step is recorded under a different selection. Going back one step must bring back item
    // 2, which was selected when Step 1 was recorded, and not item 0.
    e.selectItem (2);
    change (e, 1);
    e.selectItem (0);
    change (e, 2);
    e.stepHistory (-1);

    EXPECT_EQ (e.selectedItem, 2);
    EXPECT_EQ (e.selection, juce::StringArray (e.design.items[2].id));
    // The layers panel may still be waiting for its rebuild or may already have done it; either
    // state is fine.
    EXPECT_TRUE (e.layersPanelDirty || e.layersPanel->getDraftLayers().size() == 4u);
}

TEST (VeltraDesignEditorHistory, UndoIsEnabledWhileADeferredStepIsPending)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (1));
    auto& e = *f.editor;

    ASSERT_FALSE (undoEnabled (f));
    // Due far in the future, so the timer cannot record the step while the button is being
    // checked.
    e.undoDue = juce::Time::getMillisecondCounterHiRes() + 100000.0;
    e.refreshInspector();
    EXPECT_TRUE (undoEnabled (f));

    // The timer records the burst once it has settled.
    e.design.items[0].name = "Typed";
    // Now due in 20 ms. The wait has to let the timer run, and the value returns to 0 once the
    // step is recorded.
    e.undoDue = juce::Time::getMillisecondCounterHiRes() + 20.0;
    ASSERT_TRUE (DesignEditorTest::runUntil ([&e] { return e.undoDue == 0.0; }));
    EXPECT_EQ (e.undoHistory.size(), 2u);
    EXPECT_EQ (e.undoHistory.back().items[0].name, "Typed");
}

TEST (VeltraDesignEditorHistory, AStepThatOnlyMovesBridgesKeepsTheSupports)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (1));
    auto& e = *f.editor;

    e.design.textSheet.bridges.push_back ({});
    e.recordUndoStep();
    // Set by hand, so the check shows whether the step back keeps the flag or clears it.
    e.haveCachedSupports = true;
    e.stepHistory (-1);
    EXPECT_TRUE (e.haveCachedSupports);
    EXPECT_TRUE (e.design.textSheet.bridges.empty());

    change (e, 1);
    // Set again, because this time the step changes an item's name and no bridges, and the cached
    // supports must be dropped.
    e.haveCachedSupports = true;
    e.stepHistory (-1);
    EXPECT_FALSE (e.haveCachedSupports);
}
