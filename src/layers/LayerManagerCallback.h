#pragma once

struct KvPixelRect;

/** The owner of a layer manager: renders previews and follows the selection. */
class LayerManagerCallback
{
public:
    virtual ~LayerManagerCallback() = default;

    /** Starts a preview render of a pixel rectangle, or of everything for null. */
    virtual void renderRequested (bool, const KvPixelRect* dirtyRect) {}

    virtual void renderRequestedRespectingManualRedraw (bool, const KvPixelRect* dirtyRect) {}

    /** The scale put into every render context. */
    virtual float renderScale() { return 1.0f; }

    virtual void selectionChanged() {}
};
