#pragma once

#include "geometry/VeltraSheetGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/**
    Horizontal bands of large scene regions. Work whose result at a point depends only on
    the regions within a known distance of it runs band by band: a band holds, for every
    layer, the polygons that reach into it, cut a margin past its core, and answers for its
    core alone. Bands run at once on several threads and are joined with one union.
*/
namespace VeltraSceneBands
{
    using PathsD = VeltraSheetGeometry::PathsD;

    struct Band
    {
        std::vector<PathsD> layers;     // as given to split, each cut a margin past the core
        double low = 0.0, high = 0.0;   // the core
    };

    size_t vertexCount (const PathsD& polygons);
    size_t vertexCount (const std::vector<PathsD>& layers);

    /** The polygons cut to the strip from low to high, the lines' stretches included twice. */
    PathsD partBetween (const PathsD& polygons, double low, double high);

    /**
        Halves the cores between low and high until each band's layers hold at most
        bandVertices, or the core is too thin to halve. Each cut is made where few edges
        cross, near the middle, so that few polygons are cut in two.
    */
    std::vector<Band> split (std::vector<PathsD> layers, double low, double high, double margin, size_t bandVertices);

    /** Neighbouring cores overlap this much, so that the union leaves no seam between them. */
    constexpr double seamOverlap = 0.05;

    /** The part of a band's result that it answers for: cut to its core, grown by seamOverlap. */
    PathsD corePart (const Band& band, const PathsD& polygons);

    /** The union of the pieces the bands left, each already cut to its core. */
    juce::Path join (const std::vector<PathsD>& pieces);
}
