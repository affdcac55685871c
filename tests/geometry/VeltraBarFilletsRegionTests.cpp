/*
 * Shapes bars across several small layouts and computes the fillet region at each landed bar end
 * twice: with filletRegion and with a plain reference that works on the whole local square. The
 * reference maps the material into a frame where the elliptical reach becomes a circle, so that
 * ordinary round offsetting does the closing, and maps the result back. The two regions are
 * compared by area and by number of components rather than point by point.
 */
#include "geometry/VeltraBarFillets.h"
#include "GeometryTestShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// filletRegion closes only the grown material near the ellipse around a bar end. The
// candidates must be those of closing the whole local square, and the closing the same
// next to them, where the rims are taken from it.

using namespace VeltraSheetGeometry;
using GeometryTestShapes::perimeterOf;
using GeometryTestShapes::rectangle;

namespace
{
    using Vec = juce::Point<double>;

    /** The frame of a bar end in which the ellipse of reaches b (along) and a (across) is a disc. */
    struct Frame
    {
        // The end of the bar, its direction and the normal to it. The direction must have unit
        // length, or to and from are no longer inverses.
        Vec p, d, n;
        double stretch;

        Vec to (Vec x) const   { return { (x - p).getDotProduct (d) * stretch, (x - p).getDotProduct (n) }; }
        Vec from (Vec f) const { return p + d * (f.x / stretch) + n * f.y; }

        // The axes form a rotation and the stretch is positive, so rings keep their winding and a
        // positive offset still grows the material in the frame.
        PathsD map (PathsD polygons, bool toFrame) const
        {
            for (auto& polygon : polygons)
                for (auto& point : polygon)
                {
                    const auto m = toFrame ? to ({ point.x, point.y }) : from ({ point.x, point.y });
                    point = { m.x, m.y };
                }

            return polygons;
        }
    };

    Frame frameOf (const BridgeBar& bar, int i, double a, double b)
    {
        const auto d = bar.directions[(size_t) i];
        // The stretch a / b turns a distance b along the bar into a. With a = 1.5 and b = 2.4 it
        // is 0.625, and 2.4 x 0.625 = 1.5.
        return { bar.ends[(size_t) i], d, { -d.y, d.x }, a / b };
    }

    /** The region as first written: the whole local square grown, then eroded twice. */
    FilletRegion wholeSquareRegion (const BridgeBar& bar, int i, double a, double b, double c,
                                    double barWidth, const PathsD& material)
    {
        // The limiting ellipse reaches c times b along the bar and c times a across it, each plus
        // half the bar width. For a = 1.5, b = 2.4, c = 3 and a bar 2 wide that is 8.2 along, or
        // 5.125 in the frame, and 5.5 across.
        const auto frame = frameOf (bar, i, a, b);
        const auto alongReach = c * b + barWidth / 2.0;
        const auto rx = alongReach * frame.stretch;
        const auto ry = c * a + barWidth / 2.0;

        PathD ellipse;
        for (int k = 0; k < 48; ++k)
        {
            const auto angle = k * juce::MathConstants<double>::pi / 24;
            ellipse.push_back ({ rx * std::cos (angle), ry * std::sin (angle) });
        }

        // Far enough that the cut edges of the square cannot affect the closing inside the
        // ellipse: the longer reach of the ellipse, room for growing and eroding, and 0.5 to
        // spare. The numbers above give 8.2 + 4.8 + 0.5 = 13.5.
        const auto r = 2.0 * std::max (a, b) + std::max (ry, alongReach) + 0.5;
        FilletRegion region;
        region.localMaterial = unionOf (clipToRect (material, nullptr, frame.p.x - r, frame.p.y - r, frame.p.x + r, frame.p.y + r));

        if (region.localMaterial.empty())
            return {};

        // Eroding by 0.01 more than was grown leaves straight edges slightly inside the material,
        // so subtracting the material later leaves no slivers along them.
        const auto grown = offsetPolygons (frame.map (region.localMaterial, true), a);
        auto limited = combine (ClipType::Intersection, { ellipse }, offsetPolygons (grown, -(a + 0.01)), FillRule::NonZero);

        if (! bar.landed[(size_t) (1 - i)])
        {
            // Where the other end has not landed, the candidates may not pass it. The rectangle
            // runs from that end back over this one, and l (21.25 for the numbers above) puts its
            // other sides beyond the ellipse. Its winding differs between the two ends, which the
            // non-zero rule accepts.
            const auto l = 2.0 * (rx + ry);
            const auto uo = frame.to (bar.ends[(size_t) (1 - i)]).x;
            const auto x = i == 0 ? -l : l;
            limited = combine (ClipType::Intersection, limited, { { { uo, -l }, { x, -l }, { x, l }, { uo, l } } }, FillRule::NonZero);
        }

        region.candidates = combine (ClipType::Difference, frame.map (limited, false), region.localMaterial, FillRule::NonZero);
        // Eroded by exactly the growth, without the 0.01 margin and without the ellipse, since
        // this is the closing that rims are cut from.
        region.closing = frame.map (offsetPolygons (grown, -a), false);
        return region;
    }

    constexpr double gridStep = 1.0 / 1024.0;

    double areaOf (const PathsD& polygons)
    {
        return std::abs (GeometryTestShapes::signedArea (polygons));
    }

    struct Layout
    {
        const char* what;
        PathsD material;
        std::vector<BridgeBar> bars;
    };

    Layout bridgedLayout (const char* what, PathsD blocks, std::vector<BridgeSegment> bridges, double width)
    {
        VeltraTextSheet sheet;
        sheet.bridgeMM = width;
        Layout layout { what, {}, {} };

        for (auto& bridge : bridges)
            bridge.width = width;

        // The bars are shaped against the bare blocks and only then merged into the material, so
        // layout.material already contains them. The width has to be set both on the sheet and on
        // each bridge.
        const auto polygons = shapeBridges (bridges, blocks, sheet, {}, layout.bars);
        blocks.insert (blocks.end(), polygons.begin(), polygons.end());
        layout.material = unionOf (blocks);
        return layout;
    }

    BridgeSegment segment (float x1, float y1, float x2, float y2)
    {
        BridgeSegment s;
        s.a = { x1, y1 };
        s.b = { x2, y2 };
        return s;
    }

    // Reversed, the disc winds against the block around it and so cuts a hole instead of adding
    // material.
    PathD disc (double cx, double cy, double r, int points, bool reversed = false)
    {
        PathD polygon;
        for (int k = 0; k < points; ++k)
            polygon.push_back ({ cx + r * std::cos (2 * juce::MathConstants<double>::pi * k / points),
                                 cy + r * std::sin (2 * juce::MathConstants<double>::pi * k / points) });

        if (reversed)
            std::reverse (polygon.begin(), polygon.end());

        return polygon;
    }
}

TEST (BarFilletRegion, ClosingNearTheEndGivesTheCandidatesOfTheWholeSquare)
{
    // The sideways shift of an edge leaning 30 degrees over a height of 20, about 11.55. At mid
    // height the blocks have moved by half of it, hence lean / 2 in the segment.
    const auto lean = 20.0 * std::tan (juce::MathConstants<double>::pi / 6.0);
    const Layout layouts[] = {
        bridgedLayout ("square gap", { rectangle (0, 0, 10, 20), rectangle (20, 0, 10, 20) }, { segment (5, 10, 25, 10) }, 2.0),
        bridgedLayout ("leaning gap", { { { 0, 0 }, { 10, 0 }, { 10 + lean, 20 }, { lean, 20 } },
                                        { { 16, 0 }, { 26, 0 }, { 26 + lean, 20 }, { 16 + lean, 20 } } },
                       { segment ((float) (5 + lean / 2), 10, (float) (21 + lean / 2), 10) }, 1.5),
        bridgedLayout ("island in a round opening", { rectangle (0, 0, 60, 60), disc (30, 30, 15, 240, true), disc (30, 30, 8, 200) },
                       { segment (30, 30, 30, 5) }, 1.5),
        bridgedLayout ("short gap beside a notch", { rectangle (0, 0, 10, 30), rectangle (12, 0, 10, 30), rectangle (9, 18, 4, 0.6) },
                       { segment (5, 10, 17, 10) }, 1.0),
        bridgedLayout ("bar into open space", { rectangle (0, 0, 10, 20) }, { segment (5, 10, 25, 10) }, 2.0),
    };

    const BarWeights weights;
    int compared = 0;

    for (const auto& layout : layouts)
    {
        // A layout without bars would skip the loop below and pass without testing anything.
        ASSERT_FALSE (layout.bars.empty()) << layout.what;
        // Only filletRegion is given these boxes; the reference clips without them, so a wrong
        // skip by box would show as a difference.
        const auto bounds = pathBounds (layout.material);

        for (const auto& bar : layout.bars)
            for (int end = 0; end < 2; ++end)
            {
                if (! bar.landed[(size_t) end])
                    continue;

                const auto a = weights.acrossFactor * bar.barWidth;
                // Half the span caps the reach so that fillets from both ends fit in the gap. The
                // square gap gives min (5, 2.4) = 2.4, the short gap min (1, 1.2) = 1.
                const auto b = std::min (0.5 * bar.span, weights.alongFactor * a);

                // Both passes: the first with c = 3, the second with smaller reaches and c = 1.5.
                const struct { double a, b, c; } passes[] = { { a, b, 3.0 }, { 0.5 * a, 0.5 * b, weights.secondReach } };

                for (const auto& pass : passes)
                {
                    const auto what = std::string (layout.what) + ", end " + std::to_string (end) + ", c " + std::to_string (pass.c);
                    const auto expected = wholeSquareRegion (bar, end, pass.a, pass.b, pass.c, bar.barWidth, layout.material);
                    const auto actual = filletRegion (bar, end, pass.a, pass.b, pass.c, bar.barWidth, layout.material, bounds);

                    EXPECT_NEAR (areaOf (expected.localMaterial), areaOf (actual.localMaterial), 1e-9) << what;
                    // Catches a small candidate that is lost or split, which the area tolerance
                    // could hide.
                    EXPECT_EQ (components (expected.candidates).size(), components (actual.candidates).size()) << what;
                    EXPECT_NEAR (areaOf (expected.candidates), areaOf (actual.candidates),
                                 1e-6 * std::max (1.0, areaOf (expected.candidates))) << what;

                    // Next to the candidates, where rims are cut from it, the closing is the same up
                    // to the polygon engine's grid: its erosion rounds crossings to 1/1024, and which
                    // way depends on every edge it sees, so outlines may move by a grid step.
                    const auto window = offsetPolygons (expected.candidates, 0.05);
                    // The window extends 0.05 past the candidates, more than the 0.01 by which a
                    // rim surrounds its fillet.
                    const auto expectedNear = combine (ClipType::Intersection, expected.closing, window, FillRule::NonZero);
                    const auto actualNear = combine (ClipType::Intersection, actual.closing, window, FillRule::NonZero);
                    // An outline that moves by one grid step changes the area by at most about its
                    // length times that step, so the tolerance grows with the perimeter.
                    EXPECT_NEAR (areaOf (expectedNear), areaOf (actualNear), perimeterOf (window) * gridStep) << what;
                    ++compared;
                }
            }
    }

    // Unlanded ends are skipped, so this makes sure enough was compared. Each landed end counts
    // twice, once per pass: twelve means six landed ends.
    EXPECT_GE (compared, 12);
}
