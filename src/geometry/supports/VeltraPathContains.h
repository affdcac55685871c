#pragma once

#include "geometry/VeltraSheetGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace VeltraSheetGeometry
{
    /**
        Answers juce::Path::contains (point, tolerance) for toPath of a polygon list, the same
        answer to the bit, without walking the whole outline per question: the edges are
        bucketed by rows, so a lace piece with thousands of openings is asked in a few steps.
        Straight-edged paths flatten to their own edges whatever the tolerance.
    */
    class PathContains
    {
    public:
        explicit PathContains (const PathsD& polygons);

        /** As juce::Path::contains on toPath (polygons): non-zero winding, bounds exclusive. */
        bool contains (juce::Point<float> point) const noexcept;

    private:
        struct Edge
        {
            float x1, y1, x2, y2;
        };

        float xMin = 0.0f, xMax = 0.0f, yMin = 0.0f, yMax = 0.0f;
        double rowHeight = 1.0;
        int rowCount = 0;
        std::vector<std::vector<Edge>> rows;

        int rowOf (double y) const noexcept;
    };
}
