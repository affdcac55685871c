#pragma once

#include "design/VeltraDesign.h"
#include "design/VeltraSheetResult.h"
#include "foundation/KvSegment.h"
#include "geometry/VeltraSheetBuild.h"
#include "geometry/VeltraSheetGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/**
    Merging one design sheet into the sheet below it on the canvas, and the outline helpers
    the scene operations share. Pure: any thread may call them; they work on copies the
    caller made of its layers.
*/
namespace VeltraSheetGeometry
{
    /** One sheet taking part in a merge, as the application reads it from a design layer. */
    struct MergeSheet
    {
        VeltraDesign design;
        juce::AffineTransform sheetToCanvas;            // sheet millimetres to canvas units
        juce::String layerName;
        std::vector<VeltraSheetBridge> storedBridges;   // the resolved automatic supports, when kept
    };

    /** What the upper sheet becomes on the lower one. */
    enum MergeMode
    {
        mergeMaterial = 1,      // its items, or its whole material as one artwork item
        mergeEngraving = 2      // only the artwork inside its border, as material and engraving
    };

    /** Thrown when either sheet cannot be placed on the canvas. */
    inline const char* const noSizeOnCanvasMessage = "A sheet has no size on the canvas.";

    /**
        Adds the upper sheet's content to the lower sheet's design and answers whether the
        lower design changed. Hand-drawn bridges of the upper sheet follow it. Throws
        std::runtime_error with the user's message when a sheet has no size on the canvas,
        when a build reports an error, when a path operation fails, or "Cancelled".
    */
    bool mergeSheets (MergeSheet& lower, const MergeSheet& upper, int mode, const CancelCallback& cancel);

    /**
        A Clip Art item of the design that covers exactly the area of outline (sheet
        millimetres), with its own outline and the engraving stored in the item's unit box.
    */
    VeltraDesignItem artworkItemFromPath (const juce::Path& outline, const VeltraDesign& design,
                                          const juce::Path& engraving);

    /** The border ring of the design's sheet without any item; empty when it cannot be built. */
    juce::Path sheetFrameOutline (const VeltraDesign& design);

    /** The sheet of the design without supports; throws std::runtime_error with its error text. */
    VeltraSheetResult buildOutlineOrThrow (const VeltraDesign& design, const CancelCallback& cancel);

    /** Whether two outlines cover the same area, apart from slivers narrower than 0.1. */
    bool sameOutline (const juce::Path& a, const juce::Path& b);

    /** Supports of other sheets (canvas units) as guide bridges of the sheet whose unit
        square unitToCanvas places: relative ends, hand-drawn, of the plain width. */
    std::vector<VeltraSheetBridge> guideBridgesFrom (const std::vector<KvSegment>& segments,
                                                     const juce::AffineTransform& unitToCanvas);

    //==============================================================================
    /** The work of one merge, filled on the message thread and run on a job thread. */
    struct MergeJob
    {
        MergeSheet lower, upper;
        int mode = mergeMaterial;
        std::vector<VeltraSheetBridge> guideBridges;    // the supports of the sheets above, relative to the lower sheet
        SolvedSupports stored;                          // the lower sheet's last solution
        bool reuse = false;                             // try the stored solution first
        int lastComponents = 0;                         // the lower sheet's piece count with it

        VeltraSheetResult result;
        juce::String error;                             // empty unless the merge failed
        bool changed = false;
        int builds = 0;                                 // supported builds of the lower sheet run
    };

    /**
        Merges and rebuilds the lower sheet, reusing its stored solution while the piece count
        holds. Never throws: a failure leaves its text in error and the layers must stay as they
        are.
    */
    void runMergeJob (MergeJob& job);

    /** The title of the merge's messages. */
    juce::String mergeTitle (int mode);

    /** What the user reads when the upper sheet brought nothing to merge. */
    juce::String mergeNothingChangedMessage (const juce::String& upperLayerName);

    /** What the user reads when a merge failed. */
    juce::String mergeFailedMessage (const juce::String& error);
}
