/*
 * Moves artwork along one axis so a design keeps its look on a card of another shape. An Analysis
 * object carries the shared state: the cards, which are edited in place, the shrink factor k, the
 * grid, and the profiles and clusters that later steps refer to by index. The full path measures
 * items into profiles, warps everything if one is card-sized, and otherwise makes each band its
 * own cluster and joins the remaining items by overlap, contact and bridges. Each cluster then
 * gets one AxisMap, which is applied to its items. Bridges come after the items because they look
 * up the cluster number stored in each profile; openings move on their own.
 */
#include "design/fit/VeltraPresetFit.h"
#include "design/fit/FitCluster.h"
#include "design/fit/FitEdge.h"
#include "design/fit/VeltraFitTrace.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace VeltraPresetFit
{
namespace
{
    using Clock = std::chrono::steady_clock;

    // The class of a slice along the spare axis picks its slope in pointsMap: rigid slices get k,
    // while the other two share the room that is left.
    enum SliceClass
    {
        gapSlice = 0,
        stretchSlice = 1,
        rigidSlice = 2
    };

    /** Stretching beyond this slope distorts more than warping does. */
    constexpr double steepestStretch = 4.0;

    /** Joins scoring below this are not recorded. */
    constexpr float weakestJoin = 0.05f;

    /** The score of items that merely touch or share a cell on one card. */
    constexpr float touchingScore = 0.1f;

    // The clock is steady, so a change of the system time cannot distort the figure.
    double millisecondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    // Line breaks in a name become spaces, which keeps each profile and each cluster on a single
    // line of the trace.
    juce::String traceName (const VeltraDesignItem& item)
    {
        return item.name.replaceCharacters ("\r\n", "  ");
    }

    // Returns a reference into the bridge, so callers can read an end and write it back without
    // knowing which axis is spare.
    float& spareOf (VeltraSheetBridge& bridge, bool spareX, bool firstEnd)
    {
        if (firstEnd)
            return spareX ? bridge.x1 : bridge.y1;

        return spareX ? bridge.x2 : bridge.y2;
    }

    // Null bridge lists are skipped, and the function gets a mutable bridge, so changes land in
    // the card's own data.
    template <typename Function>
    void forEachBridge (FitCard& card, Function&& function)
    {
        for (auto* bridges : card.bridgeLists)
            if (bridges != nullptr)
                for (auto& bridge : *bridges)
                    function (bridge);
    }

    // A border that is NaN or infinite counts as none; otherwise one bad card would spoil bmax and
    // the slice numbers derived from it.
    float validBorder (float border) noexcept
    {
        return std::isfinite (border) ? juce::jlimit (0.0f, 1.0f, border) : 0.0f;
    }

    //==============================================================================
    /** What one call of the fit works with. */
    struct Analysis
    {
        // Going from aspect 1.5 to 2.0 gives spareX = true and k = 0.75; from 2.0 to 1.5 it gives
        // spareX = false and again 0.75, so k never exceeds 1. Members initialise in the order
        // they are declared, so spareX has to stay ahead of grid, and grid ahead of n.
        Analysis (std::vector<FitCard>& cardsToFit, double authored, double targetAspect)
            : cards (cardsToFit),
              target (targetAspect),
              spareX (targetAspect / authored > 1.0),
              k ((float) juce::jmin (targetAspect / authored, authored / targetAspect)),
              grid (FitGrid::forAspect (authored, spareX)),
              n (grid.alongSpare())
        {
            // The widest border on either side of any card sets one band for all of them, because
            // clusters can span several cards and share a single map.
            for (const auto& card : cards)
                bmax = juce::jmax (bmax, validBorder (card.nearBorder (spareX)), validBorder (card.farBorder (spareX)));

            // With n = 100 and bmax = 0.055, borderCells is 5, firstInterior 6 and lastInterior
            // 93, so slices 0 to 5 and 94 to 99 are border. The clamps keep both limits on the
            // grid when borders are very wide.
            const auto borderCells = (int) std::floor (bmax * (float) n);
            firstInterior = juce::jmin (borderCells + 1, n - 1);
            lastInterior = juce::jlimit (0, n - 1, n - 2 - borderCells);
            bandWidth = 2.0f * bmax + 4.0f / (float) n;
        }

        // Built on first use and then shared, so every cluster or card that falls back to warping
        // uses the same Warp.
        std::shared_ptr<const Warp> sharedWarp()
        {
            if (warp == nullptr)
                warp = std::make_shared<const Warp> (k, bandWidth);

            return warp;
        }

        bool isBorderSlice (int slice) const noexcept    { return slice < firstInterior || slice > lastInterior; }

        std::vector<FitCard>& cards;
        // Taken at construction, so the traced times include measuring the profiles.
        const Clock::time_point start = Clock::now();
        const double target;
        const bool spareX;
        const float k;
        const FitGrid grid;
        const int n;
        float bmax = 0.0f;
        int firstInterior = 0, lastInterior = 0;
        float bandWidth = 0.0f;
        std::shared_ptr<const Warp> warp;
        VeltraFitTrace trace;

        std::vector<ItemProfile> profiles;
        // Indices into profiles of the items that are not bands; joins and bridge lookups for
        // clustering search only these.
        std::vector<int> grouped;
        // Bands come first, one cluster each, followed by the joined groups. A cluster's position
        // here is the number stored in ItemProfile::cluster.
        std::vector<FitCluster> clusters;
    };

    //==============================================================================
    void centreCards (Analysis& fit)
    {
        // One map serves all cards, so artwork that lines up across cards still does afterwards.
        const auto map = AxisMap::centred (fit.k);

        for (auto& card : fit.cards)
        {
            if (card.hasItems())
                for (auto& item : *card.items)
                    mapItem (item, map, fit.spareX, fit.target, card.width, card.height);

            forEachBridge (card, [&] (VeltraSheetBridge& bridge)
            {
                for (auto end : { true, false })
                    spareOf (bridge, fit.spareX, end) = map (spareOf (bridge, fit.spareX, end));
            });

            if (card.openings != nullptr)
            {
                for (auto& opening : *card.openings)
                {
                    auto& start = fit.spareX ? opening.x : opening.y;
                    auto& size = fit.spareX ? opening.w : opening.h;
                    start = map (start);
                    // The new card is 1/k times longer on the spare axis relative to the other, so
                    // a size of 0.4 with k = 0.75 becomes 0.3 and keeps its proportions.
                    size *= fit.k;
                }
            }
        }
    }

    // Profiles are added card by card in item order. Later steps hold indices and pointers into
    // this vector, so it must not grow once this is done.
    void measureProfiles (Analysis& fit)
    {
        for (size_t c = 0; c < fit.cards.size(); ++c)
        {
            const auto& card = fit.cards[c];

            if (card.hasItems())
                for (auto& item : *card.items)
                    fit.profiles.push_back (profileItem (item, (int) c, card, fit.grid));
        }
    }

    void traceProfiles (const Analysis& fit, double authored)
    {
        juce::String block;
        block << "fit authored=" << juce::String (authored) << " target=" << juce::String (fit.target)
              << " spareX=" << (fit.spareX ? 1 : 0) << " k=" << juce::String (fit.k) << "\n";

        for (const auto& p : fit.profiles)
        {
            block << "  g" << p.card << " '" << traceName (*p.item) << "'" << (p.item->subtract ? " cut" : "")
                  << " type=" << p.item->kind << " cells=" << p.cellCount
                  << " box=" << p.boxX0 << "," << p.boxY0 << "-" << p.boxX1 << "," << p.boxY1
                  << " fill=" << juce::String (p.fill, 2) << " interior=" << juce::String (p.interior, 2)
                  << " holes=" << p.holes << " chords=" << p.chordsNear << "/" << p.chordsFar
                  << " zones=" << p.zonesNear << "/" << p.zonesFar << " extent=" << p.extent()
                  << " reach=" << (p.reachNear ? 1 : 0) << (p.reachFar ? 1 : 0)
                  << " band=" << (isBand (p, fit.grid) ? 1 : 0) << " card=" << (isCardSized (p, fit.grid) ? 1 : 0) << "\n";
        }

        // The whole block goes out in one append rather than line by line.
        fit.trace.append (block);
    }

    //==============================================================================
    bool boxesTouch (const ItemProfile& a, const ItemProfile& b) noexcept
    {
        // The added 1 lets neighbouring boxes count as touching: one ending at column 4 touches
        // one starting at column 5, but not one starting at column 6.
        return a.boxX1 + 1 >= b.boxX0 && b.boxX1 + 1 >= a.boxX0
            && a.boxY1 + 1 >= b.boxY0 && b.boxY1 + 1 >= a.boxY0;
    }

    int sharedCells (const ItemProfile& a, const ItemProfile& b, const FitGrid& grid) noexcept
    {
        const auto firstRow = juce::jmax (a.boxY0, b.boxY0), lastRow = juce::jmin (a.boxY1, b.boxY1);

        if (firstRow > lastRow)
            return 0;

        // Counts whole 64-bit words: with 100 columns, rows 2 to 3 are bits 200 to 399, hence
        // words 3 to 6. The end words also hold bits of rows outside the common range, but there
        // at least one item has no cells, so the AND clears them.
        const auto firstWord = (size_t) (firstRow * grid.columns) / 64;
        const auto lastWord = (size_t) ((lastRow + 1) * grid.columns - 1) / 64;
        int shared = 0;

        for (auto w = firstWord; w <= lastWord; ++w)
            shared += __builtin_popcountll (a.cells[w] & b.cells[w]);

        return shared;
    }

    /** How much of s's extent lies right against l, by columns (l at, above or below) and by
        rows (l at, left or right), whichever is larger. */
    float contactShare (const ItemProfile& s, const ItemProfile& l, const FitGrid& grid)
    {
        int columnsInContact = 0, rowsInContact = 0;

        for (int column = s.boxX0; column <= s.boxX1; ++column)
        {
            for (int row = s.boxY0; row <= s.boxY1; ++row)
            {
                if (grid.holds (s.cells, column, row)
                     && (grid.holds (l.cells, column, row) || grid.holds (l.cells, column, row - 1) || grid.holds (l.cells, column, row + 1)))
                {
                    ++columnsInContact;
                    // One touching cell is enough for a column; without the break a column would
                    // count several times and the share could pass 1.
                    break;
                }
            }
        }

        for (int row = s.boxY0; row <= s.boxY1; ++row)
        {
            for (int column = s.boxX0; column <= s.boxX1; ++column)
            {
                if (grid.holds (s.cells, column, row)
                     && (grid.holds (l.cells, column, row) || grid.holds (l.cells, column - 1, row) || grid.holds (l.cells, column + 1, row)))
                {
                    ++rowsInContact;
                    break;
                }
            }
        }

        // If 6 of 10 used columns and 1 of 4 used rows touch, the result is 0.6. Dividing by the
        // used columns and rows rather than the box size leaves out empty ones, and the minimum of
        // 1 avoids a division by zero.
        return juce::jmax ((float) columnsInContact / (float) juce::jmax (s.columnsUsed, 1),
                           (float) rowsInContact / (float) juce::jmax (s.rowsUsed, 1));
    }

    // Scores how strongly two items belong together, as a share of the smaller one: 20 shared
    // cells out of 50 give 0.4. Both need cells, since the smaller count is the divisor;
    // candidateJoins filters out the rest.
    float joinScore (const ItemProfile& a, const ItemProfile& b, const FitGrid& grid)
    {
        const auto& s = b.cellCount < a.cellCount ? b : a;
        const auto& l = &s == &a ? b : a;
        const auto shared = sharedCells (a, b, grid);
        const auto overlap = (float) shared / (float) s.cellCount;

        // A cut on one card lying over the artwork of another: only a near-cover counts.
        if (l.item->subtract && ! s.item->subtract && a.card != b.card)
            return overlap >= 0.9f && l.fill < 0.9f ? overlap : 0.0f;

        auto score = overlap;

        // With little overlap, contact along at least half of the smaller item scores 0.05 to 0.1,
        // which is just enough to be recorded. On the same card a single shared or touching cell
        // lifts the score to touchingScore, while items on different cards need real overlap or
        // long contact.
        if (overlap < 0.1f)
        {
            const auto contact = contactShare (s, l, grid);

            if (contact >= 0.5f)
                score = 0.1f * contact;

            if (a.card == b.card && (shared > 0 || contact > 0.0f) && score < touchingScore)
                score = touchingScore;
        }

        return score;
    }

    // Compares each pair of grouped items once, with the cheap box test ahead of the cell counts.
    // The lower profile index goes first in every join, which the bridge joins below reproduce
    // with jmin and jmax.
    std::vector<FitEdge> candidateJoins (Analysis& fit)
    {
        std::vector<FitEdge> joins;

        for (size_t i = 0; i < fit.grouped.size(); ++i)
        {
            const auto& a = fit.profiles[(size_t) fit.grouped[i]];

            if (! a.hasCells())
                continue;

            for (size_t j = i + 1; j < fit.grouped.size(); ++j)
            {
                const auto& b = fit.profiles[(size_t) fit.grouped[j]];

                if (! b.hasCells() || ! boxesTouch (a, b))
                    continue;

                const auto score = joinScore (a, b, fit.grid);

                if (score >= weakestJoin)
                    joins.push_back ({ score, fit.grouped[i], fit.grouped[j] });
            }
        }

        // A bridge holds the items at its two ends together.
        for (size_t c = 0; c < fit.cards.size(); ++c)
        {
            forEachBridge (fit.cards[c], [&] (VeltraSheetBridge& bridge)
            {
                // The search covers only grouped items, so a bridge that ends on a band does not
                // tie the band to other artwork. A result of -1 at either end, or the same item at
                // both, adds no join.
                const auto i1 = itemAt (fit.grid, fit.profiles, fit.grouped, (int) c, bridge.x1, bridge.y1);
                const auto i2 = itemAt (fit.grid, fit.profiles, fit.grouped, (int) c, bridge.x2, bridge.y2);

                if (i1 >= 0 && i2 >= 0 && i1 != i2)
                    joins.push_back ({ 1.0f, juce::jmin (i1, i2), juce::jmax (i1, i2) });
            });
        }

        return joins;
    }

    // Merges joined items with a parent table. Every join passed in is honoured, so the sort order
    // decides which root survives and how members are listed, not which items end up together.
    void formClusters (Analysis& fit, std::vector<FitEdge> joins)
    {
        std::stable_sort (joins.begin(), joins.end(), [] (const FitEdge& x, const FitEdge& y)
        {
            if (x.score != y.score)   return x.score > y.score;
            if (x.first != y.first)   return x.first > y.first;
            return x.second > y.second;
        });

        // Sized for all profiles so that profile indices work directly, but only grouped entries
        // are set up; a join must therefore never name a band.
        std::vector<int> parent (fit.profiles.size());
        std::vector<std::vector<int>> members (fit.profiles.size());

        for (auto index : fit.grouped)
        {
            parent[(size_t) index] = index;
            members[(size_t) index] = { index };
        }

        const auto root = [&parent] (int x)
        {
            while (parent[(size_t) x] != x)
                x = parent[(size_t) x];

            return x;
        };

        for (const auto& join : joins)
        {
            const auto ra = root (join.first), rb = root (join.second);

            if (ra == rb)
                continue;

            // The two roots differ here, so these are separate vectors and the insert cannot read
            // from the one it is growing.
            auto& into = members[(size_t) ra];
            auto& from = members[(size_t) rb];
            into.insert (into.end(), from.begin(), from.end());
            from.clear();
            parent[(size_t) rb] = ra;
        }

        // Only roots still hold members. An item without joins is its own root and becomes a
        // cluster of one.
        for (auto index : fit.grouped)
        {
            if (parent[(size_t) index] == index)
            {
                FitCluster cluster;
                cluster.members = std::move (members[(size_t) index]);
                fit.clusters.push_back (std::move (cluster));
            }
        }
    }

    //==============================================================================
    /** Cells of the profile in one slice, counted within its own extent across. */
    int cellsInSlice (const ItemProfile& p, const FitGrid& grid, int slice)
    {
        int count = 0;

        // A profile without cells keeps its starting extent, first above last, so the loop does
        // not run and the count is 0.
        for (int across = p.extentFirst; across <= p.extentLast; ++across)
            count += FitGrid::isSet (p.cells, grid.bitAt (slice, across)) ? 1 : 0;

        return count;
    }

    /** Positions across the slice at which some profile has a cell. */
    int sliceCoverage (const std::vector<const ItemProfile*>& members, const FitGrid& grid, int slice)
    {
        int coverage = 0;

        for (int across = 0; across < grid.acrossSpare(); ++across)
        {
            for (const auto* p : members)
            {
                if (FitGrid::isSet (p->cells, grid.bitAt (slice, across)))
                {
                    ++coverage;
                    // Counts a position once however many members cover it, so overlapping items
                    // cannot make up for a hole elsewhere.
                    break;
                }
            }
        }

        return coverage;
    }

    // Turns each run of equal classes into one straight segment. With n = 10, k = 0.5, four rigid
    // slices and six gaps of slope 8/6, the points are 0 > 0, 0.4 > 0.2 and 1 > 1.
    AxisMap pointsMap (const Analysis& fit, const std::vector<int>& classes, double stretchSlope, double gapSlope)
    {
        AxisMap map;
        map.points.push_back ({ 0.0f, 0.0f });
        double y = 0.0;

        for (int s0 = 0; s0 < fit.n;)
        {
            auto s1 = s0 + 1;

            while (s1 < fit.n && classes[(size_t) s1] == classes[(size_t) s0])
                ++s1;

            const auto slope = classes[(size_t) s0] == rigidSlice ? (double) fit.k
                             : classes[(size_t) s0] == stretchSlice ? stretchSlope : gapSlope;
            y += (s1 - s0) * slope / fit.n;
            map.points.push_back ({ (float) s1 / (float) fit.n, (float) y });
            s0 = s1;
        }

        // Rounding in the running sum could leave the end slightly off 1, so the last point is set
        // exactly and the card's edge stays put.
        map.points.back() = { 1.0f, 1.0f };
        return map;
    }

    // Chooses how one cluster gives way along the spare axis: each slice is classed, then the
    // slopes are set so that the whole still covers 0 to 1. If that would stretch artwork too
    // steeply, it moves the excess into the gaps or falls back to a centred or warped map.
    AxisMap clusterMap (Analysis& fit, const FitCluster& cluster)
    {
        std::vector<const ItemProfile*> members;

        for (auto index : cluster.members)
            if (fit.profiles[(size_t) index].hasCells())
                members.push_back (&fit.profiles[(size_t) index]);

        bool allFullSheet = true;
        int eFirst = std::numeric_limits<int>::max(), eLast = -1, largest = 0;

        for (const auto* p : members)
        {
            allFullSheet = allFullSheet && fit.cards[(size_t) p->card].fullSheet;
            eFirst = juce::jmin (eFirst, p->extentFirst);
            eLast = juce::jmax (eLast, p->extentLast);
            largest = juce::jmax (largest, p->cellCount);
        }

        const auto d = (double) eLast - (double) eFirst + 1.0;
        // Slices can qualify for stretching by shape only when the cluster spans at least 70% of
        // the other axis: on a grid 40 across, an extent of 30 qualifies and 25 does not.
        const auto wide = d >= 0.7 * fit.grid.acrossSpare() && eLast >= 0;

        std::vector<int> classes ((size_t) fit.n, gapSlice);
        int nStretch = 0, nGap = 0;

        for (int s = 0; s < fit.n; ++s)
        {
            auto covered = false, solid = wide;

            for (const auto* p : members)
            {
                if (s < p->boxStart (fit.grid) || s > p->boxEnd (fit.grid))
                    continue;

                // Being inside a member's box is enough, even where the slice is empty, so a hole
                // within an item stays rigid instead of opening up like a gap.
                covered = true;

                if (! solid)
                    continue;

                const auto count = cellsInSlice (*p, fit.grid, s);
                const auto e = p->extent();
                const auto length = p->boxLength (fit.grid);

                // One unsuitable member makes the slice rigid: text, a loosely filled item, a
                // slice that is not nearly full across, or a piece that is both short and longer
                // across than along. With n = 100, an item 8 long and 30 across is such a piece.
                if (count == 0 || p->fill < 0.9f || (length < 0.1 * fit.n && length < e)
                     || p->item->kind == VeltraDesignItem::kindText || count < 0.97 * e)
                    solid = false;
            }

            auto& c = classes[(size_t) s];
            // The members together must also cover 97% of the cluster's extent, so solid pieces
            // standing apart do not make the slice stretch.
            c = ! covered ? gapSlice
                          : solid && sliceCoverage (members, fit.grid, s) >= 0.97 * d ? stretchSlice : rigidSlice;

            // The border test comes first, so even a band keeps its ends rigid in the border and
            // stretches only between them.
            if (fit.isBorderSlice (s))
                c = rigidSlice;
            else if (cluster.stretch)
                c = stretchSlice;

            nStretch += c == stretchSlice && ! fit.isBorderSlice (s) ? 1 : 0;
            nGap += c == gapSlice && ! fit.isBorderSlice (s) ? 1 : 0;
        }

        // Nothing can give way, so a slope for the remaining slices would mean dividing by zero.
        if (nStretch + nGap == 0)
            return allFullSheet ? AxisMap::centred (fit.k) : AxisMap::warped (fit.sharedWarp());

        // The slopes of all slices must add up to n. With n = 100, k = 0.8 and 70 rigid slices,
        // 100 - 56 = 44 is left for the other 30, a slope of about 1.47.
        const auto room = fit.n - (fit.n - nStretch - nGap) * (double) fit.k;
        auto stretchSlope = room / (nStretch + nGap), gapSlope = stretchSlope;

        if (nStretch > 0 && stretchSlope > steepestStretch)
        {
            bool reachesNear = false, reachesFar = false;

            for (const auto* p : members)
            {
                // Members under a tenth of the largest one's cells are ignored, so a tiny detail
                // at the border does not make the cluster count as reaching it.
                if (p->cellCount >= 0.1 * largest)
                {
                    reachesNear = reachesNear || p->reachNear;
                    reachesFar = reachesFar || p->reachFar;
                }
            }

            if (nGap > 0 && (allFullSheet || ! (reachesNear && reachesFar)))
            {
                // Caps the artwork at the limit and lets the gaps take the rest. With n = 100, k =
                // 0.5, five stretch and five gap slices, room is 55 and the even slope 5.5;
                // stretch drops to 4 and the gaps get (55 - 20) / 5 = 7.
                stretchSlope = steepestStretch;
                gapSlope = (room - steepestStretch * nStretch) / nGap;
            }
            else if (nGap == 0 && allFullSheet)
            {
                return AxisMap::centred (fit.k);
            }
            else
            {
                return AxisMap::warped (fit.sharedWarp());
            }
        }

        return pointsMap (fit, classes, stretchSlope, gapSlope);
    }

    void traceClusters (const Analysis& fit)
    {
        juce::String block;

        for (size_t i = 0; i < fit.clusters.size(); ++i)
        {
            const auto& cluster = fit.clusters[i];
            block << "  cluster " << (int) i << (cluster.stretch ? " stretch" : "") << " map=";

            if (cluster.map.warp != nullptr)
                block << "warp";
            else
                for (const auto& point : cluster.map.points)
                    block << " " << juce::String (point.first, 3) << ">" << juce::String (point.second, 3);

            block << " :";

            for (auto index : cluster.members)
                block << " '" << traceName (*fit.profiles[(size_t) index].item) << "'";

            block << "\n";
        }

        fit.trace.append (block);
    }

    //==============================================================================
    /** The map of the cluster whose item lies nearest a bridge end on card c, preferring a
        cluster that is not a lone band; null when no item lies within two cells. */
    const AxisMap* mapNear (const Analysis& fit, int c, float x, float y)
    {
        // Converting NaN or an infinity to int is undefined, so such an end counts as near
        // nothing.
        if (! std::isfinite (x) || ! std::isfinite (y))
            return nullptr;

        // Clamping before the cast keeps the value within int range. Four cells outside is more
        // than the search radius of two, so a far-off end cannot be pulled onto the grid.
        const auto column = (int) juce::jlimit (-4.0f, (float) fit.grid.columns + 4.0f, std::floor (x * (float) fit.grid.columns));
        const auto row = (int) juce::jlimit (-4.0f, (float) fit.grid.rows + 4.0f, std::floor (y * (float) fit.grid.rows));

        for (int radius = 0; radius <= 2; ++radius)
        {
            const FitCluster* firstMatch = nullptr;

            for (const auto& p : fit.profiles)
            {
                // Relies on the cluster numbers that runAnalysis stores while mapping items;
                // before that, every profile would be skipped.
                if (p.card != c || ! p.hasCells() || p.cluster < 0)
                    continue;

                auto found = false;

                for (int dy = -radius; dy <= radius && ! found; ++dy)
                    for (int dx = -radius; dx <= radius && ! found; ++dx)
                        found = fit.grid.holds (p.cells, column + dx, row + dy);

                if (! found)
                    continue;

                const auto& cluster = fit.clusters[(size_t) p.cluster];

                if (! cluster.stretch)
                    return &cluster.map;

                if (firstMatch == nullptr)
                    firstMatch = &cluster;
            }

            // The preference for ordinary clusters holds only within one radius: a band found here
            // wins over other artwork one cell further out.
            if (firstMatch != nullptr)
                return &firstMatch->map;
        }

        return nullptr;
    }

    // Finds items by the cells measured before anything moved, which matches the bridge ends
    // because they are still in their old positions here.
    void mapBridges (Analysis& fit)
    {
        const auto& identity = AxisMap::identity();

        for (size_t c = 0; c < fit.cards.size(); ++c)
        {
            auto& card = fit.cards[c];
            // The band is the card's own border plus two slices: a near border of 0.05 with n =
            // 100 gives 0.07. Ends inside it with no item nearby stay where they are.
            const auto lo = card.nearBorder (fit.spareX) + 2.0f / (float) fit.n;
            const auto hi = 1.0f - card.farBorder (fit.spareX) - 2.0f / (float) fit.n;

            forEachBridge (card, [&] (VeltraSheetBridge& bridge)
            {
                auto& a1 = spareOf (bridge, fit.spareX, true);
                auto& a2 = spareOf (bridge, fit.spareX, false);
                const auto* near1 = mapNear (fit, (int) c, bridge.x1, bridge.y1);
                const auto* near2 = mapNear (fit, (int) c, bridge.x2, bridge.y2);

                // An end in no item's reach follows the other end, unless it sits in a border band.
                const auto* m1 = near1 != nullptr ? near1
                               : (a1 <= lo || a1 >= hi) ? &identity
                               : near2 != nullptr ? near2 : &identity;
                const auto* m2 = near2 != nullptr ? near2
                               : (a2 <= lo || a2 >= hi) ? &identity : m1;

                a1 = m1->map (a1);
                a2 = m2->map (a2);
            });
        }
    }

    void moveOpenings (Analysis& fit)
    {
        for (auto& card : fit.cards)
        {
            if (card.openings == nullptr)
                continue;

            for (auto& opening : *card.openings)
            {
                auto& start = fit.spareX ? opening.x : opening.y;
                auto& size = fit.spareX ? opening.w : opening.h;
                // The start has to be written before the size, because moveSpan needs the
                // opening's original end.
                start = AxisMap::moveSpan (start, start + size, fit.k) (start);
                size *= fit.k;
            }
        }
    }

    // Runs the full analysis and returns the kind used. Measuring and all the cluster maps are
    // finished before the first item changes, so no map is based on artwork that has already
    // moved.
    int runAnalysis (Analysis& fit, double authored)
    {
        measureProfiles (fit);

        for (const auto& p : fit.profiles)
        {
            // One card-sized item on any card switches all cards to the shared warp, and no
            // clusters are formed.
            if (isCardSized (p, fit.grid))
            {
                warpCards (fit.cards, fit.sharedWarp(), fit.spareX, fit.target);
                fit.trace.append ("fit card '" + traceName (*p.item) + "' warp "
                                  + juce::String (millisecondsSince (fit.start), 1) + " ms\n");
                return warpWholeCard;
            }
        }

        for (int i = 0; i < (int) fit.profiles.size(); ++i)
        {
            if (isBand (fit.profiles[(size_t) i], fit.grid))
            {
                FitCluster band;
                band.members = { i };
                band.stretch = true;
                fit.clusters.push_back (std::move (band));
            }
            else
            {
                fit.grouped.push_back (i);
            }
        }

        // The check avoids building a long text that append would only discard.
        if (fit.trace.isOn())
            traceProfiles (fit, authored);

        formClusters (fit, candidateJoins (fit));

        for (auto& cluster : fit.clusters)
            cluster.map = clusterMap (fit, cluster);

        if (fit.trace.isOn())
            traceClusters (fit);

        for (size_t i = 0; i < fit.clusters.size(); ++i)
        {
            // Each profile belongs to exactly one cluster, so no item is mapped twice.
            for (auto index : fit.clusters[i].members)
            {
                auto& p = fit.profiles[(size_t) index];
                const auto& card = fit.cards[(size_t) p.card];
                p.cluster = (int) i;
                mapItem (*p.item, fit.clusters[i].map, fit.spareX, fit.target, card.width, card.height);
            }
        }

        fit.trace.append ("  fit took " + juce::String (millisecondsSince (fit.start), 1) + " ms\n");

        // Needs the cluster numbers set in the loop above. The traced time is taken before this
        // step, so it leaves out bridges and openings.
        mapBridges (fit);
        moveOpenings (fit);
        return analyse;
    }
}

//==============================================================================
int fit (std::vector<FitCard>& cards, int kind, double authoredAspect, double targetAspect)
{
    // Written as negated comparisons so that NaN is turned away along with zero and negative
    // aspects. Going from 1.5 to 1.505 gives a logarithm of about 0.0033, below sameAspect, so the
    // cards stay as they are.
    if (! (authoredAspect > 0.0) || ! (targetAspect > 0.0)
         || ! std::isfinite (authoredAspect) || ! std::isfinite (targetAspect)
         || std::abs (std::log (targetAspect / authoredAspect)) < sameAspect)
        return kind;

    Analysis analysis (cards, authoredAspect, targetAspect);

    // A requested warp or centring needs no profiles and skips the measuring; any other kind value
    // goes through the analysis.
    if (kind == warpWholeCard)
    {
        warpCards (cards, analysis.sharedWarp(), analysis.spareX, targetAspect);
        return warpWholeCard;
    }

    if (kind == centre)
    {
        centreCards (analysis);
        return centre;
    }

    return runAnalysis (analysis, authoredAspect);
}
}
