#pragma once

#include "geometry/VeltraPieceJoining.h"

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

    /** What the searches of one joinEachPiece call share. */
    struct EachPieceSearch
    {
        EachPieceSearch (const std::vector<PathsD>& pieces, double bridgeWidth, const CancelCallback& cancel);

        const std::vector<PathsD>& pieces;
        std::vector<juce::Rectangle<double>> boxes;
        std::vector<std::vector<PointD>> samples;
        std::vector<PieceProfile> profilesAlongX, profilesAlongY;
        std::vector<juce::Path> outlines;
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
