#pragma once

#include "geometry/VeltraPieceJoining.h"
#include "geometry/VeltraSheetGeometry.h"

#include <juce_graphics/juce_graphics.h>

namespace VeltraSheetGeometry
{
    /**
        Moves the ends of a join from a (on the start piece) to b (on the end piece) so that
        the join starts where its line leaves the start piece's core and ends where it enters
        the end piece's core; a core is the material near the end with a band of half the bridge
        width removed. When the straight line misses, the join may shift sideways by up to 1.5
        bridge widths. u is the unit direction from a towards b.

        a ends at most one width ahead of or 1.5 widths behind where it was, b at most one width
        before or 1.5 widths beyond; when nothing is found a stays and b moves onto the line
        through a. A bridgeWidth of 0 or less changes nothing.

        startBounds and endBounds, when given, are the pieces' pathBounds: a piece with many
        openings is then not measured again for every join.
    */
    void fitJoinEnds (juce::Point<float>& a, juce::Point<float>& b, juce::Point<float> u,
                      const PathsD& startPiece, const PathsD& endPiece, double bridgeWidth,
                      const PolygonBounds* startBounds = nullptr, const PolygonBounds* endBounds = nullptr);
}
