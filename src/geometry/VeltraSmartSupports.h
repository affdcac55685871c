#pragma once

#include "geometry/VeltraSupportDispatch.h"
#include "geometry/VeltraSupportOptions.h"

#include <vector>

/**
    Smart supports: the shortest joins fitted to the pieces they hold. Joins to small pieces get
    thinner, down to a floor; a piece whose thick parts hang together only through necks thinner
    than a bridge gets full-width joins between those parts. Pure; any thread may call it.
*/
namespace VeltraSheetGeometry
{
    /** One thick part of a piece: what is left of it once a bridge-wide band is taken off its outlines. */
    struct CoreRegion
    {
        PathsD polygons;                        // simplified
        juce::Point<double> boxMin;             // of the unsimplified part
        juce::Point<double> boxSize;
        double netArea = 0.0;                   // of the unsimplified part
    };

    /** Larger regions first. */
    bool coreRegionOrder (const CoreRegion& a, const CoreRegion& b) noexcept;

    /**
        Sets the width factor of every join by the net area of the smaller piece it links, then
        appends joins inside the pieces whose core falls apart at necks (pieceA = pieceB = the piece).
        Never removes, moves or reorders a join, nor changes its ends or pieces.

        material: the sheet's material with its hand-drawn bridges; holding: those bridges as
        segments in millimetres; pieces: the material's pieces; bridgeWidth and scale: the sheet's.
        Throws std::runtime_error "Cancelled" when cancel answers true, and "Unable to combine
        sheet paths." when a boolean operation fails. Nothing is undone on a throw.
    */
    void smartSupports (const PathsD& material, const std::vector<SupportSegment>& holding,
                        const std::vector<PathsD>& pieces, std::vector<SupportJoin>& joins,
                        const SmartOptions& options, const CancelCallback& cancel,
                        double bridgeWidth, double scale);
}
