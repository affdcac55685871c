#pragma once

#include "layers/LayerCallback.h"
#include "layers/LayerManagerCallback.h"

/**
    What off-screen preset layers talk to instead of the main component: they see a small
    picture as the document, and their render requests, repaints, undo steps and tool
    changes go nowhere, so nothing reaches the visible document.
*/
class PresetRenderingLayerCallback : public LayerCallback,
                                     public LayerManagerCallback
{
public:
    PresetRenderingLayerCallback (KvImageRgbaBytes* picture, float scale) noexcept
        : renderScaleValue (scale), image (picture) {}

    KvImageRgbaBytes* workingImage() override               { return image; }
    KvImageRgbaBytes* canvasImage() override                { return image; }
    void repaintDocumentView() override                     {}
    void cacheUndo() override                               {}
    void setCurrentTool (KvTool*) override                  {}

    void renderRequested (bool, const KvPixelRect*) override                        {}
    void renderRequestedRespectingManualRedraw (bool, const KvPixelRect*) override  {}
    void selectionChanged() override                        {}
    float renderScale() override                            { return renderScaleValue; }

private:
    float renderScaleValue;
    KvImageRgbaBytes* image;    // not owned
};
