#include "geometry/supports/VeltraStrongRegions.h"
#include "geometry/supports/VeltraStrongDiagnostics.h"
#include "StrongTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace VeltraSheetGeometry;
using GeometryTestShapes::rectangle;

namespace
{
    constexpr double bridgeWidth = 1.5;

    StrongOptions optionsWithSpan (double minSpan)
    {
        StrongOptions options;      // widthFactor 1: the erosion width is the bridge width
        options.minSpan = minSpan;
        return options;
    }

    /** The regions of a material, as the solver makes them. */
    StrongParts regionsOf (const PathsD& material, const StrongOptions& options, double width = bridgeWidth,
                           const StrongTrace& trace = StrongTrace (false))
    {
        const auto pieces = components (material);
        const double erodeWidth = erosionWidth (width, options);
        return findStrongRegions (pieces, erodeMaterial (material, erodeWidth), options, width, erodeWidth, {}, trace);
    }

    bool sameEdge (const RegionEdge& a, const RegionEdge& b)
    {
        return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
    }
}

TEST (StrongRegions, ErosionWidthFollowsTheBridgeWidthButNeverVanishes)
{
    StrongOptions options;
    EXPECT_DOUBLE_EQ (erosionWidth (1.5, options), 1.5);
    EXPECT_DOUBLE_EQ (erosionWidth (0.0, options), 0.1);
    options.widthFactor = 2.0;
    EXPECT_DOUBLE_EQ (erosionWidth (1.5, options), 3.0);
}

TEST (StrongRegions, ErosionSplitsAtNarrowPlacesOnly)
{
    struct Case { double stripWidth; size_t fragments; };
    const Case cases[] = { { 1.0, 2 }, { 4.0, 1 } };

    for (const auto& c : cases)
    {
        const auto fragments = erodeMaterial (StrongTestSupport::squaresWithNeck (c.stripWidth), 1.5);
        EXPECT_EQ (fragments.size(), c.fragments) << "strip " << c.stripWidth;

        // Shrunk by half the erosion width on every side: a 40 mm square keeps 38.5 mm.
        ASSERT_FALSE (fragments.empty());
        // Joined by a strip 4 wide, the fragment keeps a strip 2.5 wide between the squares.
        const double expected = c.fragments == 2 ? 38.5 * 38.5 : 2 * 38.5 * 38.5 + 22 * 2.5;
        EXPECT_NEAR (std::abs (area (fragments.front().front())), expected, 1.0);
    }
}

TEST (StrongRegions, PieceEdgesAreCutIntoStepsAndFlagTheHolesBarsShouldAvoid)
{
    // A side 10 long in steps of 0.5 gives 20 edges; 0.2 gives 1; 1000 is capped at 256.
    struct Case { double side; size_t edgesPerSide; };
    const Case cases[] = { { 10.0, 20 }, { 0.2, 1 }, { 128.0, 256 }, { 1000.0, 256 } };

    for (const auto& c : cases)
    {
        const auto edges = makePieceEdges ({ rectangle (0, 0, c.side, c.side) }, 0, 0.5);
        EXPECT_EQ (edges.edges.size(), 4 * c.edgesPerSide) << c.side;
        EXPECT_NEAR (edges.edges.front().length() * (double) c.edgesPerSide, c.side, 1e-9);
    }

    // The body's holes below 2500 mm^2 are doubled, from 2500 on they are not; every hole of
    // another piece is; outer outlines never are.
    struct HoleCase { std::int64_t piece; double holeSide; bool doubled; };
    const HoleCase holes[] = { { 0, std::sqrt (2499.0), true }, { 0, 50.0, false }, { 1, 60.0, true } };

    for (const auto& h : holes)
    {
        const PathsD piece { rectangle (0, 0, 200, 200), rectangle (10, 10, h.holeSide, h.holeSide, true) };
        const auto edges = makePieceEdges (piece, h.piece, 0.75);

        ASSERT_EQ (edges.polygonStarts.size(), 3u);
        EXPECT_FALSE (edges.edges[edges.polygonStarts[1] - 1].doubled);
        EXPECT_EQ (edges.edges[edges.polygonStarts[1]].doubled, h.doubled) << h.holeSide;
        EXPECT_NEAR (edges.netArea, 40000.0 - h.holeSide * h.holeSide, 1e-6);
    }
}

TEST (StrongRegions, SampleEdgesThinToAboutAThousand)
{
    struct Case { size_t edges; size_t samples; std::int64_t stride; };
    const Case cases[] = { { 999, 999, 1 }, { 1999, 1999, 1 }, { 2000, 1000, 2 }, { 3001, 1001, 3 } };

    for (const auto& c : cases)
    {
        const auto samples = sampleEdgeStride (c.edges);
        ASSERT_EQ (samples.size(), c.samples) << c.edges;
        EXPECT_EQ (samples[1] - samples[0], c.stride);
    }
}

TEST (StrongRegions, SegmentGridCoarsensToAtMost1024CellsPerAxis)
{
    struct Case { double side; double requested; double cell; int columns; };
    const Case cases[] = { { 3072, 3.0, 3.0, 1025 }, { 3075, 3.0, 6.0, 513 }, { 10, 0.0, 0.01, 1001 } };

    for (const auto& c : cases)
    {
        const auto grid = buildSegmentGrid ({ rectangle (0, 0, c.side, 1) }, c.requested);
        EXPECT_DOUBLE_EQ (grid.cellSize, c.cell) << c.side;
        EXPECT_EQ (grid.columns, c.columns) << c.side;
        EXPECT_EQ (grid.cells.size(), (size_t) grid.columns * (size_t) grid.rows);
    }

    const auto empty = buildSegmentGrid ({}, 3.0);
    EXPECT_EQ (empty.columns, 1);
    EXPECT_EQ (empty.minX, 0.0);
}

TEST (StrongRegions, APlainRectangleIsOneRegion)
{
    const auto parts = regionsOf ({ rectangle (0, 0, 100, 50) }, optionsWithSpan (30));

    ASSERT_EQ (parts.regions.size(), 1u);
    const auto& region = parts.regions.front();
    EXPECT_EQ (region.piece, 0);
    EXPECT_DOUBLE_EQ (region.area, 5000.0);
    EXPECT_DOUBLE_EQ (region.netArea, 5000.0);
    EXPECT_EQ (region.edges.size(), 2u * (134 + 67));     // steps of 0.75
    EXPECT_EQ (region.sampleEdges.size(), region.edges.size());
}

TEST (StrongRegions, ANeckSplitsAPieceIntoTwoRegionsWithTheFrameFirst)
{
    const auto material = StrongTestSupport::squaresWithNeck (1.0);
    const auto pieces = components (material);
    ASSERT_EQ (pieces.size(), 1u);

    StrongTestSupport::LogCapture log;
    const auto parts = regionsOf (material, optionsWithSpan (30), bridgeWidth, StrongTrace (true));

    ASSERT_EQ (parts.regions.size(), 2u);

    for (const auto& region : parts.regions)
    {
        EXPECT_EQ (region.piece, 0);
        EXPECT_NEAR (region.area, 38.5 * 38.5, 5.0);       // the fragment's own area
        EXPECT_FALSE (region.sampleEdges.empty());
    }

    // Region 0 holds the first edge of the body's outline, whichever square that is.
    const auto firstEdge = makePieceEdges (pieces.front(), 0, 0.75).edges.front();
    EXPECT_TRUE (sameEdge (parts.regions.front().edges.front(), firstEdge));

    // The strip's long sides are necks: they belong to no region.
    const size_t allEdges = makePieceEdges (pieces.front(), 0, 0.75).edges.size();
    EXPECT_LT (parts.regions[0].edges.size() + parts.regions[1].edges.size(), allEdges - 40);

    ASSERT_EQ (log.countStartingWith ("  piece 0: 2 fragments, necks "), 1) << log.lines.joinIntoString ("\n");
    EXPECT_EQ (log.countStartingWith ("  piece 0 fragment"), 0);       // quiet: no joins counted
}

TEST (StrongRegions, AWideStripKeepsThePieceWhole)
{
    const auto parts = regionsOf (StrongTestSupport::squaresWithNeck (4.0), optionsWithSpan (30));
    ASSERT_EQ (parts.regions.size(), 1u);
    EXPECT_NEAR (parts.regions.front().area, 2 * 1600 + 20 * 4, 1e-6);
}

TEST (StrongRegions, APeninsulaFromMinSpanOnStandsOnItsOwn)
{
    // The span is that of the peninsula's edge start points: its square plus the strip's
    // ends it reaches. At exactly that span it is a peninsula; one step above it is not.
    const auto material = StrongTestSupport::bodyAndPeninsula (10.0);
    const auto found = regionsOf (material, optionsWithSpan (10.0), 1.0);
    ASSERT_EQ (found.regions.size(), 3u);
    const auto box = startPointBox (found.regions[2].edges);
    const double span = std::max (box.width, box.height);
    EXPECT_NEAR (span, 10.5, 0.01);

    struct Case { double minSpan; size_t regions; int peninsulaLines; };
    const Case cases[] = { { span, 3, 1 }, { std::nextafter (span, 100.0), 2, 0 } };

    for (const auto& c : cases)
    {
        StrongTestSupport::LogCapture log;
        const auto parts = regionsOf (material, optionsWithSpan (c.minSpan), 1.0, StrongTrace (true));
        const auto text = log.lines.joinIntoString ("\n");

        ASSERT_EQ (parts.regions.size(), c.regions) << c.minSpan;
        EXPECT_EQ (parts.regions[0].piece, 0);
        EXPECT_EQ (log.countStartingWith ("  piece 1 peninsula at " + rectText (box.x, box.y, 0, 0).upToFirstOccurrenceOf (" ", false, false)
                                          + " span 10.5 stands on its own"), c.peninsulaLines) << text;

        // The busy piece counts its fragments' joins: each takes over the outline from the other once.
        EXPECT_EQ (log.countStartingWith ("  piece 1: 2 fragments, necks "), 1) << text;
        EXPECT_EQ (log.countStartingWith ("  piece 1 fragment 0 area "), 1) << text;
        EXPECT_EQ (log.countStartingWith ("  piece 1 fragment 1 area "), 1) << text;
        EXPECT_EQ (text.indexOf (" joins 1\n"), text.indexOf (" joins "));

        if (c.regions == 3)
        {
            // The core first, with the piece's outline area and the neck edges; then the peninsula.
            EXPECT_EQ (parts.regions[1].piece, 1);
            EXPECT_NEAR (parts.regions[1].area, 900 + 40 * 0.5 + 100, 1.0);
            EXPECT_EQ (parts.regions[2].piece, 1);
            EXPECT_NEAR (parts.regions[2].area, 9.0 * 9.0, 1.0);
            EXPECT_EQ (parts.regions[1].edges.size() + parts.regions[2].edges.size(),
                       makePieceEdges (components (material)[1], 1, 0.5).edges.size());
        }
        else
        {
            // A busy piece without peninsulas is one region, thin members and all.
            EXPECT_EQ (parts.regions[1].piece, 1);
            EXPECT_EQ (parts.regions[1].edges.size(), makePieceEdges (components (material)[1], 1, 0.5).edges.size());
        }
    }
}

TEST (StrongRegions, CrumbFragmentsAreDroppedSoThePieceStaysWhole)
{
    // With a huge erosion factor the small square erodes to a crumb below erodeWidth^2; the
    // big one is alone and the piece stays one region.
    StrongOptions options;
    options.widthFactor = 4.0;     // erodeWidth 6: the 10 mm square keeps 4 x 4 = 16 < 36
    const auto material = unionOf ({ rectangle (0, 0, 60, 60), rectangle (59, 20, 12, 1), rectangle (70, 20, 10, 10) });
    const auto parts = regionsOf (material, options);
    ASSERT_EQ (parts.regions.size(), 1u);
    EXPECT_EQ (parts.regions.front().edges.size(), makePieceEdges (components (material).front(), 0, 0.75).edges.size());
}

TEST (StrongRegions, CancelIsAskedBeforeEveryPiece)
{
    const auto material = StrongTestSupport::bodyAndPeninsula (10.0);
    const auto pieces = components (material);
    const auto fragments = erodeMaterial (material, 1.0);

    for (int cancelAt = 1; cancelAt <= 2; ++cancelAt)
    {
        int asked = 0;
        const CancelCallback cancel = [&] { return ++asked == cancelAt; };

        try
        {
            findStrongRegions (pieces, fragments, optionsWithSpan (10), 1.0, 1.0, cancel, StrongTrace (false));
            FAIL() << "not cancelled at " << cancelAt;
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ (e.what(), "Cancelled");
        }
    }

    int asked = 0;
    findStrongRegions (pieces, fragments, optionsWithSpan (10), 1.0, 1.0, [&] { ++asked; return false; }, StrongTrace (false));
    EXPECT_EQ (asked, (int) pieces.size());
}

TEST (StrongRegions, AnEmptyPieceIsARegionWithoutEdges)
{
    std::vector<PathsD> pieces { { rectangle (0, 0, 10, 10) }, {} };
    const auto parts = findStrongRegions (pieces, {}, StrongOptions(), 1.0, 1.0, {}, StrongTrace (false));
    ASSERT_EQ (parts.regions.size(), 2u);
    EXPECT_TRUE (parts.regions[1].edges.empty());
    EXPECT_TRUE (parts.regions[1].sampleEdges.empty());
    EXPECT_EQ (parts.regions[1].area, 0.0);
}
