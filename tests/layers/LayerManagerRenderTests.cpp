/*
 * Checks what LayerManager::render produces, which layers it runs and who holds the image
 * afterwards. Apart from the last two, the tests stack paint layers over a small picture; render
 * goes from bottom to top, gives a layer the image beneath it as its composite and returns the
 * work image of the topmost layer rendered. Render counts and work image pointers show when a
 * stored image was reused. With the last argument true the result is detached from the stack, so
 * the tests hold it in a HeldImage.
 */
#include "LayerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    constexpr std::uint32_t white = 0xffffffffu;
    constexpr std::uint32_t red = 0xff0000ffu;       // alpha, then red in the low bytes
    constexpr std::uint32_t blue = 0xffff0000u;

    // The manager takes the layer; the returned pointer is borrowed and is valid as long as the
    // manager keeps the layer.
    PaintTestLayer* addPaint (LayerManager& manager, std::uint32_t colour)
    {
        auto* layer = new PaintTestLayer();
        layer->colour = colour;
        manager.addLayer (layer);
        return layer;
    }

    /** A red and a blue layer over a white 4 x 4 picture. */
    struct TwoLayers
    {
        // Members are initialised in this order: the manager needs the picture and the layers need
        // the manager. Destruction runs backwards, so the picture outlives the manager.
        LayerTest::HeldImage picture = LayerTest::makePicture (4, 4, white);
        std::unique_ptr<LayerManager> manager = LayerTest::makeManager (*picture);
        PaintTestLayer* lower = addPaint (*manager, red);
        PaintTestLayer* upper = addPaint (*manager, blue);
    };
}

TEST (LayerManagerRender, LayersPaintOverTheSourcePictureInOrder)
{
    auto picture = LayerTest::makePicture (8, 6, white);
    RecordingManagerCallback callback;
    callback.scale = 2.5f;
    auto manager = LayerTest::makeManager (*picture, &callback);
    auto* lower = addPaint (*manager, red);
    auto* upper = addPaint (*manager, blue);

    // The lower layer fills the left half, the upper one a corner inside it.
    lower->paintsOwnArea = true;
    // Right and bottom are inclusive: this covers x 0 to 3 of a picture 8 wide, so the probes find
    // red at (3, 5) and white at (4, 0).
    lower->ownArea = { 0, 0, 3, 5 };
    upper->paintsOwnArea = true;
    upper->ownArea = { 0, 0, 1, 1 };

    auto* result = manager->render (nullptr, true, false);
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (result, upper->getWorkImage());
    EXPECT_EQ (upper->lastContext.scale, 2.5f);
    EXPECT_TRUE (upper->lastContext.requestFlag);
    // The upper layer was handed the lower layer's own work image, not a copy of it.
    EXPECT_EQ (upper->lastContext.composite, lower->getWorkImage());

    struct Probe
    {
        int x, y;
        std::uint32_t expected;
    };

    const Probe probes[] = {
        { 0, 0, blue }, { 1, 1, blue }, { 2, 2, red }, { 3, 5, red }, { 4, 0, white }, { 7, 5, white },
    };

    for (const auto& p : probes)
        EXPECT_EQ (result->getPixel (p.x, p.y), p.expected) << p.x << "," << p.y;

    EXPECT_EQ (picture->getPixel (0, 0), white);
}

TEST (LayerManagerRender, WithoutARectangleTheWholePictureIsRendered)
{
    auto picture = LayerTest::makePicture (5, 4, white);
    auto manager = LayerTest::makeManager (*picture);
    auto* layer = addPaint (*manager, red);

    auto* result = manager->render (nullptr, false, false);
    EXPECT_EQ (layer->lastRect.left, 0.0f);
    EXPECT_EQ (layer->lastRect.top, 0.0f);
    // The rectangle holds the last pixel, not the size: width 5 gives right 4 and height 4 gives
    // bottom 3.
    EXPECT_EQ (layer->lastRect.right, 4.0f);
    EXPECT_EQ (layer->lastRect.bottom, 3.0f);
    EXPECT_EQ (result->getPixel (4, 3), red);
}

TEST (LayerManagerRender, UnchangedLayersAreNotRenderedAgain)
{
    TwoLayers stack;
    auto& manager = stack.manager;
    auto* lower = stack.lower;
    auto* upper = stack.upper;

    manager->render (nullptr, false, false);
    manager->render (nullptr, false, false);
    EXPECT_EQ (lower->renderCount, 1);
    EXPECT_EQ (upper->renderCount, 1);

    // A change below forces the upper layer to run too, as it paints over the lower result; both
    // go from 1 to 2. A change to the upper layer later leaves the lower count at 2.
    lower->changed (nullptr);
    manager->render (nullptr, false, false);
    EXPECT_EQ (lower->renderCount, 2);
    EXPECT_EQ (upper->renderCount, 2);

    upper->changed (nullptr);
    manager->render (nullptr, false, false);
    EXPECT_EQ (lower->renderCount, 2);
    EXPECT_EQ (upper->renderCount, 3);
}

TEST (LayerManagerRender, ANewDocumentSizeRendersAgain)
{
    auto small = LayerTest::makePicture (4, 4, white);
    auto large = LayerTest::makePicture (6, 3, white);
    auto manager = LayerTest::makeManager (*small);
    auto* layer = addPaint (*manager, red);

    manager->render (nullptr, false, false);
    // The paint layer is not marked by the test; swapping in a 6 x 3 source for the 4 x 4 one is
    // enough to make it render again.
    manager->getStaticImageLayer()->setSourceImage (large.get());
    auto* result = manager->render (nullptr, false, false);

    EXPECT_EQ (layer->renderCount, 2);
    EXPECT_EQ (result->getWidth(), 6);
    EXPECT_EQ (result->getHeight(), 3);
}

TEST (LayerManagerRender, InvisibleLayersAreSkippedAndKeepTheirImage)
{
    TwoLayers stack;
    auto& manager = stack.manager;
    auto* lower = stack.lower;
    auto* upper = stack.upper;

    manager->render (nullptr, false, false);
    auto* upperImage = upper->getWorkImage();

    upper->setVisible (false);
    auto* result = manager->render (nullptr, false, false);
    EXPECT_EQ (result, lower->getWorkImage());
    EXPECT_EQ (upper->getWorkImage(), upperImage);
    EXPECT_EQ (result->getPixel (0, 0), red);
}

TEST (LayerManagerRender, LayersThatRenderWhenHiddenAreRendered)
{
    struct AlwaysRenderedLayer : public PaintTestLayer
    {
        bool rendersWhenHidden() const override { return true; }
    };

    auto picture = LayerTest::makePicture (4, 4, white);
    auto manager = LayerTest::makeManager (*picture);
    auto* layer = new AlwaysRenderedLayer();
    layer->setVisible (false);
    manager->addLayer (layer);

    auto* result = manager->render (nullptr, false, false);
    EXPECT_EQ (result, layer->getWorkImage());
    EXPECT_EQ (layer->renderCount, 1);
}

TEST (LayerManagerRender, DetachWithNothingRenderedCopiesTheSourcePicture)
{
    auto picture = LayerTest::makePicture (3, 3, 0xff445566u);
    auto manager = LayerTest::makeManager (*picture);
    addPaint (*manager, red)->setVisible (false);

    // With its one paint layer hidden there is no work image to hand over, so the caller gets a
    // copy. A count of 1 means HeldImage took over the returned reference without adding another.
    LayerTest::HeldImage result (manager->render (nullptr, false, true));
    ASSERT_NE (result, nullptr);
    EXPECT_NE (result.get(), picture.get());
    EXPECT_EQ (result->getPixel (2, 2), 0xff445566u);
    EXPECT_EQ (result->getReferenceCount(), 1);
}

TEST (LayerManagerRender, DetachHandsOverTheTopImageAndTheLayerAllocatesAnew)
{
    auto picture = LayerTest::makePicture (4, 4, white);
    auto manager = LayerTest::makeManager (*picture);
    addPaint (*manager, red);
    addPaint (*manager, 0xff00ff00u);
    auto* top = addPaint (*manager, blue);

    LayerTest::HeldImage first (manager->render (nullptr, false, true));
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (top->getWorkImage(), nullptr);
    EXPECT_EQ (first->getReferenceCount(), 1);
    EXPECT_EQ (first->getPixel (1, 1), blue);

    // The first image is still held here, so the top layer, left without a work image, has to
    // allocate a different one and paint again.
    LayerTest::HeldImage second (manager->render (nullptr, false, true));
    ASSERT_NE (second, nullptr);
    EXPECT_NE (second.get(), first.get());
    EXPECT_EQ (top->renderCount, 2);
    EXPECT_EQ (second->getPixel (1, 1), blue);
}

TEST (LayerManagerRender, FullSizeRenderKeepsOnlyTheLastTwoImages)
{
    struct Case
    {
        const char* name;
        bool fullSize;
        int layerCount;
        std::vector<bool> expectedImages;   // per layer above the source
    };

    // Four layers at full size leave just the top image: each lower one is released once the layer
    // above has been painted from it.
    const Case cases[] = {
        { "preview keeps every image", false, 4, { true, true, true, true } },
        { "full size drops each image once the next is made", true, 4, { false, false, false, true } },
        { "full size with one layer keeps it", true, 1, { true } },
        { "full size with two layers drops the first", true, 2, { false, true } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto picture = LayerTest::makePicture (4, 4, white);
        auto manager = LayerTest::makeManager (*picture);
        std::vector<PaintTestLayer*> added;

        for (int i = 0; i < c.layerCount; ++i)
            added.push_back (addPaint (*manager, 0xff000000u + (std::uint32_t) i));

        manager->setFullSize (c.fullSize);
        auto* result = manager->render (nullptr, false, false);
        EXPECT_EQ (result, added.back()->getWorkImage());

        for (size_t i = 0; i < added.size(); ++i)
        {
            EXPECT_EQ (added[i]->getWorkImage() != nullptr, (bool) c.expectedImages[i]) << "layer " << i + 1;

            // Painting needs the composite and the layer's own image, hence at most 2 at a time; a
            // preview keeps up to 4 and is exempt.
            if (c.fullSize && c.layerCount > 1)
                EXPECT_LE (added[i]->workImagesInStack, 2) << "layer " << i + 1;
        }

        EXPECT_EQ (added.back()->lastContext.fullSize, c.fullSize);
    }
}

TEST (LayerManagerRender, PendingContextIsUsedOnceAndTheRectangleArgumentWins)
{
    auto picture = LayerTest::makePicture (6, 6, white);
    RecordingManagerCallback callback;
    auto manager = LayerTest::makeManager (*picture, &callback);
    auto* layer = addPaint (*manager, red);

    LayerRenderContext pending;
    pending.scale = 0.25f;
    pending.presetPreview = true;
    pending.fullSize = true;
    manager->setPendingRenderContext (pending);

    // Given along with the pending context, this rectangle is what the layer sees: right is 2, not
    // the 5 of a whole 6 x 6 picture.
    const KvPixelRect given { 1, 1, 2, 2 };
    manager->render (&given, false, false);
    EXPECT_EQ (layer->lastContext.scale, 0.25f);
    EXPECT_TRUE (layer->lastContext.presetPreview);
    EXPECT_TRUE (layer->lastContext.fullSize);
    EXPECT_EQ (layer->lastRect.right, 2.0f);

    // Without this the layer would count as unchanged, would not run, and lastContext would still
    // show the pending values.
    layer->invalidate();
    manager->render (nullptr, false, false);
    EXPECT_EQ (layer->lastContext.scale, 1.0f);
    EXPECT_FALSE (layer->lastContext.presetPreview);
    EXPECT_FALSE (layer->lastContext.fullSize);
    EXPECT_EQ (layer->lastRect.right, 5.0f);
}

TEST (LayerManagerRender, ASourceWithoutPictureRendersNothing)
{
    LayerManager manager;
    manager.addLayer (new StaticImageLayer());
    auto* layer = addPaint (manager, red);

    // No source picture means nothing to paint over, so the layer is not given a work image and
    // detaching yields nullptr as well.
    EXPECT_EQ (manager.render (nullptr, false, false), nullptr);
    EXPECT_EQ (layer->getWorkImage(), nullptr);
    EXPECT_EQ (manager.render (nullptr, false, true), nullptr);
}

TEST (LayerManagerRender, WorkImageIsReusedWithoutClearing)
{
    auto picture = LayerTest::makePicture (4, 4, white);
    LayerRenderContext context;
    context.composite = picture.get();

    Layer layer;
    layer.prepareWorkImage (context);
    auto* image = layer.getWorkImage();
    ASSERT_NE (image, nullptr);
    EXPECT_EQ (image->getPixel (0, 0), 0u);

    image->fill (red);
    // A second call with the same context keeps the image and its red pixels. A layer that paints
    // just part of its area therefore finds its old pixels elsewhere.
    layer.prepareWorkImage (context);
    EXPECT_EQ (layer.getWorkImage(), image);
    EXPECT_EQ (image->getPixel (3, 3), red);
}
