#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

/**
    Which canvas sizes a project may have. A millimetre size maps to pixels at up to
    150 pixels per inch, at most about four million pixels and 6000 on the longer side,
    with at least 64 on the shorter side; the pixels must then pass their own limits.
*/
namespace VeltraCanvasRule
{
    constexpr double minSideMM = 1.0, maxSideMM = 10000.0;
    constexpr int minSidePixels = 64, maxSidePixels = 6000;
    constexpr double maxPixels = 24000000.0;

    /** The pixel size of a millimetre size, or none when either size breaks the rule. */
    std::optional<juce::Point<int>> pixelSize (double widthMM, double heightMM);

    /** True when each side is 64 to 6000 pixels and the area at most 24,000,000 pixels. */
    bool pixelsAreUsable (juce::int64 width, juce::int64 height) noexcept;
}
