/*
 * Drives the merge of the selected sheet layer into the one beneath it, once as cut material
 * (false) and once as engraving (true), and checks what is left afterwards. A test adds the lower
 * sheet first and the upper one second, because the sheet added last ends up on top and selected,
 * which is what the merge needs. The result is read back from the lower layer, which survives a
 * merge while the upper one goes. Around it the tests watch the dialogs for warnings and notices,
 * and the snapshot count for undo steps.
 */
#include "app/SceneCommandTestSupport.h"

#include "geometry/scene/VeltraSheetMerge.h"
#include "widgets/WidgetTestSupport.h"

#include <functional>

namespace
{
    // Gives posted messages a fixed 50 ms to arrive. It suits a case where nothing is expected to
    // change, so there is no condition to wait for.
    void dispatchMessages()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
}

// Starts from a pair that can merge and lets each setup spoil one condition. The first row spoils
// nothing and proves that the starting point is valid, without which the refusals would mean
// little.
TEST_F (SceneCommandTest, MergeNeedsOneSelectedVisibleDesignLayerOverAnother)
{
    using Setup = std::function<void (VeltraStudioAppComponent&, VeltraEffect& lower, VeltraEffect& upper)>;

    struct Case
    {
        const char* name;
        Setup setup;
        bool pair;
    };

    // The second argument of selectLayer decides whether the selection is replaced: with false the
    // lower sheet joins the upper one and two are selected, with true it is selected alone.
    const Case cases[] = {
        { "upper selected", [] (VeltraStudioAppComponent&, VeltraEffect&, VeltraEffect&) {}, true },
        { "two selected", [] (VeltraStudioAppComponent& t, VeltraEffect& lower, VeltraEffect&)
          { t.getLayerManager().selectLayer (&lower, false); }, false },
        { "lower selected, over the background", [] (VeltraStudioAppComponent& t, VeltraEffect& lower, VeltraEffect&)
          { t.getLayerManager().selectLayer (&lower, true); }, false },
        { "the layer at index 1 selected", [] (VeltraStudioAppComponent& t, VeltraEffect&, VeltraEffect&)
          { t.getLayerManager().selectLayer (t.getLayerManager().getLayers()[1], true); }, false },
        { "lower hidden", [] (VeltraStudioAppComponent&, VeltraEffect& lower, VeltraEffect&) { lower.setVisible (false); }, false },
        { "upper hidden", [] (VeltraStudioAppComponent&, VeltraEffect&, VeltraEffect& upper) { upper.setVisible (false); }, false },
        { "lower not a Design layer", [] (VeltraStudioAppComponent&, VeltraEffect& lower, VeltraEffect&)
          { lower.setKind (VeltraEffect::kindText); }, false },
        { "wizard open", [] (VeltraStudioAppComponent& t, VeltraEffect&, VeltraEffect&) { t.showNewProjectWizard(); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        startProject();
        auto& lower = addSheet (framedSheet(), "Lower");
        auto& upper = addSheet (framedSheet(), "Upper");
        c.setup (*app, lower, upper);

        // The pointers start out crossed, so a call that leaves them untouched fails either way: a
        // found pair must swap them, and a refusal must set both to null.
        VeltraEffect* foundUpper = &lower;
        VeltraEffect* foundLower = &upper;
        EXPECT_EQ (app->findMergePair (&foundUpper, &foundLower), c.pair);
        EXPECT_EQ (foundUpper, c.pair ? &upper : nullptr);
        EXPECT_EQ (foundLower, c.pair ? &lower : nullptr);
        // Actions 0 and 1 are the two merges in the order of layerActionNames. Both depend on the
        // same pair, so they are available or unavailable together.
        EXPECT_EQ (app->canPerformLayerAction (0), c.pair);
        EXPECT_EQ (app->canPerformLayerAction (1), c.pair);

        // A merge without a valid pair is refused silently. This differs from a pair that is found
        // but cannot be merged, which the user is told about in a dialog.
        if (! c.pair)
        {
            const auto before = layerCount();
            EXPECT_FALSE (app->mergeLayerDown (false));
            EXPECT_FALSE (app->mergeLayerDown (true));
            EXPECT_EQ (layerCount(), before);
            EXPECT_TRUE (dialogs->warnings.empty() && dialogs->infos.empty());
        }
    }

    // Without a document there is nothing to merge.
    app->closeProject();
    // Called without arguments, the search only answers whether there is a pair. The action names
    // do not depend on a document, so they are still listed below.
    EXPECT_FALSE (app->findMergePair());
    EXPECT_FALSE (app->mergeLayerDown (false));
    EXPECT_EQ (app->layerActionNames(), juce::StringArray ({ "Merge Down", "Merge as Engraving" }));
}

// Here the pair is valid and the geometry is what fails, so the user gets a warning titled after
// the chosen action, and both sheets stay as they were.
TEST_F (SceneCommandTest, SheetWithoutSizeOnTheCanvasIsNotMerged)
{
    for (const bool engrave : { false, true })
    {
        SCOPED_TRACE (engrave ? "engraving" : "material");
        startProject();
        auto lowerDesign = framedSheet();
        lowerDesign.items.push_back (shapeAt (lowerDesign, 0.3f, 0.5f));
        auto& lower = addSheet (lowerDesign, "Lower");
        auto upperDesign = framedSheet();
        upperDesign.items.push_back (shapeAt (upperDesign, 0.6f, 0.5f));
        auto& upper = addSheet (upperDesign, "Upper");

        // A horizontal scale of zero leaves the sheet without width. The corners are derived from
        // the placement, so they have to be recomputed after the scale is written directly.
        upper.getPlacement().scale.x = 0.0f;
        upper.getPlacement().recomputeCorners();
        const auto itemsBefore = itemNames (lower);
        const auto before = layerCount();

        EXPECT_FALSE (app->mergeLayerDown (engrave));
        // Exactly one warning is expected in the second round too, so the loop relies on
        // startProject to begin with an empty record of dialogs.
        ASSERT_EQ (dialogs->warnings.size(), 1u);
        EXPECT_EQ (dialogs->warnings[0].title, engrave ? "Merge as Engraving" : "Merge Down");
        EXPECT_EQ (dialogs->warnings[0].message, "The sheets were left as they are: A sheet has no size on the canvas.");
        EXPECT_EQ (layerCount(), before);
        EXPECT_EQ (itemNames (lower), itemsBefore);
        EXPECT_EQ (counting->snapshots, 0) << "a failed merge takes no undo step";
    }
}

// Sheets with the same place and scale keep their items separate and editable. A turned upper
// sheet cannot hand its items over one by one, so its artwork arrives as a single imported shape.
TEST_F (SceneCommandTest, MergeDownKeepsLinedUpItemsAndTurnsATurnedSheetIntoArtwork)
{
    struct Case
    {
        const char* name;
        float turn;
        juce::String upperName;
        juce::StringArray expectedItems;
    };

    const Case cases[] = {
        { "same place and scale", 0.0f, "Leaves", { "Left", "Right" } },
        { "turned, named", 0.3f, "Leaves", { "Artwork" } },
        { "turned, unnamed", 0.3f, "", { "Artwork" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        startProject();
        auto& lower = addSheet (framedSheet(), "Lower");
        auto upperDesign = framedSheet();
        upperDesign.items.push_back (shapeAt (upperDesign, 0.3f, 0.5f));
        upperDesign.items.back().name = "Left";
        upperDesign.items.push_back (shapeAt (upperDesign, 0.7f, 0.5f));
        upperDesign.items.back().name = "Right";
        auto& upper = addSheet (upperDesign, c.upperName);

        if (c.turn != 0.0f)
        {
            upper.getPlacement().orientation = c.turn;
            upper.getPlacement().recomputeCorners();
        }

        const auto before = layerCount();
        ASSERT_TRUE (app->mergeLayerDown (false)) << warningTexts();

        EXPECT_EQ (layerCount(), before - 1);
        // The lower sheet keeps its index and becomes the last layer. With three layers before,
        // the upper is at 2 and the lower at 1; afterwards two remain and the lower is still at 3
        // - 2 = 1.
        EXPECT_EQ (app->getLayerManager().findLayer (&lower), before - 2);
        EXPECT_EQ (app->getLayerManager().getSelectedLayers(), std::vector<Layer*> { &lower });
        EXPECT_EQ (counting->snapshots, 1);
        EXPECT_TRUE (dialogs->warnings.empty() && dialogs->infos.empty());

        const auto merged = lower.designFromLayer();
        juce::StringArray names;
        for (const auto& item : merged.items)
            names.add (item.name);

        // "Artwork" in the table is the fallback name. A turned sheet called "Leaves" yields an
        // item "Leaves", and only the unnamed one yields "Artwork". The row that is not turned
        // keeps "Left" and "Right" whatever the layer is called.
        const auto expectedNames = c.expectedItems[0] == "Artwork" && c.upperName.isNotEmpty()
                                     ? juce::StringArray (c.upperName) : c.expectedItems;
        EXPECT_EQ (names, expectedNames);

        if (c.turn != 0.0f)
        {
            ASSERT_EQ (merged.items.size(), 1u);
            EXPECT_EQ (merged.items[0].kind, VeltraDesignItem::kindClipArt);
            EXPECT_EQ (merged.items[0].shape, VeltraDesignItemGeometry::importedShape);
        }
        else
        {
            ASSERT_EQ (merged.items.size(), 2u);
            // Compared without tolerance: items of a lined-up sheet must keep their exact
            // positions, with no rounding picked up on the way.
            EXPECT_EQ (merged.items[0].placement.center.x, upperDesign.items[0].placement.center.x);
            EXPECT_EQ (merged.items[1].placement.center.x, upperDesign.items[1].placement.center.x);
        }
    }
}

// A border alone gives nothing to engrave. That counts as a notice and not as a failure, so it is
// found among the infos, and the upper sheet stays on top at index before - 1.
TEST_F (SceneCommandTest, EngravingOfABareBorderChangesNothing)
{
    auto lowerDesign = framedSheet();
    lowerDesign.items.push_back (shapeAt (lowerDesign, 0.5f, 0.5f));
    auto& lower = addSheet (lowerDesign, "Lower");
    auto& upper = addSheet (framedSheet(), "Frame Only");
    const auto itemsBefore = itemNames (lower);
    const auto before = layerCount();

    EXPECT_FALSE (app->mergeLayerDown (true));
    ASSERT_EQ (dialogs->infos.size(), 1u);
    EXPECT_EQ (dialogs->infos[0].title, "Merge as Engraving");
    EXPECT_EQ (dialogs->infos[0].message, "Nothing changed: Frame Only has no artwork inside its border.");
    EXPECT_TRUE (dialogs->warnings.empty());
    EXPECT_EQ (layerCount(), before);
    EXPECT_EQ (app->getLayerManager().findLayer (&upper), before - 1);
    EXPECT_EQ (itemNames (lower), itemsBefore);
    EXPECT_EQ (counting->snapshots, 0);
}

// Engraving cuts nothing, so supports already solved for the lower sheet can still hold. The test
// checks that they are taken over unchanged instead of being solved again.
TEST_F (SceneCommandTest, EngravingOntoASolvedSheetReusesItsSupports)
{
    auto& lower = addSupportedSheet ("Lower");
    const auto stored = lower.getSheetResult().solvedBridges;
    auto expectedItems = itemNames (lower);
    // The engraving is appended after the lower sheet's own items and carries the name of the
    // upper layer.
    expectedItems.add ("Badge");

    // The same artwork over the lower sheet's own: the piece count holds.
    auto upperDesign = framedSheet();
    upperDesign.items.push_back (shapeAt (upperDesign, 0.5f, 0.5f));
    addSheet (upperDesign, "Badge");

    // Both start at values the expectations reject, so the test also fails if the callback is
    // never called. They are read right after the merge returns, which means the job has to be
    // finished by then.
    int builds = -1;
    bool reused = false;
    app->mergeJobFinished = [&] (const VeltraSheetGeometry::MergeJob& job) { builds = job.builds; reused = job.reuse; };

    ASSERT_TRUE (app->mergeLayerDown (true));
    EXPECT_TRUE (reused);
    EXPECT_EQ (builds, 1);
    EXPECT_EQ (lower.getSheetResult().solvedBridges, stored);
    EXPECT_EQ (itemNames (lower), expectedItems);
}

TEST_F (SceneCommandTest, HandDrawnBridgesFollowIntoTheLowerSheet)
{
    struct Case
    {
        const char* name;
        bool lowerSupports;
        size_t bridges, setAside;
    };

    // A lower sheet with automatic supports takes the bridge into its active list. One that has
    // neither supports nor bridges keeps it in the set-aside list, so the user's drawing is not
    // lost.
    const Case cases[] = {
        { "automatic supports: into the bridges", true, 1, 0 },
        { "no supports, no bridges: set aside", false, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        startProject();
        auto lowerDesign = framedSheet();
        lowerDesign.textSheet.autoSupports = c.lowerSupports;
        auto& lower = addSheet (lowerDesign, "Lower");

        auto upperDesign = framedSheet();
        upperDesign.items.push_back (shapeAt (upperDesign, 0.5f, 0.5f));
        // The first bridge is hand-drawn, the second automatic. Only the first may follow: one
        // bridge arrives in total, and its ends at 0.2 and 0.45 identify it.
        upperDesign.textSheet.bridges = { { 0.2f, 0.5f, 0.45f, 0.5f, false, 1.0f }, { 0.1f, 0.1f, 0.2f, 0.2f, true, 1.0f } };
        addSheet (upperDesign, "Upper");

        ASSERT_TRUE (app->mergeLayerDown (false)) << warningTexts();
        const auto merged = lower.designFromLayer();
        EXPECT_EQ (merged.textSheet.bridges.size(), c.bridges);
        EXPECT_EQ (merged.textSheet.setAsideBridges.size(), c.setAside);

        // Looks at whichever list the row expects to be filled. Both sheets share one placement,
        // so the bridge keeps its coordinates apart from rounding.
        for (const auto& b : c.bridges > 0 ? merged.textSheet.bridges : merged.textSheet.setAsideBridges)
        {
            EXPECT_FALSE (b.automatic);
            EXPECT_NEAR (b.x1, 0.2f, 1e-4f);
            EXPECT_NEAR (b.x2, 0.45f, 1e-4f);
        }
    }
}

TEST_F (SceneCommandTest, PendingEditGetsItsOwnUndoStepBeforeTheMerge)
{
    auto& lower = addSheet (framedSheet(), "Lower");
    auto upperDesign = framedSheet();
    upperDesign.items.push_back (shapeAt (upperDesign, 0.5f, 0.5f));
    auto& upper = addSheet (upperDesign, "Upper");
    juce::ignoreUnused (lower);

    // Leaves the edit pending, without an undo step of its own yet. The counter is then cleared so
    // that only steps taken by the merge are counted.
    upper.commitChange (false, false);
    ASSERT_TRUE (upper.isChangePending());
    counting->snapshots = 0;
    const auto before = layerCount();

    ASSERT_TRUE (app->mergeLayerDown (false));
    // The first step closes the pending edit, the second belongs to the merge. Without the first,
    // undoing the merge would take the edit back with it.
    EXPECT_EQ (counting->snapshots, 2);

    // One undo brings both sheets back.
    app->undo();
    EXPECT_EQ (layerCount(), before);
}

TEST_F (SceneCommandTest, LayerActionsArePostedAndSkippedOnceTheComponentIsGone)
{
    addSheet (framedSheet(), "Lower");
    auto upperDesign = framedSheet();
    upperDesign.items.push_back (shapeAt (upperDesign, 0.5f, 0.5f));
    addSheet (upperDesign, "Upper");
    const auto before = layerCount();

    // Indexes 2 and -1 lie outside the two actions and must be ignored. Only action 0 posts a
    // merge, so the count later drops by exactly one.
    app->performLayerAction (2);
    app->performLayerAction (-1);
    app->performLayerAction (0);
    EXPECT_EQ (layerCount(), before) << "the merge waits for the message";
    WidgetTest::runLoopUntil ([&] { return layerCount() != before; });
    EXPECT_EQ (layerCount(), before - 1);

    // The first merge used up the pair, so another sheet is added to give the engraving action
    // something to merge. The component is then destroyed while that message is still waiting.
    addSheet (upperDesign, "Again");
    app->performLayerAction (1);
    app.reset();
    dispatchMessages();     // a merge posted for a component that is gone does nothing
}

TEST_F (SceneCommandTest, MergeDownOfASheetWithoutMaterialKeepsIt)
{
    auto lowerDesign = framedSheet();
    lowerDesign.items.push_back (shapeAt (lowerDesign, 0.5f, 0.5f));
    auto& lower = addSheet (lowerDesign, "Lower");

    // A sheet cut down to a speck by its boundary: less than 0.01 mm² of material.
    auto speck = framedSheet();
    speck.fullSheet = true;
    // The boundary leaves 0.05 × 0.05 = 0.0025 mm², well under the limit, though the sheet is not
    // strictly empty.
    speck.boundary.addRectangle (10.0f, 10.0f, 0.05f, 0.05f);
    auto& upper = addSheet (speck, "Speck");
    // The bridge gives the upper sheet something to lose: had the merge gone ahead or stopped
    // halfway, it would be missing from the check below.
    upper.getDesign().textSheet.bridges = { { 0.2f, 0.5f, 0.45f, 0.5f, false, 1.0f } };
    const auto itemsBefore = itemNames (lower);
    const auto before = layerCount();

    EXPECT_FALSE (app->mergeLayerDown (false));
    EXPECT_TRUE (dialogs->warnings.empty()) << warningTexts();
    ASSERT_EQ (dialogs->infos.size(), 1u);
    EXPECT_EQ (dialogs->infos[0].title, "Merge Down");
    EXPECT_EQ (dialogs->infos[0].message, "Nothing changed: Speck has no artwork inside its border.");
    EXPECT_EQ (layerCount(), before) << "the upper sheet keeps its layer, items and bridges";
    EXPECT_EQ (upper.designFromLayer().textSheet.bridges.size(), 1u);
    EXPECT_EQ (itemNames (lower), itemsBefore);
    EXPECT_EQ (counting->snapshots, 0);
}

TEST_F (SceneCommandTest, MergeDownOntoASolvedSheetSolvesItsSupportsAgain)
{
    // As the engraving case, but the upper sheet's artwork becomes cut material: the lower
    // sheet's last solution is not offered, even where the piece count would hold.
    auto& lower = addSupportedSheet ("Lower");

    auto upperDesign = framedSheet();
    upperDesign.items.push_back (shapeAt (upperDesign, 0.5f, 0.5f));
    addSheet (upperDesign, "Badge");

    int builds = -1;
    // Starts at true, the opposite of the engraving case, because here the expected answer is
    // false and a callback that never ran must not pass.
    bool reused = true;
    app->mergeJobFinished = [&] (const VeltraSheetGeometry::MergeJob& job) { builds = job.builds; reused = job.reuse; };

    ASSERT_TRUE (app->mergeLayerDown (false)) << warningTexts();
    EXPECT_FALSE (reused);
    EXPECT_EQ (builds, 1);
    // The supports solved afresh must hold the merged sheet together in one piece.
    EXPECT_EQ (lower.getSheetResult().components, 1);
}
