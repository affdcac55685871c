#pragma once

#include "geometry/VeltraBridgeShaping.h"
#include "geometry/VeltraPieceJoining.h"

/**
    Fillets where a bar meets the material.

    A bar across a gap meets the material in sharp inside corners, which snap or burn
    away first. Each landed end of a bar is closed with an elliptic element (dilated
    and eroded by the same amount), and the thin pieces the closing adds next to the
    bar become fillets. The ellipse reaches acrossFactor bar widths across the bar and
    at most alongFactor times that along it, but never more than half the gap.
*/
namespace VeltraSheetGeometry
{
    /** The tuning of the fillets, with the values the sheet build uses. */
    struct BarWeights
    {
        double acrossFactor = 0.75;     // a = acrossFactor x bar width
        double alongFactor = 1.6;       // b = min (span / 2, alongFactor x a)
        double smallAreaFactor = 0.6;   // with a > b, candidates below this x a x b have their open share measured
        double openEdgeRatio = 0.4;     // such a candidate with at least this share facing open space is retried
        double thinFactor = 0.75;       // thin: an inset by thinFactor x bar width / 2 leaves nothing
        double secondScale = 0.5;       // second pass: a and b scaled by it when a <= b
        double secondReach = 1.5;       // second pass: ellipse factor (the first pass uses 3)
    };

    /** What finishBars works with, handed over once by the sheet build. */
    struct BarContext
    {
        const PathsD& material;         // the sheet's material with the bridges united into it
        const VeltraTextSheet& sheet;   // for the bridge width
        BarWeights weights;
        CancelCallback shouldCancel;
        PathsD& extra;                  // thin rims around accepted fillets are appended here
        const PathsD& sheetPolygons;    // fillets are cut to these
    };

    /** The closing around one bar end, in sheet coordinates. */
    struct FilletRegion
    {
        PathsD candidates;      // what the closing adds near the end
        PathsD closing;         // the closed local material
        PathsD localMaterial;   // the material near the end
    };

    /**
        The accepted fillets of every landed end of every bar, united and cut to the
        sheet polygons. Appends a rim 0.01 wide per fillet to context.extra, so that the
        fillet overlaps the material it was cut against when the build unites them.

        Throws std::runtime_error "Cancelled" when the callback answers true (polled before
        each bar) and "Unable to combine sheet paths." when a boolean operation fails.
    */
    PathsD finishBars (const std::vector<BridgeBar>& bars, const BarContext& context);

    /**
        Closes the material around end i of a bar with the ellipse of reaches a (across)
        and b (along), limited to the ellipse scaled by c. When the other end is not
        landed, nothing passes the line through it.
    */
    FilletRegion filletRegion (const BridgeBar& bar, int i, double a, double b, double c,
                               double barWidth, const PathsD& material, const PolygonBounds& bounds);

    /** Whether a candidate piece (outline first, holes after) is big enough and within 0.05 of the bar. */
    bool touchesBar (const BridgeBar& bar, const PathsD& candidate);

    /** Takes a candidate piece as a fillet and adds its rim, limited to the closing, to extra. */
    void acceptFillet (PathsD& fillets, PathsD& extra, const PathsD& candidate, const PathsD& closing);
}
