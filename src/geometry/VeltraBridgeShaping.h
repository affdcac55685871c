#pragma once

#include "design/VeltraTextSheet.h"
#include "geometry/VeltraSheetGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

/**
    Bridges become material here.

    A bridge is a straight segment of some width drawn from one piece of material to
    another. Where it crosses open space between edges that run slantwise across it,
    the crossing is bent into a smooth ribbon that meets each edge more squarely (by
    at most 35 degrees per end), so the bar is not thinner at one corner than at the
    other. Each crossing also leaves a pending bar, which finishBars later fillets into
    the material.
*/
namespace VeltraSheetGeometry
{
    /** One bridge to shape, in sheet millimetres. */
    struct BridgeSegment
    {
        juce::Point<float> a, b;
        bool automatic = false;     // solver bridges reach 0.01 further at each end
        double width = 0.0;         // 0 or less: the sheet's bridge width
    };

    /** The part of a bridge that crosses one gap, waiting for its ends to be filleted. */
    struct BridgeBar
    {
        PathsD outline;                                 // the bridge over this gap (a piece, or the ribbon's carrying parts)
        std::array<juce::Point<double>, 2> ends;        // on the centre line, where the gap begins and ends
        std::array<juce::Point<double>, 2> directions;  // unit, both pointing from ends[0] towards ends[1]
        double span = 0.0;                              // shortest length of the gap along the bridge
        std::array<bool, 2> landed { false, false };    // material just before / just after the gap
        double barWidth = 0.0;
    };

    /** The largest turn of a bent bridge at either end: 35 degrees. */
    constexpr double maxBridgeBend = 0.6108652381980153;

    /**
        Shapes every bridge into the polygons that join the material and returns them, in
        input order. bars is replaced by one pending bar per gap that a bridge crosses.
        Bridges of length 1e-4 or less give nothing.

        Throws std::runtime_error "Cancelled" when shouldCancel answers true before a
        bridge, and "Unable to combine sheet paths." when a boolean operation fails.
    */
    PathsD shapeBridges (const std::vector<BridgeSegment>& bridges,
                         const PathsD& material,
                         const VeltraTextSheet& sheet,
                         const CancelCallback& shouldCancel,
                         std::vector<BridgeBar>& bars);
}
