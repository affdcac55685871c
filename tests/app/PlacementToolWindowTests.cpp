/*
 * Drives the placement tool inside a real main window with synthetic mouse events and keys, then
 * reads back item geometry, layer selection, undo positions and rendered pixels. The fixture
 * builds one starting layout, and its helpers select layers, wait for the preview and turn
 * document points into view points for the mouse. A gesture runs press, drag steps, release, and a
 * check that needs the finished picture must call settle() first. Design layers behave differently
 * from Text and Image items: their drag moves a picture taken at the press, and the design itself
 * changes at the release. Undo replaces the layer objects, so tests look layers up again after it.
 */
#include "app/ProjectTestSupport.h"
#include "app/MainWindowTestSupport.h"
#include "app/QuorMainWindow.h"

#include "design/layer/DesignLayerTestSupport.h"
#include "design/layer/VeltraEffect.h"
#include "geometry/VeltraDesignSheet.h"
#include "inspector/LayerController.h"
#include "foundation/KvImageRgbaBytes.h"
#include "layers/LayerManager.h"
#include "layers/view/GenericAppDocument.h"
#include "support/MouseEventSupport.h"
#include "tools/KvLayerFunStuffPlacementTool.h"
#include "tools/VeltraPlacementTool.h"
#include "widgets/WidgetTestSupport.h"

#include <cstdlib>
#include <limits>

namespace
{
    using WidgetTest::keepShot;
    using WidgetTest::runLoop;
    using WidgetTest::runLoopUntil;

    /** A picture of soft bands for the Image layer. */
    KvImageRgbaBytes* bandedPicture()
    {
        juce::Image image (juce::Image::ARGB, 300, 200, true);
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (220, 120, 60), 0.0f, 0.0f,
                                                 juce::Colour (60, 110, 170), 300.0f, 200.0f, false));
        g.fillAll();
        // The caller owns the result; SetUp wraps it in a unique_ptr at once.
        return new KvImageRgbaBytes (image);
    }

    /** The real window over an A4 project with a Text layer and an Image layer, the
        placement tool current. */
    struct PlacementWindow : public ::testing::Test
    {
        // The order matters here: environment and save delay come before the window is built,
        // layers before their placement, and the tool last so that it starts on the finished
        // layout. A failed ASSERT leaves SetUp and skips the test body, but TearDown still runs.
        void SetUp() override
        {
            ::setenv ("VELTRA_NO_OPENGL", "1", 1);
            QuorMainWindow::setStateSaveDelay (10000);
            window = std::make_unique<QuorMainWindow>();
            main().setDialogs (std::make_unique<RecordingDialogs>());
            window->setSize (1280, 800);
            main().appHasStarted();   // the effect panel and the preset bar slide in
            ASSERT_TRUE (runLoopUntil ([this] { return AppWindowTest::startUpSlidesEnded (main()); }))
                << "the effect panel and the preset bar never came to rest";

            makeBlankProject (main(), VeltraDocument(), juce::Colour (236, 230, 218));
            auto* canvas = main().workingImage();
            ASSERT_NE (canvas, nullptr);
            const float w = (float) canvas->getWidth(), h = (float) canvas->getHeight();

            // The prototypes are locals and are not the layers under test. Each applyEffect call
            // leaves its new layer selected, which is how the pointer to it is obtained; the check
            // that the two differ catches a second call that added nothing.
            VeltraEffect textPrototype (VeltraEffect::kindText), imagePrototype (VeltraEffect::kindImage);
            main().applyEffect (&textPrototype, 1);
            text = dynamic_cast<VeltraEffect*> (main().getLayerManager().getSelectedLayer());
            main().applyEffect (&imagePrototype, 1);
            image = dynamic_cast<VeltraEffect*> (main().getLayerManager().getSelectedLayer());
            ASSERT_TRUE (text != nullptr && image != nullptr && text != image);

            // The picture stays owned by this pointer and is freed when SetUp returns; the layer
            // is only lent it for the call.
            std::unique_ptr<KvImageRgbaBytes> picture (bandedPicture());
            image->sourceImageChosen (picture.get());

            // Sizes are shares of the width on both axes. Across the canvas Text spans 0.32 - 0.2
            // = 0.12 to 0.52 and Image 0.7 - 0.15 = 0.55 to 0.85, which leaves a gap of 3 % that
            // the rubber band test ends in. Moving either item can break that test.
            place (*text, 0.32f * w, 0.4f * h, 0.4f * w, 0.14f * w);
            place (*image, 0.7f * w, 0.58f * h, 0.3f * w, 0.2f * w);
            // Taken once both layers are in place, so that a single undo after a gesture comes
            // back to this layout and not to an earlier one.
            main().cacheUndo();

            main().keyPressed (juce::KeyPress ('T', 0, 't'));
            tool = dynamic_cast<KvLayerFunStuffPlacementTool*> (main().getPlacementTool());
            ASSERT_NE (tool, nullptr);
            ASSERT_EQ (main().getCurrentTool(), (KvTool*) tool);
            settle();
        }

        // The layer and tool pointers of the fixture are borrowed from the window's component and
        // must not be used after this.
        void TearDown() override
        {
            window.reset();
        }

        // Centre and size are in document pixels. The corners are derived from them, so they are
        // recomputed after both are written and before the layer is told of the change.
        void place (VeltraEffect& layer, float cx, float cy, float width, float height)
        {
            auto& item = layer.placementItem();
            item.center = KvPoint::at (cx, cy);
            item.scale = KvPoint::at (width, height);
            item.recomputeCorners();
            layer.placementChanged (nullptr, true);
        }

        // Replaces the whole selection: the null layer clears it, then each layer is added without
        // dropping the ones before. An empty list leaves nothing selected. The change is made on
        // the stack directly, so the tool is told by hand before the picture is brought up to
        // date.
        void select (std::initializer_list<Layer*> layers)
        {
            auto& stack = main().getLayerManager();
            stack.selectLayer (nullptr, true);
            for (auto* layer : layers)
                stack.selectLayer (layer, false);
            tool->layerChanged (nullptr);
            settle();
        }

        // Waits until neither a preview update nor a render is pending, as one can still be open
        // when the other is done. The loop then runs a little longer so that the repaint asked for
        // here can take place before a snapshot. A timeout is reported but does not stop the
        // caller.
        void settle()
        {
            main().refreshWholePreview();
            EXPECT_TRUE (runLoopUntil ([this] { return ! main().isPreviewUpdatePending() && ! main().isRenderPending(); }))
                << "the preview never finished";
            main().getDocumentView()->repaint();
            runLoop (60);
        }

        /** A design layer of three items that are its material, in a row across the canvas. */
        VeltraEffect* addDesign (float rowCentre)
        {
            // Item placements are fractions of the design sheet, not pixels. A height of 0.18
            // around row centres 0.3 and 0.7 gives rows from 0.21 to 0.39 and from 0.61 to 0.79,
            // so two such designs do not overlap.
            auto design = DesignLayerTest::makeDesign (3);
            design.fullSheet = false;
            for (auto& item : design.items)
            {
                item.subtract = false;
                item.placement.center.y = rowCentre;
                item.placement.scale.y = 0.18f;
                item.placement.recomputeCorners();
            }

            // The layer gets its manager and callback before it enters the stack, and its design
            // only after that. No undo snapshot is taken here: a test that counts steps calls
            // cacheUndo() itself once its designs are in.
            auto* layer = new VeltraEffect (VeltraEffect::kindDesign);
            layer->setLayerManager (&main().getLayerManager());
            layer->setLayerCallback (&main());
            main().getLayerManager().insertLayer (layer);
            layer->releaseRenderResults (main().workingImage(), false);
            const auto result = VeltraSheetGeometry::buildDesignSheet (design, {}, true);
            layer->applyDesign (design, result, true);
            return layer;
        }

        juce::Image shot() { return window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f); }

        // The result is in view pixels, so a distance between two such points is the document
        // distance times the zoom.
        juce::Point<float> inView (const KvPoint& documentPoint)
        {
            const auto p = main().getDocumentView()->imageToView (documentPoint);
            return { p.x, p.y };
        }

        // The cast is to a reference, so a main component of another type throws instead of giving
        // a null that each caller would have to check.
        VeltraStudioAppComponent& main()
        {
            return dynamic_cast<VeltraStudioAppComponent&> (window->getMainComponent());
        }

        std::unique_ptr<QuorMainWindow> window;
        // Borrowed pointers to the layers SetUp made. After an undo the tests fetch the layer from
        // the stack again rather than use these.
        VeltraEffect* text = nullptr;
        VeltraEffect* image = nullptr;
        KvLayerFunStuffPlacementTool* tool = nullptr;
    };
}

TEST_F (PlacementWindow, TwoSelectedLayersShowFaintOutlinesAndOneGroupBoxWithHandles)
{
    select ({ text, image });
    ASSERT_EQ (tool->itemsOfSelectedLayers().size(), 2u);

    // The group box hugs both items.
    const auto& group = tool->itemGroupPlacement;
    // The bounds name the first and last pixel covered, hence the extra 1 in the height: top 10
    // and bottom 19 are 10 rows.
    const auto t = text->placementItem().pixelBounds(), i = image->placementItem().pixelBounds();
    EXPECT_NEAR (group.center.x, (std::min (t.left, i.left) + std::max (t.right, i.right)) * 0.5f, 0.5f);
    EXPECT_NEAR (group.scale.y, std::max (t.bottom, i.bottom) - std::min (t.top, i.top) + 1.0f, 1.0f);

    // A corner handle of the box is drawn in the view: grey ring, white middle.
    auto picture = main().getDocumentView()->createComponentSnapshot (main().getDocumentView()->getLocalBounds(), true, 1.0f);
    // Handle 3 is the bottom right corner. The sample is a single pixel at the handle's middle, so
    // it has to hit the white part and not the ring.
    const auto corner = inView (group.handlePoint (3));
    const auto middle = picture.getPixelAt ((int) corner.x, (int) corner.y);
    EXPECT_GT (middle.getBrightness(), 0.9f);

    keepShot (shot(), "i54-group-box");
}

TEST_F (PlacementWindow, OneSelectedItemShowsItsButtonsAndADragIsOneUndoStep)
{
    auto& item = text->placementItem();
    // The buttons are switched on before select(), whose settle() then paints them into the
    // picture kept below.
    item.showDuplicateButton = true;
    item.showLockButton = true;
    select ({ text });
    keepShot (shot(), "i54-item-buttons");

    auto* view = main().getDocumentView();
    const auto before = item.center;
    const int position = main().getUndoStore().getCurrentPosition();

    // Mouse travel is in view pixels and the item's centre in document pixels, so travel is
    // divided by the zoom: at zoom 0.5, 60 view pixels are 120 document pixels.
    const float zoom = view->getZoom();
    // The press is 6 pixels below the centre, so the checks also show that the grab offset is
    // kept: the centre moves by the pointer's travel and does not jump to the pointer.
    const auto from = inView (item.center).translated (0.0f, 6.0f);
    const auto to = from.translated (60.0f, 30.0f);
    view->mouseDown (VeltraTest::mouseAt (*view, from));

    // Out, further out, then back: the item sits under the pointer after every step.
    for (const auto step : { juce::Point<float> (25.0f, 10.0f), juce::Point<float> (75.0f, 35.0f),
                             juce::Point<float> (40.0f, 20.0f), juce::Point<float> (60.0f, 30.0f) })
    {
        SCOPED_TRACE (step.toString());
        view->mouseDrag (VeltraTest::mouseAt (*view, from + step, from));
        // The expected place is counted from the press, not from the last step. A tool that added
        // the offsets up would stand at 25 + 75 = 100 after the second step instead of 75.
        EXPECT_NEAR (item.center.x, before.x + step.x / zoom, 0.5f);
        EXPECT_NEAR (item.center.y, before.y + step.y / zoom, 0.5f);
    }

    view->mouseUp (VeltraTest::mouseAt (*view, to, from));
    EXPECT_NEAR (item.center.x, before.x + 60.0f / zoom, 0.5f);
    EXPECT_NEAR (item.center.y, before.y + 30.0f / zoom, 0.5f);
    settle();

    // Checked again once the preview has rendered, since finishing the gesture must not shift the
    // item.
    EXPECT_NEAR (item.center.x, before.x + 60.0f / zoom, 0.5f);
    EXPECT_NEAR (item.center.y, before.y + 30.0f / zoom, 0.5f);
    EXPECT_EQ (main().getUndoStore().getCurrentPosition(), position + 1) << "one step for the whole gesture";

    main().undo();
    settle();
    // Undo has replaced the layers, so the restored one is found by its index; Text is layer 2 in
    // the fixture's stack.
    auto* restored = dynamic_cast<VeltraEffect*> (main().getLayerManager().getLayers()[2]);
    ASSERT_NE (restored, nullptr);
    EXPECT_NEAR (restored->placementItem().center.x, before.x, 0.5f);
    EXPECT_NEAR (restored->placementItem().center.y, before.y, 0.5f);
}

TEST_F (PlacementWindow, ArrowKeysNudgeAndBackspaceRemovesTheSelectedLayerAsOneStep)
{
    select ({ image });
    const auto before = image->placementItem().center;
    EXPECT_TRUE (main().keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    // The nudge is one document pixel whatever the zoom, unlike a mouse drag.
    EXPECT_FLOAT_EQ (image->placementItem().center.x, before.x + 1.0f);
    // Reports the arrow key as let go, so that the nudge is over before the next key.
    main().keyStateChanged (false);
    settle();    // keys wait while a preview renders

    // Comparing the count and then the index of Text shows that one layer went and that the one
    // below it kept its place.
    const int layers = main().getLayerManager().getNumLayers();
    EXPECT_TRUE (main().keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (main().getLayerManager().getNumLayers(), layers - 1);
    EXPECT_EQ (main().getLayerManager().findLayer (text), 2);
    settle();
}

TEST_F (PlacementWindow, ARubberBandAndCommandClicksSelectLayersThroughTheStack)
{
    // Starting with nothing selected means that what is selected later comes from the bands alone.
    select ({});
    auto* view = main().getDocumentView();
    const auto canvas = KvPoint::at ((float) main().workingImage()->getWidth(), (float) main().workingImage()->getHeight());

    // From near the top-left corner of the canvas: out past both items, then back to
    // between them (the Text item ends at 52 % of the width, the Image item starts at 55 %).
    const auto start = KvPoint::at (canvas.x * 0.02f, canvas.y * 0.05f);
    const auto beyondBoth = KvPoint::at (canvas.x * 0.95f, canvas.y * 0.9f);
    const auto betweenThem = KvPoint::at (canvas.x * 0.535f, canvas.y * 0.9f);
    const auto from = inView (start);

    // Runs one whole gesture from the common start through the given corners and lets go at the
    // last. The tool keeps its band corner in document pixels, so it is compared with the corner
    // before conversion to the view, with a pixel allowed for rounding.
    auto band = [&] (std::initializer_list<KvPoint> corners)
    {
        view->mouseDown (VeltraTest::mouseAt (*view, from));
        KvPoint last = start;
        for (const auto& corner : corners)
        {
            view->mouseDrag (VeltraTest::mouseAt (*view, inView (corner), from));
            EXPECT_NEAR (tool->bandCorner.x, corner.x, 1.0f);
            EXPECT_NEAR (tool->bandCorner.y, corner.y, 1.0f);
            last = corner;
        }
        view->mouseUp (VeltraTest::mouseAt (*view, inView (last), from));
    };

    // The second corner covers both items, but the release at 0.535 of the width lies past Text's
    // right edge at 0.52 and short of Image's left edge at 0.55. Image was inside the band for a
    // moment and must not stay selected.
    band ({ KvPoint::at (canvas.x * 0.3f, canvas.y * 0.5f), beyondBoth, betweenThem });
    EXPECT_TRUE (text->isSelected());
    EXPECT_FALSE (image->isSelected()) << "the band that was let go ends between the items";
    EXPECT_EQ (tool->itemsOfSelectedLayers().size(), 1u);
    settle();

    // The same two corners in the other order: the band now grows at its last step, so both items
    // must be in.
    band ({ betweenThem, beyondBoth });
    EXPECT_TRUE (text->isSelected());
    EXPECT_TRUE (image->isSelected());
    EXPECT_EQ (tool->itemsOfSelectedLayers().size(), 2u);
    settle();

    // Command on a selected layer's item takes that layer out of the selection.
    const auto onImage = inView (image->placementItem().center);
    const auto command = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    // Press and release are at the same point with no drag between, so this is a click and not a
    // move of the item.
    view->mouseDown (VeltraTest::mouseAt (*view, onImage, onImage, 1, command));
    view->mouseUp (VeltraTest::mouseAt (*view, onImage, onImage, 1, command));
    EXPECT_TRUE (text->isSelected());
    EXPECT_FALSE (image->isSelected());
    // The effect panel has to follow the selection too: with Image out, it names the one layer
    // left.
    EXPECT_EQ (main().getEffectControls().adjustLabel->getText(), "ADJUST : Text");
    settle();
}

TEST_F (PlacementWindow, TheLayersPanelOwnsTheToolsSelectionAndItsRemovals)
{
    auto* panel = main().getLayersPanel();
    ASSERT_NE (panel, nullptr);
    // The panel is cast to the controller type first, so both sides are compared as the same base
    // pointer.
    EXPECT_EQ (tool->layersController, (KvLayerSelectionController*) panel);

    // Clicking rows in the panel: the tool hears it and fits its group box to both items.
    panel->selectRow (panel->findRow (text), false, true);
    // A false second argument replaces the selection, and true adds to it. Unlike select(),
    // nothing here calls the tool directly, so a correct item list shows that the panel told it.
    EXPECT_EQ (tool->itemsOfSelectedLayers(), std::vector<KvFunItem*> ({ &text->placementItem() }));
    panel->selectRow (panel->findRow (image), true, true);
    ASSERT_EQ (tool->itemsOfSelectedLayers().size(), 2u);
    const auto t = text->placementItem().pixelBounds(), i = image->placementItem().pixelBounds();
    EXPECT_NEAR (tool->itemGroupPlacement.center.x, (std::min (t.left, i.left) + std::max (t.right, i.right)) * 0.5f, 0.5f);
    settle();

    // The tool's Backspace removes the layer through the panel: its row goes too.
    panel->selectRow (panel->findRow (image), false, true);
    // Row count and undo position are read after Image alone is selected, so Backspace has one
    // layer to remove and should add one step.
    const auto rows = panel->getRows().size();
    const int position = main().getUndoStore().getCurrentPosition();
    EXPECT_TRUE (main().keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (panel->getRows().size(), rows - 1);
    // The pointer serves only as a key for the search; the layer has left the stack and must not
    // be read.
    EXPECT_EQ (panel->findRow (image), nullptr);
    EXPECT_EQ (main().getUndoStore().getCurrentPosition(), position + 1);
    settle();
}

TEST_F (PlacementWindow, TwoDesignLayersMoveTogetherInTheirPictureAndLandAsOneStep)
{
    // Two designs whose items are their material, one above the other on the canvas.
    auto* upper = addDesign (0.3f);
    auto* lower = addDesign (0.7f);
    // Both designs go into the snapshot, so the step counted later holds the move and nothing of
    // their creation.
    main().cacheUndo();
    auto* artwork = dynamic_cast<VeltraPlacementTool*> (tool);
    ASSERT_NE (artwork, nullptr);
    ASSERT_TRUE (artwork->isArtworkMode());

    auto* panel = main().getLayersPanel();
    // The first call selects upper alone and the second adds lower to it.
    panel->selectLayer (upper, false);
    panel->selectLayer (lower, true);
    ASSERT_TRUE (upper->isSelected() && lower->isSelected());
    settle();

    const auto before = upper->designFromLayer().items.front().placement.center;
    const int position = main().getUndoStore().getCurrentPosition();
    auto* view = main().getDocumentView();
    const auto from = inView (artwork->selectionBounds().center);
    const auto to = from.translated (90.0f, 40.0f);

    const float zoom = view->getZoom();
    view->mouseDown (VeltraTest::mouseAt (*view, from));

    // Out, further out, then back to where it is let go: the move is from the press every time.
    for (const auto step : { juce::Point<float> (30.0f, 10.0f), juce::Point<float> (130.0f, 70.0f),
                             juce::Point<float> (90.0f, 40.0f) })
    {
        SCOPED_TRACE (step.toString());
        view->mouseDrag (VeltraTest::mouseAt (*view, from + step, from));
        ASSERT_EQ (artwork->dragMode, VeltraPlacementTool::dragMove);
        EXPECT_NEAR (artwork->moveOffset.x, step.x / zoom, 0.5f);
        EXPECT_NEAR (artwork->moveOffset.y, step.y / zoom, 0.5f);
        // During the drag only the tool's offset changes. Writing the design at each step as well
        // would count the move twice, once in the layer and once in the offset picture.
        EXPECT_NEAR (upper->designFromLayer().items.front().placement.center.x, before.x, 1.0e-6f) << "the designs move at the release";
    }

    // The stack's picture taken at the press is drawn moved with the box; no outline is needed.
    ASSERT_TRUE (artwork->dragPicture.isValid());
    for (auto* layer : { upper, lower })
    {
        const auto item = layer->designFromLayer().items.front().placement.center;
        // The item's centre is a fraction of the sheet, so the layer's own placement maps it to
        // canvas pixels before it is compared with the moving part.
        const auto onCanvas = layer->placementItem().mapToQuad (item.x, item.y);
        EXPECT_TRUE (artwork->dragPicture.getMovingBounds().contains ((int) onCanvas.x, (int) onCanvas.y))
            << "both designs are in the moving part";
    }
    auto mid = shot();
    keepShot (mid, "i55-artwork-drag");

    view->mouseUp (VeltraTest::mouseAt (*view, to, from));
    EXPECT_EQ (artwork->dragMode, VeltraPlacementTool::dragIdle);
    EXPECT_FALSE (artwork->previewImage.isValid());
    settle();
    keepShot (shot(), "i55-artwork-moved");

    EXPECT_EQ (main().getUndoStore().getCurrentPosition(), position + 1) << "one step for the whole gesture";
    const auto after = upper->designFromLayer().items.front().placement.center;
    const auto& sheet = upper->placementItem();
    // View pixels become document pixels through the zoom, then sheet fractions through the
    // sheet's size. At zoom 0.5 on a sheet 1000 wide, 90 view pixels are 180 document pixels, or
    // 0.18.
    EXPECT_NEAR (after.x - before.x, 90.0f / view->getZoom() / sheet.scale.x, 2.0e-3f);
    EXPECT_NEAR (after.y - before.y, 40.0f / view->getZoom() / sheet.scale.y, 2.0e-3f);
}

TEST_F (PlacementWindow, AHistoryStepAskedForBeforeAMovedDesignShowsTakesBackTheMoveAlone)
{
    // The snapshot of a move waits for its picture: an undo, a redo or the next press that
    // comes first must neither lose the move nor fold it into another step.
    addDesign (0.5f);
    main().cacheUndo();
    const int position = main().getUndoStore().getCurrentPosition();

    // Undo and redo replace the layers and put the tool away: each step finds them again.
    const auto design = [this]
    {
        // Returns the first design layer in the stack, or null; the test adds just one.
        for (auto* layer : main().getLayerManager().getLayers())
            if (auto* effect = dynamic_cast<VeltraEffect*> (layer); effect != nullptr && effect->getKind() == VeltraEffect::kindDesign)
                return effect;
        return (VeltraEffect*) nullptr;
    };

    // Without its design layer or items the stack has lost the move: no centre, no material.
    const auto centre = [&design]
    {
        auto* layer = design();
        const auto items = layer != nullptr ? layer->designFromLayer().items : std::vector<VeltraDesignItem>();
        // NaN fails every comparison, so a lost layer or an empty design cannot pass for a centre
        // that happens to be near the expected one.
        return items.empty() ? std::numeric_limits<float>::quiet_NaN() : items.front().placement.center.x;
    };

    // The built outline is compared along with the centre, because a step could restore the item's
    // numbers and leave the old shape behind.
    const auto material = [&design] { return design() != nullptr ? design()->getSheetResult().material : juce::Path(); };
    const auto before = centre();
    const auto materialBefore = material();

    // Presses on the design with the placement tool and lets go 60 view pixels to the right.
    const auto move = [&]
    {
        // An ASSERT that fails in here leaves this lambda only; the test goes on after the call.
        ASSERT_NE (design(), nullptr);
        // The key is pressed for each move, since the undo before it put the tool away.
        main().keyPressed (juce::KeyPress ('T', 0, 't'));
        select ({ design() });
        auto* artwork = dynamic_cast<VeltraPlacementTool*> (main().getPlacementTool());
        ASSERT_TRUE (artwork != nullptr && artwork->isArtworkMode());
        auto* view = main().getDocumentView();
        const auto from = inView (artwork->selectionBounds().center);
        view->mouseDown (VeltraTest::mouseAt (*view, from));
        view->mouseDrag (VeltraTest::mouseAt (*view, from.translated (30.0f, 0.0f), from));
        view->mouseUp (VeltraTest::mouseAt (*view, from.translated (60.0f, 0.0f), from));
    };

    // Undo before the picture shows: the move alone goes, and stays there to redo.
    move();
    const auto moved = centre();
    ASSERT_GT (std::abs (moved - before), 1.0e-4f) << "the design moved at the release";
    // Without a render still open, the undo below would not be the early one this test is about.
    ASSERT_TRUE (main().isRenderPending()) << "the picture is still on its way";
    main().undo();
    settle();
    EXPECT_NEAR (centre(), before, 1.0e-5f);
    EXPECT_EQ (material(), materialBefore);
    EXPECT_EQ (main().getUndoStore().getCurrentPosition(), position);
    // The current position goes back while the last one stays a step ahead, so the move is kept
    // for redo and not dropped from the history.
    EXPECT_EQ (main().getUndoStore().getLastPosition(), position + 1);

    main().redo();
    settle();
    EXPECT_NEAR (centre(), moved, 1.0e-5f);
    EXPECT_NE (material(), materialBefore);
    main().undo();
    settle();

    // Pressed again before the picture shows: two moves, two steps.
    move();
    const auto first = centre();
    ASSERT_TRUE (main().isRenderPending());
    move();
    settle();
    // The second move must go on from where the first ended; otherwise the single undo below would
    // prove nothing.
    EXPECT_GT (std::abs (centre() - first), 1.0e-4f);
    main().undo();
    settle();
    EXPECT_NEAR (centre(), first, 1.0e-5f) << "one undo takes back the second move only";
    main().undo();
    settle();
    EXPECT_NEAR (centre(), before, 1.0e-5f);
}

namespace
{
    // Each colour channel is compared on its own and alpha is ignored. With a tolerance of 48, red
    // 200 and 248 are near, 200 and 249 are not.
    bool near (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    /** Distance from a point to the outline of a box, view pixels. */
    float distanceToOutline (juce::Rectangle<float> box, juce::Point<float> p)
    {
        const auto inside = box.contains (p);
        // Each term is 0 while the point lies within the box on that axis. For a box from 0 to 100
        // on both axes, the point (103, 104) gives 3 and 4, so a distance of 5.
        const auto dx = std::max ({ box.getX() - p.x, 0.0f, p.x - box.getRight() });
        const auto dy = std::max ({ box.getY() - p.y, 0.0f, p.y - box.getBottom() });
        if (! inside)
            return std::hypot (dx, dy);
        // Inside, the nearest of the four edges counts: (10, 50) in the same box is 10 away. A
        // point on the right or bottom edge counts as outside, but gives 0 there too.
        return std::min ({ p.x - box.getX(), box.getRight() - p.x, p.y - box.getY(), box.getBottom() - p.y });
    }
}

namespace
{
    // One gesture for dragDesignThroughSteps. It needs at least one step, because the last one is
    // also the place of the release.
    struct DragCase
    {
        // Names the case in failure messages and in the pictures kept.
        const char* what;
        // True grabs corner 3 and resizes; false grabs the centre and moves.
        bool scale;
        std::vector<juce::Point<float>> steps;   // view pixels from the press, inside the view; the last is let go
    };

    /** Drags a design by its centre or its corner 3 through the steps, looking at every step's
        picture, lets go and compares the last step's picture with the one the release builds. */
    void dragDesignThroughSteps (PlacementWindow& test, const DragCase& c)
    {
        auto& t = test;
        SCOPED_TRACE (c.what);
        auto* design = t.addDesign (0.5f);
        t.main().cacheUndo();
        auto* artwork = dynamic_cast<VeltraPlacementTool*> (t.tool);
        ASSERT_TRUE (artwork != nullptr && artwork->isArtworkMode());
        t.select ({ design });

        auto* view = t.main().getDocumentView();
        auto viewShot = [view] { return view->createComponentSnapshot (view->getLocalBounds(), true, 1.0f); };
        // Taken after the selection has settled, so this picture already holds the selection box;
        // its marks are masked out of the comparison later.
        const auto before = viewShot();
        // A copy of the box at the press. The drag box of each step is worked out from it, not
        // from the step before.
        const auto box = artwork->selectionBounds();
        const auto from = t.inView (c.scale ? box.handlePoint (3) : box.center);
        const auto centreBefore = design->designFromLayer().items.front().placement.center;
        const int position = t.main().getUndoStore().getCurrentPosition();

        view->mouseDown (VeltraTest::mouseAt (*view, from));
        // The point that is grabbed decides the mode, so a wrong mode here means the press missed
        // its handle.
        ASSERT_EQ (artwork->dragMode, c.scale ? VeltraPlacementTool::dragResize : VeltraPlacementTool::dragMove);
        ASSERT_TRUE (artwork->dragPicture.isValid()) << "the stack's picture is taken at the press";

        // Both outlive the loop: after it they hold the picture and the box of the last step,
        // which the comparison needs.
        juce::Image mid;
        KvPlacement dragged;

        for (const auto& step : c.steps)
        {
            view->mouseDrag (VeltraTest::mouseAt (*view, from + step, from));
            mid = viewShot();

            // The drag box with its handles is drawn where the drag leaves the artwork.
            dragged = box;
            const auto offset = artwork->moveOffset;
            const auto f = artwork->scaleFactor;
            const auto a = artwork->anchor;
            // Scaling keeps the anchor fixed. On one axis, with anchor 100, centre 200, size 200
            // and factor 0.8, the centre goes to 100 + 100 * 0.8 = 180 and the size to 160, so the
            // near edge stays at 180 - 80 = 100.
            dragged.center = c.scale ? KvPoint::at (a.x + (box.center.x - a.x) * f.x, a.y + (box.center.y - a.y) * f.y)
                                     : KvPoint::at (box.center.x + offset.x, box.center.y + offset.y);
            if (c.scale)
                dragged.scale = KvPoint::at (box.scale.x * f.x, box.scale.y * f.y);
            dragged.recomputeCorners();

            const juce::Image::BitmapData pixels (mid, juce::Image::BitmapData::readOnly);
            auto colourAt = [&mid, &pixels] (juce::Point<int> at)
            {
                // A point outside the picture reads as transparent, so a handle out of view fails
                // the check instead of reading beyond the pixels.
                return mid.getBounds().contains (at) ? pixels.getPixelColour (at.x, at.y) : juce::Colours::transparentBlack;
            };

            // A handle is a white dot; the rulers may draw a guide through its middle.
            auto whiteNear = [&colourAt] (juce::Point<int> at)
            {
                // Searches 5 by 5 pixels for pure white, which allows for rounding of the handle's
                // place and for a guide line through its middle.
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        if (colourAt (at + juce::Point<int> (dx, dy)) == juce::Colours::white)
                            return true;
                return false;
            };

            const auto centre = t.inView (dragged.center).roundToInt();
            EXPECT_TRUE (whiteNear (centre)) << "no centre handle at " << centre.toString();

            // Corners 0, 2, 3, 1 in order around the box: each has its handle, and the outline
            // runs from it to the next, a line that stands out from the picture on both sides.
            const int around[] = { 0, 2, 3, 1 };
            for (int k = 0; k < 4; ++k)
            {
                // The modulo closes the ring: the last edge runs from corner 1 back to corner 0.
                const auto a = t.inView (dragged.handlePoint (around[k])), b = t.inView (dragged.handlePoint (around[(k + 1) % 4]));
                EXPECT_TRUE (whiteNear (a.roundToInt())) << "no handle at corner " << around[k] << " " << a.toString();

                // A vector 4 pixels long at a right angle to the edge. From (0, 0) to (100, 0) it
                // is (0, -4), so adding and subtracting it samples both sides of the line.
                const auto across = juce::Point<float> (b.y - a.y, a.x - b.x) / a.getDistanceFrom (b) * 4.0f;
                // Two places well away from the ends, where a handle would be sampled instead of
                // the line.
                for (auto along : { 0.3f, 0.7f })
                {
                    const auto on = a + (b - a) * along;
                    auto difference = [] (juce::Colour x, juce::Colour y)
                    {
                        return std::abs (x.getRed() - y.getRed()) + std::abs (x.getGreen() - y.getGreen()) + std::abs (x.getBlue() - y.getBlue());
                    };
                    const auto line = colourAt (on.roundToInt());
                    // The smaller difference counts, summed over three channels. Where the artwork
                    // merely ends, one side matches the sampled pixel and the minimum is near 0,
                    // so an edge in the picture does not pass for an outline.
                    EXPECT_GT (std::min (difference (line, colourAt ((on + across).roundToInt())), difference (line, colourAt ((on - across).roundToInt()))), 24)
                        << "no outline between corners " << around[k] << " and " << around[(k + 1) % 4] << " at " << on.toString();
                }
            }
        }

        keepShot (mid, juce::String ("drag-step-") + c.what);
        view->mouseUp (VeltraTest::mouseAt (*view, from + c.steps.back(), from));
        EXPECT_EQ (artwork->dragMode, VeltraPlacementTool::dragIdle);

        // Let go, the picture stays where it was dropped until the built one is shown.
        const auto landed = t.main().isRenderPending() || t.main().isPreviewUpdatePending();
        // The render may already be done by now, so the landing state is compared with what is
        // really pending rather than expected to be true.
        EXPECT_EQ (artwork->isLanding(), landed);
        // This must be taken before settle(), as it is the only view of the time between the
        // release and the built picture.
        const auto dropped = viewShot();
        t.settle();
        EXPECT_FALSE (artwork->isLanding());
        const auto after = viewShot();
        keepShot (after, juce::String ("drag-released-") + c.what);

        // Where the built picture differs from the old one, the last drag step already showed
        // the new one; marks (box outlines 3 pixels wide, handles 12 across) are left out of
        // the comparison, and nothing else.
        auto nearMarks = [] (juce::Rectangle<float> box, juce::Point<float> p)
        {
            // The radius of 8 reaches past a handle's half width of 6, which leaves room for its
            // softened rim.
            for (auto handle : { box.getCentre(), box.getTopLeft(), box.getTopRight(), box.getBottomLeft(), box.getBottomRight() })
                if (p.getDistanceFrom (handle) < 8.0f)
                    return true;
            return distanceToOutline (box, p) < 3.0f;
        };
        // Handles 0 and 3 are opposite corners, which is enough for a box that is not rotated;
        // these boxes are not.
        const auto boxBefore = juce::Rectangle<float>::leftTopRightBottom (t.inView (box.handlePoint (0)).x, t.inView (box.handlePoint (0)).y,
                                                                           t.inView (box.handlePoint (3)).x, t.inView (box.handlePoint (3)).y);
        const auto boxAfter = juce::Rectangle<float>::leftTopRightBottom (t.inView (dragged.handlePoint (0)).x, t.inView (dragged.handlePoint (0)).y,
                                                                          t.inView (dragged.handlePoint (3)).x, t.inView (dragged.handlePoint (3)).y);
        const juce::Image::BitmapData old (before, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData shown (mid, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData built (after, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData letGo (dropped, juce::Image::BitmapData::readOnly);
        // Only changed, shownNew, shownOld and droppedNew are limited to pixels that the gesture
        // altered; shownElse covers the whole unmasked view.
        int changed = 0, shownNew = 0, shownOld = 0, droppedNew = 0, shownElse = 0;

        for (int y = 0; y < after.getHeight(); ++y)
            for (int x = 0; x < after.getWidth(); ++x)
            {
                const juce::Point<float> p ((float) x, (float) y);
                if (nearMarks (boxBefore, p) || nearMarks (boxAfter, p))
                    continue;

                const auto wanted = built.getPixelColour (x, y), was = old.getPixelColour (x, y);
                const auto seen = shown.getPixelColour (x, y);
                // Counted before unchanged pixels are skipped, so stray drawing over parts that
                // should have stayed the same is caught as well.
                shownElse += near (seen, wanted, 48) ? 0 : 1;

                if (near (wanted, was, 48))
                    continue;

                ++changed;
                shownNew += near (seen, wanted, 48) ? 1 : 0;
                // A pixel can count as both new and old: with 100 before, 160 built and 130 seen,
                // it is within 48 of each. The two counts therefore need not add up to changed.
                shownOld += near (seen, was, 48) ? 1 : 0;
                droppedNew += near (letGo.getPixelColour (x, y), wanted, 48) ? 1 : 0;
            }

        // A floor that makes the shares below mean something. With 2000 changed pixels, more than
        // 1800 must show the new place at the last step and after the release, fewer than 100 the
        // old one, and fewer than 200 pixels may differ from the built picture.
        ASSERT_GT (changed, 1000) << "the gesture changed the picture";
        EXPECT_GT (shownNew, changed * 9 / 10) << "the drag step showed the new place for " << shownNew << " of " << changed;
        EXPECT_LT (shownOld, changed / 20) << "the drag step still showed the old place for " << shownOld << " of " << changed;
        EXPECT_LT (shownElse, changed / 10) << "the drag step showed what the release does not for " << shownElse << " pixels";
        EXPECT_GT (droppedNew, changed * 9 / 10) << "the release went back to the old place for " << changed - droppedNew << " of " << changed;

        // The view shows the stack's own picture again, and the whole drag is one undo step.
        EXPECT_EQ (t.main().getUndoStore().getCurrentPosition(), position + 1);
        const auto centreAfter = design->designFromLayer().items.front().placement.center;
        // This holds for both gestures: a resize moves the first item too, as its centre is scaled
        // towards the anchor.
        EXPECT_GT (std::abs (centreAfter.x - centreBefore.x) + std::abs (centreAfter.y - centreBefore.y), 1.0e-3f);
        t.main().undo();
        t.settle();
        // The layer is searched for again because the undo replaced it; the design pointer from
        // the start is not used past this point.
        VeltraEffect* restored = nullptr;
        for (auto* layer : t.main().getLayerManager().getLayers())
            if (auto* effect = dynamic_cast<VeltraEffect*> (layer); effect != nullptr && effect->getKind() == VeltraEffect::kindDesign)
                restored = effect;
        ASSERT_NE (restored, nullptr);
        EXPECT_NEAR (restored->designFromLayer().items.front().placement.center.x, centreBefore.x, 1.0e-5f);
        EXPECT_NEAR (restored->designFromLayer().items.front().placement.center.y, centreBefore.y, 1.0e-5f);

    }
}

TEST_F (PlacementWindow, EachMoveStepShowsTheDesignAtItsNewPlaceUnderTheDragBox)
{
    // Goes right, then left past the press point, then part of the way back, so a picture moved
    // from the previous step instead of the press would end in the wrong place.
    dragDesignThroughSteps (*this, { "move", false, { { 40.0f, 0.0f }, { -60.0f, -12.0f }, { -35.0f, -8.0f } } });
}

TEST_F (PlacementWindow, EachScaleStepShowsTheDesignAtItsNewSizeUnderTheDragBox)
{
    // Pulls the bottom right corner inwards, too far and then partly back out, so the last step
    // has to grow the picture again from its size at the press.
    dragDesignThroughSteps (*this, { "scale", true, { { -20.0f, -10.0f }, { -90.0f, -45.0f }, { -70.0f, -35.0f } } });
}
