#pragma once

#include "design/VeltraSheetResult.h"
#include "design/VeltraTextSheet.h"
#include "geometry/VeltraPreparedShapes.h"
#include "geometry/VeltraSheetGeometry.h"

#include <optional>
#include <vector>

/**
    The sheet build: one sheet of material becomes its cut sheet.

    The build lays out the frame and the border ring, cuts every artwork entry into the
    material, adds the hand-drawn bridges, splits the material into pieces, holds loose pieces
    with the automatic supports of the sheet's pattern (or with a stored solution), finishes the
    bar ends and says in the result's warning what the user should change when pieces stay
    loose. It is pure: any number of builds may run at once on different threads.
*/
namespace VeltraSheetGeometry
{
    /** One artwork entry of a build, in sheet millimetres. Each path keeps its own fill rule. */
    struct SheetArtwork
    {
        juce::Path cut;         // empty when the item has no cut outline
        bool subtract = false;  // cut away from the material instead of added to it
        juce::Path engrave;     // empty when the item engraves nothing

        // The paths already combined as the build would combine them, when the caller has
        // them at hand: the build takes these instead of combining cut and engrave again.
        std::optional<PathsD> combinedCut, combinedEngrave;

        // Where combinedCut came from, when the caller knows: lets the build carry the region
        // all the artwork makes over from an earlier build (VeltraPreparedShapes).
        const VeltraPreparedShapes::Part* cutPart = nullptr;
    };

    /** A support solution kept from an earlier build, handed back so it is not solved again. */
    struct SolvedSupports
    {
        std::vector<VeltraSheetBridge> bridges;   // relative to the sheet, as solvedBridges holds them
        int internalSupports = 0;                 // a negative count reads as 0
    };

    /** The largest border, as a share of the sheet's width or height. */
    constexpr double maxBorderShare = 0.45;

    /** Material polygons narrower than this on average (2 x area / perimeter, mm) are dropped. */
    constexpr double sliverWidth = 0.05;

    /**
        Builds the cut sheet of one sheet of material.

        width, height: the sheet in millimetres. artwork: applied in order. fullSheet: the
        material starts as the whole sheet instead of the border ring. withSupports: false asks
        only for the material and the engraving (resolved then reads false). outline: when given
        and not empty, the sheet is cut to it. solved: a stored solution to reuse instead of
        solving. guideBridges: extra bridges that only the strong solver looks at.

        An invalid size and a cancellation seen at the start, per item or while a solution is
        applied come back in the result's error ("Invalid sheet dimensions.", "Cancelled").
        Deeper cancellations throw std::runtime_error ("Cancelled"), and a failed boolean
        operation throws "Unable to combine sheet paths.". The result is a value: a throw leaves
        nothing half-filled behind.
    */
    VeltraSheetResult buildSheet (double width, double height,
                                  const std::vector<SheetArtwork>& artwork,
                                  bool fullSheet,
                                  const VeltraTextSheet& sheet,
                                  const CancelCallback& cancel,
                                  bool withSupports,
                                  const juce::Path* outline = nullptr,
                                  const SolvedSupports* solved = nullptr,
                                  const std::vector<VeltraSheetBridge>* guideBridges = nullptr);

    /** The warning of a sheet whose material still falls apart. */
    juce::String loosePiecesWarning (const VeltraTextSheet& sheet);
}
