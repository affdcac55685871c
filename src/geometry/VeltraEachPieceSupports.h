#pragma once

#include "geometry/VeltraPieceJoining.h"
#include "geometry/supports/VeltraPathContains.h"

#include <cstdint>
#include <vector>

/**
    Each-piece supports: every loose piece gets short straight joins of its own along one of the
    sheet's axes (never more than 45 degrees off it) to its nearest neighbour; whatever is still
    apart afterwards is joined group by group. Pure; any thread may call these.
*/
namespace VeltraSheetGeometry
{
    /** A piece's extent across one axis, bin by bin along the other. */
    struct PieceProfile
    {
        double origin = 0.0;            // the box's minimum on the binned axis
        double step = 1.0;              // bin length
        std::vector<double> low;        // smallest cross coordinate per bin (+max while empty)
        std::vector<double> high;       // largest cross coordinate per bin (-max while empty)
    };

    /** One possible join from a piece of a group to a piece outside it. */
    struct JoinCandidate
    {
        juce::Point<float> a;           // on the source piece
        juce::Point<float> b;           // on the target piece
        std::uint64_t pieceA = 0;
        std::uint64_t pieceB = 0;
        double cost = 0.0;
        double centreOffset = 0.0;

        /** The record of a search that found nothing. */
        static JoinCandidate none() noexcept;
        bool isNone() const noexcept;
    };

    /** A search direction; (0, 0) means any direction. */
    struct JoinDirection
    {
        double dx = 0.0, dy = 0.0;
    };

    /**
        A piece's edges in outline order, with the boxes of runs of them: a search that must meet
        the edges in order can pass over every run too far away to matter, instead of measuring
        each edge of a piece with hundreds of openings.
    */
    class PieceEdgeRuns
    {
    public:
        explicit PieceEdgeRuns (const PathsD& piece);

        /** Calls visit (p, q, edgeBox) for the edges in order, skipping runs whose box is
            tooFar (box) at the time they come up; enterRun (box) before the edges of each run
            that is not skipped. */
        template <typename TooFar, typename EnterRun, typename Visit>
        void visitInOrder (TooFar&& tooFar, EnterRun&& enterRun, Visit&& visit) const
        {
            if (! edges.empty())
                visitNode (1, 0, leafCount, tooFar, enterRun, visit);
        }

    private:
        struct Edge
        {
            PointD p, q;
            juce::Rectangle<double> box;
        };

        struct Bounds
        {
            double x0, y0, x1, y1;
        };

        static constexpr size_t runLength = 8;

        std::vector<Edge> edges;
        std::vector<Bounds> nodes;      // a complete tree over the runs, root at 1
        size_t leafCount = 1;

        template <typename TooFar, typename EnterRun, typename Visit>
        void visitNode (size_t node, size_t first, size_t last, TooFar& tooFar, EnterRun& enterRun, Visit& visit) const
        {
            const auto begin = first * runLength;

            if (begin >= edges.size())
                return;

            const auto& b = nodes[node];

            if (tooFar (b.x0, b.y0, b.x1, b.y1))
                return;

            if (last - first == 1)
            {
                enterRun (b.x0, b.y0, b.x1, b.y1);

                for (auto e = begin; e < std::min (begin + runLength, edges.size()); ++e)
                    visit (edges[e].p, edges[e].q, edges[e].box);

                return;
            }

            const auto middle = (first + last) / 2;
            visitNode (2 * node, first, middle, tooFar, enterRun, visit);
            visitNode (2 * node + 1, middle, last, tooFar, enterRun, visit);
        }
    };

    /** What the searches of one joinEachPiece call share. */
    struct EachPieceSearch
    {
        EachPieceSearch (const std::vector<PathsD>& pieces, double bridgeWidth, const CancelCallback& cancel);

        const std::vector<PathsD>& pieces;
        std::vector<juce::Rectangle<double>> boxes;
        std::vector<std::vector<PointD>> samples;
        std::vector<PieceProfile> profilesAlongX, profilesAlongY;
        std::vector<PolygonBounds> polygonBounds;
        std::vector<PathContains> insides;
        std::vector<PieceEdgeRuns> edgeRuns;
        double bridgeWidth;
        const CancelCallback& cancel;
        std::vector<SupportJoin> joins;
        std::vector<std::uint64_t> parents;

        /** The root of a piece's set, halving the path on the way. */
        std::uint64_t find (std::uint64_t piece) noexcept;
        void unite (std::uint64_t pieceA, std::uint64_t pieceB) noexcept;
    };

    /** The kept candidates of one search, best first. */
    constexpr size_t keptCandidates = 16;

    /**
        Joins every loose piece on its own, then what is still apart, with straight joins along
        the axes: horizontal (or vertical) first, two bars (one each way) or one, or one along
        each axis. Joins run from the piece they hold (a) to their target (b), width 1.
        Throws std::runtime_error "Cancelled" when cancel answers true.
    */
    std::vector<SupportJoin> joinEachPiece (const std::vector<PathsD>& pieces, bool horizontal, bool twoBars,
                                            bool bothAxes, const CancelCallback& cancel, double bridgeWidth);

    /** The best join, fitted to both pieces, from a piece of the group to a piece outside it. */
    JoinCandidate findDirectedJoin (EachPieceSearch& search, const std::vector<std::uint64_t>& group,
                                    const std::vector<bool>& inGroup, JoinDirection direction);

    /** Adds the candidate unless it repeats a join of the same pieces; false for no candidate. */
    bool acceptJoin (EachPieceSearch& search, const JoinCandidate& candidate);

    /** The profile of a piece along x (bins along x holding y) or along y. */
    PieceProfile pieceProfile (const PathsD& piece, const juce::Rectangle<double>& box, bool alongX);

    /** Cheaper first; of nearly equal costs, the one nearer the middle of its piece's side. */
    bool candidateBefore (const JoinCandidate& x, const JoinCandidate& y) noexcept;
}
