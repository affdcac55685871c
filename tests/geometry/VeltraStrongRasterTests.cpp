/*
 * Checks the lookups built over sheet material: a weight for edges that lie amid much outline, a
 * pair of pixel masks, and a grid of edges for each region. The weighing runs on hand-made regions
 * and also fills in their bounds. The masks are built from the material together with its split
 * into pieces, then probed in millimetre coordinates through the raster's own cell mapping.
 * Expected sizes sit on both sides of each limit, so a shifted rounding or comparison shows.
 */
#include "geometry/supports/VeltraStrongRaster.h"
#include "StrongTestSupport.h"

#include <gtest/gtest.h>

using namespace VeltraSheetGeometry;
using GeometryTestShapes::rectangle;

namespace
{
    // A point outside the raster reads as 0, the same as empty, so a probe that misses the sheet
    // can't pass for filled.
    juce::uint8 byteAtPoint (const OccupancyRaster& raster, const juce::Image::BitmapData& view, double x, double y)
    {
        int column = 0, row = 0;
        return raster.cellOf (x, y, column, row) ? OccupancyRaster::byteAt (view, column, row) : 0;
    }
}

TEST (StrongRaster, EdgeWeightRisesWithTheOutlineAround)
{
    struct Case { double outline; float weight; };
    // The weight is 1 + 0.35 (L / 6 - 1.2), held between 1 and 3. L = 13.2 gives 2.2 - 1.2 = 1,
    // hence 1.35; 41.5 would give 3.0008 and is cut to 3.
    const Case cases[] = { { 0.0, 1.0f }, { 7.2, 1.0f }, { 13.2, 1.35f }, { 41.4, 2.995f }, { 41.5, 3.0f }, { 500.0, 3.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (busyEdgeWeight (c.outline), c.weight, 1e-5) << c.outline;
}

TEST (StrongRaster, BusyStageCountsOutlineNearEachEdgeOncePerCell)
{
    // The bottom side of a 6 mm square lies in three cells of the busy grid around its own
    // midpoint, so it counts three times: L = 18, weight 1 + 0.35 (3 - 1.2).
    StrongRegion region;
    region.edges.push_back ({ 2.0, 0.0, 4.0, 0.0 });
    region.edges.push_back ({ 100.0, 100.0, 101.0, 100.0 });     // more than 3 outside the material
    std::vector<StrongRegion> regions { region, StrongRegion() };

    weighBusyEdges (regions, { rectangle (0, 0, 6, 6) });

    EXPECT_NEAR (regions[0].edges[0].weight, 1.63f, 1e-5);
    EXPECT_EQ (regions[0].edges[1].weight, 1.0f);

    // Bounds are the box of the start points; a region without edges gets a box holding nothing.
    EXPECT_DOUBLE_EQ (regions[0].bounds.x, 2.0);
    // 100 - 2: the second edge's end at x = 101 doesn't widen the box.
    EXPECT_DOUBLE_EQ (regions[0].bounds.width, 98.0);
    EXPECT_DOUBLE_EQ (regions[0].bounds.height, 100.0);
    EXPECT_FALSE (regions[1].bounds.contains (0.0, 0.0));
    EXPECT_FALSE (regions[1].bounds.contains (1e300, 1e300));
    EXPECT_LT (regions[1].bounds.width, 0.0);
}

TEST (StrongRaster, RasterSizeFollowsTheMaterialUpToAbout4000Pixels)
{
    struct Case { double w, h; double scale; int width, height; };
    // The scale is 4000 over the longer side, at most 8, and each axis gets one extra pixel: 1000
    // mm gives 4 and 4001. The tiny sheet would come to 5 x 3 but is held at 9 x 9.
    const Case cases[] = { { 500, 250, 8.0, 4001, 2001 }, { 1000, 500, 4.0, 4001, 2001 },
                           { 100, 50, 8.0, 801, 401 }, { 0.5, 0.25, 8.0, 9, 9 } };

    for (const auto& c : cases)
    {
        OccupancyRaster raster;
        const PathsD material { rectangle (-20, 30, c.w, c.h) };
        buildOccupancyRaster (raster, material, components (material), smallHoleArea);

        EXPECT_DOUBLE_EQ (raster.scale, c.scale) << c.w;
        EXPECT_EQ (raster.width, c.width) << c.w;
        EXPECT_EQ (raster.height, c.height) << c.w;
        EXPECT_EQ (raster.solid.getWidth(), c.width);
        EXPECT_EQ (raster.detail.getHeight(), c.height);
        EXPECT_EQ (raster.solid.getFormat(), juce::Image::SingleChannel);
        ASSERT_NE (raster.solidView, nullptr);
        ASSERT_NE (raster.detailView, nullptr);
        EXPECT_DOUBLE_EQ (raster.originX, -20.0);
        EXPECT_DOUBLE_EQ (raster.originY, 30.0);
    }
}

TEST (StrongRaster, SolidHoldsMaterialAndDetailHoldsLoosePiecesAndSmallOpenings)
{
    // A body with a small opening (2499 mm^2) holding an island, a large one (2500), and a
    // loose piece in a third opening.
    const double small = std::sqrt (2499.0);
    const PathsD material = unionOf ({ rectangle (0, 0, 300, 100),
                                       rectangle (10, 10, small, small, true),
                                       rectangle (100, 10, 50, 50, true),
                                       rectangle (200, 10, 80, 80, true),
                                       rectangle (30, 30, 10, 10),
                                       rectangle (230, 30, 20, 20) });
    const auto pieces = components (material);
    // The body, the island and the loose piece; openings belong to the piece around them.
    ASSERT_EQ (pieces.size(), 3u);

    OccupancyRaster raster;
    buildOccupancyRaster (raster, material, pieces, smallHoleArea);
    const auto& solid = *raster.solidView;
    const auto& detail = *raster.detailView;

    // Each probe lies at least 5 mm from an outline, so partly covered edge pixels can't sway the
    // 128 threshold.
    struct Probe { double x, y; bool solid, detail; const char* what; };
    const Probe probes[] = {
        { 5, 5, true, false, "body" },
        { 15, 15, false, true, "small opening" },
        { 35, 35, true, true, "island in the small opening" },
        { 125, 35, false, false, "large opening" },
        { 210, 20, false, false, "opening around the loose piece" },
        { 240, 40, true, true, "loose piece" },
    };

    for (const auto& p : probes)
    {
        EXPECT_EQ (byteAtPoint (raster, solid, p.x, p.y) >= 128, p.solid) << p.what;
        EXPECT_EQ (byteAtPoint (raster, detail, p.x, p.y) >= 128, p.detail) << p.what;
    }

    // A point up to one cell before the origin falls in cell 0; beyond the raster is outside.
    int column = -1, row = -1;
    EXPECT_TRUE (raster.cellOf (-0.1, -0.1, column, row));
    EXPECT_EQ (column, 0);
    // At 8 cells per mm, -0.1 is -0.8 and lands in cell 0, but -0.2 is -1.6 and falls outside.
    EXPECT_FALSE (raster.cellOf (-0.2, 5.0, column, row));
    // 300 mm gives 2401 columns, the last being 2400; 300.2 falls in 2401.
    EXPECT_FALSE (raster.cellOf (300.2, 5.0, column, row));
    EXPECT_FALSE (raster.occupied (detail, 1e300, 5.0));
}

TEST (StrongRaster, RegionGridsCoarsenToAtMost512CellsPerAxis)
{
    struct Case { double extent; double cell; int columns; };
    // Cells start at 4 mm and double while the extent spans more than 512 of them. 2048 / 4 is
    // exactly 512 and stays, with one column added for the far end; 2049 goes to 8 mm, 256 whole
    // cells plus one.
    const Case cases[] = { { 3000, 8.0, 376 }, { 2048, 4.0, 513 }, { 2049, 8.0, 257 }, { 10, 4.0, 3 } };

    for (const auto& c : cases)
    {
        StrongRegion region;
        region.edges.push_back ({ 0.0, 0.0, c.extent, 0.0 });
        region.edges.push_back ({ c.extent, 0.0, c.extent, 5.0 });
        const auto grid = buildRegionGrid (region);

        EXPECT_DOUBLE_EQ (grid.cellSize, c.cell) << c.extent;
        EXPECT_EQ (grid.columns, c.columns) << c.extent;
        EXPECT_EQ (grid.rows, (int) (5.0 / c.cell) + 1);

        // The long edge is in every cell of row 0; the short one only in the last column.
        EXPECT_EQ (grid.cell (0, 0).size(), 1u);
        EXPECT_EQ (grid.cell (grid.columns - 1, 0).size(), 2u);
    }

    // Without edges the grid is still one valid cell with finite limits.
    const auto none = buildRegionGrid (StrongRegion());
    EXPECT_EQ (none.columns, 1);
    EXPECT_EQ (none.maxX, 0.0);
    // Regions without edges keep their place, so the count of grids matches that of regions.
    EXPECT_EQ (buildRegionGrids ({ StrongRegion(), StrongRegion() }).size(), 2u);
}
