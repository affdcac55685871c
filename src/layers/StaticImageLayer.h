#pragma once

#include "layers/Layer.h"

/**
    The bottom layer of every document: it hands out the document's picture
    unchanged as the start of every composite and draws nothing itself.
*/
class StaticImageLayer : public Layer
{
public:
    StaticImageLayer() = default;

    std::unique_ptr<Layer> createInstance() const override;

    /** The picture itself (not a copy); trims the context's rectangle to it. */
    KvImageRgbaBytes* getRenderedImage (LayerRenderContext& context) override;

    /** Points the layer at a picture it does not own. */
    void setSourceImage (KvImageRgbaBytes* image) noexcept { sourceImage = image; }
    KvImageRgbaBytes* getSourceImage() const noexcept { return sourceImage; }

private:
    KvImageRgbaBytes* sourceImage = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StaticImageLayer)
};
