/*
 * Builds and evaluates maps of one normalised axis. A warp takes precedence over the points, and
 * with neither the map behaves as the identity.
 */
#include "design/fit/AxisMap.h"

#include <juce_core/juce_core.h>

namespace
{
    /** Spans covering at least this share of the axis are centred rather than moved. */
    constexpr float wholeAxis = 0.999f;

    // Floor for the length that slope() divides by, so points sharing an x cause no division by
    // zero.
    constexpr float shortestSegment = 1e-6f;
}

AxisMap AxisMap::linear (float offset, float scale)
{
    AxisMap result;
    result.points = { { 0.0f, offset }, { 1.0f, offset + scale } };
    return result;
}

AxisMap AxisMap::centred (float scale)
{
    return linear ((1.0f - scale) / 2.0f, scale);
}

AxisMap AxisMap::moveSpan (float start, float end, float scale)
{
    const auto s = juce::jlimit (0.0f, 1.0f, start);
    const auto length = juce::jlimit (s, 1.0f, end) - s;

    // Keeps 1 - length away from zero below; the negated test also catches NaN.
    if (! (length < wholeAxis))
        return centred (scale);

    // For span 0.2 to 0.6 at scale 0.5, the offset is 0.8 * 0.2 / 0.6 - 0.1 = 0.167. The span
    // lands on 0.267 to 0.467, leaving free space still split 1 : 2.
    return linear ((1.0f - scale * length) * s / (1.0f - length) - scale * s, scale);
}

const AxisMap& AxisMap::identity()
{
    // A function-local static is built once, even when two threads ask first at once.
    static const AxisMap map = linear (0.0f, 1.0f);
    return map;
}

AxisMap AxisMap::warped (std::shared_ptr<const Warp> warp)
{
    AxisMap result;
    result.warp = std::move (warp);
    return result;
}

size_t AxisMap::segmentAt (float x) const noexcept
{
    // Needs two points, or the unsigned subtraction wraps; callers check first. Positions outside
    // the points use the end segments, which extends them in a straight line.
    const auto last = points.size() - 2;

    for (size_t i = 0; i < last; ++i)
        if (x < points[i + 1].first)
            return i;

    return last;
}

float AxisMap::map (float x) const noexcept
{
    if (warp != nullptr)
        return warp->map (x);

    if (points.size() < 2)
        return x;

    const auto i = segmentAt (x);
    return points[i].second + (x - points[i].first) * slope (x);
}

float AxisMap::slope (float x) const noexcept
{
    if (warp != nullptr)
        return warp->slope (x);

    if (points.size() < 2)
        return 1.0f;

    const auto i = segmentAt (x);
    const auto d = juce::jmax (points[i + 1].first - points[i].first, shortestSegment);
    return (points[i + 1].second - points[i].second) / d;
}
