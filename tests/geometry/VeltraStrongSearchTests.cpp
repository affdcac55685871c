#include "geometry/supports/VeltraStrongRaster.h"
#include "geometry/supports/VeltraStrongRegions.h"
#include "RandomSupportDesigns.h"
#include "ReferenceStrongSearch.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace VeltraSheetGeometry;

namespace
{
    constexpr double bridgeWidth = 1.5;

    /** Round openings 9 mm across at a 10 mm pitch inside a 5 mm border: webs thin enough to fall apart. */
    PathsD laceMaterial (double width, double height)
    {
        juce::Path openings, outline;

        for (double y = 5.0; y + 10.0 <= height - 5.0 + 1e-9; y += 10.0)
            for (double x = 5.0; x + 10.0 <= width - 5.0 + 1e-9; x += 10.0)
                openings.addEllipse ((float) x + 0.5f, (float) y + 0.5f, 9.0f, 9.0f);

        outline.addRectangle (0.0f, 0.0f, (float) width, (float) height);
        return combine (ClipType::Difference, toPolygons (outline), toPolygons (openings), FillRule::NonZero);
    }

    /** The regions, grids and raster of a strong solve of the material, as the solve makes them. */
    struct SolverParts
    {
        explicit SolverParts (const PathsD& material)
            : pieces (components (material)), options (strongerOptions (1.0))
        {
            const double erodeWidth = erosionWidth (bridgeWidth, options);
            parts = findStrongRegions (pieces, erodeMaterial (material, erodeWidth), options, bridgeWidth, erodeWidth,
                                       cancel, trace);
            weighBusyEdges (parts.regions, material);
            buildOccupancyRaster (raster, material, pieces, smallHoleArea);
            grids = buildRegionGrids (parts.regions);
            solver = std::make_unique<StrongSolver> (parts.regions, grids, raster, pieces, parts.pieceTests, options,
                                                     bridgeWidth, erodeWidth, holding, guide, cancel, trace, bars);
        }

        std::vector<PathsD> pieces;
        StrongOptions options;
        CancelCallback cancel;
        StrongTrace trace { false };
        StrongParts parts;
        OccupancyRaster raster;
        std::vector<RegionGrid> grids;
        std::vector<SupportSegment> holding, guide;
        std::vector<SupportJoin> bars;
        std::unique_ptr<StrongSolver> solver;
    };

    /** Every search from sample points of the regions to every region gives the reference's choice, bit for bit. */
    void expectReferenceChoices (const PathsD& material, const std::string& what)
    {
        SolverParts p (material);
        auto& s = *p.solver;
        const auto& regions = p.parts.regions;
        ASSERT_GT (regions.size(), 2u) << what;

        struct Search { bool anyDirection; BarAxis axis; double cap; };
        const Search searches[] { { true, {}, noBarCost }, { false, { 1.0, 0.0 }, 20.0 },
                                  { false, { 0.6, 0.8 }, noBarCost }, { true, {}, 4.0 * bridgeWidth } };
        int found = 0, calls = 0;

        for (size_t from = 0; from < regions.size(); ++from)
            for (size_t k = 0; k < regions[from].sampleEdges.size(); k += 5)
            {
                const auto& probe = regions[from].edges[(size_t) regions[from].sampleEdges[k]];

                for (size_t to = 0; to < regions.size(); ++to)
                    for (const auto& search : searches)
                    {
                        const bool samePiece = regions[to].piece == regions[from].piece;
                        const double factor = samePiece ? 2.0 : 1.0;
                        BarCandidate expected, actual;
                        ReferenceStrongSearch::nearestRegionPoint (s, (std::int64_t) to, probe, search.anyDirection, samePiece,
                                                                   factor, search.cap, search.axis, expected);
                        nearestRegionPoint (s, (std::int64_t) to, probe, search.anyDirection, samePiece, factor,
                                            search.cap, search.axis, actual);
                        ++calls;
                        found += expected.isEmpty() ? 0 : 1;

                        ASSERT_TRUE (actual.cost == expected.cost && actual.q == expected.q
                                      && actual.a == expected.a && actual.b == expected.b)
                            << what << ": region " << from << " sample " << k << " to " << to;
                    }
            }

        // The table must exercise the search, not only its empty answers.
        EXPECT_GT (found, calls / 4) << what;
    }
}

TEST (StrongSearch, TheRegionIndexGivesTheRegionsInTheOrderOfSortingTheirGaps)
{
    std::vector<PathsD> materials { laceMaterial (60.0, 40.0), laceMaterial (15.0, 15.0) };

    for (const auto& design : RandomSupportDesigns::designs)
        materials.push_back (RandomSupportDesigns::materialOf (design));

    juce::Random random (47);

    for (size_t m = 0; m < materials.size(); ++m)
    {
        SolverParts p (materials[m]);
        const auto& regions = p.parts.regions;
        RegionBoxIndex index (regions);

        // The sample boxes of the regions, points, and boxes partly or wholly off the sheet.
        std::vector<PointBounds> boxes;

        for (const auto& r : regions)
        {
            PointBounds box;
            for (auto e : r.sampleEdges)
                box.add (r.edges[(size_t) e].x0, r.edges[(size_t) e].y0);
            boxes.push_back (box);
        }

        for (int i = 0; i < 40; ++i)
        {
            PointBounds box;
            box.add (-100.0 + 500.0 * random.nextDouble(), -100.0 + 500.0 * random.nextDouble());
            if (i % 2 == 0)
                box.add (box.minX + 60.0 * random.nextDouble(), box.minY + 60.0 * random.nextDouble());
            boxes.push_back (box);
        }

        for (size_t b = 0; b < boxes.size(); ++b)
        {
            std::vector<std::pair<double, std::int64_t>> expected, actual;

            for (size_t j = 0; j < regions.size(); ++j)
                expected.push_back ({ RegionBoxIndex::gap (regions[j].bounds, boxes[b]), (std::int64_t) j });

            std::sort (expected.begin(), expected.end());
            index.forEachByGap (boxes[b], [&] (double d, std::int64_t j) { actual.push_back ({ d, j }); return true; });
            ASSERT_EQ (actual, expected) << "material " << m << " box " << b;

            // Stopped early, it gives the same first ones and no more.
            const auto wanted = std::min<size_t> (expected.size(), 1 + b % 7);
            std::vector<std::pair<double, std::int64_t>> first;
            index.forEachByGap (boxes[b], [&] (double d, std::int64_t j) { first.push_back ({ d, j }); return first.size() < wanted; });
            const std::vector<std::pair<double, std::int64_t>> nearest (expected.begin(), expected.begin() + (std::ptrdiff_t) wanted);
            ASSERT_EQ (first, nearest)
                << "material " << m << " box " << b;
        }
    }
}

TEST (StrongSearch, PassingOverCellsByTheirReachKeepsEveryNearestPointOfTheFullSearch)
{
    for (const auto& design : RandomSupportDesigns::designs)
    {
        if (design.openings > 25)
            continue;

        expectReferenceChoices (RandomSupportDesigns::materialOf (design),
                                "design " + std::to_string (design.seed) + " with " + std::to_string (design.openings));
    }

    expectReferenceChoices (laceMaterial (60.0, 40.0), "lace 60 x 40");
}
