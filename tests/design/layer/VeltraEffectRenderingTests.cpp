/*
 * Draws layers into in-memory images and checks single pixels, whole buffers and render counters
 * against values worked out by hand. A fixture supplies a fake document callback and small
 * factories. The tests place a layer, set its shadow, colour or opacity, then call one drawing
 * step directly (artwork, drop shadow, group cache, preview) or go through render with a context
 * whose composite is the picture below. Counters such as shadowMasks and artworkPictures
 * accumulate over a layer's life, so a test reads them as running totals to tell a reused result
 * from a rebuilt one. Several tests compare two routes to the same picture byte for byte: pieces
 * against whole, one thread against all, cached group against single pieces.
 */
#include <gtest/gtest.h>

#include "design/layer/DesignLayerTestSupport.h"
#include "design/VeltraDesignItemGeometry.h"
#include "foundation/KvPixelMath.h"
#include "support/ScopedThreadLimit.h"
#include "support/VeltraTestSupport.h"

namespace
{
    using namespace DesignLayerTest;
    using KvPixelMath::makeWord;

    // All four bytes are 255, so the value reads the same whatever the channel order.
    constexpr std::uint32_t opaqueWhite = 0xffffffffu;

    // Googletest builds a new fixture for each test, so a changed document size or canvas does not
    // leak into the next one. Layers hold a pointer to the callback member, which outlives the
    // layers local to a test body.
    struct Rendering : public ::testing::Test
    {
        Rendering()
        {
            // Runs before any layer is built, because the constructor finishes before the test
            // body starts.
            registerLayerClasses();
            // The default scale is 1000 pixels over 100 mm. Tests that need another scale set both
            // the size and canvasMM before they make their layers.
            callback.setDocumentSize (1000, 1000);
            callback.canvasMM = { 100.0, 100.0 };     // 10 pixels per millimetre
        }

        /** A Vector layer drawing a unit square over the given document rectangle. */
        std::unique_ptr<VeltraEffect> square (float x, float y, float w, float h, std::uint32_t colour)
        {
            // The path is a unit square, so the placement's scale is directly the drawn width and
            // height in pixels.
            auto layer = std::make_unique<VeltraEffect> (VeltraEffect::kindVector);
            place (*layer, x, y, w, h);
            layer->setArtworkPath (rectangle (0, 0, 1, 1));
            layer->setFillColour (colour);
            return layer;
        }

        // Turns a top-left rectangle into centre and full size: 300, 300, 400, 400 gives centre
        // (500, 500) and scale (400, 400). The callback is set first, and recomputeCorners has to
        // follow the direct writes to centre and scale, because the corners are derived from them.
        // The same rule holds wherever a test edits a placement by hand.
        void place (VeltraEffect& layer, float x, float y, float w, float h)
        {
            layer.setLayerCallback (&callback);
            layer.releaseRenderResults (callback.workingImage(), false);
            layer.getPlacement().center = KvPoint::at (x + w * 0.5f, y + h * 0.5f);
            layer.getPlacement().scale = KvPoint::at (w, h);
            layer.getPlacement().recomputeCorners();
            layer.releaseRenderResults (callback.workingImage(), false);
        }

        // The new image is adopted, so the returned handle owns it and frees it when the last
        // holder goes. Callers that pass get() on must keep the handle alive as long as the raw
        // pointer is in use.
        static KvRetained<KvImageRgbaBytes> filled (int w, int h, std::uint32_t word)
        {
            auto image = KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (w, h));
            image->fill (word);
            return image;
        }

        // A pixel word holds alpha in the lowest byte, then red, green and blue going up. Shifting
        // by 8 therefore gives red, and other tests shift by 16 for green.
        static int red (const KvImageRgbaBytes& image, int x, int y)     { return (int) ((image.getPixel (x, y) >> 8) & 255u); }
        static int alpha (const KvImageRgbaBytes& image, int x, int y)   { return (int) (image.getPixel (x, y) & 255u); }

        FakeDesignCallback callback;
        const KvPixelRect whole = KvPixelRect::wholeImage (1000, 1000);
    };

    // Compares exact bytes with no tolerance. The sizes are checked first, so memcmp runs only on
    // images of equal width and height.
    bool samePixels (const KvImageRgbaBytes& a, const KvImageRgbaBytes& b)
    {
        return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight()
            && std::memcmp (a.getPixels(), b.getPixels(), a.getNumBytes()) == 0;
    }
}

//==============================================================================
TEST_F (Rendering, TheShadowOpacityByteRoundsHalfToEven)
{
    // The shadow byte A is the opacity times 255, with ties going to the even number: 0.3 gives
    // 76.5 and becomes 76, while 0.5 gives 127.5 and becomes 128. Near zero, 0.001 gives 0.255 and
    // rounds to 0, so white stays 255, and 0.002 gives 0.51 and rounds to 1.
    struct Case { double opacity; int expectedRed; };

    // A white pixel fully under the shadow keeps 255 - A of each channel.
    const Case cases[] = { { 0.3, 255 - 76 }, { 0.001, 255 }, { 0.002, 255 - 1 }, { 1.0, 0 }, { 0.5, 255 - 128 } };

    for (const auto& c : cases)
    {
        auto layer = square (300, 300, 400, 400, opaqueWhite);
        // Softness and distance are both 0, so the shadow lies exactly under the square with hard
        // edges and (500, 500) gets the full byte.
        layer->setShadow (true, 1, 0.0, 0.0, c.opacity);
        auto target = filled (1000, 1000, opaqueWhite);
        // With the last argument false the shadow darkens the colour channels and leaves alpha
        // alone, which is why alpha is still expected to be 255.
        layer->renderDropShadow (*target, whole, false);
        EXPECT_EQ (red (*target, 500, 500), c.expectedRed) << c.opacity;
        EXPECT_EQ (alpha (*target, 500, 500), 255);
        EXPECT_EQ (red (*target, 100, 100), 255) << "outside the shadow";
    }
}

// Probes sit a few pixels either side of each expected edge. Direction 2 moves the square to about
// 307..707 on both axes, so x 303 is clear and x 310 is shaded. Direction 1 moves it straight down
// by 10 pixels, to 310..710, and leaves the columns at 300..700, so x 303 is shaded and x 704 is
// clear.
TEST_F (Rendering, TheShadowIsOffsetByDirectionAndDistance)
{
    struct Probe { int x, y; bool shaded; };
    struct Case { int direction; std::vector<Probe> probes; };

    // A 400-pixel square from 300 to 700; 1 mm is 10 pixels; direction 2 moves (7.07, 7.07).
    const Case cases[] = {
        { 2, { { 303, 500, false }, { 310, 500, true }, { 500, 303, false }, { 500, 310, true }, { 705, 705, true }, { 709, 500, false } } },
        { 1, { { 303, 500, true }, { 500, 305, false }, { 500, 312, true }, { 500, 708, true }, { 500, 712, false }, { 704, 500, false } } },
    };

    for (const auto& c : cases)
    {
        auto layer = square (300, 300, 400, 400, opaqueWhite);
        layer->setShadow (true, c.direction, 0.0, 1.0, 1.0);
        auto target = filled (1000, 1000, opaqueWhite);
        layer->renderDropShadow (*target, whole, false);

        // Opacity is 1 and softness 0, so a pixel is either black or white, and 128 separates the
        // two with room for a partly covered edge.
        for (const auto& p : c.probes)
            EXPECT_EQ (red (*target, p.x, p.y) < 128, p.shaded) << "direction " << c.direction << " at " << p.x << "," << p.y;
    }
}

// The shadow is built in two cached stages: a blurred mask, then an image of that mask moved by
// the offset. The settings change one at a time and the counts add up, so each expectation shows
// which stage the last change reached. Opacity is applied when drawing and so needs neither stage
// again.
TEST_F (Rendering, OnlyTheBlurOrThePathRebuildTheBlurredMask)
{
    auto layer = square (300, 300, 400, 400, opaqueWhite);
    layer->setShadow (true, 1, 1.0, 1.0, 0.5);
    auto target = filled (1000, 1000, opaqueWhite);

    // The first draw has nothing to reuse and builds both stages once.
    layer->renderDropShadow (*target, whole, false);
    EXPECT_EQ (layer->getRenderCounts().shadowMasks, 1);
    EXPECT_EQ (layer->getRenderCounts().shadowImages, 1);

    // Distance and direction: the mask serves, only the moved image is made again.
    layer->setShadow (true, 1, 1.0, 2.0, 0.5);
    layer->renderDropShadow (*target, whole, false);
    layer->setShadow (true, 2, 1.0, 2.0, 0.5);
    layer->renderDropShadow (*target, whole, false);
    EXPECT_EQ (layer->getRenderCounts().shadowMasks, 1);
    EXPECT_EQ (layer->getRenderCounts().shadowImages, 3);

    // Opacity touches neither.
    layer->setShadow (true, 2, 1.0, 2.0, 0.9);
    layer->renderDropShadow (*target, whole, false);
    EXPECT_EQ (layer->getRenderCounts().shadowMasks, 1);
    EXPECT_EQ (layer->getRenderCounts().shadowImages, 3);

    // Softness blurs again.
    layer->setShadow (true, 2, 2.0, 2.0, 0.9);
    layer->renderDropShadow (*target, whole, false);
    EXPECT_EQ (layer->getRenderCounts().shadowMasks, 2);
    EXPECT_EQ (layer->getRenderCounts().shadowImages, 4);
}

TEST_F (Rendering, ABlurFarWiderThanTheImageCastsNothing)
{
    // A 4 x 4 pixel document of 0.01 mm: 2.5 mm of softness is a sigma far beyond four widths.
    callback.setDocumentSize (4, 4);
    callback.canvasMM = { 0.01, 0.01 };
    auto layer = std::make_unique<VeltraEffect> (VeltraEffect::kindVector);
    place (*layer, 0, 0, 4, 4);
    layer->setArtworkPath (rectangle (0, 0, 1, 1));
    layer->setShadow (true, 1, 2.5, 0.0, 1.0);

    auto target = filled (4, 4, opaqueWhite);
    layer->renderDropShadow (*target, KvPixelRect::wholeImage (4, 4), false);
    EXPECT_EQ (red (*target, 2, 2), 255);
}

// With the last argument true the shadow is laid over the target as black paint with its own
// alpha. On a clear image the alpha rises to 128 for opacity 0.5, and outside the square the word
// stays 0. On white at full opacity the result is opaque black.
TEST_F (Rendering, OverModeCompositesABlackShadow)
{
    auto layer = square (300, 300, 400, 400, opaqueWhite);
    layer->setShadow (true, 1, 0.0, 0.0, 0.5);

    auto clear = filled (1000, 1000, 0u);
    layer->renderDropShadow (*clear, whole, true);
    EXPECT_EQ (clear->getPixel (500, 500), makeWord (128, 0, 0, 0));
    EXPECT_EQ (clear->getPixel (100, 100), 0u);

    layer->setShadow (true, 1, 0.0, 0.0, 1.0);
    auto white = filled (1000, 1000, opaqueWhite);
    layer->renderDropShadow (*white, whole, true);
    EXPECT_EQ (white->getPixel (500, 500), makeWord (255, 0, 0, 0));
}

TEST_F (Rendering, AZeroWidthPlacementDrawsNothingNotEvenAShadow)
{
    // Only the width is set to zero, which flattens the corners to a line. Softness, distance and
    // full opacity are all set, so a shadow that ignored the empty path would leave marks on the
    // white target.
    auto layer = square (300, 300, 400, 400, makeWord (255, 255, 0, 0));
    layer->getPlacement().scale.x = 0.0f;
    layer->getPlacement().recomputeCorners();
    layer->setShadow (true, 1, 0.5, 1.0, 1.0);

    auto target = filled (1000, 1000, opaqueWhite);
    // A second image with the same fill stands for the untouched state, because the target itself
    // is what gets drawn on.
    auto before = filled (1000, 1000, opaqueWhite);
    layer->renderArtwork (*target, whole, 1.0);
    layer->renderDropShadow (*target, whole, false);
    EXPECT_TRUE (samePixels (*target, *before));
    EXPECT_TRUE (layer->placedArtworkPath().isEmpty());
}

// The finished artwork picture is kept under a key. A changed colour reaches it through
// commitChange, while a changed placement alters the key itself and so needs no commit. The
// counter goes 1, 2, 3 over these steps.
TEST_F (Rendering, TheArtworkPictureIsReusedUntilASettingChanges)
{
    auto layer = square (100, 100, 200, 100, makeWord (255, 255, 0, 0));
    auto target = filled (1000, 1000, opaqueWhite);

    layer->renderArtwork (*target, whole, 1.0);
    layer->renderArtwork (*target, whole, 1.0);
    EXPECT_EQ (layer->getRenderCounts().artworkPictures, 1);
    EXPECT_EQ (target->getPixel (200, 150), makeWord (255, 255, 0, 0));

    // A setting changes through a committed edit: the next draw rebuilds.
    layer->setFillColour (makeWord (255, 0, 0, 255));
    layer->commitChange (true, true);
    layer->renderArtwork (*target, whole, 1.0);
    EXPECT_EQ (layer->getRenderCounts().artworkPictures, 2);
    EXPECT_EQ (target->getPixel (200, 150), makeWord (255, 0, 0, 255));

    // A move changes the key even with the cache flag still set.
    layer->getPlacement().center.x += 10.0f;
    layer->getPlacement().recomputeCorners();
    layer->renderArtwork (*target, whole, 1.0);
    EXPECT_EQ (layer->getRenderCounts().artworkPictures, 3);

    // Drawing is limited to the dirty rectangle.
    auto fresh = filled (1000, 1000, opaqueWhite);
    // After the move the layer covers columns 110 to 309. The rectangle ends at column 199,
    // inclusive, so x 150 is drawn and x 250 stays white although the layer covers it.
    layer->renderArtwork (*fresh, { 0, 0, 199, 999 }, 1.0);
    EXPECT_EQ (fresh->getPixel (150, 150), makeWord (255, 0, 0, 255));
    EXPECT_EQ (fresh->getPixel (250, 150), opaqueWhite);
}

TEST_F (Rendering, AnArtworkPictureDrawnPieceByPieceMatchesOneDrawnWhole)
{
    // Dirty squares of a preview bring only their part of the picture up to date; the
    // pieces must add up to exactly the picture a whole draw makes, for every kind of art.
    auto photo = filled (37, 23, makeWord (255, 20, 200, 90));
    // The largest values are 228, 252 and 242, at x 36 and y 22, so nothing wraps past 255 and
    // each photo pixel has its own word. A piece sampled from the wrong place therefore cannot
    // match by chance.
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            photo->setPixel (x, y, makeWord ((std::uint8_t) (120 + x * 3), (std::uint8_t) (x * 7), (std::uint8_t) (y * 11), 90));

    // Each call to make returns a new layer with no cached picture. The piecewise layer and the
    // whole-drawn layer are thus set up alike but share no render state.
    struct Case { const char* name; std::function<std::unique_ptr<VeltraEffect>()> make; };
    const Case cases[] = {
        { "turned path", [this]
          {
              auto layer = square (210, 180, 430, 370, makeWord (255, 30, 90, 200));
              layer->getPlacement().orientation = 0.37;
              layer->getPlacement().recomputeCorners();
              return layer;
          } },
        { "design sheet", [this]
          {
              auto layer = makeDesignLayer (callback, 3);
              place (*layer, 150, 120, 640, 520);
              return layer;
          } },
        { "picture", [&]
          {
              auto layer = std::make_unique<VeltraEffect> (VeltraEffect::kindImage);
              place (*layer, 133, 97, 611, 455);
              layer->sourceImageChosen (photo.get());
              return layer;
          } },
    };

    // Rectangles include their last column and row, so 0..999 covers the whole document. The small
    // and overlapping pieces come first, when little of the picture is ready, and the full
    // rectangle comes last to fill in what they left.
    const KvPixelRect pieces[] = { { 0, 0, 69, 69 }, { 300, 260, 519, 479 }, { 400, 300, 999, 340 },
                                   { 0, 500, 999, 999 }, { 0, 0, 999, 999 } };

    for (const auto& c : cases)
    {
        auto reference = filled (1000, 1000, opaqueWhite);
        auto wholeLayer = c.make();
        // Drawing everything first completes this layer's picture, so its later draws of single
        // pieces come from a finished picture and can serve as the expected result.
        wholeLayer->renderArtwork (*reference, whole, 1.0);

        auto layer = c.make();

        // Inside each piece the picture is already the finished one.
        const auto expectPiecesAsWhole = [&] (const char* when)
        {
            // Both layers draw the same piece onto fresh white images, so the pixels outside the
            // piece must match too, which means neither may draw beyond its rectangle.
            for (size_t i = 0; i < std::size (pieces); ++i)
            {
                auto probe = filled (1000, 1000, opaqueWhite);
                auto expected = filled (1000, 1000, opaqueWhite);
                layer->renderArtwork (*probe, pieces[i], 1.0);
                wholeLayer->renderArtwork (*expected, pieces[i], 1.0);
                EXPECT_TRUE (samePixels (*probe, *expected)) << c.name << when << ", piece " << i;
            }
        };

        expectPiecesAsWhole ("");

        auto target = filled (1000, 1000, opaqueWhite);
        layer->renderArtwork (*target, whole, 1.0);
        EXPECT_TRUE (samePixels (*target, *reference)) << c.name;
        // All the pieces and the whole draw share one key, so bringing further parts up to date
        // must not count as a new picture.
        EXPECT_EQ (layer->getRenderCounts().artworkPictures, 1) << c.name << ": one key, one picture";

        // A changed setting forgets every piece: the next small draw shows the new colour.
        layer->setFillColour (makeWord (255, 250, 10, 10));
        layer->commitChange (true, true);
        wholeLayer->setFillColour (makeWord (255, 250, 10, 10));
        wholeLayer->commitChange (true, true);

        // The commit has dropped the reference layer's picture as well. This draw completes it
        // again before the pieces are compared; its target is a throwaway image.
        wholeLayer->renderArtwork (*filled (1000, 1000, opaqueWhite), whole, 1.0);

        expectPiecesAsWhole (" after the change");
    }
}

TEST_F (Rendering, ADesignUnderABackgroundWithoutShadowCastsNone)
{
    // The manager takes the raw layers handed to addLayer. The Background is added first, so it
    // lies below the Design.
    auto manager = makeManager();
    auto* background = new VeltraEffect (VeltraEffect::kindBackground);
    background->setLayerCallback (&callback);
    background->setShadow (false, 1, 1.0, 1.0, 0.5);
    manager->addLayer (background);

    auto* design = makeDesignLayer (callback, 2).release();
    design->setShadow (true, 1, 1.0, 1.0, 0.5);
    manager->addLayer (design);

    auto input = filled (1000, 1000, opaqueWhite);
    LayerRenderContext context;
    context.composite = input.get();
    design->render (context);
    EXPECT_EQ (design->getRenderCounts().shadowMasks, 0);
    // Shows that the Design really was drawn, so the zero mask count above does not come from a
    // render that did nothing.
    EXPECT_GT (design->getRenderCounts().artworkPictures, 0);

    // The Background's setting decides, whatever the Design layer's own.
    background->setShadow (true, 1, 1.0, 1.0, 0.5);
    design->setShadow (false, 1, 1.0, 1.0, 0.5);
    design->render (context);
    EXPECT_EQ (design->getRenderCounts().shadowMasks, 1);

    // Without a Background the layer's own setting decides.
    manager->detachLayer (background);
    delete background;
    design->render (context);
    EXPECT_EQ (design->getRenderCounts().shadowMasks, 1);
}

TEST_F (Rendering, ADesignOverItsShadowDrawsTheSameBytesOnOneThreadAndOnAll)
{
    // A picture below that differs on every row and column, so a band copied to the wrong
    // place shows.
    auto input = filled (1000, 1000, 0u);

    // The casts keep the low 8 bits: x 300, y 5 gives red 44, green 5 and blue 41. Neighbouring
    // rows and columns always differ, and the pattern repeats every 256 pixels.
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 1000; ++x)
            input->setPixel (x, y, makeWord (255, (std::uint8_t) x, (std::uint8_t) y, (std::uint8_t) (x ^ y)));

    // Builds a complete new stack per call, so the two thread settings share no cached result. A
    // limit of 1 means a single thread and 0 means all of them, and the limit ends when the lambda
    // returns.
    const auto draw = [&] (int threads, const KvPixelRect* partly)
    {
        VeltraTest::ScopedThreadLimit limit (threads);
        auto manager = makeManager();
        auto* design = makeDesignLayer (callback, 3).release();
        design->setShadow (true, 2, 2.0, 1.5, 0.6);
        manager->addLayer (design);

        LayerRenderContext context;
        context.composite = input.get();
        design->render (context);

        // A second draw over part of the picture keeps the rest of the first.
        if (partly != nullptr)
        {
            context.rect = *partly;
            // The shorter distance makes the second draw differ from the first, so the border of
            // the partial rectangle shows in the result and has to fall in the same place for both
            // thread settings.
            design->setShadow (true, 2, 2.0, 1.0, 0.6);
            design->render (context);
        }

        // Sharing takes a further hold on the work image, which would otherwise go with the
        // manager and its layers at the end of the lambda.
        return KvRetained<KvImageRgbaBytes>::share (design->getWorkImage());
    };

    const KvPixelRect part { 101.0f, 37.0f, 872.0f, 911.0f };

    // The cast gives both list entries the same pointer type, which the range loop needs to deduce
    // its list.
    for (const auto* partly : { (const KvPixelRect*) nullptr, &part })
    {
        SCOPED_TRACE (partly == nullptr ? "whole" : "part");
        const auto one = draw (1, partly), all = draw (0, partly);
        ASSERT_NE (one.get(), nullptr);
        ASSERT_NE (all.get(), nullptr);
        EXPECT_TRUE (samePixels (*one, *all));
        EXPECT_FALSE (samePixels (*one, *input)) << "the design and its shadow are drawn";
    }

    // Drawing nothing, the layer shows the picture below exactly, in every band.
    VeltraTest::ScopedThreadLimit limit (0);
    auto manager = makeManager();
    auto* design = makeDesignLayer (callback, 3).release();
    design->setShadow (true, 2, 2.0, 1.5, 0.6);
    // At opacity 0 neither the sheet nor its shadow may leave a trace, although the shadow is
    // switched on.
    design->setOpacity (0.0f);
    manager->addLayer (design);

    LayerRenderContext context;
    context.composite = input.get();
    design->render (context);
    ASSERT_NE (design->getWorkImage(), nullptr);
    EXPECT_TRUE (samePixels (*design->getWorkImage(), *input));
}

// Follows a drag from start to end. The first placementChanged with false moves the pieces and
// builds the cache, a recoloured piece makes the cache refuse to draw, and placementChanged with
// true drops it.
TEST_F (Rendering, ADraggedImageGroupDrawsFromItsCacheUntilAPieceIsRecoloured)
{
    auto group = std::make_unique<VeltraEffect> (VeltraEffect::kindImage);
    place (*group, 100, 100, 800, 800);

    VeltraEffect* pieces[2];

    for (int i = 0; i < 2; ++i)
    {
        // The pieces start at columns 200..399 and 500..699, with centres at 300 and 600. After
        // the 40 pixel move the centres are 340 and 640.
        pieces[i] = square (200.0f + 300.0f * (float) i, 300, 200, 200, makeWord (255, 200, 30 + 100 * i, 40)).release();
        group->addSubLayer (pieces[i]);
    }

    ASSERT_EQ (group->getSubLayers().size(), 2u);

    // The drag starts: the group moves 40 pixels right and its pieces follow.
    group->getPlacement().center.x += 40.0f;
    group->getPlacement().recomputeCorners();
    // Starts out unset so that placementChanged can grow it over both the old and the new
    // position: from the first piece's old left edge at 200 to the second's new last column at
    // 739, each with at least 3 pixels of margin.
    KvPixelRect dirty = unsetPixelRect;
    group->placementChanged (&dirty, false);
    ASSERT_TRUE (group->hasGroupDragCache());
    EXPECT_NEAR (pieces[0]->getPlacement().center.x, 340.0f, 0.01f);
    EXPECT_LE (dirty.left, 200.0f - 3.0f);
    EXPECT_GE (dirty.right, 739.0f + 3.0f);   // right is the last column inside

    auto fast = filled (1000, 1000, opaqueWhite);
    ASSERT_TRUE (group->renderGroupFromCache (*fast, whole));

    auto slow = filled (1000, 1000, opaqueWhite);
    for (auto* piece : pieces)
        piece->renderArtwork (*slow, whole, 1.0);

    // Two probes are the moved centres, 245 lies just inside the first piece's new left edge at
    // 240, and (100, 100) is clear of both pieces.
    for (auto [x, y] : { std::pair<int, int> { 340, 400 }, { 640, 400 }, { 245, 400 }, { 100, 100 } })
        EXPECT_EQ (fast->getPixel (x, y), slow->getPixel (x, y)) << x << "," << y;

    // A piece recoloured during the drag: piece by piece.
    pieces[1]->setFillColour (makeWord (255, 0, 0, 0));
    EXPECT_FALSE (group->renderGroupFromCache (*fast, whole));

    // Through the layer's render, the pieces are drawn one by one with the new colour.
    auto input = filled (1000, 1000, opaqueWhite);
    LayerRenderContext context;
    context.composite = input.get();
    // The direct cache draw earlier may already have counted, so the test compares with the value
    // just before render instead of with zero.
    const auto fastDraws = group->getRenderCounts().groupFastDraws;
    group->render (context);
    EXPECT_EQ (group->getRenderCounts().groupFastDraws, fastDraws);
    EXPECT_EQ (group->getWorkImage()->getPixel (640, 400), makeWord (255, 0, 0, 0));

    // The drag ends: the cache goes.
    group->placementChanged (nullptr, true);
    EXPECT_FALSE (group->hasGroupDragCache());
}

// The piece touches the canvas corner at (0, 0). In that case no drag cache is made, and the cache
// draw returns false so that the caller falls back to drawing the pieces.
TEST_F (Rendering, APieceNearTheCanvasEdgeKeepsTheGroupDrawingPieceByPiece)
{
    auto group = std::make_unique<VeltraEffect> (VeltraEffect::kindImage);
    place (*group, 0, 0, 1000, 1000);
    group->addSubLayer (square (0, 0, 100, 100, opaqueWhite).release());

    group->getPlacement().center.x += 5.0f;
    group->getPlacement().recomputeCorners();
    group->placementChanged (nullptr, false);
    EXPECT_FALSE (group->hasGroupDragCache());

    auto target = filled (1000, 1000, 0u);
    EXPECT_FALSE (group->renderGroupFromCache (*target, whole));
}

TEST_F (Rendering, ATextSheetThatCannotBeCombinedDrawsNothingAndDoesNotThrow)
{
    auto text = std::make_unique<VeltraEffect> (VeltraEffect::kindText);
    place (*text, 100, 100, 500, 150);
    text->getTextSheet().sheet = true;
    text->setArtworkText ("HELLO");
    // The outline is built while the placement still has an ordinary size; the scale is blown up
    // afterwards, so the failure comes from combining the shapes and not from laying out the text.
    text->rebuildTextOutline();

    // Far beyond what the polygon core takes.
    text->getPlacement().scale = KvPoint::at (1.0e30f, 1.0e30f);
    text->getPlacement().recomputeCorners();

    // Confirms that the cut path really fails with these numbers. Without it the next check, that
    // render does not throw, could pass with nothing having gone wrong.
    EXPECT_THROW (text->cutPath(), std::exception);

    auto input = filled (1000, 1000, opaqueWhite);
    LayerRenderContext context;
    context.composite = input.get();
    EXPECT_NO_THROW (text->render (context));
    ASSERT_NE (text->getWorkImage(), nullptr);
    EXPECT_TRUE (samePixels (*text->getWorkImage(), *input));
}

//==============================================================================
TEST_F (Rendering, ARenderedStackShowsMaterialCutOutsOpeningsShadowAndOpacity)
{
    // A 600 x 400 document on a 300 x 200 mm canvas: 2 pixels per millimetre.
    callback.setDocumentSize (600, 400);
    callback.canvasMM = { 300.0, 200.0 };

    auto photo = filled (600, 400, makeWord (255, 0, 200, 0));
    auto manager = makeManager();
    // The manager from makeManager already holds a static image layer at index 0. The cast is
    // unchecked, so it depends on that order.
    static_cast<StaticImageLayer*> (manager->getLayers()[0])->setSourceImage (photo.get());

    // The Background: a card 90 % of the canvas with a square hole on its left.
    auto* background = new VeltraEffect (VeltraEffect::kindBackground);
    background->setLayerCallback (&callback);
    background->releaseRenderResults (callback.workingImage(), false);
    background->setFillColour (makeWord (255, 200, 160, 100));
    background->setShadow (true, 1, 0.5, 2.0, 0.6);

    auto card = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, 300.0, 200.0);
    card.placement.center = KvPoint::at (0.5f, 0.5f);
    // Item placements are fractions of the canvas. The card covers 540 x 360 pixels, from (30, 20)
    // to (570, 380), and the hole below covers 60 x 40 pixels around (90, 200).
    card.placement.scale = KvPoint::at (0.9f, 0.9f);
    card.placement.recomputeCorners();
    auto hole = card;
    // The hole starts as a copy of the card and would otherwise carry the same id.
    hole.id = VeltraDesignItem::newId();
    hole.subtract = true;
    hole.placement.center = KvPoint::at (0.15f, 0.5f);
    hole.placement.scale = KvPoint::at (0.1f, 0.1f);
    hole.placement.recomputeCorners();
    background->getCutoutItems() = { card, hole };
    // The items were written directly into the list, so the outline has to be marked stale by
    // hand.
    background->markOutlineStale();
    manager->addLayer (background);

    // A Design sheet with two openings on the right half.
    auto* design = makeDesignLayer (callback, 2).release();
    // This placement is in document pixels, unlike the card's fractions: the sheet covers columns
    // 250 to 550 and rows 100 to 300.
    design->getPlacement().center = KvPoint::at (400.0f, 200.0f);
    design->getPlacement().scale = KvPoint::at (300.0f, 200.0f);
    design->getPlacement().recomputeCorners();
    manager->addLayer (design);

    // A red square at half opacity over the card.
    auto* veil = square (70, 290, 60, 60, makeWord (255, 255, 0, 0)).release();
    veil->setOpacity (0.5f);
    manager->addLayer (veil);

    auto* result = manager->render (nullptr, false, false);
    ASSERT_NE (result, nullptr);
    ASSERT_EQ (result->getWidth(), 600);

    const auto file = VeltraTest::freshFolder ("RenderedStack").getChildFile ("stack.png");
    {
        // The inner scope closes the stream, and so flushes the file, before the optional copy
        // below reads it.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (result->toImage(), out));
    }
    // The scratch folder goes with the run; a folder named here keeps a copy to look at.
    if (auto* keep = std::getenv ("VELTRA_SCREENSHOT_DIR"))
        file.copyFileTo (juce::File (juce::String (keep)).getChildFile ("design_layer_stack.png"));

    const auto tan = makeWord (255, 200, 160, 100);
    const auto sheetColour = VeltraEffect::pixelWordFromColour (design->getDesign().colour);

    // The photo below is opaque green, so alpha 0 here and in the hole shows that the Background
    // cuts the picture away instead of being laid over it.
    EXPECT_EQ (alpha (*result, 10, 10), 0) << "outside the card";
    EXPECT_EQ (alpha (*result, 90, 200), 0) << "in the Background's hole";
    EXPECT_EQ (result->getPixel (200, 60), tan) << "the Background's material";
    EXPECT_EQ (result->getPixel (300, 150), sheetColour) << "the Design sheet";
    EXPECT_EQ (result->getPixel (350, 200), tan) << "through the Design's opening";

    // Below the sheet's lower edge (y 300) the shadow falls 4 pixels down on the card.
    EXPECT_LT (red (*result, 400, 302), 200 - 40) << "the shadow";
    EXPECT_EQ (result->getPixel (400, 330), tan) << "clear of the shadow";

    // The half-opaque red square: red and tan mixed about evenly.
    const auto veiled = result->getPixel (100, 320);
    EXPECT_EQ (veiled & 255u, 255u);
    EXPECT_NEAR ((int) ((veiled >> 8) & 255u), (255 + 200) / 2, 2);
    EXPECT_NEAR ((int) ((veiled >> 16) & 255u), 160 / 2, 2);
}

TEST_F (Rendering, ABackgroundWithoutCutoutsCoversTheWholeImage)
{
    callback.setDocumentSize (300, 200);
    callback.canvasMM = { 30.0, 20.0 };
    auto background = std::make_unique<VeltraEffect> (VeltraEffect::kindBackground);
    background->setLayerCallback (&callback);
    background->releaseRenderResults (callback.workingImage(), false);
    background->setFillColour (makeWord (255, 40, 80, 120));

    auto input = filled (300, 200, makeWord (255, 0, 255, 0));
    LayerRenderContext context;
    context.composite = input.get();

    // No surface: the plain colour everywhere, nothing of the picture below.
    background->render (context);
    EXPECT_EQ (background->getWorkImage()->getPixel (0, 0), makeWord (255, 40, 80, 120));
    EXPECT_EQ (background->getWorkImage()->getPixel (299, 199), makeWord (255, 40, 80, 120));
    // The design's width follows the callback's canvas width of 30 mm; the test never sets it.
    EXPECT_DOUBLE_EQ (background->getDesign().widthMM, 30.0);

    // With relief: the surface, its colour varied pixel to pixel, still opaque everywhere.
    background->getDesign().surfaceStrength = 1.0f;
    background->render (context);
    int differing = 0;

    // Samples 100 columns of one row, and more than half of them must differ from the plain
    // colour.
    for (int x = 0; x < 300; x += 3)
    {
        const auto p = background->getWorkImage()->getPixel (x, 100);
        EXPECT_EQ (p & 255u, 255u);
        differing += p != makeWord (255, 40, 80, 120) ? 1 : 0;
    }

    EXPECT_GT (differing, 50);

    // At half opacity the picture below shows through.
    background->setOpacity (0.5f);
    background->render (context);
    // An even mix of green 255 and 80 is about 167. The tolerance is wide because the relief is
    // still on and shifts the colour at each pixel.
    EXPECT_NEAR ((int) ((background->getWorkImage()->getPixel (10, 10) >> 16) & 255u), (255 + 80) / 2, 30);
}

TEST_F (Rendering, APreviewCastsABlackShadowOverTheBackdrop)
{
    auto design = makeDesignLayer (callback, 2);
    design->getPlacement().center = KvPoint::at (500.0f, 500.0f);
    design->getPlacement().scale = KvPoint::at (400.0f, 300.0f);
    design->getPlacement().recomputeCorners();
    design->setShadow (true, 1, 0.5, 1.0, 0.5);

    auto backdrop = filled (1000, 1000, 0u);
    // Draws straight onto the backdrop, without a manager or a render context. The sheet covers
    // 300..700 by 350..650, and (320, 400) lies near its left edge, clear of the openings.
    design->renderPreview (*backdrop);

    EXPECT_EQ (backdrop->getPixel (320, 400), VeltraEffect::pixelWordFromColour (design->getDesign().colour)) << "the sheet";
    EXPECT_EQ (backdrop->getPixel (100, 100), 0u) << "clear of sheet and shadow";

    // 1 mm is 10 pixels: the shadow lies below the sheet's lower edge at 650.
    const auto shade = backdrop->getPixel (500, 655);
    EXPECT_EQ (shade & 0xffffff00u, 0u) << "black";
    // Half opacity at most, a little less this close to the blurred edge.
    EXPECT_GT ((int) (shade & 255u), 64);
    EXPECT_LE ((int) (shade & 255u), 128);
}
