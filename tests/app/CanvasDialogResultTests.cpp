/*
 * Tests what the application does with the result of its canvas size dialog. A result is either
 * taken whole, as one undo step with a new label, or refused with document, canvas and undo
 * position unchanged. The cases cover the limits of the size rule, a change of unit alone, the
 * state without a document and the text that describes a size.
 */
#include "app/ProjectTestSupport.h"

#include "foundation/KvImageRgbaBytes.h"
#include "layers/LayerManager.h"
#include "layers/VeltraCanvasRule.h"

#include <limits>

using CanvasDialogResult = ProjectTest;

TEST_F (CanvasDialogResult, SizesAndUnitsChangeTheCanvasAsTheRuleSays)
{
    struct Case
    {
        const char* name;
        double startW, startH;
        VeltraDocument result;
        bool changes;
        int pixelWidth, pixelHeight;       // the canvas afterwards
        const char* label;
    };

    // Comparisons with NaN are false, so a range check written the wrong way round would let it
    // through.
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();

    // Sides from 1 to 10000 mm are accepted, and 0.999 and 10000.01 fall just outside. The strip
    // has two valid sides but is refused as a pair. Inches alter the label, not the pixels: 297 /
    // 25.4 reads 11.69 and 210 / 25.4 reads 8.27.
    const Case cases[] = {
        { "A4 from a square", 100, 100, documentOf (297, 210), true, 1754, 1240, "Canvas: 297.00 x 210.00 mm" },
        { "unit only", 297, 210, documentOf (297, 210, true), true, 1754, 1240, "Canvas: 11.69 x 8.27 in" },
        { "same size and unit", 297, 210, documentOf (297, 210), false, 1754, 1240, "Canvas: 297.00 x 210.00 mm" },
        { "smallest side", 297, 210, documentOf (1, 1), true, 64, 64, "Canvas: 1.00 x 1.00 mm" },
        { "below the smallest side", 297, 210, documentOf (0.999, 100), false, 1754, 1240, "Canvas: 297.00 x 210.00 mm" },
        { "largest side", 297, 210, documentOf (10000, 10000), true, 2000, 2000, "Canvas: 10000.00 x 10000.00 mm" },
        { "above the largest side", 297, 210, documentOf (10000.01, 100), false, 1754, 1240, "Canvas: 297.00 x 210.00 mm" },
        { "not a number", 297, 210, documentOf (nan, 100), false, 1754, 1240, "Canvas: 297.00 x 210.00 mm" },
        { "a strip the pixel rule refuses", 297, 210, documentOf (10000, 1), false, 1754, 1240, "Canvas: 297.00 x 210.00 mm" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new component per row keeps one row's undo steps and canvas out of the next.
        makeComponent();
        newProject (c.startW, c.startH);

        const auto before = app->getDocument();
        const auto position = app->getUndoStore().getCurrentPosition();
        const auto* canvasBefore = app->canvasImage();

        app->applyCanvasDialogResult (c.result);

        EXPECT_TRUE (app->getDocument() == (c.changes ? c.result : before));
        EXPECT_EQ (app->getUndoStore().getCurrentPosition(), position + (c.changes ? 1 : 0));
        EXPECT_EQ (app->canvasImage()->getWidth(), c.pixelWidth);
        EXPECT_EQ (app->canvasImage()->getHeight(), c.pixelHeight);
        EXPECT_EQ (app->getCanvasLabel(), c.label);

        if (! c.changes)
        {
            // The same image object, not merely one of equal size: a refused or equal result must
            // not rebuild the canvas.
            EXPECT_EQ (app->canvasImage(), canvasBefore);
            continue;
        }

        // One step of undo returns to the size and unit before.
        const auto widthBefore = VeltraCanvasRule::pixelSize (c.startW, c.startH)->x;
        app->undo();
        EXPECT_TRUE (app->getDocument() == before);
        EXPECT_EQ (app->canvasImage()->getWidth(), widthBefore);
        EXPECT_EQ (app->getUndoStore().getCurrentPosition(), position);
    }
}

TEST_F (CanvasDialogResult, AUnitChangeKeepsThePictureAndRebuildsTheBackgroundSheet)
{
    newProject();
    auto* background = &cutBackgroundToCircle();
    EXPECT_TRUE (background->isBackground());
    ASSERT_FALSE (background->sheetOutline().isEmpty());

    const auto* canvas = app->canvasImage();
    const auto generation = background->getCutoutGeneration();
    // Rendering first clears the layer's need to render, so the need found after the change must
    // come from the change.
    app->getLayerManager().render (nullptr, false, false);
    ASSERT_FALSE (background->needsRender());

    auto inches = app->getDocument();
    // Three fields differ from the current document, so the comparison below fails if any of them
    // is dropped.
    inches.displayUnitIsInches = true;
    inches.showGridAndRulers = false;
    inches.laserSetup = "<LaserSetup/>";
    app->applyCanvasDialogResult (inches);

    EXPECT_EQ (app->canvasImage(), canvas) << "the picture is not resampled";
    EXPECT_EQ (app->backgroundLayer(), background);
    // Exactly one more generation, so the cutout is rebuilt once and not repeatedly.
    EXPECT_EQ (background->getCutoutGeneration(), generation + 1);
    EXPECT_TRUE (background->needsRender());
    EXPECT_TRUE (app->getDocument() == inches) << "every field comes from the dialog";

    // The snapshot holds the unit: undo brings millimetres back, redo inches.
    app->undo();
    EXPECT_FALSE (app->getDocument().displayUnitIsInches);
    EXPECT_EQ (app->getCanvasLabel(), "Canvas: 297.00 x 210.00 mm");
    app->redo();
    EXPECT_TRUE (app->getDocument().displayUnitIsInches);
}

TEST_F (CanvasDialogResult, NothingHappensWithoutADocumentAndTheLabelSaysSo)
{
    // No project has been made here. The result asks for inches so that the unit would betray it
    // if it were applied.
    app->applyCanvasDialogResult (documentOf (297, 210, true));
    EXPECT_EQ (app->canvasImage(), nullptr);
    EXPECT_EQ (app->backgroundLayer(), nullptr);
    EXPECT_FALSE (app->getDocument().displayUnitIsInches);

    app->updateCanvasLabel();
    EXPECT_EQ (app->getCanvasLabel(), "Canvas Size");
}

TEST_F (CanvasDialogResult, DocumentSizesReadWithTwoDecimalsInTheirUnit)
{
    struct Case { double w, h; bool inches; const char* text; };

    // Sizes are held in millimetres and divided by 25.4 for inches: 254 gives 10.00 and 25.4 gives
    // 1.00. Two decimals are rounded, not cut, so 100.126 reads 100.13, and short values are
    // padded, so 0.5 reads 0.50.
    const Case cases[] = {
        { 297, 210, false, "297.00 x 210.00 mm" },
        { 297, 210, true, "11.69 x 8.27 in" },
        { 254, 25.4, true, "10.00 x 1.00 in" },
        { 100.126, 0.5, false, "100.13 x 0.50 mm" },
        { 10000, 1, false, "10000.00 x 1.00 mm" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (VeltraStudioAppComponent::describeDocumentSize (documentOf (c.w, c.h, c.inches)), c.text);
}
