#pragma once

#include "geometry/supports/VeltraStrongDiagnostics.h"
#include "geometry/supports/VeltraStrongRaster.h"
#include "geometry/supports/VeltraStrongRegions.h"
#include "geometry/VeltraPieceJoining.h"
#include "geometry/VeltraSupportDispatch.h"

#include <algorithm>
#include <cstdint>
#include <limits>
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
              bars (barList), sets (regionList.size()), barEnds (regionList.size())
        {
            // The cheapest edge factor of each region bounds every bar into it from below.
            for (const auto& region : regions)
            {
                double lowest = region.edges.empty() ? 1.0 : std::numeric_limits<double>::max();

                for (const auto& e : region.edges)
                    lowest = std::min (lowest, (e.doubled ? 2.0 : 1.0) * (double) e.weight);

                minEdgeFactor.push_back (lowest);
            }
        }

        bool attached (std::int64_t region) noexcept      { return sets.find (region) == sets.find (0); }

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
    };
}
