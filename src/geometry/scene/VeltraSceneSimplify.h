#pragma once

#include "design/VeltraDesign.h"
#include "foundation/KvSegment.h"
#include "geometry/VeltraSheetBuild.h"
#include "geometry/VeltraSheetGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <vector>

/**
    Simplifying a stack of cut sheets seen from the front: the material the sheets in front
    hide, the links that keep what remains in one piece, the cuts nobody can see, and the
    pass over all sheets that turns them into marked items. Paths are in canvas units, so
    sheets of any size and placement share one coordinate system. Pure: any thread may call
    these; a failed path operation throws std::runtime_error with the user's message.
*/
namespace VeltraSceneSimplify
{
    /** Distances in canvas units; the two that follow a sheet's scale are factors of its bridge width. */
    struct Rules
    {
        double visibleMargin = 1.0;         // hidden material left standing beside visible material
        double minimumCutWidth = 1.0;       // narrower hidden regions stay
        double linkWidthFactor = 1.5;       // x the bridge width on the canvas
        double coverInset = 0.5;            // how far inside the cover a partly hidden cut must lie
        double strayEdgeRatio = 0.5;        // open edge allowed per edge on material of a closed part
        double visibleOpening = 0.25;       // opening radius that cleans visible regions
        double smallPieceHalfWidth = 0.5;   // a small visible piece must survive this shrink
        double smallPieceArea = 25.0;       // smaller visible pieces get the width test
        double supportKeepFactor = 1.5;     // half side of the kept square, x the bridge width on the canvas
        double edgeOverlap = 0.2;           // growth that makes a region overlap its edges
    };

    /** The actions of the scene command, numbered as its menu items are. */
    enum Action
    {
        removeHiddenMaterial = 1,
        closeHiddenCuts = 2,
        restoreSheets = 3,
        subtractLayerInFront = 4
    };

    /** Regions smaller than this (canvas units²) add no item. */
    constexpr double minimumItemArea = 0.5;

    //==============================================================================
    /** The parts of the sheet the front leaves visible, cleaned of slivers and specks; the
        pieces as they were opened (keepShrunk) or grown back. */
    juce::Path visibleMaterial (const juce::Path& sheet, const juce::Path& front, const Rules& rules, bool keepShrunk);

    /** Sheets with more vertices than this (with those of what lies behind and of what is seen) are worked out in bands. */
    constexpr size_t hiddenBandVertices = 20000;

    /**
        The region to cut out of the sheet: material behind the front, clear of visible
        material and of keepOut, left with links of linkWidth (0 or less: none) that keep what
        remains as connected as the sheet was. Large sheets are worked out in horizontal bands
        of at most bandVertices, on several threads.
    */
    juce::Path hiddenMaterial (const juce::Path& sheet, const juce::Path& front, const juce::Path& keepOut,
                               double linkWidth, const Rules& rules, size_t bandVertices = hiddenBandVertices);

    /**
        Decides which supports stay (keep gets one flag per segment) and returns the squares of
        half side tolerance around both ends of each that must stay material.
    */
    juce::Path keptSupports (const juce::Path& sheet, const juce::Path& front, const juce::Path& frame,
                             const std::vector<KvSegment>& segments, std::vector<bool>& keep,
                             double tolerance, const Rules& rules);

    /** Regions with more vertices than this are opened in bands. */
    constexpr size_t openingBandVertices = 20000;

    /**
        The region less without, shrunk by shrink (0: not at all) and grown by grow: what no
        disc of radius shrink inside it reaches is dropped. Large regions are cut and opened in horizontal
        bands of at most bandVertices, on several threads, which leaves the same area.
    */
    juce::Path openedRegion (const juce::Path& region, const juce::Path& without, double shrink, double grow,
                             size_t bandVertices = openingBandVertices);

    /** The region of hidden cuts to fill with material. */
    juce::Path hiddenCuts (const juce::Path& sheet, const juce::Path& front, const Rules& rules);

    //==============================================================================
    /** The raster links are routed on: cells over the bounding box of the material, with one empty cell round it. */
    struct LinkGrid
    {
        int columns = 0, rows = 0;
        double scale = 0.0;                 // cells per canvas unit
        juce::Rectangle<float> bounds;
        juce::AffineTransform canvasToGrid;

        static LinkGrid over (juce::Rectangle<float> materialBounds);
        juce::Point<float> cellCentre (int cell) const;
    };

    /** Fills mask with 1 for the cells the path covers at least half, 0 elsewhere; an empty path leaves it. */
    void rasterizeMask (const LinkGrid& grid, const juce::Path& path, std::vector<std::uint8_t>& mask);

    /** What addLinkStrokes reads of one routing, and the strokes it collects. */
    struct LinkRouting
    {
        LinkGrid grid;
        std::vector<std::uint8_t> remaining, material;  // masks
        std::vector<std::uint8_t> depth;                // 0 outside the material, else 1..maxDepth
        int maxDepth = 1;
        double linkWidth = 0.0;
        std::vector<juce::Path> strokes;
    };

    /** Straightens a route of cells where the material allows and appends its strips and squares. */
    void addLinkStrokes (LinkRouting& routing, const std::vector<int>& route);

    /**
        Links of width linkWidth through the material that join every island of remaining to
        the largest island it can reach; empty when nothing needs linking. progress is called
        between rounds and must be callable.
    */
    juce::Path connectingLinks (const juce::Path& remaining, const juce::Path& material,
                                const std::function<void()>& progress, double linkWidth);

    //==============================================================================
    /** One sheet of the scene as the simplification pass sees it. */
    struct SimplifySheet
    {
        VeltraDesign design;
        juce::AffineTransform sheetToCanvas;
        bool changed = false;
        std::vector<KvSegment> supportSegments;     // canvas units
        std::vector<bool> keep;                     // one flag per segment
    };

    /** The bridge width of a sheet in canvas units. */
    double canvasBridgeWidth (const SimplifySheet& sheet);

    /**
        Takes every marked item out of every sheet, then (except when restoring) adds the
        item of the action where a sheet gains from it, visiting the sheets from the front
        (last) to the back. A sheet's changed flag says whether its items differ from before.
        Throws std::runtime_error with a build's error text or a path operation's message.
    */
    void simplifySheets (std::vector<SimplifySheet>& sheets, int action, const Rules& rules,
                         const VeltraSheetGeometry::CancelCallback& cancel);

    /** The pattern "Subtract Layer in Front" switches the sheets to: "Automatic - Strong". */
    constexpr int strongSupportPattern = 21;

    /**
        Switches a sheet whose automatic supports are on to the strong pattern and notes the
        pattern it had on the sheet's "Layer in Front" item, so that taking the item out puts
        it back. Sheets with supports off, frozen ones included, are left alone. Returns
        whether the sheet changed.
    */
    bool switchToStrongSupports (SimplifySheet& sheet);

    /** The marked item of an action for a region in sheet millimetres. */
    VeltraDesignItem makeSimplificationItem (const juce::Path& path, const SimplifySheet& sheet, int action);

    //==============================================================================
    /** The work of one scene command, filled on the message thread and run on a job thread;
        every list is indexed like sheets, bottom sheet first. */
    struct SimplifyJob
    {
        int action = removeHiddenMaterial;
        std::vector<SimplifySheet> sheets;
        std::vector<juce::AffineTransform> unitToCanvas;               // each sheet's unit square onto the canvas
        std::vector<std::vector<KvSegment>> segments;                   // each sheet's supports on the canvas
        std::vector<VeltraSheetGeometry::SolvedSupports> stored;        // empty where the last solution is not kept
        std::vector<int> storedPieces;

        std::vector<VeltraSheetResult> results;                         // filled for the changed sheets
        juce::String error;                                             // empty unless the job failed
    };

    /**
        Runs the pass over all sheets, then rebuilds the changed ones from the front back, each
        with bridges guided by the supports of the sheets in front of it. Never throws: a failure
        leaves its text in error, and then no sheet may be applied.
    */
    void runSimplifyJob (SimplifyJob& job);

    /** The title of the command's messages. */
    constexpr const char* simplifyTitle = "Simplify Scene";

    /** What the user reads when an action found nothing to change; empty for restoring. */
    juce::String nothingChangedMessage (int action);
}
