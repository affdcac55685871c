/*
 * Measures where items lie on a card by drawing them into a bit grid and counting cells.
 * profileItem takes the item's path to card units, fills it into the grid, finds the box of its
 * set cells and derives chords, end zones, fill, interior and holes. isCardSized and isBand
 * classify an item from those numbers, while itemAt looks up a point in finished profiles.
 * cardCoverage merges the cells of several items to tell whether the artwork leaves gaps. A
 * profile without cells fails both classifications and is skipped in lookups.
 */
#include "design/fit/VeltraPresetFit.h"
#include "design/VeltraDesignItemGeometry.h"

#include <algorithm>
#include <cmath>

namespace VeltraPresetFit
{
namespace
{
    /** Antialiased coverage (of 255) above which a cell counts as covered. */
    constexpr int coveredLevel = 96;

    /** Paths reaching further than this many cells off the grid are not measured: nothing
        that far away can matter, and the rasteriser works in fixed point. */
    constexpr float farOffGrid = 1.0e5f;

    /** Share of the spare axis searched for chords at either end of the interior. */
    constexpr double zoneShare = 0.06;

    bool isFinite (juce::Rectangle<float> r) noexcept
    {
        return std::isfinite (r.getX()) && std::isfinite (r.getY()) && std::isfinite (r.getRight()) && std::isfinite (r.getBottom());
    }

    /** The item's outline on the card in card units, or its placement rectangle where it has none. */
    juce::Path measuredPath (VeltraDesignItem& item, const FitCard& card)
    {
        const auto toCard = VeltraDesignItemGeometry::sheetTransform (item, card.width, card.height);
        juce::Path path;

        if (! VeltraDesignItemGeometry::isPlaceholder (item))
        {
            path = VeltraDesignItemGeometry::effectiveOutline (item);
            path.applyTransform (toCard);
        }

        const auto bounds = path.getBounds();

        // An outline whose box is flat in either direction gives nothing to fill, so the item's
        // unit square, placed by the same transform, stands in for it.
        if (path.isEmpty() || bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
        {
            path.clear();
            path.addRectangle (0.0f, 0.0f, 1.0f, 1.0f);
            path.applyTransform (toCard);
        }

        return path;
    }

    /** Fills the path into a one-channel image of the grid's size and sets the covered cells. */
    void rasterise (const juce::Path& path, const FitCard& card, const FitGrid& grid, ItemProfile& profile)
    {
        const auto toGrid = juce::AffineTransform::scale ((float) (grid.columns / card.width), (float) (grid.rows / card.height));
        const auto bounds = path.getBoundsTransformed (toGrid);

        // Leaving here keeps the cells empty, and profileItem then stops after the span and reach.
        if (! isFinite (bounds) || bounds.getX() < -farOffGrid || bounds.getY() < -farOffGrid
             || bounds.getRight() > farOffGrid || bounds.getBottom() > farOffGrid)
            return;

        juce::Image image (juce::Image::SingleChannel, grid.columns, grid.rows, true, juce::SoftwareImageType());

        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.fillPath (path, toGrid);
        }

        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

        const auto setCellsAbove = [&] (int level)
        {
            for (int row = 0; row < grid.rows; ++row)
                for (int column = 0; column < grid.columns; ++column)
                    if (*pixels.getPixelPointer (column, row) > level)
                        FitGrid::set (profile.cells, column + row * grid.columns);

            profile.cellCount = FitGrid::countSet (profile.cells);
        };

        setCellsAbove (coveredLevel);

        // A hairline never covers a cell well, yet it is still there.
        if (profile.cellCount == 0)
            setCellsAbove (0);
    }

    // Needs at least one set cell: the box starts at the far end of the grid and shrinks onto the
    // cells, so with none it would stay there. Its corners are inclusive. Gaps do not count as
    // used: cells in columns 2 and 5 alone give a box from 2 to 5 but a columnsUsed of 2.
    void measureBox (const FitGrid& grid, ItemProfile& profile)
    {
        std::vector<bool> columnUsed ((size_t) grid.columns, false), rowUsed ((size_t) grid.rows, false);
        profile.boxX0 = grid.columns;
        profile.boxY0 = grid.rows;

        for (int row = 0; row < grid.rows; ++row)
        {
            for (int column = 0; column < grid.columns; ++column)
            {
                if (! grid.holds (profile.cells, column, row))
                    continue;

                columnUsed[(size_t) column] = rowUsed[(size_t) row] = true;
                profile.boxX0 = juce::jmin (profile.boxX0, column);
                profile.boxY0 = juce::jmin (profile.boxY0, row);
                profile.boxX1 = juce::jmax (profile.boxX1, column);
                profile.boxY1 = juce::jmax (profile.boxY1, row);
            }
        }

        profile.columnsUsed = (int) std::count (columnUsed.begin(), columnUsed.end(), true);
        profile.rowsUsed = (int) std::count (rowUsed.begin(), rowUsed.end(), true);

        // The extent is measured at right angles to the spare axis, so it counts in rows when the
        // spare axis is x.
        if (grid.spareX)
        {
            profile.extentFirst = profile.boxY0;
            profile.extentLast = profile.boxY1;
        }
        else
        {
            profile.extentFirst = profile.boxX0;
            profile.extentLast = profile.boxX1;
        }
    }

    /** How many positions across the spare axis hold a set cell in any slice first..last. */
    int positionsWithCells (const FitGrid& grid, const ItemProfile& profile, int first, int last)
    {
        int count = 0;

        for (int across = 0; across < grid.acrossSpare(); ++across)
        {
            for (int slice = first; slice <= last; ++slice)
            {
                if (FitGrid::isSet (profile.cells, grid.bitAt (slice, across)))
                {
                    ++count;
                    break;
                }
            }
        }

        return count;
    }

    // Floods the empty cells inwards from the box's border; empty cells the flood never reaches
    // are enclosed. The result is a number of cells, not of separate holes: a ring one cell thick
    // filling a 5 by 5 box gives 9. The flood does not step diagonally, so walls touching only at
    // their corners still hold it back.
    int countHoles (const FitGrid& grid, const ItemProfile& profile)
    {
        const auto w = profile.boxWidth(), h = profile.boxHeight();
        std::vector<bool> reached ((size_t) (w * h), false);
        std::vector<int> pending;

        const auto visit = [&] (int x, int y)
        {
            if (x < 0 || y < 0 || x >= w || y >= h)
                return;

            const auto index = (size_t) (x + y * w);

            if (reached[index] || grid.holds (profile.cells, profile.boxX0 + x, profile.boxY0 + y))
                return;

            reached[index] = true;
            pending.push_back ((int) index);
        };

        for (int x = 0; x < w; ++x)
        {
            visit (x, 0);
            visit (x, h - 1);
        }

        for (int y = 0; y < h; ++y)
        {
            visit (0, y);
            visit (w - 1, y);
        }

        while (! pending.empty())
        {
            const auto index = pending.back();
            pending.pop_back();
            const auto x = index % w, y = index / w;
            visit (x - 1, y);
            visit (x + 1, y);
            visit (x, y - 1);
            visit (x, y + 1);
        }

        int holes = 0;

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (! reached[(size_t) (x + y * w)] && ! grid.holds (profile.cells, profile.boxX0 + x, profile.boxY0 + y))
                    ++holes;

        return holes;
    }

    float interiorShare (const FitGrid& grid, const ItemProfile& profile)
    {
        const auto range = [] (int start, int length)
        {
            const auto first = start + (int) (0.2 * length);
            // A length of 10 from 0 gives 2 to 8, the middle 60 percent. A length of 1 would give
            // an empty range, so the end is kept at least one past the start and the division
            // below never meets zero.
            return juce::Range<int> (first, juce::jmax (start + (int) (0.8 * length), first + 1));
        };

        const auto columns = range (profile.boxX0, profile.boxWidth());
        const auto rows = range (profile.boxY0, profile.boxHeight());
        int set = 0;

        for (int row = rows.getStart(); row < rows.getEnd(); ++row)
            for (int column = columns.getStart(); column < columns.getEnd(); ++column)
                if (grid.holds (profile.cells, column, row))
                    ++set;

        return (float) set / (float) (columns.getLength() * rows.getLength());
    }
}

//==============================================================================
ItemProfile profileItem (VeltraDesignItem& item, int cardIndex, const FitCard& card, const FitGrid& grid)
{
    ItemProfile profile;
    profile.item = &item;
    profile.card = cardIndex;
    profile.cells = grid.emptyCells();

    const auto path = measuredPath (item, card);
    const auto bounds = path.getBounds();
    const auto n = grid.alongSpare();

    // The span comes from the exact path, not the cells, so it is set even for an item that covers
    // none, and it can run past 0 or 1 where the item overhangs.
    profile.spanStart = grid.spareX ? (float) (bounds.getX() / card.width) : (float) (bounds.getY() / card.height);
    profile.spanEnd = grid.spareX ? (float) (bounds.getRight() / card.width) : (float) (bounds.getBottom() / card.height);

    // This card's own interior slices; borders past the whole card behave like the whole card.
    const auto near = juce::jlimit (0.0f, 1.0f, card.nearBorder (grid.spareX));
    const auto far = juce::jlimit (0.0f, 1.0f, card.farBorder (grid.spareX));
    // Picks a slice just inside either border, with one slice of clearance. With n = 80 and both
    // borders 0.125, f is 10 + 1 = 11 and l is 80 - 10 - 2 = 68, both 11 slices from their end.
    // The limits keep them on the grid when a border takes up the whole axis.
    const auto f = juce::jlimit (0, n - 1, (int) std::floor (near * (float) n) + 1);
    const auto l = juce::jlimit (0, n - 1, n - (int) std::floor (far * (float) n) - 2);
    profile.reachNear = profile.spanStart <= (float) (f + 1) / (float) n;
    profile.reachFar = profile.spanEnd >= (float) l / (float) n;

    rasterise (path, card, grid, profile);

    if (! profile.hasCells())
        return profile;

    measureBox (grid, profile);

    for (int across = 0; across < grid.acrossSpare(); ++across)
    {
        profile.chordsNear += FitGrid::isSet (profile.cells, grid.bitAt (f, across)) ? 1 : 0;
        profile.chordsFar += FitGrid::isSet (profile.cells, grid.bitAt (l, across)) ? 1 : 0;
    }

    // The zones run from the card's edge to o slices inwards of f or l. For n = 80 with f = 11 and
    // l = 68, o is 4.8 rounded to 5, giving slices 0 to 16 and 63 to 79. A rail that misses slice
    // f or l itself is still seen this way.
    const auto o = (int) std::nearbyint (zoneShare * n);
    const auto nearEnd = juce::jmin (f + o, n - 1);
    const auto farStart = l - o < 1 ? 0 : l - o;
    profile.zonesNear = positionsWithCells (grid, profile, 0, nearEnd);
    profile.zonesFar = positionsWithCells (grid, profile, farStart, n - 1);

    profile.fill = (float) profile.cellCount / (float) (profile.boxWidth() * profile.boxHeight());
    profile.interior = interiorShare (grid, profile);
    profile.holes = countHoles (grid, profile);
    return profile;
}

// The item must span nine tenths of the grid both ways, have enclosed holes over a tenth of its
// box and have something in its middle. A solid plate fails for its lack of holes, a bare thin
// frame for its empty interior.
bool isCardSized (const ItemProfile& profile, const FitGrid& grid) noexcept
{
    const auto w = profile.boxWidth(), h = profile.boxHeight();

    return profile.hasCells()
        && w >= 0.9 * grid.columns
        && h >= 0.9 * grid.rows
        && profile.holes >= 0.1 * w * h
        && profile.interior >= 0.05f;
}

bool isBand (const ItemProfile& profile, const FitGrid&) noexcept
{
    if (! profile.hasCells())
        return false;

    // A solid shape with windows is artwork, not a bar.
    if (profile.fill >= 0.5f && profile.holes >= 0.05 * profile.cellCount)
        return false;

    const auto extent = profile.extent();
    // One end's chord must reach a fifth of the extent: 42 gives 8.4, so 9. Extents up to 10 are
    // held at 2. The other end needs just two cells, so a tapering bar still passes.
    auto lim = (int) std::ceil (0.2 * extent);

    if (lim < 3)
        lim = 2;

    const auto spansInterior = (profile.chordsNear >= lim && profile.chordsFar >= 2)
                            || (profile.chordsNear >= 2 && profile.chordsFar >= lim);

    const auto thinOpenFrame = profile.fill < 0.5f && profile.interior < 0.05f
                            && profile.zonesNear >= 0.7 * extent && profile.zonesFar >= 0.7 * extent;

    return spansInterior || thinOpenFrame;
}

// Searches growing squares around the point's cell, trying the listed items at one radius before
// widening. An exact hit thus beats a near miss of an earlier item, and at equal radius the
// earlier entry in searched wins. Returns -1 when nothing lies within two cells.
int itemAt (const FitGrid& grid, const std::vector<ItemProfile>& profiles, const std::vector<int>& searched,
            int cardIndex, float x, float y)
{
    if (! std::isfinite (x) || ! std::isfinite (y))
        return -1;

    // Clamping first keeps the cast to int in range. The limits lie further outside the grid than
    // the search radius of 2 can bridge, so a far-off point is not pulled onto an edge cell.
    const auto column = (int) juce::jlimit (-4.0f, (float) grid.columns + 4.0f, std::floor (x * (float) grid.columns));
    const auto row = (int) juce::jlimit (-4.0f, (float) grid.rows + 4.0f, std::floor (y * (float) grid.rows));

    for (int radius = 0; radius <= 2; ++radius)
    {
        for (auto index : searched)
        {
            const auto& profile = profiles[(size_t) index];

            if (profile.card != cardIndex || ! profile.hasCells())
                continue;

            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx)
                    if (grid.holds (profile.cells, column + dx, row + dy))
                        return index;
        }
    }

    return -1;
}

// True when the visible artwork leaves more than a twentieth of its own box open, or has been cut
// away entirely. A card with no artwork or no usable size gives false.
bool cardCoverage (const FitCard& card)
{
    if (card.items == nullptr || ! (card.width > 0.0) || ! (card.height > 0.0))
        return false;

    const auto grid = FitGrid::forAspect (card.width / card.height, true);
    auto mask = grid.emptyCells();
    bool anyArtwork = false;

    for (auto& item : *card.items)
    {
        if (! item.visible || item.engraveLayer || VeltraDesignItemGeometry::isPlaceholder (item))
            continue;

        const auto profile = profileItem (item, 0, card, grid);

        // Items apply in list order, so a cut removes only what came before it: 1100 followed by a
        // cut of 0110 leaves 1000, and later artwork may fill the gap again.
        for (size_t w = 0; w < mask.size(); ++w)
            mask[w] = item.subtract ? (mask[w] & ~profile.cells[w]) : (mask[w] | profile.cells[w]);

        anyArtwork = anyArtwork || ! item.subtract;
    }

    if (! anyArtwork)
        return false;

    ItemProfile covered;
    covered.cells = std::move (mask);
    covered.cellCount = FitGrid::countSet (covered.cells);

    if (covered.cellCount == 0)
        return true;

    measureBox (grid, covered);
    // In a 10 by 10 box, 94 covered cells give true and 95 give false.
    return 0.95 * covered.boxWidth() * covered.boxHeight() > covered.cellCount;
}
}
