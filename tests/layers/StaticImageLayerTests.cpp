/*
 * Checks the layer that supplies a finished picture to the stack. It hands out the picture itself
 * and makes no work image, and it reports the usable area by rewriting the rectangle in the
 * caller's context.
 */
#include "LayerTestSupport.h"

#include <gtest/gtest.h>

TEST (StaticImageLayer, TrimsTheRenderRectangleToThePicture)
{
    struct Case
    {
        const char* name;
        KvPixelRect given;
        KvPixelRect expected;
    };

    // Edges are inclusive, so a picture 1024 wide ends at 1023. Each edge is limited separately:
    // -10 becomes 0 and 2000 becomes 1023, while 1100 and 1200 both become 1023 and leave a single
    // column. All zeros would otherwise name just the first pixel, so that case is treated as no
    // rectangle.
    const Case cases[] = {
        { "no rectangle means the whole picture", unsetPixelRect, { 0, 0, 1023, 767 } },
        { "all zero means the whole picture", { 0, 0, 0, 0 }, { 0, 0, 1023, 767 } },
        { "overhanging edges are cut", { -10, 5, 2000, 900 }, { 0, 5, 1023, 767 } },
        { "inside stays", { 10, 20, 30, 40 }, { 10, 20, 30, 40 } },
        { "right of the picture collapses onto its edge", { 1100, 5, 1200, 6 }, { 1023, 5, 1023, 6 } },
    };

    auto picture = LayerTest::makePicture (1024, 768, 0xffffffffu);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StaticImageLayer layer;
        layer.setSourceImage (picture.get());

        LayerRenderContext context;
        context.rect = c.given;
        EXPECT_EQ (layer.getRenderedImage (context), picture.get());

        EXPECT_EQ (context.rect.left, c.expected.left);
        EXPECT_EQ (context.rect.top, c.expected.top);
        EXPECT_EQ (context.rect.right, c.expected.right);
        EXPECT_EQ (context.rect.bottom, c.expected.bottom);
        EXPECT_FALSE (layer.needsRender());
        EXPECT_EQ (layer.getWorkImage(), nullptr);
    }
}

TEST (StaticImageLayer, HandsOutThePictureItselfAndLeavesItToItsOwner)
{
    auto picture = LayerTest::makePicture (4, 4, 0xff112233u);

    {
        // The inner scope destroys the layer before the reference count is read, so a reference
        // kept or released once too often would show.
        StaticImageLayer layer;
        layer.setSourceImage (picture.get());
        LayerRenderContext context;
        EXPECT_EQ (layer.getRenderedImage (context), picture.get());
    }

    // The layer is gone; the picture is still the owner's.
    EXPECT_EQ (picture->getReferenceCount(), 1);
    EXPECT_EQ (picture->getPixel (3, 3), 0xff112233u);
}

TEST (StaticImageLayer, WithoutAPictureItGivesNothingAndLeavesTheRectangle)
{
    StaticImageLayer layer;
    LayerRenderContext context;
    EXPECT_EQ (layer.getRenderedImage (context), nullptr);
    EXPECT_EQ (context.rect.left, unsetPixelRect.left);
}

TEST (StaticImageLayer, CloneHasNoPicture)
{
    auto picture = LayerTest::makePicture (2, 2, 0xffffffffu);
    StaticImageLayer layer;
    layer.setSourceImage (picture.get());

    auto clone = layer.createInstance();
    auto* source = dynamic_cast<StaticImageLayer*> (clone.get());
    // Asserted because the next line dereferences the cast result, which is null if the clone has
    // another type.
    ASSERT_NE (source, nullptr);
    EXPECT_EQ (source->getSourceImage(), nullptr);
}
