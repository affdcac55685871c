/*
 * Tests what passes between the layer stack and two panels, the design editor and the vectorize
 * wizard. The fixture replaces the two functions that open the panels with ones that store the
 * opening data, so each test asks for a panel and then inspects what it would have received.
 * Opening a panel also notes the artwork id of its layer. A trace result applied later goes to
 * that layer, or to a new one if the layer has been deleted, so the wizard has to be shown before
 * a result is applied. Undo positions show how many snapshots each step took.
 */
#include "app/ProjectTestSupport.h"

#include "design/layer/DesignLayerTestSupport.h"
#include "foundation/KvImageRgbaBytes.h"
#include "layers/LayerManager.h"
#include "layers/view/RenderHiResActivityThread.h"

#include <cmath>
#include <set>

namespace
{
    using Opening = VeltraStudioAppComponent::DesignEditorOpening;

    // Looks at every fourth pixel in both directions, about one in sixteen, so the count tells
    // whether there is a picture and not how large it is. Shapes thinner than four pixels can be
    // missed, and an invalid image gives 0.
    int opaquePixels (const juce::Image& image)
    {
        int count = 0;

        for (int y = 0; y < image.getHeight(); y += 4)
            for (int x = 0; x < image.getWidth(); x += 4)
                count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

        return count;
    }

    // Splits the picture into a red left half and a blue right half. At 100 x 50 each piece is 50
    // wide and 50 high. The stored piece count has to match the list.
    VeltraTraceResult twoPieceTrace (int width, int height)
    {
        VeltraTraceResult result;
        result.width = width;
        result.height = height;
        result.pieces.push_back ({ DesignLayerTest::rectangle (0, 0, (float) width * 0.5f, (float) height), juce::Colours::red });
        result.pieces.push_back ({ DesignLayerTest::rectangle ((float) width * 0.5f, 0, (float) width * 0.5f, (float) height), juce::Colours::blue });
        result.pieceCount = 2;
        return result;
    }
}

/** A blank project with three Design sheets over the Background: bottom, middle, top. */
class ProductPanels : public ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        newProject();

        for (int i = 0; i < 3; ++i)
            addDesignLayer (2);

        const auto layers = app->getLayerManager().getLayers();
        // The source layer and the Background come first, then the three designs: 2 + 3 = 5. The
        // loop below therefore starts at index 2.
        ASSERT_EQ (layers.size(), 5u);

        for (size_t i = 2; i < layers.size(); ++i)
            sheets.push_back (dynamic_cast<VeltraEffect*> (layers[i]));

        // The cast gives null for a layer of another type, so this check comes before the sheets
        // are used.
        for (auto* sheet : sheets)
            ASSERT_TRUE (sheet != nullptr && sheet->getKind() == VeltraEffect::kindDesign);

        // The bottom sheet takes the middle quarter of the canvas: 74.25..222.75 x 52.5..157.5 mm.
        auto& placement = sheets[0]->getPlacement();
        const auto reference = sheets[0]->getReferenceSize();
        placement.center = KvPoint::at (reference.x * 0.5f, reference.y * 0.5f);
        placement.scale = KvPoint::at (reference.x * 0.5f, reference.y * 0.5f);
        // The corners follow from the centre and the scale, so they must be worked out again after
        // either changes, or the sheet would keep its old outline.
        placement.recomputeCorners();

        // A hand-drawn support across the top sheet, which covers the canvas.
        sheets[2]->getDesign().textSheet.bridges.push_back ({ 0.25f, 0.5f, 0.75f, 0.5f, false, 1.0f });

        // Each opening is copied into the list, so a test can examine it after the call has
        // returned.
        app->openDesignEditor = [this] (const Opening& opening) { opened.push_back (opening); };
        app->openVectorizeWizard = [this] (const VeltraStudioAppComponent::VectorizeWizardOpening& opening)
        {
            wizardOpenings.push_back (opening);
        };
    }

    // Adds up the supports of the sheets above the given one, whether visible or not. For the top
    // sheet the loop does not run and the result is 0.
    size_t segmentsAbove (int index) const
    {
        size_t count = 0;

        for (size_t i = (size_t) index + 1; i < sheets.size(); ++i)
            count += sheets[i]->supportSegments().size();

        return count;
    }

    // Ordered from bottom to top. The layers belong to the stack, so the pointers are of no use
    // after the project is closed.
    std::vector<VeltraEffect*> sheets;
    std::vector<Opening> opened;
    std::vector<VeltraStudioAppComponent::VectorizeWizardOpening> wizardOpenings;
};

TEST_F (ProductPanels, TheSheetsInFrontReachTheEditorInTheEditedSheetsFrame)
{
    struct Case
    {
        const char* name;
        int edited;                  // index into the sheets, bottom first
        bool hideMiddle, hideTop;
        bool frontImage;
    };

    // A front image is expected only when at least one visible sheet lies above the edited one.
    // With both hidden, or with the top sheet edited, there is none.
    const Case cases[] = {
        { "bottom, all shown", 0, false, false, true },
        { "bottom, middle hidden", 0, true, false, true },
        { "bottom, both in front hidden", 0, true, true, false },
        { "middle", 1, false, false, true },
        { "top", 2, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        sheets[1]->setVisible (! c.hideMiddle);
        sheets[2]->setVisible (! c.hideTop);
        // Emptied so that a size of 1 means this call opened the editor exactly once.
        opened.clear();

        app->showDesignEditor (sheets[(size_t) c.edited]);
        ASSERT_EQ (opened.size(), 1u);
        const auto& opening = opened.front();
        auto* edited = sheets[(size_t) c.edited];

        EXPECT_EQ (app->getDesignEditorTarget(), edited->getArtworkId());
        EXPECT_TRUE (edited->isSelected());
        EXPECT_FALSE (opening.cutoutMode);
        ASSERT_TRUE (opening.sheetResult.has_value());
        EXPECT_EQ (opening.sheetResultCurrent, edited->areBridgesSolved());

        // The design comes at the placed size of its sheet.
        const auto placed = edited->placedSizeInDocument();
        EXPECT_NEAR (opening.placedSize.x, placed.x, 1.0e-9);
        EXPECT_NEAR (opening.design.widthMM, placed.x, 1.0e-6);
        EXPECT_NEAR (opening.design.heightMM, placed.y, 1.0e-6);

        EXPECT_EQ (opening.frontImage.isValid(), c.frontImage);

        if (c.frontImage)
            EXPECT_GT (opaquePixels (opening.frontImage), 0);

        // Hidden sheets in front still give their supports: they are cut all the same.
        ASSERT_EQ (opening.frontSegments.size(), segmentsAbove (c.edited));

        for (const auto& segment : opening.frontSegments)
        {
            EXPECT_EQ (segment.kind, 0);
            EXPECT_EQ (segment.strength, 1.0f);
        }

        // This holds for the bottom sheet too, since the Background still lies behind it.
        EXPECT_TRUE (opening.behindImage.isValid());
    }
}

TEST_F (ProductPanels, ASupportInFrontLandsWhereItCrossesTheEditedSheet)
{
    // The expected values are millimetres from the edited sheet's own top left corner. For the
    // bottom sheet that corner is at (74.25, 52.5) on the canvas, so x becomes 74.25 - 74.25 = 0
    // and 222.75 - 74.25 = 148.5, and y becomes 105 - 52.5 = 52.5. The middle sheet starts at (0,
    // 0), so nothing shifts.
    struct Case { int edited; float x1, y1, x2, y2; };

    // The top sheet's support runs from (74.25, 105) to (222.75, 105) canvas millimetres.
    const Case cases[] = {
        { 0, 0.0f, 52.5f, 148.5f, 52.5f },       // the quarter-canvas bottom sheet
        { 1, 74.25f, 105.0f, 222.75f, 105.0f },  // the middle sheet covers the canvas
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.edited);
        opened.clear();
        app->showDesignEditor (sheets[(size_t) c.edited]);
        ASSERT_EQ (opened.size(), 1u);
        ASSERT_FALSE (opened[0].frontSegments.empty());

        // The last segment is the hand-drawn support of the top sheet, whichever sheet is edited.
        const auto& s = opened[0].frontSegments.back();
        EXPECT_NEAR (s.x1, c.x1, 0.02f);
        EXPECT_NEAR (s.y1, c.y1, 0.02f);
        EXPECT_NEAR (s.x2, c.x2, 0.02f);
        EXPECT_NEAR (s.y2, c.y2, 0.02f);
    }
}

TEST_F (ProductPanels, ATextLayerOpensAsItsOwnDesignWithoutASheetResult)
{
    // With the top sheet selected, the new text layer lands above it. The five layers take 0 to 4,
    // so it gets index 5.
    app->getLayerManager().selectLayer (sheets[2], true);
    auto& text = addTextLayer ("Maple");
    ASSERT_EQ (app->getLayerManager().findLayer (&text), 5);

    app->showDesignEditor (&text);
    ASSERT_EQ (opened.size(), 1u);
    const auto& opening = opened.front();
    const auto expected = text.designFromLayer();

    EXPECT_EQ (app->getDesignEditorTarget(), text.getArtworkId());
    EXPECT_FALSE (opening.sheetResult.has_value());
    EXPECT_FALSE (opening.sheetResultCurrent);
    EXPECT_EQ (opening.design.widthMM, expected.widthMM);
    EXPECT_EQ (opening.design.heightMM, expected.heightMM);
    EXPECT_EQ (opening.design.items.size(), expected.items.size());
    EXPECT_EQ (opening.placedSize, text.placedSizeInDocument());

    // Nothing in front of the top layer; behind it, the sheets below.
    EXPECT_FALSE (opening.frontImage.isValid());
    EXPECT_TRUE (opening.frontSegments.empty());
    EXPECT_GT (opaquePixels (opening.behindImage), 0);
}

TEST_F (ProductPanels, ANewSheetStartsFromTheDocumentAndTheBackgroundOutline)
{
    const auto outline = cutBackgroundToCircle().sheetOutline();
    ASSERT_FALSE (outline.isEmpty());

    // A null layer asks for a new sheet, so there is no target id, no placed size and no earlier
    // sheet result.
    app->showDesignEditor (nullptr);
    ASSERT_EQ (opened.size(), 1u);
    const auto& opening = opened.front();

    EXPECT_TRUE (app->getDesignEditorTarget().isEmpty());
    EXPECT_EQ (opening.design.widthMM, 297.0);
    EXPECT_EQ (opening.design.heightMM, 210.0);
    EXPECT_FALSE (opening.design.fullSheet);
    EXPECT_EQ (opening.design.textSheet.supportPattern, 22);
    // The outlines are compared in their text form, which covers every point and curve of the
    // path.
    EXPECT_EQ (opening.design.boundary.toString(), outline.toString());
    EXPECT_FALSE (opening.sheetResult.has_value());
    EXPECT_FALSE (opening.sheetResultCurrent);
    EXPECT_EQ (opening.placedSize, juce::Point<double>());
    EXPECT_FALSE (opening.frontImage.isValid());
    EXPECT_TRUE (opening.frontSegments.empty());

    // Behind a new sheet: the whole composited document.
    EXPECT_EQ (opening.behindImage.getWidth(), app->workingImage()->getWidth());
    EXPECT_EQ (opening.behindImage.getHeight(), app->workingImage()->getHeight());
}

TEST_F (ProductPanels, NewSheetsDrawGrainSeedAndTintInHundredthsFromThirtyFiveToSeventy)
{
    // A fixed seed gives the same draws on each run, so the counts below do not vary.
    juce::Random random (42);
    std::set<int> tints;
    std::set<bool> grains;
    std::set<juce::int32> seeds;

    for (int i = 0; i < 2000; ++i)
    {
        const auto design = VeltraStudioAppComponent::newSheetDesign (app->getDocument(), {}, random);
        const auto percent = design.tintStrength * 100.0f;
        // The strength is a float, so hundredths come back only nearly whole, and a small
        // tolerance is allowed before rounding.
        EXPECT_NEAR (percent, std::round (percent), 1.0e-3f);
        tints.insert ((int) std::lround (percent));
        grains.insert (design.grainHorizontal);
        seeds.insert (design.surfaceSeed);
    }

    // 35 to 70 with both ends included is 70 - 35 + 1 = 36 values. In 2000 draws each is expected
    // more than 50 times.
    ASSERT_EQ (tints.size(), 36u);
    EXPECT_EQ (*tints.begin(), 35);
    EXPECT_EQ (*tints.rbegin(), 70);
    EXPECT_EQ (grains.size(), 2u);
    // Some repeats among the 2000 seeds are tolerated, but a constant seed or a small set of seeds
    // would fail.
    EXPECT_GT (seeds.size(), 1900u);
}

TEST_F (ProductPanels, PendingLayerEditsAreRecordedBeforeAPanelOpens)
{
    const auto position = app->getUndoStore().getCurrentPosition();

    // Nothing pending: no snapshot.
    app->showDesignEditor (sheets[1]);
    EXPECT_EQ (app->getUndoStore().getCurrentPosition(), position);

    // Leaves the change pending without a snapshot, which the next line confirms.
    sheets[1]->commitChange (false, false);
    ASSERT_TRUE (sheets[1]->isChangePending());
    app->showVectorizeWizard (sheets[1]);
    EXPECT_FALSE (sheets[1]->isChangePending());
    // One position further: opening the panel recorded the pending edit once and cleared the flag.
    EXPECT_EQ (app->getUndoStore().getCurrentPosition(), position + 1);
}

TEST_F (ProductPanels, AFullSizeRenderRecordsPendingEditsFirstAndTakesNoSnapshotWhileItRuns)
{
    const auto position = app->getUndoStore().getCurrentPosition();

    sheets[1]->commitChange (false, false);
    ASSERT_TRUE (sheets[1]->isChangePending());
    const auto picture = app->renderFullSize();
    ASSERT_TRUE (picture);
    EXPECT_FALSE (sheets[1]->isChangePending());
    EXPECT_EQ (app->getUndoStore().getCurrentPosition(), position + 1);

    // A timer's snapshot arriving while the stack is swapped to full size waits.
    auto& state = app->getFullResolutionState();
    // The flag is set by hand to stand for a render in progress. A snapshot taken then would store
    // the swapped stack, so cacheUndo leaves the position alone.
    state.renderBusy = true;
    app->cacheUndo();
    EXPECT_EQ (app->getUndoStore().getCurrentPosition(), position + 1);
    state.renderBusy = false;
    app->cacheUndo();
    // The render's own snapshot and this one make two. The call made while busy added none.
    EXPECT_EQ (app->getUndoStore().getCurrentPosition(), position + 2);
}

TEST_F (ProductPanels, NoPanelOpensWithoutADocument)
{
    // A layer outside any stack, so the wizard is asked for with a real layer and only the missing
    // document can hold it back.
    VeltraEffect loose (VeltraEffect::kindText);
    app->closeProject();

    app->showDesignEditor (nullptr);
    app->showVectorizeWizard (&loose);
    EXPECT_TRUE (opened.empty());
    EXPECT_TRUE (wizardOpenings.empty());
    EXPECT_TRUE (app->getVectorizeTarget().isEmpty());
}

//==============================================================================
TEST_F (ProductPanels, TheWizardIsSetUpFromTheLayersPictureSettingsAndName)
{
    auto& text = addTextLayer ("trace me");
    // Width and height differ, so swapped sides would be noticed.
    KvImageRgbaBytes picture (40, 20);
    picture.fill (0xff102030u);
    text.sourceImageChosen (&picture);
    text.getTraceSettings().colors = 7;
    text.getTraceSettings().mode = 2;

    app->showVectorizeWizard (&text);
    ASSERT_EQ (wizardOpenings.size(), 1u);
    const auto& opening = wizardOpenings.front();

    EXPECT_EQ (app->getVectorizeTarget(), text.getArtworkId());
    EXPECT_EQ (opening.sourceImage.getWidth(), 40);
    EXPECT_EQ (opening.sourceImage.getHeight(), 20);
    EXPECT_EQ (opening.settings.colors, 7);
    EXPECT_EQ (opening.settings.mode, 2);
    EXPECT_TRUE (opening.rebuild);

    // A traced layer hands back the name it was traced from.
    app->applyVectorizeResult (twoPieceTrace (100, 50), {}, opening.settings, "photo.jpg");
    // The opening data is gathered directly here, so the name can be checked without showing the
    // wizard a second time.
    EXPECT_EQ (VeltraStudioAppComponent::gatherVectorizeWizardOpening (text).sourceName, "photo.jpg");
}

TEST_F (ProductPanels, ATraceResultReplacesItsLayer)
{
    auto& text = addTextLayer ("trace me");
    // Notes this layer as the one that the result below replaces.
    app->showVectorizeWizard (&text);

    const auto count = app->getLayerManager().getNumLayers();
    const auto position = app->getUndoStore().getCurrentPosition();
    VeltraTraceSettings settings;
    settings.colors = 3;

    app->applyVectorizeResult (twoPieceTrace (100, 50), {}, settings, "photo.jpg");

    EXPECT_EQ (app->getLayerManager().getNumLayers(), count);
    // The layer is changed in place, so the reference from before stays valid and now shows an
    // image layer with one sublayer for each of the two pieces.
    EXPECT_EQ (text.getKind(), VeltraEffect::kindImage);
    EXPECT_EQ (text.getSubLayers().size(), 2u);
    EXPECT_EQ (text.getTraceSettings().colors, 3);
    EXPECT_EQ (text.getLayerName(), "photo.jpg");
    EXPECT_TRUE (text.isSelected());
    EXPECT_EQ (app->getUndoStore().getCurrentPosition(), position + 1);
}

TEST_F (ProductPanels, ATraceForADeletedLayerBecomesANewImageLayerOnTop)
{
    auto& text = addTextLayer ("gone soon");
    app->showVectorizeWizard (&text);
    // A copy of the id, so it can still be compared after the layer is gone. The text reference
    // must not be used after the deletion.
    const auto target = app->getVectorizeTarget();
    app->getLayerManager().deleteLayer (&text);
    // The deletion gets its own snapshot before the position is read, so the step counted below
    // belongs to the trace alone.
    app->cacheUndo();

    const auto count = app->getLayerManager().getNumLayers();
    const auto position = app->getUndoStore().getCurrentPosition();
    app->applyVectorizeResult (twoPieceTrace (100, 50), {}, {}, "photo.jpg");

    ASSERT_EQ (app->getLayerManager().getNumLayers(), count + 1);
    auto* added = dynamic_cast<VeltraEffect*> (app->getLayerManager().getLayers().back());
    ASSERT_NE (added, nullptr);
    EXPECT_NE (added->getArtworkId(), target);
    EXPECT_EQ (added->getKind(), VeltraEffect::kindImage);
    EXPECT_EQ (added->getSubLayers().size(), 2u);
    // A layer made from a result has to be connected to the component and the stack like any other
    // layer.
    EXPECT_EQ (added->getLayerCallback(), app.get());
    EXPECT_EQ (added->getLayerManager(), &app->getLayerManager());
    EXPECT_TRUE (added->isSelected());

    // The traced picture keeps its proportions.
    const auto& scale = added->getPlacement().scale;
    // The trace is 100 x 50, so height over width is 0.5.
    EXPECT_NEAR (scale.y / scale.x, 0.5f, 1.0e-4f);
    EXPECT_EQ (app->getUndoStore().getCurrentPosition(), position + 1);

    // The snapshot holds the new layer: undo and redo find it again.
    app->undo();
    EXPECT_EQ (app->getLayerManager().getNumLayers(), count);
    app->redo();
    EXPECT_EQ (app->getLayerManager().getNumLayers(), count + 1);
}

TEST_F (ProductPanels, AFailedCancelledOrEmptyTraceChangesNothing)
{
    auto& text = addTextLayer ("keep me");
    app->showVectorizeWizard (&text);

    struct Case { const char* name; VeltraTraceResult result; };
    // Each variant starts as a good two-piece trace and has one thing spoiled, so that one
    // condition must be enough to refuse it.
    auto failed = twoPieceTrace (100, 50);
    failed.error = "The picture could not be traced.";
    auto cancelled = twoPieceTrace (100, 50);
    cancelled.cancelled = true;
    auto empty = twoPieceTrace (100, 50);
    empty.pieces.clear();

    const Case cases[] = { { "failed", failed }, { "cancelled", cancelled }, { "empty", empty } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Read again for each case, so a change is blamed on the case that caused it.
        const auto count = app->getLayerManager().getNumLayers();
        const auto position = app->getUndoStore().getCurrentPosition();

        app->applyVectorizeResult (c.result, {}, {}, "photo.jpg");

        EXPECT_EQ (app->getLayerManager().getNumLayers(), count);
        // The layer keeps its kind, which shows that the refusal came before anything was
        // converted.
        EXPECT_EQ (text.getKind(), VeltraEffect::kindText);
        EXPECT_EQ (app->getUndoStore().getCurrentPosition(), position);
    }
}
