/*
 * Hands the document's picture to the layer stack without copying it.
 */
#include "layers/StaticImageLayer.h"

#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvUtilities.h"

std::unique_ptr<Layer> StaticImageLayer::createInstance() const
{
    return std::make_unique<StaticImageLayer>();
}

KvImageRgbaBytes* StaticImageLayer::getRenderedImage (LayerRenderContext& context)
{
    needsRenderFlag = false;

    if (sourceImage != nullptr)
    {
        // Without a picture the rectangle stays as it came and the result is null.
        clampRectToBounds (context.rect, KvPixelRect::wholeImage (sourceImage->getWidth(), sourceImage->getHeight()));
    }

    return sourceImage;
}
