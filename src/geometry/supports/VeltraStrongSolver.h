#pragma once

#include "geometry/supports/VeltraStrongDiagnostics.h"
#include "geometry/supports/VeltraStrongRaster.h"
#include "geometry/supports/VeltraStrongRegions.h"
#include "geometry/VeltraPieceJoining.h"
#include "geometry/VeltraSupportDispatch.h"
#include "geometry/VeltraSupportGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <queue>
#include <unordered_map>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

/**
    The working state of the bar stage of the strong supports: everything the earlier stages
    prepared, and the bars, stations and region sets that the bar stage builds up. One solve
    owns one; nothing in it outlives the solve.
*/
namespace VeltraSheetGeometry
{
    /** An end of a bar on a region, or of a hand-drawn bridge (bar -1). */
    struct BarEnd
    {
        float x = 0.0f, y = 0.0f;
        int bar = -1;
    };

    /** A station's window as its holder test saw it. */
    struct StationWindow
    {
        std::int64_t region = 0;
        StrongRect window;
    };

    /** A station that an end of a bar already held. */
    struct HeldWindow
    {
        int bar = 0;
        std::int64_t region = 0;
        StrongRect window;
    };

    /** The direction a bar should follow: (0, 0) for any. */
    struct BarAxis
    {
        double x = 0.0, y = 0.0;

        bool isAny() const noexcept     { return x == 0.0 && y == 0.0; }
    };

    /** A station that needed a bar: the bar's number, -1 for a repeat of a bar, -2 for none found. */
    struct Station
    {
        std::int64_t region = 0;
        StrongRect window;
        BarAxis axis;
        int bar = -2;
    };

    /** Which regions hang together, through the bars between them. */
    class RegionSets
    {
    public:
        explicit RegionSets (size_t count = 0)             { reset (count); }

        void reset (size_t count)
        {
            parents.resize (count);
            for (size_t i = 0; i < count; ++i)
                parents[i] = (std::int64_t) i;
        }

        std::int64_t find (std::int64_t i) noexcept
        {
            while (parents[(size_t) i] != i)
            {
                parents[(size_t) i] = parents[(size_t) parents[(size_t) i]];
                i = parents[(size_t) i];
            }

            return i;
        }

        /** Hangs a's set below b's. */
        void unite (std::int64_t a, std::int64_t b) noexcept
        {
            const auto rootB = find (b);
            const auto rootA = find (a);
            parents[(size_t) rootA] = rootB;
        }

    private:
        std::vector<std::int64_t> parents;
    };

    /** One flag per region (or bar). */
    using RegionBits = std::vector<bool>;

    /** The box around every region's box. */
    inline PointBounds regionsExtent (const std::vector<StrongRegion>& regions) noexcept
    {
        PointBounds all;

        for (const auto& r : regions)
        {
            all.add (r.bounds.x, r.bounds.y);
            all.add (r.bounds.x + r.bounds.width, r.bounds.y + r.bounds.height);
        }

        return all;
    }

    /** The hash key of a cell of the bar indexes' grids. */
    inline unsigned long long barCellKey (long long x, long long y) noexcept
    {
        return ((unsigned long long) (x & 0xffffffffLL) << 32) | (unsigned long long) (y & 0xffffffffLL);
    }

    /**
        The bars with an end near a point: bar ends by cells of the crowding radius, so a
        question looks at the 3 x 3 cells around the point instead of at every bar. The cells
        over the extent given (the regions', where bars end) lie in one array, the rest are
        hashed. Bars are taken in by sync as the list grows; a bar replaced in place is moved
        with replace.
    */
    class BarEndIndex
    {
    public:
        explicit BarEndIndex (float radius, const PointBounds& extent = {}) : cell (std::max (radius, 1e-3f))
        {
            // Far out or broken extents keep every cell hashed.
            if (! extent.any || ! (std::max ({ std::abs (extent.minX), std::abs (extent.maxX), std::abs (extent.minY),
                                               std::abs (extent.maxY) }) < 1e9))
                return;

            const auto [x0, y0] = cellOf ({ (float) extent.minX, (float) extent.minY });
            const auto [x1, y1] = cellOf ({ (float) extent.maxX, (float) extent.maxY });

            if ((x1 - x0 + 3) * (y1 - y0 + 3) > maxArrayCells)
                return;

            arrayX = x0 - 1;
            arrayY = y0 - 1;
            arrayColumns = x1 - x0 + 3;
            arrayRows = y1 - y0 + 3;
            array.resize ((size_t) (arrayColumns * arrayRows));
        }

        void sync (const std::vector<SupportJoin>& bars)
        {
            for (; indexed < bars.size(); ++indexed)
            {
                add (bars[indexed].a, indexed);
                add (bars[indexed].b, indexed);
            }
        }

        void replace (size_t bar, const SupportJoin& before, const SupportJoin& after)
        {
            if (bar >= indexed)
                return;

            remove (before.a, bar);
            remove (before.b, bar);
            add (after.a, bar);
            add (after.b, bar);
        }

        /** Calls visit (bar) for every bar with an end in the cells around p, possibly twice. */
        template <typename Visit>
        void forEachNear (juce::Point<float> p, Visit&& visit) const
        {
            const auto [cx, cy] = cellOf (p);

            for (long long y = cy - 1; y <= cy + 1; ++y)
                for (long long x = cx - 1; x <= cx + 1; ++x)
                {
                    if (inArray (x, y))
                    {
                        for (auto k : array[arrayIndex (x, y)])
                            visit (k);
                    }
                    else if (auto it = cells.find (barCellKey (x, y)); it != cells.end())
                    {
                        for (auto k : it->second)
                            visit (k);
                    }
                }
        }

    private:
        static constexpr long long maxArrayCells = 1 << 20;

        float cell;
        size_t indexed = 0;
        std::unordered_map<unsigned long long, std::vector<size_t>> cells;
        std::vector<std::vector<size_t>> array;
        long long arrayX = 0, arrayY = 0, arrayColumns = 0, arrayRows = 0;

        bool inArray (long long x, long long y) const noexcept
        {
            return x >= arrayX && y >= arrayY && x < arrayX + arrayColumns && y < arrayY + arrayRows;
        }

        size_t arrayIndex (long long x, long long y) const noexcept    { return (size_t) ((y - arrayY) * arrayColumns + (x - arrayX)); }

        std::vector<size_t>& listAt (long long x, long long y)
        {
            return inArray (x, y) ? array[arrayIndex (x, y)] : cells[barCellKey (x, y)];
        }

        std::pair<long long, long long> cellOf (juce::Point<float> p) const noexcept
        {
            return { (long long) std::floor ((double) p.x / cell), (long long) std::floor ((double) p.y / cell) };
        }

        void add (juce::Point<float> p, size_t bar)
        {
            const auto [x, y] = cellOf (p);
            listAt (x, y).push_back (bar);
        }

        void remove (juce::Point<float> p, size_t bar)
        {
            const auto [x, y] = cellOf (p);
            auto& list = listAt (x, y);

            if (auto it = std::find (list.begin(), list.end(), bar); it != list.end())
                list.erase (it);
        }
    };

    /**
        The bars by the cells of a grid that their boxes cover, so a crossing test measures
        only the bars whose boxes meet the candidate's instead of every bar. Bars are taken in
        by sync as the list grows; a bar replaced in place is moved with replace. A bar whose
        box covers very many cells is measured for every test.
    */
    class BarBoxIndex
    {
    public:
        explicit BarBoxIndex (float cellSize) : cell (std::max (cellSize, 1e-3f)) {}

        void sync (const std::vector<SupportJoin>& bars)
        {
            for (; indexed < bars.size(); ++indexed)
                add (bars[indexed], indexed);
        }

        void replace (size_t bar, const SupportJoin& before, const SupportJoin& after)
        {
            if (bar >= indexed)
                return;

            auto drop = [bar] (std::vector<size_t>& list)
            {
                if (auto it = std::find (list.begin(), list.end(), bar); it != list.end())
                    list.erase (it);
            };

            if (const auto box = boxOf (before.a, before.b); box.cellCount() > maxCellsPerBar)
                drop (everywhere);
            else
                box.forEach ([&] (unsigned long long k) { drop (cells[k]); });

            add (after, bar);
        }

        /** Whether test (bar) answers true for a bar whose box meets the box of a-b; a bar
            may be tested more than once. False when there are no bars to test. */
        template <typename Test>
        bool anyNear (juce::Point<float> a, juce::Point<float> b, Test&& test) const
        {
            for (auto k : everywhere)
                if (test (k))
                    return true;

            const auto box = boxOf (a, b);

            if (box.cellCount() > (long long) cells.size())
            {
                // Fewer cells hold bars than the box covers: every cell is measured instead.
                for (const auto& [key, list] : cells)
                    for (auto k : list)
                        if (test (k))
                            return true;

                return false;
            }

            bool found = false;
            box.forEach ([&] (unsigned long long key)
            {
                if (found)
                    return;

                if (auto it = cells.find (key); it != cells.end())
                    for (auto k : it->second)
                        if (test (k))
                        {
                            found = true;
                            return;
                        }
            });

            return found;
        }

    private:
        static constexpr long long maxCellsPerBar = 4096;

        struct CellBox
        {
            long long x0, y0, x1, y1;

            long long cellCount() const noexcept     { return (x1 - x0 + 1) * (y1 - y0 + 1); }

            template <typename Visit>
            void forEach (Visit&& visit) const
            {
                for (auto y = y0; y <= y1; ++y)
                    for (auto x = x0; x <= x1; ++x)
                        visit (barCellKey (x, y));
            }
        };

        float cell;
        size_t indexed = 0;
        std::unordered_map<unsigned long long, std::vector<size_t>> cells;
        std::vector<size_t> everywhere;

        long long cellOf (float v) const noexcept     { return (long long) std::floor ((double) v / cell); }

        CellBox boxOf (juce::Point<float> a, juce::Point<float> b) const noexcept
        {
            return { cellOf (std::min (a.x, b.x)), cellOf (std::min (a.y, b.y)), cellOf (std::max (a.x, b.x)), cellOf (std::max (a.y, b.y)) };
        }

        void add (const SupportJoin& bar, size_t index)
        {
            const auto box = boxOf (bar.a, bar.b);

            if (box.cellCount() > maxCellsPerBar)
                everywhere.push_back (index);
            else
                box.forEach ([&] (unsigned long long k) { cells[k].push_back (index); });
        }
    };

    /**
        The regions' boxes in a grid, so a search for the nearest regions to a box looks at the
        cells around it ring by ring instead of measuring every region. Regions whose box spans
        many cells (the frame) are measured for every search.
    */
    class RegionBoxIndex
    {
    public:
        /** The regions one search has met so far: every search that may run beside another
            keeps its own. */
        struct Visits
        {
            std::vector<unsigned> seen;
            unsigned stamp = 0;
        };

        explicit RegionBoxIndex (const std::vector<StrongRegion>& regionList) : regions (regionList)
        {
            const auto all = regionsExtent (regions);

            minX = all.minX;
            minY = all.minY;
            const double side = std::max ({ all.maxX - all.minX, all.maxY - all.minY, 1e-9 });
            const double perAxis = std::clamp (std::ceil (std::sqrt ((double) regions.size())), 1.0, maxCellsPerAxis);
            cell = side / perAxis;
            columns = std::max (1, (int) std::ceil ((all.maxX - all.minX) / cell));
            rows = std::max (1, (int) std::ceil ((all.maxY - all.minY) / cell));
            cells.assign ((size_t) columns * (size_t) rows, {});

            for (size_t j = 0; j < regions.size(); ++j)
            {
                const auto& b = regions[j].bounds;
                const int x0 = column (b.x), x1 = column (b.x + b.width), y0 = row (b.y), y1 = row (b.y + b.height);

                if ((x1 - x0 + 1) * (y1 - y0 + 1) > maxCellsPerRegion)
                {
                    everywhere.push_back ((std::int64_t) j);
                    continue;
                }

                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x)
                        cells[(size_t) (y * columns + x)].push_back ((std::int64_t) j);
            }
        }

        /** The gap between a region's box and the box, as the nearest-target search measures it. */
        static double gap (const StrongRect& b, const PointBounds& box) noexcept
        {
            const double gx = std::max (b.x - box.maxX, box.minX - (b.x + b.width));
            const double gy = std::max (b.y - box.maxY, box.minY - (b.y + b.height));
            const double x = std::max (gx, 0.0), y = std::max (gy, 0.0);
            return std::sqrt (x * x + y * y);
        }

        /** Calls visit (gap, region) for the regions in the order of sorting (gap, region)
            pairs, until visit answers false. */
        template <typename Visit>
        void forEachByGap (const PointBounds& box, Visits& visits, Visit&& visit) const
        {
            forEachByGap (box, visits, [] (std::int64_t) { return true; }, visit);
        }

        /** forEachByGap over the regions that wanted (region) answers true for; the others
            are never ordered. */
        template <typename Wanted, typename Visit>
        void forEachByGap (const PointBounds& box, Visits& visits, Wanted&& wanted, Visit&& visit) const
        {
            using Entry = std::pair<double, std::int64_t>;
            std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> pending;
            auto& seen = visits.seen;
            auto& stamp = visits.stamp;

            if (seen.size() != regions.size() || ++stamp == 0)
            {
                seen.assign (regions.size(), 0);
                stamp = 1;
            }

            auto found = [&] (std::int64_t j)
            {
                if (seen[(size_t) j] != stamp)
                {
                    seen[(size_t) j] = stamp;

                    if (wanted (j))
                        pending.push ({ gap (regions[(size_t) j].bounds, box), j });
                }
            };

            for (auto j : everywhere)
                found (j);

            const int x0 = column (box.minX), x1 = column (box.maxX), y0 = row (box.minY), y1 = row (box.maxY);

            for (int k = 0;; ++k)
            {
                const bool whole = x0 - k <= 0 && y0 - k <= 0 && x1 + k >= columns - 1 && y1 + k >= rows - 1;

                auto take = [&] (int x, int y)
                {
                    for (auto j : cells[(size_t) (y * columns + x)])
                        found (j);
                };

                const int left = std::max (x0 - k, 0), right = std::min (x1 + k, columns - 1);

                for (int y = std::max (y0 - k, 0); y <= std::min (y1 + k, rows - 1); ++y)
                {
                    // Within the ring's top and bottom, only its two sides are new.
                    if (k > 0 && y != y0 - k && y != y1 + k)
                    {
                        if (x0 - k >= 0)
                            take (x0 - k, y);

                        if (x1 + k < columns)
                            take (x1 + k, y);

                        continue;
                    }

                    for (int x = left; x <= right; ++x)
                        take (x, y);
                }

                // Every region nearer than k cells has now been found; a cell more is kept in
                // hand against rounding at the cell edges.
                const double settled = whole ? std::numeric_limits<double>::infinity() : (double) (k - 1) * cell;

                while (! pending.empty() && pending.top().first < settled)
                {
                    const auto [distance, j] = pending.top();
                    pending.pop();

                    if (! visit (distance, j))
                        return;
                }

                if (whole)
                    return;
            }
        }

    private:
        static constexpr double maxCellsPerAxis = 256.0;
        static constexpr int maxCellsPerRegion = 64;

        const std::vector<StrongRegion>& regions;
        double minX = 0.0, minY = 0.0, cell = 1.0;
        int columns = 1, rows = 1;
        std::vector<std::vector<std::int64_t>> cells;   // row-major
        std::vector<std::int64_t> everywhere;

        int column (double x) const noexcept   { return (int) std::clamp (std::floor ((x - minX) / cell), 0.0, (double) columns - 1); }
        int row (double y) const noexcept      { return (int) std::clamp (std::floor ((y - minY) / cell), 0.0, (double) rows - 1); }
    };

    /**
        The ends that fitting gave a candidate, by its ends before fitting (bit for bit) and its
        two pieces: every swap pass measures its station's candidates again, and a fit clips and
        insets the pieces around both ends.
    */
    class FittedEnds
    {
    public:
        struct Key
        {
            Key (juce::Point<float> a, juce::Point<float> b, size_t pieceA, size_t pieceB) noexcept
                : bits { bitsOf (a.x), bitsOf (a.y), bitsOf (b.x), bitsOf (b.y) }, pieces { pieceA, pieceB } {}

            bool operator== (const Key& other) const noexcept    { return bits == other.bits && pieces == other.pieces; }

            std::array<std::uint32_t, 4> bits;
            std::array<size_t, 2> pieces;
        };

        const std::pair<juce::Point<float>, juce::Point<float>>* find (const Key& key) const
        {
            const auto it = fitted.find (key);
            return it == fitted.end() ? nullptr : &it->second;
        }

        void add (const Key& key, juce::Point<float> a, juce::Point<float> b)     { fitted.emplace (key, std::make_pair (a, b)); }

    private:
        struct Hash
        {
            size_t operator() (const Key& k) const noexcept
            {
                size_t h = 1469598103934665603ull;

                for (auto v : k.bits)
                    h = (h ^ v) * 1099511628211ull;

                for (auto v : k.pieces)
                    h = (h ^ v) * 1099511628211ull;

                return h;
            }
        };

        static std::uint32_t bitsOf (float v) noexcept
        {
            std::uint32_t bits;
            std::memcpy (&bits, &v, sizeof bits);
            return bits;
        }

        std::unordered_map<Key, std::pair<juce::Point<float>, juce::Point<float>>, Hash> fitted;
    };

    /** The radius within which other bar ends crowd a bar end. */
    inline float crowdingRadius (const StrongOptions& options, double bridgeWidth) noexcept
    {
        return (float) std::max (4.0 * bridgeWidth, 0.25 * options.stationSpacing);
    }

    /** A run of a region grid's cell waiting in the nearest-point search of one ring. */
    struct RingRun
    {
        double bound = 0.0;             // no bar into the run costs less
        double leastFactor = 1.0;       // the run's least factors but the edge's
        size_t cell = 0;
        std::uint32_t cellPosition = 0; // in the ring's order
        std::uint32_t run = 0;
    };

    /**
        What one candidate search works with besides the solver: the region sets as they stood
        when it began, and its scratch. Searches with one each may run side by side on one solver.
    */
    struct CandidateSearch
    {
        RegionBits attached;                // per region: whether it hangs on the frame
        std::vector<RingRun> ringRuns;      // of the nearest-point search
        RegionBoxIndex::Visits visits;      // of the nearest-target search
        bool pollsCancel = true;            // only the solve's own thread asks the callback
    };

    struct StrongSolver
    {
        StrongSolver (const std::vector<StrongRegion>& regionList, const std::vector<RegionGrid>& regionGrids,
                      const OccupancyRaster& occupancy, const std::vector<PathsD>& pieceList,
                      const std::vector<PathContains>& pieceInsideTests, const StrongOptions& strongOptions,
                      double width, double erosion, const std::vector<SupportSegment>& holdingSegments,
                      const std::vector<SupportSegment>& guideSegments, const CancelCallback& cancelCallback,
                      const StrongTrace& solveTrace, std::vector<SupportJoin>& barList)
            : regions (regionList), grids (regionGrids), raster (occupancy), pieces (pieceList),
              pieceTests (pieceInsideTests), options (strongOptions), bridgeWidth (width), erodeWidth (erosion),
              holding (holdingSegments), guide (guideSegments), cancel (cancelCallback), trace (solveTrace),
              bars (barList), sets (regionList.size()), barEnds (regionList.size()),
              crowdIndex (crowdingRadius (strongOptions, width), regionsExtent (regionList)), crossIndex (crowdingRadius (strongOptions, width)),
              regionIndex (regionList)
        {
            // The cheapest edge factor of each region bounds every bar into it from below.
            for (const auto& region : regions)
            {
                double lowest = region.edges.empty() ? 1.0 : std::numeric_limits<double>::max();

                for (const auto& e : region.edges)
                    lowest = std::min (lowest, e.factor());

                minEdgeFactor.push_back (lowest);
            }

            // Fitting bar ends clips the pieces near each end: a body with many openings is
            // then not measured again for every candidate.
            pieceBounds.reserve (pieces.size());
            for (const auto& piece : pieces)
                pieceBounds.push_back (pathBounds (piece));

            gridRuns.resize (regions.size());
            gridRunsMade = std::make_unique<std::once_flag[]> (regions.size());
        }

        /** Which regions hang on the frame now, one flag per region. */
        void findAttached (RegionBits& flags)
        {
            flags.assign (regions.size(), false);
            const auto frame = regions.empty() ? 0 : sets.find (0);

            for (size_t i = 0; i < regions.size(); ++i)
                flags[i] = sets.find ((std::int64_t) i) == frame;
        }

        /** The runs of region j's grid, made on the first ask (by whichever search asks first). */
        const RegionGridRuns& runsOf (std::int64_t j) const
        {
            auto& runs = gridRuns[(size_t) j];
            std::call_once (gridRunsMade[(size_t) j], [&]
            {
                runs = std::make_unique<RegionGridRuns> (buildGridRuns (grids[(size_t) j], regions[(size_t) j]));
            });

            return *runs;
        }

        const std::vector<StrongRegion>& regions;
        const std::vector<RegionGrid>& grids;
        const OccupancyRaster& raster;
        const std::vector<PathsD>& pieces;
        const std::vector<PathContains>& pieceTests;
        const StrongOptions& options;
        const double bridgeWidth;
        const double erodeWidth;
        const std::vector<SupportSegment>& holding;
        const std::vector<SupportSegment>& guide;
        const CancelCallback& cancel;
        const StrongTrace& trace;

        std::vector<SupportJoin>& bars;     // pieceA and pieceB hold region numbers
        std::vector<double> q, pen;         // of the candidate each bar was made from
        RegionSets sets;
        std::vector<std::vector<BarEnd>> barEnds;   // per region
        std::vector<StationWindow> stationWindows;
        std::vector<HeldWindow> heldWindows;
        std::vector<Station> stations;
        std::vector<double> minEdgeFactor;         // per region
        std::vector<PolygonBounds> pieceBounds;     // per piece, per polygon
        BarEndIndex crowdIndex;                     // the bars' ends, for crowding
        BarBoxIndex crossIndex;                     // the bars' boxes, for crossings
        RegionBoxIndex regionIndex;                 // the regions' boxes, for the nearest targets
        FittedEnds fittedEnds;                      // candidates' ends as fitting left them
        mutable std::vector<std::unique_ptr<RegionGridRuns>> gridRuns;     // per region, once searched
        std::unique_ptr<std::once_flag[]> gridRunsMade;
        CandidateSearch search;                     // of the searches on the solve's own thread
        std::vector<size_t> crowdSeen;              // scratch of the crowding count
    };
}
