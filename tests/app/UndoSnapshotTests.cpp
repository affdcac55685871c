/*
 * Drives the application's undo history from outside: the tests change layers, store snapshots
 * with cacheUndo(), step with undo() and redo(), then compare names, pixels, selection or the
 * store's contents. An edit announced by commitChange (false, ...) stays pending until something
 * records it, and several tests check what does so: an undo, a flush, or another layer's immediate
 * commit. After a step the layers are looked up in the stack again, so that no check depends on a
 * layer object outliving an undo. The last two tests check which layer a step redraws and which it
 * selects.
 */
#include "app/ProjectTestSupport.h"

#include "design/VeltraDesignGeometry.h"
#include "design/layer/VeltraEffect.h"
#include "foundation/KvImageRgbaBytes.h"
#include "geometry/VeltraDesignSheet.h"
#include "layers/LayerManager.h"

#include <cstring>
#include <functional>

using UndoSnapshots = ProjectTest;

// The store keeps five snapshots, so after six changes the position stands at index 4 and "step 1"
// has dropped out. Four undos walk back through 5, 4, 3 and 2; a fifth has nowhere to go.
TEST_F (UndoSnapshots, SixChangesAllowFourUndosAndRedoComesBack)
{
    newProject();
    auto& text = addTextLayer ("v0");

    for (int n = 1; n <= 6; ++n)
    {
        text.setLayerName ("step " + juce::String (n));
        app->cacheUndo();
    }

    EXPECT_EQ (app->getUndoStore().getCurrentPosition(), 4);
    EXPECT_FALSE (app->isFreshProject (true));

    // Reads the stack anew at each call; back() is the topmost layer.
    auto topName = [this] { return app->getLayerManager().getLayers().back()->getLayerName(); };

    for (int expected : { 5, 4, 3, 2 })
    {
        app->undo();
        EXPECT_EQ (topName(), "step " + juce::String (expected));
    }

    app->undo();
    EXPECT_EQ (topName(), "step 2") << "the fifth undo does nothing";

    app->redo();
    EXPECT_EQ (topName(), "step 3");

    // A new change drops the redo steps.
    dynamic_cast<VeltraEffect*> (app->getLayerManager().getLayers().back())->setLayerName ("fork");
    app->cacheUndo();
    // With the forward steps dropped, this redo has no target. A leftover step would show here as
    // "step 4".
    app->redo();
    EXPECT_EQ (topName(), "fork");
}

// undo() must first store the pending edit as a step of its own and then go back past it. Without
// that first part, redo would have no "dragged" state to return to.
TEST_F (UndoSnapshots, APendingEditIsRecordedBeforeUndoing)
{
    newProject();
    auto& text = addTextLayer ("before");
    app->cacheUndo();

    text.setLayerName ("dragged");
    text.commitChange (false, false);
    EXPECT_TRUE (text.isChangePending());

    app->undo();
    auto* top = app->getLayerManager().getLayers().back();
    EXPECT_NE (top->getLayerName(), "dragged") << "undo goes back to before the drag";

    app->redo();
    EXPECT_EQ (app->getLayerManager().getLayers().back()->getLayerName(), "dragged");
}

// Snapshots name a picture by its key, while the store holds the picture itself once. The picture
// stays as long as a remaining snapshot names its key.
TEST_F (UndoSnapshots, OneSourcePictureIsKeptOnceAndFreedWhenReplaced)
{
    newProject();
    auto& design = addDesignLayer (1);
    KvImageRgbaBytes picture (50, 40);
    picture.fill (0x336699ffu);
    design.sourceImageChosen (&picture);
    ASSERT_NE (design.getSourceImageBytes(), nullptr);
    const auto firstKey = design.getSourceAssetId();

    app->cacheUndo();
    app->cacheUndo();
    EXPECT_NE (app->getUndoStore().findAsset (firstKey), nullptr);
    // With a single picture the stored text is just its key, so the two can be compared directly.
    EXPECT_EQ (app->getUndoStore().getSnapshot (1).getValue ("VeltraUndoImageAssets"), firstKey);

    EXPECT_EQ (app->getUndoStore().getNumAssets(), 1) << "two snapshots, one picture";
    EXPECT_EQ (app->getUndoStore().findAsset (firstKey)->getWidth(), 50);

    KvImageRgbaBytes other (20, 20);
    auto* layer = dynamic_cast<VeltraEffect*> (app->getLayerManager().getLayers().back());
    layer->sourceImageChosen (&other);
    ASSERT_NE (layer->getSourceAssetId(), firstKey);

    // Five new snapshots fill positions 0 to 4 and push out those that name the first key. After
    // four, one older snapshot would still hold the first picture.
    for (int i = 0; i < 5; ++i)
        app->cacheUndo();

    EXPECT_EQ (app->getUndoStore().findAsset (firstKey), nullptr);
    EXPECT_NE (app->getUndoStore().findAsset (layer->getSourceAssetId()), nullptr);
}

// Snapshot values are text, hence the quoted numbers. The preview size is in pixels: 1754 x 1240
// for a project of 297 x 210 mm.
TEST_F (UndoSnapshots, SnapshotsHoldSettingsAndSizeButNoPixels)
{
    newProject();
    app->cacheUndo();
    const auto& snapshot = app->getUndoStore().getSnapshot (app->getUndoStore().getCurrentPosition());
    EXPECT_EQ (snapshot.getValue ("VeltraPreviewWidth"), "1754");
    EXPECT_EQ (snapshot.getValue ("VeltraPreviewHeight"), "1240");
    EXPECT_EQ (snapshot.getValue ("VeltraProjectVersion"), "5");
    EXPECT_TRUE (snapshot.containsKey ("VeltraSelectedLayers"));
    EXPECT_FALSE (snapshot.containsKey ("ORIG_IMAGE_data"));
    EXPECT_FALSE (snapshot.containsKey ("doc_WidthDPI"));
}

TEST_F (UndoSnapshots, UndoingACanvasResizeRestoresThePixelsExactly)
{
    newProject();
    addTextLayer ("kept");
    app->cacheUndo();

    // A copy, because canvasImage() gives the resized canvas after the next call and the final
    // comparison needs the old pixels.
    KvImageRgbaBytes original (*app->canvasImage());

    app->applyCanvasSize (1000.0f, 800.0f);
    EXPECT_EQ (app->canvasImage()->getWidth(), 1000);
    EXPECT_EQ (app->canvasImage()->getHeight(), 800);
    // The three are the source picture, the background and the added text layer.
    EXPECT_EQ (app->getLayerManager().getNumLayers(), 3) << "every layer is kept";
    EXPECT_EQ (app->getLayerManager().getLayers().back()->getLayerName(), "Text");
    EXPECT_EQ (app->getDocument().widthMM, 297.0) << "the millimetre size is the caller's";
    // Resizing stores no snapshot by itself. This call makes the resized state a step, which undo
    // leaves and redo returns to.
    app->cacheUndo();

    app->undo();
    // Both sizes are asserted before memcmp, which reads original.getNumBytes() bytes from the
    // canvas; a smaller image would not have that many.
    ASSERT_EQ (app->canvasImage()->getWidth(), 1754);
    ASSERT_EQ (app->canvasImage()->getHeight(), 1240);
    EXPECT_EQ (std::memcmp (app->canvasImage()->getPixels(), original.getPixels(), original.getNumBytes()), 0);

    app->redo();
    EXPECT_EQ (app->canvasImage()->getWidth(), 1000);
}

// With an edit pending, the flush adds a step whose selection is stored as the layer's artwork id.
// With none pending, it rewrites the selection inside the current snapshot, so the position stays
// at before + 1 while the stored value becomes empty.
TEST_F (UndoSnapshots, FlushAfterADragRecordsThePendingEditAndTheSelection)
{
    newProject();
    auto& text = addTextLayer ("t");
    app->cacheUndo();
    const auto before = app->getUndoStore().getCurrentPosition();

    text.commitChange (false, false);
    app->getLayerManager().selectLayer (&text, true);
    app->flushPendingEditsToUndo();
    EXPECT_EQ (app->getUndoStore().getCurrentPosition(), before + 1);
    EXPECT_EQ (app->getUndoStore().getSnapshot (before + 1).getValue ("VeltraSelectedLayers"), text.getArtworkId());

    // Nothing pending: no snapshot, only the selection refreshed.
    app->getLayerManager().selectLayer (nullptr, true);
    app->flushPendingEditsToUndo();
    EXPECT_EQ (app->getUndoStore().getCurrentPosition(), before + 1);
    EXPECT_EQ (app->getUndoStore().getSnapshot (before + 1).getValue ("VeltraSelectedLayers"), "");
}

// An immediate commit stores the whole stack, so the two deferred edits are already in that
// snapshot. Their pending flags and timers must be cleared along with it, or each could later add
// a step that changes nothing.
TEST_F (UndoSnapshots, ADirectSnapshotTakesEveryPendingEditAtOnce)
{
    newProject();
    auto& first = addTextLayer ("a");
    auto& second = addTextLayer ("b");
    auto& third = addTextLayer ("c");
    app->cacheUndo();
    const auto before = app->getUndoStore().getCurrentPosition();

    // Two layers dragged, their snapshots deferred; then a third layer asks for one at once.
    first.commitChange (false, false);
    second.commitChange (false, false);
    third.commitChange (true, false);

    EXPECT_EQ (app->getUndoStore().getCurrentPosition(), before + 1);

    for (auto* layer : { &first, &second })
    {
        EXPECT_FALSE (layer->isChangePending()) << layer->getArtworkText();
        EXPECT_FALSE (layer->isTimerRunning (VeltraEffect::deferredChangeTimerId)) << layer->getArtworkText();
    }

    // No timer left to add a second step for the same edits.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (3 * VeltraEffect::deferredChangeMs);
    EXPECT_EQ (app->getUndoStore().getCurrentPosition(), before + 1);
}

namespace
{
    /** The composited preview of the stack, as the refresh leaves it. */
    std::unique_ptr<KvImageRgbaBytes> preview (VeltraStudioAppComponent& app)
    {
        app.refreshWholePreview();
        app.refreshPreviewNow();
        auto* shown = app.getLayerManager().render (nullptr, false, false);
        // The caller owns a clone, so a later render cannot alter a picture held for comparison.
        // The result is null when render() gives nothing.
        return std::unique_ptr<KvImageRgbaBytes> (shown != nullptr ? shown->clone() : nullptr);
    }

    bool samePixels (const KvImageRgbaBytes& a, const KvImageRgbaBytes& b)
    {
        // The sizes are compared first and short-circuit, which keeps memcmp inside both buffers.
        // The casts make the byte count a size_t product; 1754 x 1240 pixels at 4 bytes each are
        // 8,699,840 bytes.
        return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight()
            && std::memcmp (a.getPixels(), b.getPixels(), (size_t) a.getWidth() * (size_t) a.getHeight() * 4) == 0;
    }
}

TEST_F (UndoSnapshots, UndoAndRedoRedrawOnlyTheLayerTheyChangeAndShowExactlyWhatWasThere)
{
    newProject();
    auto* lower = &addDesignLayer (2);
    auto* upper = &addDesignLayer (3);
    auto& stack = app->getLayerManager();

    // The layer that changes is the one on top, so that the change shows.
    if (stack.findLayer (lower) > stack.findLayer (upper))
        std::swap (lower, upper);

    app->cacheUndo();
    const auto before = preview (*app);
    ASSERT_NE (before, nullptr);

    // The upper sheet's artwork moves: a new design and sheet, as the placement tool gives it.
    auto moved = upper->designFromLayer();
    VeltraDesignGeometry::transform (moved, { 1.0f, 1.0f }, { 0.0f, 0.0f }, { 0.1f, 0.05f });
    auto movedSheet = VeltraSheetGeometry::buildDesignSheet (moved, {}, true);
    ASSERT_TRUE (upper->applyDesign (moved, movedSheet, false));
    app->cacheUndo();
    const auto after = preview (*app);
    ASSERT_FALSE (samePixels (*before, *after)) << "the move shows";

    auto designLayerAt = [&stack] (int index) { return dynamic_cast<VeltraEffect*> (stack.getLayers()[(size_t) index]); };
    const auto lowerIndex = stack.findLayer (lower);
    const auto upperIndex = stack.findLayer (upper);
    // Taken after the latest preview, so any later increase means that the lower sheet was drawn
    // again.
    const auto lowerPictures = designLayerAt (lowerIndex)->getRenderCounts().artworkPictures;

    struct Step { const char* what; bool back; const KvImageRgbaBytes* expected; };
    // The expected pointers borrow from before and after, which live until the test ends.
    const Step steps[] = { { "undo", true, before.get() }, { "redo", false, after.get() }, { "undo again", true, before.get() } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const auto kept = app->getKeptDrawingCount();
        step.back ? app->undo() : app->redo();
        // The preview triggers the drawing, so the counters below have to be read after it.
        const auto shown = preview (*app);

        ASSERT_NE (shown, nullptr);
        EXPECT_TRUE (samePixels (*shown, *step.expected)) << "a kept drawing went stale";
        EXPECT_GE (app->getKeptDrawingCount(), kept + 1) << "the lower layer keeps its drawing";
        EXPECT_EQ (designLayerAt (lowerIndex)->getRenderCounts().artworkPictures, lowerPictures) << "the lower sheet was drawn again";
        // The count is 1 after each of the three steps, not 1, 2, 3, so the upper layer's count
        // starts afresh with every undo or redo.
        EXPECT_EQ (designLayerAt (upperIndex)->getRenderCounts().artworkPictures, 1) << "the moved sheet is drawn anew";
    }
}

// A step selects the layer it changed, not the one selected when it was stored. To tell the two
// apart, "top" is selected at both snapshots while the change is made to another layer. "top" is
// then the right answer only where the changed layer is absent after the step.
TEST_F (UndoSnapshots, UndoAndRedoSelectTheLayerTheStepChanged)
{
    // What should be selected after undo and after redo, by layer name.
    struct Selection
    {
        juce::String afterUndo, afterRedo;
    };

    struct Case
    {
        const char* what;
        // Changes a layer other than the selected one ("top").
        std::function<Selection()> change;
    };

    auto rename = [this]
    {
        // Index 2 is "words" in the stack built below: 0 source picture, 1 background, 2 words, 3
        // star, 4 top.
        app->getLayerManager().getLayers()[2]->setLayerName ("renamed");
        return Selection { "words", "renamed" };
    };

    auto cutBackground = [this]
    {
        const auto name = cutBackgroundToCircle().getLayerName();
        return Selection { name, name };
    };

    auto moveArtwork = [this]
    {
        auto* design = dynamic_cast<VeltraEffect*> (app->getLayerManager().getLayers()[3]);
        auto moved = design->designFromLayer();
        VeltraDesignGeometry::transform (moved, { 1.0f, 1.0f }, { 0.0f, 0.0f }, { 0.1f, 0.05f });
        design->applyDesign (moved, VeltraSheetGeometry::buildDesignSheet (moved, {}, true), false);
        return Selection { "star", "star" };
    };

    // Both layers of a swap changed place; the selection lists them in stack order.
    auto swapLayers = [this]
    {
        auto& stack = app->getLayerManager();
        auto* words = stack.getLayers()[2];
        stack.detachLayer (words);
        stack.insertLayerAt (words, 2);
        return Selection { "words, star", "star, words" };
    };

    // A removed layer cannot be selected once removed: undo brings it back selected, and redo
    // (which removes it again) keeps the selection the step stored; an added layer the other way.
    auto removeLayer = [this]
    {
        app->getLayerManager().deleteLayer (app->getLayerManager().getLayers()[2]);
        return Selection { "words", "top" };
    };

    auto addLayer = [this]
    {
        addTextLayer ("added").setLayerName ("added");
        return Selection { "top", "added" };
    };

    // Every layer's name from the bottom (the source picture, unnamed) up.
    auto allNames = [this]
    {
        juce::StringArray names;
        for (auto* layer : app->getLayerManager().getLayers())
            names.add (layer->getLayerName());
        return names.joinIntoString (", ");
    };

    const Case cases[] = {
        { "a text layer renamed", rename },
        { "the background cut", cutBackground },
        { "a design's artwork moved", moveArtwork },
        { "a layer removed", removeLayer },
        { "a layer added", addLayer },
        { "two layers swapped", swapLayers },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh component keeps one case's layers and history out of the next. The change
        // functions go through app at call time, so they act on the new one.
        makeComponent();
        newProject();

        // Background, text "words", design "star", text "top", from the bottom up (a new layer
        // goes in above the background): the top one stays selected throughout.
        auto& stack = app->getLayerManager();
        ASSERT_NE (app->backgroundLayer(), nullptr);
        auto& top = addTextLayer ("top");
        top.setLayerName ("top");
        addDesignLayer (2).setLayerName ("star");
        addTextLayer ("words").setLayerName ("words");
        // The expected text starts with a comma because the first name, the source picture's, is
        // empty.
        ASSERT_EQ (allNames(), ", " + app->backgroundLayer()->getLayerName() + ", words, star, top");

        stack.selectLayer (&top, true);
        app->cacheUndo();

        const auto expected = c.change();
        // The change may have altered the selection, so "top" is selected again before the
        // snapshot is stored.
        stack.selectLayer (&top, true);
        app->cacheUndo();

        auto selectedNames = [&stack]
        {
            juce::StringArray names;
            for (auto* layer : stack.getSelectedLayers())
                names.add (layer->getLayerName());
            return names.joinIntoString (", ");
        };

        app->undo();
        EXPECT_EQ (selectedNames(), expected.afterUndo) << "after undo";

        app->redo();
        EXPECT_EQ (selectedNames(), expected.afterRedo) << "after redo";
    }
}
