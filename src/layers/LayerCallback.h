#pragma once

#include <juce_graphics/juce_graphics.h>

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

    /** A change has finished whose picture is on its way: the host takes the snapshot once
        the picture shows, or sooner when anything needs the history first. */
    virtual void cacheUndoAfterPicture() { cacheUndo(); }

    /** A change whose picture follows is about to keep the message thread busy: the host may
        queue the picture's refresh now, ahead of repaints that would first show the picture
        from before the change. A refresh that nothing asks for by then does nothing. */
    virtual void pictureChangeComing() {}

    virtual void setCurrentTool (KvTool*) {}

    /** The project canvas in millimetres; without a project, none (both 0). */
    virtual juce::Point<double> canvasSizeMM() { return {}; }

    /**
        Keeps a copy of a layer's source picture in the undo store under its asset id,
        unless one with that id is kept already. False when there is no undo store: the
        layer then writes the picture into the snapshot itself.
    */
    virtual bool storeUndoImageAsset (const juce::String& /*assetId*/, const KvImageRgbaBytes&) { return false; }

    /** The undo store's picture with that asset id (not owned), or null. */
    virtual const KvImageRgbaBytes* undoImageAsset (const juce::String& /*assetId*/) { return nullptr; }

    /** The project has unsaved changes now. */
    virtual void markProjectChanged() {}
};
