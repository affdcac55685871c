#pragma once

#include "geometry/supports/VeltraStrongSolver.h"

#include <limits>
#include <optional>
#include <vector>

/**
    The choice of one bar of the strong supports: candidates from sample points of the source
    regions to the nearest outline of other regions (and along guide bridges from the sheets
    above), measured against the raster, the guides and the bars placed so far.
*/
namespace VeltraSheetGeometry
{
    /** The cost of "no candidate". */
    constexpr double noBarCost = std::numeric_limits<double>::max();

    /** The most candidates one choice keeps and measures. */
    constexpr size_t maxBarCandidates = 96;

    struct BarCandidate
    {
        juce::Point<float> a;               // on the source region
        juce::Point<float> b;               // on the target region
        std::int64_t regionA = 0;
        std::int64_t regionB = 0;
        double cost = noBarCost;
        double centreDistance = 0.0;        // from a to the search centre: breaks near ties
        double q = 1.0;                     // placement factors
        double pen = 1.0;                   // penalties of the measurement
        bool guided = false;

        bool isEmpty() const noexcept       { return ! (cost < noBarCost); }
    };

    /** Whether u ranks before v: cheaper by more than 1e-6, or as cheap and nearer the centre. */
    inline bool ranksBefore (const BarCandidate& u, const BarCandidate& v) noexcept
    {
        constexpr double rankTolerance = 1e-6;

        return u.cost < v.cost - rankTolerance
            || (u.cost < v.cost + rankTolerance && u.centreDistance < v.centreDistance);
    }

    /** A stable insertion sort in ranking order; safe although the order has a tolerance. */
    void rankCandidates (std::vector<BarCandidate>& candidates);

    /** Keeps a candidate in the ranked list of at most 96, merging it with a near twin. */
    void keepCandidate (std::vector<BarCandidate>& candidates, double bridgeWidth, const BarCandidate& candidate);

    /**
        Lowers the candidate's cost (and sets its q and ends) when a cheaper bar runs from the
        probe's start point to region j's outline, searching j's edge grid ring by ring.
    */
    void nearestRegionPoint (StrongSolver& solver, std::int64_t j, const RegionEdge& probe, bool anyDirection,
                             bool samePiece, double factor, double cap, BarAxis axis, BarCandidate& candidate);

    /** nearestRegionPoint with scratch of its own, for searches side by side. */
    void nearestRegionPoint (const StrongSolver& solver, std::vector<RingRun>& scratch, std::int64_t j,
                             const RegionEdge& probe, bool anyDirection, bool samePiece, double factor, double cap,
                             BarAxis axis, BarCandidate& candidate);

    /**
        The best bar from the sources to a region outside the exclusion set, or the empty
        candidate. The window, when given, limits the sample points; the axis, when not (0, 0),
        limits bars to within 45 degrees of it. excludedBar is left out of crowding and crossing.
        Throws std::runtime_error "Cancelled" when the solver's cancel answers yes.
    */
    BarCandidate chooseBar (StrongSolver& solver, const std::vector<std::int64_t>& sources,
                            const RegionBits& exclusion, std::optional<StrongRect> window, BarAxis axis,
                            int excludedBar);

    /**
        The ranked candidates (at most 96) from the sources to regions outside the exclusion
        set, before any measure: they depend on the regions and on which of them hang on the
        frame, never on the bars placed. The window and axis limit them as chooseBar's do.
    */
    std::vector<BarCandidate> collectCandidates (StrongSolver& solver, const std::vector<std::int64_t>& sources,
                                                 const RegionBits& exclusion, std::optional<StrongRect> window,
                                                 BarAxis axis);

    /** collectCandidates with the region sets and scratch of the search: searches with one
        each may run side by side on one solver. */
    std::vector<BarCandidate> collectCandidates (const StrongSolver& solver, CandidateSearch& search,
                                                 const std::vector<std::int64_t>& sources, const RegionBits& exclusion,
                                                 std::optional<StrongRect> window, BarAxis axis);

    /** The best bar among collected candidates, measured against the bars placed so far:
        chooseBar's second half. */
    BarCandidate chooseBar (StrongSolver& solver, const std::vector<BarCandidate>& candidates, int excludedBar);

    /** What a candidate's shape measures on the raster and along the guide bridges: nothing
        placed during a solve changes it. */
    struct BarMeasures
    {
        double thin = 1.0, overlap = 0.0, hug = 0.0, aligned = 0.0;
    };

    /** The measures of every candidate, in list order. */
    std::vector<BarMeasures> measureCandidates (const StrongSolver& solver, const std::vector<BarCandidate>& candidates);

    /** chooseBar's second half with the candidates measured already. */
    BarCandidate chooseBar (StrongSolver& solver, const std::vector<BarCandidate>& candidates,
                            const std::vector<BarMeasures>& measures, int excludedBar);

    /** 1 + 0.5 per other bar or hand-drawn bridge with an end near the point. */
    double crowdingFactor (StrongSolver& solver, int excludedBar, float x, float y);

    /** The share of a bar's middle that runs over material or detail on the raster. */
    double overlapFraction (const OccupancyRaster& raster, juce::Point<float> a, juce::Point<float> b, double bridgeWidth);

    /** Whether a-b properly crosses a placed bar (but excludedBar) or a guide bridge. */
    bool crossesSupports (StrongSolver& solver, int excludedBar, float ax, float ay, float bx, float by);
}
