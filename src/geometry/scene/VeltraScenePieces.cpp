/*
 * Splits a region into pieces and finds the one holding a point; paths and boxes are filled in
 * step, and holding relies on index i meaning the same piece in both.
 */
#include "geometry/scene/VeltraScenePieces.h"

#include "geometry/VeltraSheetGeometry.h"

VeltraScenePieces::VeltraScenePieces (const juce::Path& region)
    : paths (VeltraSheetGeometry::pieces (region))
{
    boxes.reserve (paths.size());

    for (const auto& piece : paths)
        boxes.push_back (piece.getBounds());
}

int VeltraScenePieces::holding (juce::Point<float> point) const
{
    for (size_t i = 0; i < paths.size(); ++i)
    {
        const auto& box = boxes[i];

        // Half-open boxes, so a point on a shared box edge belongs to one side only.
        if (point.x >= box.getX() && point.y >= box.getY() && point.x < box.getRight() && point.y < box.getBottom()
            && paths[i].contains (point, pointTolerance))
            return (int) i;
    }

    return -1;
}

std::optional<juce::Point<float>> VeltraScenePieces::firstPoint (const juce::Path& path)
{
    juce::Path::Iterator it (path);

    // The iterator has no element until next() succeeds, so x1 and y1 are read only after it.
    if (! it.next())
        return std::nullopt;

    return juce::Point<float> (it.x1, it.y1);
}
