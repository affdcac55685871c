/*
 * Checks how a VeltraEffect turns from one kind into another and how its geometry passes between
 * document pixels, canvas millimetres and sheet millimetres. The fixture's callback offers a 600 x
 * 400 pixel document on a 300 x 200 mm canvas, so 2 pixels make 1 mm in the expected numbers. A
 * design enters through applyDesign, which brings a finished sheet along, or through setDesign,
 * which only marks the layer as needing a build. Its items become sub layers, and designFromLayer
 * gathers them again. After setDesign, rebuildDesignSheet has to run before the new sheet can be
 * read.
 */
#include <gtest/gtest.h>

#include "design/layer/DesignLayerTestSupport.h"
#include "design/VeltraDesignItemGeometry.h"
#include "geometry/VeltraDesignSheet.h"
#include "render/RenderThreadCap.h"

#include <cstring>

namespace
{
    using namespace DesignLayerTest;

    // GoogleTest makes a new fixture for each test, so picture, canvas and counters start afresh;
    // the class registration alone lasts for the whole process.
    struct Conversions : public ::testing::Test
    {
        Conversions()
        {
            registerLayerClasses();
            callback.setDocumentSize (600, 400);
            callback.canvasMM = { 300.0, 200.0 };
        }

        /** A layer of the kind, placed on the document. */
        std::unique_ptr<VeltraEffect> placed (int kind)
        {
            auto layer = std::make_unique<VeltraEffect> (kind);
            layer->setLayerCallback (&callback);
            // Expected values further down rest on the placement a layer gets here. A text layer,
            // for example, is 200 pixels wide, half of the document's 400 pixel side.
            layer->releaseRenderResults (callback.workingImage(), false);
            return layer;
        }

        // Layers are given a pointer to this member. The tests keep their layers in local
        // variables, which are destroyed before the fixture.
        FakeDesignCallback callback;
    };

    // A result without material that is marked unresolved. applyDesign takes it only when forced,
    // which lets a test put a design into a layer without running the sheet builder.
    VeltraSheetResult unresolvedResult()
    {
        VeltraSheetResult result;
        result.resolved = false;
        return result;
    }

    std::vector<juce::String> subLayerNames (const Layer& layer)
    {
        std::vector<juce::String> names;

        for (auto* sub : layer.getSubLayers())
            names.push_back (sub->getLayerName());

        return names;
    }
}

TEST_F (Conversions, ASheetFramePictureKeepsWithinItsLimits)
{
    struct Case
    {
        double width, height;
        int expectedWidth, expectedHeight;
    };

    // For 297 x 210 the longer side becomes 2200 and the other 2200 * 210 / 297 = 1555.6, rounded
    // to 1556. A square of 2200 would have 4.84 million pixels and is held at 2000 x 2000, 4
    // million. The strip would be 0.22 pixels high and is raised to 1.
    const Case cases[] = {
        { 297.0, 210.0, 2200, 1556 },   // the longer side limits
        { 100.0, 100.0, 2000, 2000 },   // the pixel count limits
        { 10000.0, 1.0, 2200, 1 },      // never below one pixel
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        auto layer = placed (VeltraEffect::kindDesign);
        auto design = makeDesign (0);
        design.widthMM = c.width;
        design.heightMM = c.height;
        ASSERT_TRUE (layer->applyDesign (design, unresolvedResult(), true));

        // The document is 600 x 400 in each case, so the differing frame sizes can come only from
        // the design's millimetres.
        juce::Image document (juce::Image::ARGB, 600, 400, true);
        const auto frame = layer->imageToSheetFrame (document);
        EXPECT_EQ (frame.getWidth(), c.expectedWidth);
        EXPECT_EQ (frame.getHeight(), c.expectedHeight);
    }

    // The placed sheet fills the frame: a sheet on the document's left half shows that half.
    auto layer = placed (VeltraEffect::kindDesign);
    ASSERT_TRUE (layer->applyDesign (makeDesign (0), unresolvedResult(), true));
    layer->getPlacement().center = KvPoint::at (150.0f, 200.0f);
    layer->getPlacement().scale = KvPoint::at (300.0f, 400.0f);
    layer->getPlacement().recomputeCorners();

    juce::Image document (juce::Image::ARGB, 600, 400, true);
    {
        juce::Graphics g (document);
        g.fillAll (juce::Colours::blue);
        g.setColour (juce::Colours::red);
        g.fillRect (0, 0, 300, 400);
    }

    const auto frame = layer->imageToSheetFrame (document);
    // The sheet covers x from 0 to 300, the red half. Red therefore has to reach the frame's right
    // edge as well; blue there would mean that the frame showed the whole document.
    EXPECT_EQ (frame.getPixelAt (frame.getWidth() / 2, frame.getHeight() / 2).getRed(), 255);
    EXPECT_EQ (frame.getPixelAt (frame.getWidth() - 20, 20).getBlue(), 0);

    // Other kinds and empty pictures come back as they are.
    auto vector = placed (VeltraEffect::kindVector);
    EXPECT_EQ (vector->imageToSheetFrame (document).getWidth(), 600);
    EXPECT_FALSE (layer->imageToSheetFrame ({}).isValid());
}

TEST_F (Conversions, ASheetFrameDrawnInBandsIsTheOneDrawingByteForByte)
{
    // A busy picture and placements that scale, turn and mirror the sheet.
    juce::Image document (juce::Image::ARGB, 600, 400, true);
    {
        juce::Graphics g (document);
        // The fixed seed gives the same ellipses on each run, so a mismatch can be reproduced.
        juce::Random random (3);
        for (int i = 0; i < 300; ++i)
        {
            g.setColour (juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((float) random.nextDouble()));
            g.fillEllipse ((float) random.nextInt (600), (float) random.nextInt (400), 3.0f + (float) random.nextInt (60),
                           3.0f + (float) random.nextInt (40));
        }
    }

    // A negative sx is a mirrored sheet. Broken centres such as 310.5 and 190.25 make the samples
    // fall between pixels, where a band that started from a slightly different position would
    // round differently.
    struct Case { float cx, cy, sx, sy, turn; };
    const Case cases[] = {
        { 300.0f, 200.0f, 600.0f, 400.0f, 0.0f },
        { 150.0f, 200.0f, 300.0f, 400.0f, 0.0f },
        { 310.5f, 190.25f, 420.0f, 260.0f, 0.37f },
        { 280.0f, 210.0f, -350.0f, 240.0f, 1.9f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sx) + " x " + juce::String (c.sy) + " turned " + juce::String (c.turn));
        auto layer = placed (VeltraEffect::kindDesign);
        ASSERT_TRUE (layer->applyDesign (makeDesign (0), unresolvedResult(), true));
        layer->getPlacement().center = KvPoint::at (c.cx, c.cy);
        layer->getPlacement().scale = KvPoint::at (c.sx, c.sy);
        layer->getPlacement().orientation = c.turn;
        layer->getPlacement().recomputeCorners();

        juce::Image single, banded;
        {
            // The cap holds as long as this object lives, hence the inner blocks. One thread draws
            // the frame in a single piece, the reference for the drawing that may be split below.
            const RenderThreadCap one (1);
            single = layer->imageToSheetFrame (document);
        }
        {
            const RenderThreadCap any (0);
            banded = layer->imageToSheetFrame (document);
        }

        ASSERT_EQ (single.getBounds(), banded.getBounds());
        const juce::Image::BitmapData a (single, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (banded, juce::Image::BitmapData::readOnly);
        auto drawn = false;
        for (int y = 0; y < single.getHeight(); ++y)
        {
            // Rows are compared one by one because a bitmap line may be padded at its end; only
            // the four bytes of each of the row's pixels belong to the picture.
            ASSERT_EQ (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) single.getWidth() * 4), 0) << "row " << y;
            // Two blank frames would match as well. Byte 3 of the middle pixel is its alpha, and
            // at least one row must have something there.
            drawn = drawn || a.getLinePointer (y)[(single.getWidth() / 2) * 4 + 3] != 0;
        }
        EXPECT_TRUE (drawn) << "the frame shows the picture";
    }
}

TEST_F (Conversions, ATraceBecomesAnImageGroupOfColouredPieces)
{
    // The pieces use the trace's own grid of 200 x 100 units: one fills the left-top quarter, the
    // other the right-bottom quarter.
    VeltraTraceResult trace;
    trace.width = 200;
    trace.height = 100;
    trace.pieces.push_back ({ rectangle (0, 0, 100, 50), juce::Colours::red.withAlpha (0.5f) });
    trace.pieces.push_back ({ rectangle (100, 50, 100, 50), juce::Colours::blue });

    auto layer = placed (VeltraEffect::kindVector);
    layer->getPlacement().center = KvPoint::at (300.0f, 200.0f);
    layer->getPlacement().scale = KvPoint::at (400.0f, 400.0f);
    layer->getPlacement().recomputeCorners();

    VeltraTraceSettings settings;
    settings.colors = 7;
    ASSERT_TRUE (layer->applyTraceResult (trace, settings, ""));

    EXPECT_EQ (layer->getKind(), VeltraEffect::kindImage);
    // The name passed in was empty, so the group takes this default; the second trace below passes
    // "Logo" and gets it.
    EXPECT_EQ (layer->getLayerName(), "Vectorized Image");
    EXPECT_FLOAT_EQ (layer->getPlacement().scale.x, 400.0f);
    // The old placement was 400 x 400 pixels. The group keeps the width and takes the trace's
    // ratio, so its height is 400 * 100 / 200 = 200.
    EXPECT_FLOAT_EQ (layer->getPlacement().scale.y, 200.0f);
    EXPECT_EQ (layer->getTraceSettings().colors, 7);
    EXPECT_TRUE (layer->areSubLayersShown());
    EXPECT_EQ (subLayerNames (*layer), (std::vector<juce::String> { "Color 1", "Color 2" }));

    auto* first = dynamic_cast<VeltraEffect*> (layer->getSubLayers()[0]);
    auto* second = dynamic_cast<VeltraEffect*> (layer->getSubLayers()[1]);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (first->getKind(), VeltraEffect::kindVector);
    EXPECT_EQ (first->getShapeId(), 99);
    // The piece came in at half alpha, yet its fill has to be solid. The alpha is the low byte of
    // the colour word, hence the mask.
    EXPECT_EQ (first->getFillColour() & 0xffu, 255u);                 // opaque
    EXPECT_EQ (first->getFillColourValue().getRed(), 255);
    EXPECT_EQ (second->getFillColourValue().getBlue(), 255);

    // The group spans (100, 100) to (500, 300): its left-top quarter and right-bottom quarter.
    EXPECT_FLOAT_EQ (first->getPlacement().center.x, 200.0f);
    // One trace unit is 400 / 200 = 2 pixels. The first piece has its centre at (50, 25) in the
    // trace, which is (100 + 100, 100 + 50) = (200, 150) in the document, and its 100 x 50 units
    // become 200 x 100 pixels.
    EXPECT_FLOAT_EQ (first->getPlacement().center.y, 150.0f);
    EXPECT_FLOAT_EQ (first->getPlacement().scale.x, 200.0f);
    EXPECT_FLOAT_EQ (first->getPlacement().scale.y, 100.0f);
    EXPECT_FLOAT_EQ (second->getPlacement().center.x, 400.0f);
    EXPECT_FLOAT_EQ (second->getPlacement().center.y, 250.0f);
    EXPECT_EQ (second->getReferenceSize(), layer->getReferenceSize());

    // A second trace replaces the pieces and keeps the group's placement.
    trace.pieces.pop_back();
    ASSERT_TRUE (layer->applyTraceResult (trace, settings, "Logo"));
    EXPECT_EQ (layer->getLayerName(), "Logo");
    EXPECT_FLOAT_EQ (layer->getPlacement().scale.y, 200.0f);
    EXPECT_EQ (layer->getSubLayers().size(), 1u);
}

TEST_F (Conversions, AFailedTraceChangesNothing)
{
    VeltraTraceResult good;
    good.width = 10;
    good.height = 10;
    good.pieces.push_back ({ rectangle (0, 0, 5, 5), juce::Colours::red });

    // Each variant differs from the good result in a single field, so each refusal has one
    // possible cause.
    auto failed = good;
    failed.error = "Tracing failed. Try a lower detail level.";
    auto cancelled = good;
    cancelled.cancelled = true;
    auto empty = good;
    empty.pieces.clear();
    auto noGrid = good;
    noGrid.width = 0;

    for (const auto* trace : { &failed, &cancelled, &empty, &noGrid })
    {
        auto layer = placed (VeltraEffect::kindClipArt);
        // The saved settings are compared as well as the kind, so a change to a stored value
        // before the refusal would show up too.
        const auto before = entriesOf (savedSettings (*layer));
        EXPECT_FALSE (layer->applyTraceResult (*trace, {}, "x"));
        EXPECT_EQ (layer->getKind(), VeltraEffect::kindClipArt);
        EXPECT_TRUE (layer->getSubLayers().empty());
        EXPECT_EQ (entriesOf (savedSettings (*layer)), before);
    }
}

TEST_F (Conversions, ApplyingADesignMakesADesignLayerThatCoversTheCanvas)
{
    auto text = placed (VeltraEffect::kindText);
    // The text is turned first so that the 0 expected later shows that the new sheet lies square
    // on the canvas and does not inherit the text's angle.
    text->getPlacement().orientation = 0.4;
    text->getPlacement().recomputeCorners();

    auto design = makeDesign (3);
    design.colour = juce::Colour (0x80112233);

    // Unresolved without force, and anything with an error, change nothing.
    EXPECT_FALSE (text->applyDesign (design, unresolvedResult(), false));
    auto failed = unresolvedResult();
    failed.error = "Invalid sheet dimensions.";
    EXPECT_FALSE (text->applyDesign (design, failed, true));
    EXPECT_EQ (text->getKind(), VeltraEffect::kindText);

    ASSERT_TRUE (text->applyDesign (design, unresolvedResult(), true));
    EXPECT_EQ (text->getKind(), VeltraEffect::kindDesign);
    EXPECT_EQ (text->getLayerName(), "Design");
    EXPECT_FLOAT_EQ (text->getPlacement().center.x, 300.0f);
    EXPECT_FLOAT_EQ (text->getPlacement().scale.x, 600.0f);
    EXPECT_FLOAT_EQ (text->getPlacement().scale.y, 400.0f);
    EXPECT_EQ (text->getPlacement().orientation, 0.0);
    // From here the items live in the sub layers and the layer's own design lists none;
    // designFromLayer puts the two together again.
    EXPECT_TRUE (text->getDesign().items.empty());
    // The design's colour has an alpha of 0x80. The fill takes its red, green and blue but is made
    // opaque.
    EXPECT_EQ (text->getFillColour(), VeltraEffect::pixelWordFromColour (juce::Colour (0xff112233)));
    EXPECT_FALSE (text->areSubLayersShown());
    EXPECT_FALSE (text->areBridgesSolved());
    EXPECT_EQ (subLayerNames (*text), (std::vector<juce::String> { "Item 1", "Item 2", "Item 3" }));

    auto* item = dynamic_cast<VeltraEffect*> (text->getSubLayers()[1]);
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->getKind(), VeltraEffect::kindDesignItem);
    EXPECT_EQ (item->getArtworkId(), design.items[1].id);
    EXPECT_EQ (item->getDesignItem(), design.items[1]);

    // A second design keeps the name and the placement the user gave the sheet.
    text->setLayerName ("Coaster");
    text->getPlacement().center = KvPoint::at (123.0f, 45.0f);
    text->getPlacement().recomputeCorners();

    auto second = makeDesign (1);
    auto built = VeltraSheetGeometry::buildDesignSheet (second, {}, true);
    // There is no force here, so this succeeds only because the real build came out resolved.
    ASSERT_TRUE (text->applyDesign (second, built, false));
    EXPECT_EQ (text->getLayerName(), "Coaster");
    EXPECT_FLOAT_EQ (text->getPlacement().center.x, 123.0f);
    EXPECT_EQ (text->getSubLayers().size(), 1u);
    EXPECT_EQ (text->areBridgesSolved(), built.resolved);
    // The artwork path is kept in fractions of the sheet, so the material's right edge in
    // millimetres is divided by the 297 mm width.
    EXPECT_NEAR (text->getArtworkPath().getBounds().getRight(), built.material.getBounds().getRight() / 297.0f, 1.0e-4f);
}

TEST_F (Conversions, TheLayersDesignCarriesItsItemsInSubLayerOrder)
{
    auto layer = makeDesignLayer (callback, 3);
    const auto design = layer->designFromLayer();

    ASSERT_EQ (design.items.size(), 3u);
    EXPECT_EQ (design.items[0].name, "Item 1");
    EXPECT_EQ (design.items[2].name, "Item 3");
    // designFromLayer hands the layer's scale on in the text sheet's unitScale, so whoever builds
    // from this design works at the size the sheet was placed at.
    EXPECT_NEAR (design.textSheet.unitScale, layer->designScale(), 1.0e-12);

    // Other kinds give their text sheet's design with the layer's surface values.
    auto text = placed (VeltraEffect::kindText);
    const auto fromText = text->designFromLayer();
    // A text layer's design is as large as the canvas, although the text itself is placed only 200
    // pixels, or 100 mm, wide.
    EXPECT_EQ (fromText.widthMM, 300.0);
    EXPECT_EQ (fromText.heightMM, 200.0);
    EXPECT_EQ (fromText.surfaceSeed, text->getDesign().surfaceSeed);
    EXPECT_EQ (fromText.tintStrength, text->getDesign().tintStrength);
    ASSERT_FALSE (fromText.items.empty());
    EXPECT_EQ (fromText.items[0].kind, (int) VeltraDesignItem::kindText);

    const auto textDesign = text->textDesignFromEffect();
    EXPECT_EQ (textDesign.text, "Veltra");
    // A design's placements are fractions of its sheet: the centre of the 600 pixel document, 300,
    // becomes 0.5.
    EXPECT_FLOAT_EQ (textDesign.placement.center.x, 0.5f);
    EXPECT_FLOAT_EQ (textDesign.placement.scale.x, 200.0f / 600.0f);   // half the shorter side
}

TEST_F (Conversions, SetDesignKeepsEveryItem)
{
    auto layer = makeDesignLayer (callback, 2);
    // The layer begins with two items, so the third one needs a new sub layer, and its changed
    // name shows which design the names came from.
    auto design = makeDesign (3);
    design.items[2].name = "Third";

    layer->setDesign (design);

    EXPECT_TRUE (layer->needsBuildOnLoad());
    EXPECT_EQ (subLayerNames (*layer), (std::vector<juce::String> { "Item 1", "Item 2", "Third" }));
    const auto items = layer->designFromLayer().items;
    ASSERT_EQ (items.size(), 3u);
    // The ids must come through as well as the names, because a sub layer is tied to its design
    // item by id.
    EXPECT_EQ (items[0].id, design.items[0].id);
    EXPECT_EQ (items[2].id, design.items[2].id);

    // The design takes the placed size in canvas millimetres: 600 x 400 pixels on 300 x 200 mm.
    EXPECT_NEAR (layer->getDesign().widthMM, 300.0, 1.0e-9);
    EXPECT_NEAR (layer->getDesign().heightMM, 200.0, 1.0e-9);
    EXPECT_TRUE (layer->getDesign().items.empty());

    ASSERT_TRUE (layer->rebuildDesignSheet());
    EXPECT_FALSE (layer->getSheetResult().material.isEmpty());

    // Too small a placement or a design without size changes nothing.
    layer->getPlacement().scale = KvPoint::at (1.0f, 400.0f);    // 0.5 mm
    // The rebuild above cleared this mark. It would be set again if setDesign had accepted the new
    // design.
    layer->setDesign (makeDesign (1));
    EXPECT_FALSE (layer->needsBuildOnLoad());
    EXPECT_EQ (layer->getSubLayers().size(), 3u);

    // The placement gets a usable size back, so that the missing width alone can cause the next
    // refusal.
    layer->getPlacement().scale = KvPoint::at (600.0f, 400.0f);
    auto sizeless = makeDesign (1);
    sizeless.widthMM = 0.0;
    layer->setDesign (sizeless);
    EXPECT_FALSE (layer->needsBuildOnLoad());
}

TEST_F (Conversions, SetDesignTakesTheBackgroundsOutlineAsBoundary)
{
    auto manager = makeManager();
    auto* background = new VeltraEffect (VeltraEffect::kindBackground);
    background->setLayerCallback (&callback);
    auto circle = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, 300.0, 200.0);
    VeltraDesignItemGeometry::setShape (circle, 3);
    circle.placement.center = KvPoint::at (0.5f, 0.5f);
    // Half of a 300 x 200 mm sheet in each direction makes a cutout of 150 x 100 mm around (150,
    // 100), the numbers expected below.
    circle.placement.scale = KvPoint::at (0.5f, 0.5f);
    circle.placement.recomputeCorners();
    background->getCutoutItems().push_back (circle);
    // The outline is cached and the list was changed directly, so without this call sheetOutline
    // could return the earlier one.
    background->markOutlineStale();
    manager->addLayer (background);

    // The manager takes over a layer handed to addLayer, so the unique_ptr has to let go of it
    // first.
    auto* layer = makeDesignLayer (callback, 1).release();
    manager->addLayer (layer);

    const auto outline = background->sheetOutline();
    ASSERT_FALSE (outline.isEmpty());
    EXPECT_NEAR (outline.getBounds().getWidth(), 150.0f, 1.0f);

    // setDesign is not given the background; the layer has to find it through the manager that
    // holds them both. The layer covers the whole canvas, so the outline's canvas millimetres are
    // also the sheet's and the boundary keeps its size.
    layer->setDesign (makeDesign (1));
    const auto boundary = layer->getDesign().boundary.getBounds();
    EXPECT_NEAR (boundary.getCentreX(), 150.0f, 1.0f);
    EXPECT_NEAR (boundary.getWidth(), 150.0f, 1.0f);
    EXPECT_NEAR (boundary.getHeight(), 100.0f, 1.0f);
}

TEST_F (Conversions, AFailedBuildLeavesTheLayerAsItWas)
{
    auto layer = makeDesignLayer (callback, 1);

    // An item far beyond what the polygon core takes makes the build throw.
    auto design = makeDesign (1);
    design.items[0].outline = rectangle (0, 0, 1.0e30f, 1.0e30f);
    layer->setDesign (design);
    ASSERT_TRUE (layer->needsBuildOnLoad());
    // The bounds of the sheet that was built first are noted, because the failing rebuild must not
    // replace it with a partial one.
    const auto before = layer->getSheetResult().material.getBounds();

    EXPECT_THROW (layer->rebuildDesignSheet(), std::runtime_error);
    // The mark outlives the exception, so the layer still counts as needing its build.
    EXPECT_TRUE (layer->needsBuildOnLoad());
    EXPECT_EQ (layer->getSheetResult().material.getBounds(), before);
}

TEST_F (Conversions, SizesAndTransformsMeetBetweenCanvasAndSheet)
{
    auto layer = makeDesignLayer (callback, 0);

    // The designScale example: a 200 mm sheet placed 100 mm wide and 150 mm high.
    auto design = makeDesign (0);
    design.widthMM = 200.0;
    design.heightMM = 100.0;
    ASSERT_TRUE (layer->applyDesign (design, unresolvedResult(), true));
    layer->getPlacement().scale = KvPoint::at (200.0f, 300.0f);   // pixels: 2 per mm
    layer->getPlacement().recomputeCorners();
    EXPECT_NEAR (layer->placedSizeInDocument().x, 100.0, 1.0e-9);
    EXPECT_NEAR (layer->placedSizeInDocument().y, 150.0, 1.0e-9);
    // The width was placed at 100 / 200 = 0.5 of the design's and the height at 150 / 100 = 1.5;
    // the scale expected from the two is 0.5.
    EXPECT_NEAR (layer->designScale(), 0.5, 1.0e-9);

    // Sheet millimetres to canvas millimetres and back, with a turned placement.
    layer->getPlacement().center = KvPoint::at (250.0f, 180.0f);
    layer->getPlacement().orientation = 0.3;
    layer->getPlacement().recomputeCorners();

    // designToCanvasTransform starts from fractions of the sheet, so the millimetres are first
    // divided by the 200 x 100 sheet.
    const auto toCanvas = juce::AffineTransform::scale (1.0f / 200.0f, 1.0f / 100.0f)
                              .followedBy (layer->designToCanvasTransform());
    juce::Path onCanvas = rectangle (20, 10, 50, 30);
    onCanvas.applyTransform (toCanvas);

    // The way back has to undo the turn too. If any of it were left, the bounds of the 50 x 30
    // rectangle would come back with other sides.
    const auto back = layer->canvasPathToSheet (onCanvas).getBounds();
    EXPECT_NEAR (back.getX(), 20.0f, 1.0e-3f);
    EXPECT_NEAR (back.getY(), 10.0f, 1.0e-3f);
    EXPECT_NEAR (back.getWidth(), 50.0f, 1.0e-3f);
    EXPECT_NEAR (back.getHeight(), 30.0f, 1.0e-3f);

    EXPECT_TRUE (layer->canvasPathToSheet ({}).isEmpty());
    EXPECT_TRUE (placed (VeltraEffect::kindVector)->canvasPathToSheet (onCanvas).isEmpty());

    // Bridge ends follow the same map.
    layer->getDesign().textSheet.bridges.push_back ({ 0.0f, 0.0f, 1.0f, 1.0f, false, 1.0f });
    const auto segments = layer->supportSegments();
    ASSERT_EQ (segments.size(), 1u);
    // Bridge ends are fractions of the sheet, so an end at (1, 1) must land where the sheet's far
    // corner does.
    const auto corner = juce::Point<float> (1.0f, 1.0f).transformedBy (layer->designToCanvasTransform());
    EXPECT_NEAR (segments[0].mPt2.x, corner.x, 1.0e-3f);
    EXPECT_NEAR (segments[0].mPt2.y, corner.y, 1.0e-3f);
    EXPECT_TRUE (placed (VeltraEffect::kindText)->supportSegments().empty());
}

TEST_F (Conversions, HitTestFollowsTheArtworkOnThePlacedSheet)
{
    // Without items the full sheet is one plate with no holes, so the middle of the document lies
    // on material.
    auto layer = makeDesignLayer (callback, 0);
    ASSERT_FALSE (layer->getArtworkPath().isEmpty());

    EXPECT_TRUE (layer->hitTest (300.0f, 200.0f));
    EXPECT_FALSE (layer->hitTest (-50.0f, 200.0f));

    // A placement without size cannot be inverted to take the point back to the sheet, so even the
    // centre must not count as a hit.
    layer->getPlacement().scale = KvPoint::at (0.0f, 0.0f);
    layer->getPlacement().recomputeCorners();
    EXPECT_FALSE (layer->hitTest (300.0f, 200.0f));
}

TEST_F (Conversions, TheCutoutEditorGetsTheCanvasSheetWithTheCutouts)
{
    auto background = placed (VeltraEffect::kindBackground);
    background->getCutoutItems().push_back (VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, 300.0, 200.0));
    // The boundary is filled in so that the empty one expected below shows that designForDocument
    // does not pass it on.
    background->getDesign().boundary = rectangle (0, 0, 1, 1);

    const auto design = background->designForDocument();
    EXPECT_EQ (design.widthMM, 300.0);
    EXPECT_EQ (design.heightMM, 200.0);
    EXPECT_FALSE (design.fullSheet);
    EXPECT_FALSE (design.textSheet.autoSupports);
    EXPECT_EQ (design.textSheet.borderLeftMM, 0.0);
    EXPECT_EQ (design.textSheet.bridgeMM, 1.5);
    EXPECT_TRUE (design.boundary.isEmpty());
    ASSERT_EQ (design.items.size(), 1u);
    EXPECT_EQ (design.items[0].id, background->getCutoutItems()[0].id);
    EXPECT_EQ (design.surfaceSeed, background->getDesign().surfaceSeed);
}

TEST_F (Conversions, TheBackgroundOutlineIsBuiltOncePerChange)
{
    auto background = placed (VeltraEffect::kindBackground);
    // This first call, made before there are cutouts, leaves an empty outline in the cache; the
    // next steps depend on it.
    EXPECT_TRUE (background->sheetOutline().isEmpty());

    auto square = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, 300.0, 200.0);
    auto hidden = square;
    hidden.visible = false;
    auto engraving = square;
    engraving.engraveLayer = true;
    // The list is written through the returned reference, so the layer gets no notice of the
    // change.
    background->getCutoutItems() = { square, hidden, engraving };

    // Until it is marked stale the cached (empty) outline stays.
    EXPECT_TRUE (background->sheetOutline().isEmpty());

    background->markOutlineStale();
    const auto outline = background->sheetOutline();
    ASSERT_FALSE (outline.isEmpty());
    EXPECT_NEAR (outline.getBounds().getWidth(), 60.0f, 0.5f);   // 0.3 of the 200 mm side

    // A build that throws leaves an empty outline, which draws as the full sheet.
    background->getCutoutItems()[0].outline = rectangle (0, 0, 1.0e30f, 1.0e30f);
    background->markOutlineStale();
    // The exception stays inside sheetOutline, unlike in rebuildDesignSheet, which lets it through
    // to its caller.
    EXPECT_TRUE (background->sheetOutline().isEmpty());
}

TEST_F (Conversions, ATextSheetsCutPathFollowsItsKey)
{
    auto text = placed (VeltraEffect::kindText);
    text->setArtworkText ("HELLO");
    text->rebuildTextOutline();
    text->getPlacement().scale = KvPoint::at (500.0f, 150.0f);
    text->getPlacement().recomputeCorners();

    const auto& settled = text->cutPath();
    EXPECT_TRUE (settled.error.isEmpty()) << settled.error;
    // The count is copied, so it stays fixed while later calls to cutPath build the sheet anew.
    const auto settledSupports = settled.supports;
    EXPECT_GT (settledSupports, 0);

    // While dragged the sheet is cut without supports; released, with them again.
    text->setInteractiveTextSheet (true);
    EXPECT_EQ (text->cutPath().supports, 0);
    text->setInteractiveTextSheet (false);
    EXPECT_EQ (text->cutPath().supports, settledSupports);

    // A change of the borders changes the key and so the sheet.
    const auto thinBorder = text->cutPath().material;
    // Two calls without a change in between have to agree. Otherwise the difference checked below
    // could come from the rebuilding itself and not from the border.
    EXPECT_TRUE (text->cutPath().material == thinBorder);
    // The border is changed directly and nothing is marked stale, in contrast to the background's
    // outline; the key by itself has to reveal the change.
    text->getTextSheet().borderLeftMM = 10.0;
    EXPECT_FALSE (text->cutPath().material == thinBorder);

    // In document pixels: 2 per millimetre.
    const auto inDocument = text->cutPathInDocument().getBounds();
    EXPECT_NEAR (inDocument.getWidth(), text->getTextSheetResult().material.getBounds().getWidth() * 2.0f, 0.01f);

    // Other kinds have no cut path of their own.
    EXPECT_TRUE (placed (VeltraEffect::kindVector)->cutPath().material.isEmpty());
}

TEST_F (Conversions, MovingAnImageGroupMovesItsPieces)
{
    VeltraTraceResult trace;
    trace.width = 100;
    trace.height = 100;
    trace.pieces.push_back ({ rectangle (0, 0, 50, 50), juce::Colours::red });

    auto group = placed (VeltraEffect::kindVector);
    ASSERT_TRUE (group->applyTraceResult (trace, {}, "Photo"));
    auto* piece = dynamic_cast<VeltraEffect*> (group->getSubLayers()[0]);
    ASSERT_NE (piece, nullptr);
    const auto before = piece->getPlacement().center;

    group->getPlacement().center.x += 40.0f;
    group->getPlacement().recomputeCorners();
    // The group's placement was changed directly. Its pieces have placements of their own in the
    // document and stay behind until this call carries the move over to them.
    group->placementChanged (nullptr, false);

    EXPECT_NEAR (piece->getPlacement().center.x, before.x + 40.0f, 1.0e-3f);
    EXPECT_NEAR (piece->getPlacement().center.y, before.y, 1.0e-3f);

    // The next move starts from where this one ended.
    group->getPlacement().center.y += 10.0f;
    group->getPlacement().recomputeCorners();
    group->placementChanged (nullptr, true);
    // If the group still measured from its first position, this call would add the 40 again and
    // the piece would stand 80 to the right.
    EXPECT_NEAR (piece->getPlacement().center.x, before.x + 40.0f, 1.0e-3f);
    EXPECT_NEAR (piece->getPlacement().center.y, before.y + 10.0f, 1.0e-3f);
}

TEST_F (Conversions, ARebuildKeepsTheLastBridgesWhileTheyHoldAsManyPieces)
{
    // A 300 x 200 sheet with a 120 x 80 hole and a 90 x 60 island in it, held by automatic supports.
    VeltraDesign design;
    design.widthMM = 300.0;
    design.heightMM = 200.0;
    design.fullSheet = true;

    for (const auto share : { 0.4f, 0.3f })
    {
        auto square = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, design.widthMM, design.heightMM);
        VeltraDesignItemGeometry::setShape (square, 1);
        // The pieces are wider than they are high, 120 x 80 and 90 x 60, so the shape must not be
        // held to its own ratio.
        square.lockAspect = false;
        square.placement.scale = KvPoint::at (share, share);
        square.placement.recomputeCorners();
        // The threshold lies between the two shares: 0.4 subtracts and makes the hole, 0.3 adds
        // and makes the island within it.
        square.subtract = share > 0.35f;
        design.items.push_back (square);
    }

    // The builder works on a copy, so the design used for the layers below stays as it was set up.
    auto copy = design;
    const auto fresh = VeltraSheetGeometry::buildDesignSheet (copy, {}, true);
    ASSERT_TRUE (fresh.error.isEmpty()) << fresh.error;
    // One component means that bridges join the island to the frame; a loose island would count as
    // a second.
    ASSERT_EQ (fresh.components, 1);
    ASSERT_FALSE (fresh.solvedBridges.empty());

    // A bridge on the frame holds nothing.
    const VeltraSheetBridge onTheFrame { 0.05f, 0.05f, 0.1f, 0.05f, true, 1.0f };
    // The useless bridge makes this list differ from what a fresh solution gives, so bridges that
    // were kept can be told from bridges solved again.
    auto holding = fresh.solvedBridges;
    holding.push_back (onTheFrame);

    struct Case { const char* what; std::vector<VeltraSheetBridge> last; bool kept; };
    const Case cases[] = {
        { "the last bridges hold the island", holding, true },
        { "the last bridges leave it loose", { onTheFrame }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto layer = placed (VeltraEffect::kindDesign);
        auto last = fresh;
        last.solvedBridges = c.last;
        ASSERT_TRUE (layer->applyDesign (design, last, true));
        ASSERT_TRUE (layer->areBridgesSolved());

        // The design comes back from an editor: the sheet is built again.
        layer->setDesign (layer->designFromLayer());
        ASSERT_TRUE (layer->rebuildDesignSheet());
        // Both cases have to end in one piece. The first list does that as it is and is kept, with
        // its useless bridge; the second leaves the island loose, so the bridges are solved again
        // and match the fresh build.
        EXPECT_EQ (layer->getSheetResult().components, 1);
        EXPECT_EQ (layer->getSheetResult().solvedBridges == c.last, c.kept);
        EXPECT_EQ (layer->getSheetResult().solvedBridges == fresh.solvedBridges, ! c.kept);
    }
}
