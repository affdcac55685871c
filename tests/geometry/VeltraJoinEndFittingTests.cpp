#include "geometry/VeltraJoinEndFitting.h"
#include "GeometryTestShapes.h"

#include <gtest/gtest.h>

using namespace VeltraSheetGeometry;
using GeometryTestShapes::rectangle;

namespace
{
    PathsD block (double x, double y, double w, double h)
    {
        return combine (ClipType::Union, { rectangle (x, y, w, h) }, {}, FillRule::NonZero);
    }

    /** Swaps x and y, to run a horizontal case vertically. */
    PathsD transposed (const PathsD& polygons)
    {
        PathsD result;

        for (auto& polygon : polygons)
        {
            PathD swapped;

            for (auto& p : polygon)
                swapped.push_back ({ p.y, p.x });

            result.push_back (swapped);
        }

        return result;
    }

    PathsD mirrored (const PathsD& polygons)
    {
        PathsD result;

        for (auto& polygon : polygons)
        {
            PathD flipped;

            for (auto& p : polygon)
                flipped.push_back ({ -p.x, p.y });

            result.push_back (flipped);
        }

        return result;
    }

    juce::Point<float> swap (juce::Point<float> p)    { return { p.y, p.x }; }
    juce::Point<float> mirror (juce::Point<float> p)  { return { -p.x, p.y }; }

    struct Case
    {
        const char* what;
        PathsD start, end;
        juce::Point<float> a, b;
        double width;
        juce::Point<float> fittedA, fittedB;
    };

    /** Runs a horizontal case as given, turned vertical and mirrored. */
    void expectFitted (const Case& c, float tolerance)
    {
        struct Variant { const char* name; std::function<juce::Point<float> (juce::Point<float>)> point;
                         std::function<PathsD (const PathsD&)> piece; juce::Point<float> u; };

        const Variant variants[] =
        {
            { "as given",  [] (auto p) { return p; }, [] (auto& p) { return p; }, { 1.0f, 0.0f } },
            { "vertical",  swap,                      transposed,                  { 0.0f, 1.0f } },
            { "mirrored",  mirror,                    mirrored,                    { -1.0f, 0.0f } },
        };

        for (auto& v : variants)
        {
            auto a = v.point (c.a), b = v.point (c.b);
            fitJoinEnds (a, b, v.u, v.piece (c.start), v.piece (c.end), c.width);
            const auto wantA = v.point (c.fittedA), wantB = v.point (c.fittedB);
            EXPECT_NEAR (a.x, wantA.x, tolerance) << c.what << ", " << v.name;
            EXPECT_NEAR (a.y, wantA.y, tolerance) << c.what << ", " << v.name;
            EXPECT_NEAR (b.x, wantB.x, tolerance) << c.what << ", " << v.name;
            EXPECT_NEAR (b.y, wantB.y, tolerance) << c.what << ", " << v.name;
        }
    }
}

TEST (VeltraJoinEndFitting, NoWidthLeavesTheJoinAlone)
{
    for (double width : { 0.0, -1.0 })
    {
        juce::Point<float> a (20.3f, 10.1f), b (25.7f, 12.0f);
        fitJoinEnds (a, b, { 1.0f, 0.0f }, block (0, 0, 20, 20), block (25, 0, 20, 20), width);
        EXPECT_EQ (a, juce::Point<float> (20.3f, 10.1f));
        EXPECT_EQ (b, juce::Point<float> (25.7f, 12.0f));
    }
}

TEST (VeltraJoinEndFitting, EndsMoveHalfABridgeIntoWidePieces)
{
    const Case cases[] =
    {
        { "5 apart, width 1",  block (0, 0, 20, 20), block (25, 0, 20, 20), { 20, 10 }, { 25, 10 }, 1.0, { 19.5f, 10 }, { 25.5f, 10 } },
        { "5 apart, width 2",  block (0, 0, 20, 20), block (25, 0, 20, 20), { 20, 10 }, { 25, 10 }, 2.0, { 19.0f, 10 }, { 26.0f, 10 } },
        { "ends inside",       block (0, 0, 20, 20), block (25, 0, 20, 20), { 19, 10 }, { 26, 10 }, 1.0, { 19.5f, 10 }, { 25.5f, 10 } },
    };

    for (auto& c : cases)
        expectFitted (c, 1e-3f);
}

TEST (VeltraJoinEndFitting, CrossingsOutOfReachAreIgnored)
{
    const Case cases[] =
    {
        // The start core lies 2.5 behind a: a stays, b still fits.
        { "start too far behind", block (0, 0, 20, 20), block (25, 0, 20, 20), { 22, 10 }, { 25, 10 }, 1.0, { 22, 10 }, { 25.5f, 10 } },
        // The end piece starts 2 beyond b: b stays, a still fits.
        { "end too far beyond",   block (0, 0, 20, 20), block (25, 0, 20, 20), { 20, 10 }, { 23, 10 }, 1.0, { 19.5f, 10 }, { 23, 10 } },
    };

    for (auto& c : cases)
        expectFitted (c, 1e-3f);
}

TEST (VeltraJoinEndFitting, AnEndOnASliverStaysOnItsOutline)
{
    const Case c { "sliver", block (0, 0, 20, 20), block (25, 9.8, 15, 0.4), { 20, 10 }, { 25, 10 }, 1.0, { 19.5f, 10 }, { 25, 10 } };
    expectFitted (c, 1e-3f);
}

TEST (VeltraJoinEndFitting, ASpikeShiftsTheJoinSidewaysOntoWiderMaterial)
{
    // A spike 0.6 thick sticks out of the block's top right corner; its core ends 0.2 below the
    // line through a, so the join moves down onto the block's core.
    const auto start = combine (ClipType::Union, { rectangle (0, 0, 20, 20), rectangle (20, 19.4, 0.8, 0.6) }, {}, FillRule::NonZero);
    const auto end = block (25.8, 0, 20, 40);

    juce::Point<float> a (20.8f, 19.7f), b (25.8f, 19.7f);
    fitJoinEnds (a, b, { 1.0f, 0.0f }, start, end, 1.0);

    EXPECT_LT (a.y, 19.7f - 0.1f);
    EXPECT_GE (a.y, 19.7f - 1.5f);
    EXPECT_EQ (a.y, b.y);
    // The core's corner under the spike is rounded, so a lands a little right of 19.5.
    EXPECT_NEAR (a.x, 19.5f, 0.02);
    EXPECT_NEAR (b.x, 26.3f, 1e-3);
}

TEST (VeltraJoinEndFitting, ADiagonalJoinFitsAlongItsDirection)
{
    // A diagonal join between two wide pieces whose facing corners point at each other.
    const auto start = combine (ClipType::Union, { { { 0, 0 }, { 20, 0 }, { 0, 20 } } }, {}, FillRule::NonZero);
    const auto end = combine (ClipType::Union, { { { 30, 30 }, { 30, 10 }, { 10, 30 } } }, {}, FillRule::NonZero);
    const float r = std::sqrt (0.5f);

    juce::Point<float> a (10.0f, 10.0f), b (20.0f, 20.0f);
    fitJoinEnds (a, b, { r, r }, start, end, 1.0);

    // Both ends stay on the line x = y and move half a width (along the normal of the
    // hypotenuse) into their pieces.
    EXPECT_NEAR (a.x, a.y, 1e-3);
    EXPECT_NEAR (b.x, b.y, 1e-3);
    EXPECT_NEAR (a.x, 10.0f - 0.5f * r, 1e-3);
    EXPECT_NEAR (b.x, 20.0f + 0.5f * r, 1e-3);
}
