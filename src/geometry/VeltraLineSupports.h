#pragma once

#include "geometry/VeltraPieceJoining.h"

#include <cstdint>
#include <vector>

/**
    Line-pattern supports: straight bars from each cluster of loose pieces to the sheet's body,
    along the horizontal or vertical centre line of the cluster.

    The item pass remembers which material each item contributed (ItemRegionRecorder); the
    solver groups the pieces by those regions, joins the pieces of a group to each other and
    casts up to four bars per group that the body does not hold yet.
*/
namespace VeltraSheetGeometry
{
    /** Material one item contributed (enclosed false) or the islands a cutting item encloses. */
    struct ItemRegion
    {
        PathsD polygons;
        bool enclosed = false;
    };

    /** Pieces that one region holds: the part of each piece inside the region, with its index. */
    struct PieceGroup
    {
        std::vector<PathsD> pieces;
        std::vector<std::uint64_t> indices;
    };

    /** True for the patterns whose groups come from the item regions: 1, 2, 4, 5 and unnamed values. */
    bool linePatternsActive (int supportPattern) noexcept;

    //==============================================================================
    /**
        Records one region per artwork item, in item order, while the item pass runs.

        The recorder clips each item to the interior itself, so it does not care how the build
        applies the items to the material. The material handed in may still lack the cutting
        items recorded since the last adding one (a build may apply such a run in one go); the
        recorder takes those cuts out of the islands it records.
    */
    class ItemRegionRecorder
    {
    public:
        /**
            Records the region of one item. shape is the item's own filled area, interior the
            area items act in, material the material before or after this item.
            Throws std::runtime_error "Cancelled" when cancel answers true.
        */
        void record (const PathsD& shape, bool subtracts, const PathsD& interior,
                     const PathsD& material, const CancelCallback& cancel);

        const std::vector<ItemRegion>& regions() const noexcept     { return recorded; }

    private:
        std::vector<ItemRegion> recorded;
        std::vector<juce::Rectangle<double>> boxes;     // one per region
        std::vector<PathsD> runCuts;                    // cutting items since the last adding one
        std::vector<juce::Rectangle<double>> runBoxes;
    };

    //==============================================================================
    /**
        The groups of pieces: for pattern 3 one group of every loose piece; for the other line
        patterns the pieces met by each adding region, then each enclosed region (pieces not
        taken yet), then every loose piece left over on its own. Other patterns: none.
        Throws std::runtime_error "Cancelled" when cancel answers true.
    */
    std::vector<PieceGroup> formPieceGroups (int supportPattern, const std::vector<PathsD>& pieces,
                                             const std::vector<ItemRegion>& regions,
                                             const CancelCallback& cancel);

    /**
        The joins of a line pattern: joins inside each group that link pieces not linked yet
        (counted in internalSupports), then the bars of every group the body does not hold.
        Throws std::runtime_error "Cancelled" when cancel answers true.
    */
    std::vector<SupportJoin> lineSupports (int supportPattern, const std::vector<PathsD>& pieces,
                                           const std::vector<ItemRegion>& regions, double bridgeWidth,
                                           const CancelCallback& cancel, int& internalSupports);
}
