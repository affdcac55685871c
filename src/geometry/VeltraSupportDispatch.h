#pragma once

#include "design/VeltraTextSheet.h"
#include "geometry/VeltraSheetGeometry.h"
#include "geometry/VeltraPieceJoining.h"
#include "geometry/VeltraLineSupports.h"

#include <vector>

/**
    The one place where the sheet build reaches its support solvers.

    A pattern's solver is looked up here by the sheet's support pattern. A solver that fails
    for any reason but cancellation is replaced by the shortest joins, and the solution's
    warning says which solver failed and why.
*/
namespace VeltraSheetGeometry
{
    /** A bridge as a straight segment in sheet millimetres. */
    struct SupportSegment
    {
        float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    };

    /** Everything a pattern solver of one build looks at. */
    struct SupportProblem
    {
        const VeltraTextSheet& sheet;
        const PathsD& material;
        const std::vector<PathsD>& pieces;
        std::vector<SupportSegment> holding;    // the sheet's own bridges
        std::vector<SupportSegment> guide;      // bridges of the sheets above, for the strong solver
        const CancelCallback& cancel;
        const std::vector<ItemRegion>* regions = nullptr;   // recorded by the item pass, for line patterns
        const PathsD* interior = nullptr;                   // the area inside the border
    };

    /** What the solvers found: joins in sheet millimetres and how many hold inside one group. */
    struct SupportSolution
    {
        std::vector<SupportJoin> joins;
        int internalSupports = 0;
        juce::String warning;       // a solver's fallback note, or empty
    };

    /** The families of support patterns, each with its own solver. */
    enum class SupportSolver
    {
        shortest,       // 0
        linePattern,    // 1 to 5 and any value outside the named patterns
        eachPiece,      // 10 to 14
        strong,         // 20 and 21
        smart           // 22
    };

    SupportSolver solverForPattern (int pattern) noexcept;

    /** Turns a bridge list (sheet fractions) into segments in sheet millimetres. */
    std::vector<SupportSegment> bridgeSegmentsInMillimetres (const std::vector<VeltraSheetBridge>& bridges,
                                                             double width, double height);

    /**
        Solves the supports of the problem's pieces with the solver of the sheet's pattern.
        Throws std::runtime_error "Cancelled" when the cancel callback asks to stop.
    */
    SupportSolution solveSupports (const SupportProblem& problem);
}
