/*
 * Sizes the fit's raster from a card's aspect and counts the cells set in it.
 */
#include "design/fit/FitGrid.h"

#include <cmath>

FitGrid FitGrid::forAspect (double aspect, bool spareX) noexcept
{
    FitGrid grid;
    grid.spareX = spareX;

    // Zero, negative, infinite and NaN aspects keep the default 160 x 160 grid.
    if (! (aspect > 0.0) || ! std::isfinite (aspect))
        return grid;

    // Halves round to even, as the default rounding mode does.
    const auto shortSide = [] (double cells)
    {
        return (int) juce::jmax ((double) shortestSide, std::nearbyint (juce::jmin (cells, (double) longSide)));
    };

    // Aspect 2 gives 160 x 80; aspect 20 would give 8 rows and is raised to 16.
    if (aspect >= 1.0)
        grid.rows = shortSide (longSide / aspect);
    else
        grid.columns = shortSide (longSide * aspect);

    return grid;
}

int FitGrid::countSet (const std::vector<juce::uint64>& cells) noexcept
{
    int count = 0;

    for (auto word : cells)
        count += __builtin_popcountll (word);

    return count;
}
