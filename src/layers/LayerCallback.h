#pragma once

class KvImageRgbaBytes;
class KvTool;

/** The application side of a layer: document images, repaints, undo and tools. */
class LayerCallback
{
public:
    virtual ~LayerCallback() = default;

    /** The document's working image, the picture the source image layer shows. */
    virtual KvImageRgbaBytes* workingImage() { return nullptr; }

    /** The full-resolution canvas image. */
    virtual KvImageRgbaBytes* canvasImage() { return nullptr; }

    virtual void repaintDocumentView() {}

    /** A change to a layer has finished; the host takes an undo snapshot. */
    virtual void cacheUndo() {}

    virtual void setCurrentTool (KvTool*) {}
};
