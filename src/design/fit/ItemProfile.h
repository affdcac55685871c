#pragma once

#include "design/VeltraDesignItem.h"
#include "design/fit/FitGrid.h"

#include <limits>
#include <vector>

/** How one item covers the fit grid: which cells, how solid and hollow it is, how far it runs
    along the spare axis and how it meets the card's border bands. */
struct ItemProfile
{
    VeltraDesignItem* item = nullptr;
    int card = 0;
    std::vector<juce::uint64> cells;
    int cellCount = 0;
    int columnsUsed = 0, rowsUsed = 0;
    int extentFirst = std::numeric_limits<int>::max();  // across the spare axis
    int extentLast = -1;
    float spanStart = 0.0f, spanEnd = 0.0f;             // along the spare axis, card fractions
    bool reachNear = false, reachFar = false;
    int chordsNear = 0, chordsFar = 0, zonesNear = 0, zonesFar = 0;
    float fill = 0.0f, interior = 0.0f;
    int holes = 0;
    int boxX0 = 0, boxY0 = 0, boxX1 = -1, boxY1 = -1;
    int cluster = -1;

    bool hasCells() const noexcept      { return cellCount > 0; }

    /** The extent across the spare axis in cells; 0 without cells. */
    int extent() const noexcept         { return hasCells() ? extentLast - extentFirst + 1 : 0; }

    int boxWidth() const noexcept       { return boxX1 - boxX0 + 1; }
    int boxHeight() const noexcept      { return boxY1 - boxY0 + 1; }

    /** The box's first and last slice along the spare axis, and its length there. */
    int boxStart (const FitGrid& grid) const noexcept   { return grid.spareX ? boxX0 : boxY0; }
    int boxEnd (const FitGrid& grid) const noexcept     { return grid.spareX ? boxX1 : boxY1; }
    int boxLength (const FitGrid& grid) const noexcept  { return boxEnd (grid) - boxStart (grid) + 1; }
};
