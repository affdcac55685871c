#include "geometry/VeltraPieceJoining.h"
#include "GeometryTestShapes.h"
#include "ReferencePieceJoining.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

// The shortest joins look their nearest edges up in a grid over the joined piece's edges.
// On every layout they must make the very joins of a plain scan: the same points, pieces,
// order and ties.

namespace
{
    using namespace VeltraSheetGeometry;
    using GeometryTestShapes::rectangle;

    PathD ellipse (double cx, double cy, double rx, double ry, int points, bool reversed = false)
    {
        PathD polygon;

        for (int k = 0; k < points; ++k)
        {
            const auto angle = (reversed ? -1.0 : 1.0) * 2.0 * juce::MathConstants<double>::pi * k / points;
            polygon.push_back ({ cx + rx * std::cos (angle), cy + ry * std::sin (angle) });
        }

        return polygon;
    }

    /** The pieces a sheet falls into once the shapes are cut out of it and the islands put back. */
    std::vector<PathsD> piecesOf (const PathsD& sheet, const PathsD& cuts, const PathsD& islands)
    {
        auto material = combine (ClipType::Difference, sheet, cuts, FillRule::NonZero);
        material = combine (ClipType::Union, material, islands, FillRule::NonZero);
        return components (material);
    }

    /** A body with ring openings at jittered places, an island in each; the rings have many points. */
    std::vector<PathsD> islandsInRings (int count, unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<double> jitter (-1.5, 1.5);
        const auto columns = (int) std::ceil (std::sqrt ((double) count));
        PathsD cuts, islands;

        for (int i = 0; i < count; ++i)
        {
            const auto cx = 10.0 + 12.0 * (i % columns) + jitter (random);
            const auto cy = 10.0 + 12.0 * (i / columns) + jitter (random);
            const auto outer = 4.0 + 0.5 * jitter (random);
            const auto points = i % 5 == 0 ? 400 : 64;       // above 192 points polygons are sampled
            cuts.push_back (ellipse (cx, cy, outer, outer * 0.9, points));
            islands.push_back (ellipse (cx + 0.3 * jitter (random), cy, outer * 0.45, outer * 0.4, points / 2));
        }

        const auto side = 12.0 * columns + 8.0;
        return piecesOf ({ rectangle (0, 0, side, side) }, cuts, islands);
    }

    /** Letters as the framework lays them out: many pieces with holes, bowls and dots. */
    std::vector<PathsD> letters (const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (juce::Font (40.0f), text, 0.0f, 40.0f);
        juce::Path path;
        glyphs.createPath (path);
        return components (unionOf (toPolygons (path)));
    }

    /** Dots in a grid; regular ones tie everywhere, jittered ones rarely. */
    std::vector<PathsD> gridOfDots (int columns, int rows, double jitterSize, unsigned seed, bool withComb)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<double> jitter (-jitterSize, jitterSize);
        std::vector<PathsD> pieces;

        if (withComb)
        {
            // A long comb with many edges as the body, so that joins to it use the grid.
            PathD comb;
            for (int i = 0; i <= 2 * columns; ++i)
                comb.push_back ({ 2.5 * i, i % 2 == 0 ? -3.0 : -1.0 });
            comb.push_back ({ 5.0 * columns, -20.0 });
            comb.push_back ({ 0.0, -20.0 });
            std::reverse (comb.begin(), comb.end());
            pieces.push_back (unionOf ({ comb }));
        }

        for (int i = 0; i < columns * rows; ++i)
            pieces.push_back ({ ellipse (5.0 * (i % columns) + jitter (random), 5.0 * (i / columns) + jitter (random),
                                         1.0, 1.0, 24) });

        if (! withComb)
            return pieces;

        // Components order pieces by area; the dots all have the same one, the comb the largest.
        return components ([&] { PathsD all; for (auto& p : pieces) append (all, p); return all; }());
    }

    /** Holes of the body hold pieces, and some of those hold pieces of their own. */
    std::vector<PathsD> piecesInsideHoles (unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<double> offset (-2.0, 2.0);
        PathsD cuts, islands;

        for (int i = 0; i < 9; ++i)
        {
            const auto x = 10.0 + 40.0 * (i % 3), y = 10.0 + 40.0 * (i / 3);
            cuts.push_back (rectangle (x, y, 30, 30));
            islands.push_back (rectangle (x + 3 + offset (random), y + 3, 12, 24));
            islands.push_back (ellipse (x + 22, y + 15 + offset (random), 5, 9, 300));

            if (i % 2 == 0)
            {
                // A frame inside the hole with a piece in its own hole.
                islands.push_back (rectangle (x + 17, y + 2, 11, 11));
                cuts.push_back (rectangle (x + 19, y + 4, 7, 7));
                islands.push_back (rectangle (x + 21 + 0.3 * offset (random), y + 6, 3, 3));
            }
        }

        // Cut the big holes first, then add the islands, then cut the frames' holes.
        PathsD material { rectangle (0, 0, 130, 130) }, holes, frameHoles;
        for (auto& c : cuts)
            (std::abs (area (c)) > 100.0 ? holes : frameHoles).push_back (c);

        material = combine (ClipType::Difference, material, holes, FillRule::NonZero);
        material = combine (ClipType::Union, material, islands, FillRule::NonZero);
        material = combine (ClipType::Difference, material, frameHoles, FillRule::NonZero);
        return components (material);
    }

    std::string describe (const SupportJoin& join)
    {
        std::ostringstream text;
        text.precision (9);
        text << join.pieceA << " -> " << join.pieceB << " (" << join.a.x << ", " << join.a.y << ") - ("
             << join.b.x << ", " << join.b.y << ") width " << join.width;
        return text.str();
    }

    void expectSameJoins (const std::vector<SupportJoin>& expected, const std::vector<SupportJoin>& actual, const std::string& what)
    {
        ASSERT_EQ (expected.size(), actual.size()) << what;

        for (size_t i = 0; i < expected.size(); ++i)
        {
            const auto& e = expected[i];
            const auto& a = actual[i];
            const bool same = e.pieceA == a.pieceA && e.pieceB == a.pieceB && e.a == a.a && e.b == a.b && e.width == a.width;
            ASSERT_TRUE (same) << what << ", join " << i << ": expected " << describe (e) << ", got " << describe (a);
        }
    }
}

TEST (VeltraPieceJoiningIndex, JoinsMatchAPlainScanOnRandomLayouts)
{
    struct Case { std::string what; std::vector<PathsD> pieces; bool refine; };
    const Case cases[] = {
        { "islands in rings", islandsInRings (60, 11), true },
        { "islands in rings, other seed", islandsInRings (100, 12), false },
        { "letters", letters ("Quor Veltra 8 B% @&"), true },
        { "grid of 1,000 regular dots (ties)", gridOfDots (40, 25, 0.0, 13, false), false },
        { "grid of 1,000 jittered dots", gridOfDots (40, 25, 0.8, 14, false), false },
        { "dots below a comb", gridOfDots (30, 4, 0.5, 15, true), true },
        { "pieces inside holes", piecesInsideHoles (16), true },
    };

    for (const auto& c : cases)
    {
        ASSERT_GE (c.pieces.size(), 10u) << c.what;

        expectSameJoins (ReferencePieceJoining::connectPieces (c.pieces, 0.0), connectPieces (c.pieces, {}, 0.0), c.what);

        if (c.refine)
            expectSameJoins (ReferencePieceJoining::connectPieces (c.pieces, 1.0), connectPieces (c.pieces, {}, 1.0),
                             c.what + ", refined ends");
    }
}

TEST (VeltraPieceJoiningIndex, PointsOutsideTheIndexedPieceAndOnItsEdgesFindTheirEdges)
{
    // A body of many edges, with loose pieces far outside its box, touching its outline
    // from outside and sitting exactly on a cell's corner.
    PathD saw;
    for (int i = 0; i <= 400; ++i)
        saw.push_back ({ 0.25 * i, i % 2 == 0 ? 0.0 : 0.5 });
    saw.push_back ({ 100.0, 10.0 });
    saw.push_back ({ 0.0, 10.0 });
    std::reverse (saw.begin(), saw.end());

    std::vector<PathsD> pieces { unionOf ({ saw }) };
    pieces.push_back ({ rectangle (-300, -300, 1, 1) });
    pieces.push_back ({ rectangle (500, 40, 2, 2) });
    pieces.push_back ({ rectangle (50, 10, 1, 1) });           // touches the top edge
    pieces.push_back ({ rectangle (0.25, -0.5, 0.5, 0.5) });   // touches a tooth
    pieces.push_back ({ rectangle (100, 0, 1, 1) });           // at the corner of the box

    expectSameJoins (ReferencePieceJoining::connectPieces (pieces, 0.0), connectPieces (pieces, {}, 0.0), "saw");
}
