/*
 * Measures polygon sets and axis-aligned boxes; each function works from its arguments alone and
 * keeps nothing between calls.
 */
#include "geometry/VeltraSupportGeometry.h"

#include <cmath>

namespace VeltraSheetGeometry
{
juce::Rectangle<double> boxOf (const PathsD& polygons) noexcept
{
    bool any = false;
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;

    for (const auto& polygon : polygons)
        for (const auto& p : polygon)
        {
            // The first point seeds all four bounds. Starting from the zeros instead would stretch
            // the box to the origin.
            if (! any)
            {
                x0 = x1 = p.x;
                y0 = y1 = p.y;
                any = true;
                continue;
            }

            x0 = std::min (x0, p.x);
            y0 = std::min (y0, p.y);
            x1 = std::max (x1, p.x);
            y1 = std::max (y1, p.y);
        }

    return { x0, y0, x1 - x0, y1 - y0 };
}

double boxGapSquared (const juce::Rectangle<double>& a, const juce::Rectangle<double>& b) noexcept
{
    // At most one of the one-sided gaps is positive: spans 0 to 2 and 5 to 9 give -9 and 3, so the
    // gap is 3.
    const auto gapX = std::max ({ a.getX() - b.getRight(), b.getX() - a.getRight(), 0.0 });
    const auto gapY = std::max ({ a.getY() - b.getBottom(), b.getY() - a.getBottom(), 0.0 });
    return gapX * gapX + gapY * gapY;
}

bool boxesMeet (const juce::Rectangle<double>& a, const juce::Rectangle<double>& b) noexcept
{
    return a.getX() <= b.getRight() && b.getX() <= a.getRight()
        && a.getY() <= b.getBottom() && b.getY() <= a.getBottom();
}

double netArea (const PathsD& polygons) noexcept
{
    double sum = 0.0;

    for (const auto& polygon : polygons)
        sum += area (polygon);

    // The sign is dropped only after summing, so 100 and a hole of -20 give 80.
    return std::abs (sum);
}
}
