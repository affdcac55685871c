#pragma once

#include "foundation/KvPoint.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

/** The few vector steps the placement tools take on points. */
namespace KvToolGeometry
{
    inline KvPoint plus (const KvPoint& a, const KvPoint& b) noexcept   { return KvPoint::at (a.x + b.x, a.y + b.y); }
    inline KvPoint minus (const KvPoint& a, const KvPoint& b) noexcept  { return KvPoint::at (a.x - b.x, a.y - b.y); }
    inline KvPoint times (const KvPoint& a, float k) noexcept           { return KvPoint::at (a.x * k, a.y * k); }
    inline KvPoint mid (const KvPoint& a, const KvPoint& b) noexcept    { return KvPoint::at ((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f); }
    inline float distance (const KvPoint& a, const KvPoint& b) noexcept { return std::hypot (a.x - b.x, a.y - b.y); }

    /** The unit vector from a to b; zero when they meet. */
    inline KvPoint unit (const KvPoint& a, const KvPoint& b) noexcept
    {
        const float d = distance (a, b);
        return d > 0.0f ? KvPoint::at ((b.x - a.x) / d, (b.y - a.y) / d) : KvPoint::at (0.0f, 0.0f);
    }

    /** atan2 of the pointer about a centre, x first, as the tools measure turning. */
    inline float angleAbout (const KvPoint& centre, const KvPoint& p) noexcept
    {
        return std::atan2 (p.x - centre.x, p.y - centre.y);
    }

    /** The closed outline through a quad's corners in drawing order: 0, 2, 3, 1. */
    inline juce::Path quadOutline (const KvPoint& c0, const KvPoint& c2, const KvPoint& c3, const KvPoint& c1)
    {
        juce::Path path;
        path.startNewSubPath (c0.x, c0.y);
        path.lineTo (c2.x, c2.y);
        path.lineTo (c3.x, c3.y);
        path.lineTo (c1.x, c1.y);
        path.closeSubPath();
        return path;
    }
}
