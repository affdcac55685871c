/*
 * Turns a canvas size in millimetres into pixels, with one scale for both sides so that the shape
 * is kept.
 */
#include "layers/VeltraCanvasRule.h"

#include <algorithm>
#include <cmath>

namespace VeltraCanvasRule
{
    namespace
    {
        constexpr double pixelBudget = 4000000.0;
        constexpr double maxPixelsPerMM = 150.0 / 25.4;

        bool sideIsUsable (double mm) noexcept
        {
            return std::isfinite (mm) && mm >= minSideMM && mm <= maxSideMM;
        }
    }

    bool pixelsAreUsable (juce::int64 width, juce::int64 height) noexcept
    {
        // 6000 by 4000 just passes; 6000 by 6000 fails on its area.
        return width >= minSidePixels && width <= maxSidePixels
            && height >= minSidePixels && height <= maxSidePixels
            && (double) width * (double) height <= maxPixels;
    }

    std::optional<juce::Point<int>> pixelSize (double widthMM, double heightMM)
    {
        if (! sideIsUsable (widthMM) || ! sideIsUsable (heightMM))
            return std::nullopt;

        // For 297 by 210 mm the three bounds are about 8.01, 20.2 and 5.91, so the last decides
        // and gives 1754 by 1240.
        auto s = std::min ({ std::sqrt (pixelBudget / (widthMM * heightMM)),
                             maxSidePixels / std::max (widthMM, heightMM),
                             maxPixelsPerMM });

        // The shorter side's minimum wins over every upper bound.
        s = std::max (s, minSidePixels / std::min (widthMM, heightMM));

        // nearbyint rounds halves to even in the default rounding mode.
        const auto width = (juce::int64) std::nearbyint (widthMM * s);
        const auto height = (juce::int64) std::nearbyint (heightMM * s);

        // The raised minimum can push the longer side out: 1000 by 1 mm gets scale 64, thus 64000
        // pixels, and is refused.
        if (! pixelsAreUsable (width, height))
            return std::nullopt;

        return juce::Point<int> ((int) width, (int) height);
    }
}
