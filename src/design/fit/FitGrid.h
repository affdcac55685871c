#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/**
    The coarse raster of a card on which the preset fit judges artwork: at most 160 cells on
    the longer side and never fewer than 16 on a side. Cell (i, j) is column i, row j and bit
    i + j * columns of a cell set. A slice is the line of cells at one position along the
    spare axis (a column when spareX).
*/
struct FitGrid
{
    static constexpr int longSide = 160;
    static constexpr int shortestSide = 16;

    int columns = longSide;
    int rows = longSide;
    bool spareX = true;

    /** The grid of a card of the given aspect (width / height). */
    static FitGrid forAspect (double aspect, bool spareX) noexcept;

    /** N: cells along the spare axis. */
    int alongSpare() const noexcept     { return spareX ? columns : rows; }

    /** P: cells across the spare axis. */
    int acrossSpare() const noexcept    { return spareX ? rows : columns; }

    int cellCount() const noexcept      { return columns * rows; }
    int wordCount() const noexcept      { return (cellCount() + 63) / 64; }

    bool contains (int column, int row) const noexcept
    {
        return column >= 0 && row >= 0 && column < columns && row < rows;
    }

    /** The bit of the cell at slice s, position j across. */
    int bitAt (int slice, int across) const noexcept
    {
        return spareX ? slice + across * columns : across + slice * columns;
    }

    /** An empty cell set of this grid. */
    std::vector<juce::uint64> emptyCells() const    { return std::vector<juce::uint64> ((size_t) wordCount(), 0); }

    static bool isSet (const std::vector<juce::uint64>& cells, int bit) noexcept
    {
        return ((cells[(size_t) bit >> 6] >> (bit & 63)) & 1u) != 0;
    }

    static void set (std::vector<juce::uint64>& cells, int bit) noexcept
    {
        cells[(size_t) bit >> 6] |= juce::uint64 (1) << (bit & 63);
    }

    static void clear (std::vector<juce::uint64>& cells, int bit) noexcept
    {
        cells[(size_t) bit >> 6] &= ~(juce::uint64 (1) << (bit & 63));
    }

    /** Whether the cell at (column, row) is set; cells off the grid never are. */
    bool holds (const std::vector<juce::uint64>& cells, int column, int row) const noexcept
    {
        return contains (column, row) && isSet (cells, column + row * columns);
    }

    static int countSet (const std::vector<juce::uint64>& cells) noexcept;
};
