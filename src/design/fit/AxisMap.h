#pragma once

#include "design/fit/Warp.h"

#include <memory>
#include <utility>
#include <vector>

/**
    A map of the normalised spare coordinate: piecewise linear through its points, or the
    shared warp when one is set. A value: copies share the warp.
*/
struct AxisMap
{
    std::vector<std::pair<float, float>> points;    // x ascending, at least two
    std::shared_ptr<const Warp> warp;

    /** The two points (0, offset) and (1, offset + scale). */
    static AxisMap linear (float offset, float scale);

    /** The map of scale k that keeps the card's middle in the middle. */
    static AxisMap centred (float scale);

    /** The map that moves the span from start to end without changing its physical size,
        keeping the ratio of the free space before and after it. */
    static AxisMap moveSpan (float start, float end, float scale);

    /** The identity, built once for the whole process. */
    static const AxisMap& identity();

    /** A map that follows the warp. */
    static AxisMap warped (std::shared_ptr<const Warp> warp);

    float map (float x) const noexcept;
    float slope (float x) const noexcept;

    float operator() (float x) const noexcept   { return map (x); }

private:
    size_t segmentAt (float x) const noexcept;
};
