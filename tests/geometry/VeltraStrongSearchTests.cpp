#include "geometry/supports/VeltraStrongRaster.h"
#include "geometry/supports/VeltraStrongRegions.h"
#include "geometry/supports/VeltraStrongStations.h"
#include "RandomSupportDesigns.h"
#include "ReferenceStrongSearch.h"
#include "StrongTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

using namespace VeltraSheetGeometry;
using StrongTestSupport::SolverParts;
using StrongTestSupport::laceMaterial;

namespace
{
    constexpr double bridgeWidth = 1.5;

    /** Square openings 12 mm wide at a 16 mm pitch, each holding a square island, every corner
        on whole millimetres: many bars cost exactly the same, mirrored about a middle. */
    PathsD squareLace (int columns, int rows)
    {
        using GeometryTestShapes::rectangle;
        PathsD outline { rectangle (0.0, 0.0, 16.0 * columns + 4.0, 16.0 * rows + 4.0) };
        PathsD openings, islands;

        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
            {
                const double x = 4.0 + 16.0 * column, y = 4.0 + 16.0 * row;
                openings.push_back (rectangle (x, y, 12.0, 12.0));
                islands.push_back (rectangle (x + 3.0, y + 3.0, 6.0, 6.0));
            }

        auto material = combine (ClipType::Difference, outline, openings, FillRule::NonZero);
        material.insert (material.end(), islands.begin(), islands.end());
        return material;
    }

    /** Every search from sample points of the regions to every region gives the reference's
        choice, bit for bit. Returns how many of the choices tied with another edge's bar. */
    int expectReferenceChoices (const PathsD& material, const std::string& what, size_t sampleStep = 5)
    {
        SolverParts p (material);
        auto& s = *p.solver;
        const auto& regions = p.parts.regions;
        EXPECT_GT (regions.size(), 2u) << what;

        struct Search { bool anyDirection; BarAxis axis; double cap; };
        const Search searches[] { { true, {}, noBarCost }, { false, { 1.0, 0.0 }, 20.0 },
                                  { false, { 0.6, 0.8 }, noBarCost }, { true, {}, 4.0 * bridgeWidth } };
        int found = 0, calls = 0, ties = 0;

        for (size_t from = 0; from < regions.size(); ++from)
            for (size_t k = 0; k < regions[from].sampleEdges.size(); k += sampleStep)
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

                        if (! expected.isEmpty())
                            ties += ReferenceStrongSearch::tiesWithChoice (s, (std::int64_t) to, probe, search.anyDirection,
                                                                           samePiece, factor, search.axis, expected) > 0 ? 1 : 0;

                        EXPECT_TRUE (actual.cost == expected.cost && actual.q == expected.q
                                      && actual.a == expected.a && actual.b == expected.b)
                            << what << ": region " << from << " sample " << k << " to " << to;

                        if (::testing::Test::HasFailure())
                            return ties;
                    }
            }

        // The table must exercise the search, not only its empty answers.
        EXPECT_GT (found, calls / 4) << what;
        return ties;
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
        RegionBoxIndex::Visits visits;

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
            index.forEachByGap (boxes[b], visits, [&] (double d, std::int64_t j) { actual.push_back ({ d, j }); return true; });
            ASSERT_EQ (actual, expected) << "material " << m << " box " << b;

            // Stopped early, it gives the same first ones and no more.
            const auto wanted = std::min<size_t> (expected.size(), 1 + b % 7);
            std::vector<std::pair<double, std::int64_t>> first;
            index.forEachByGap (boxes[b], visits, [&] (double d, std::int64_t j) { first.push_back ({ d, j }); return first.size() < wanted; });
            const std::vector<std::pair<double, std::int64_t>> nearest (expected.begin(), expected.begin() + (std::ptrdiff_t) wanted);
            ASSERT_EQ (first, nearest)
                << "material " << m << " box " << b;

            // Regions left out are passed over, the rest come in the same order.
            auto leftIn = [b] (std::int64_t j) { return (j + (std::int64_t) b) % 3 != 0; };
            std::vector<std::pair<double, std::int64_t>> kept, some;
            std::copy_if (expected.begin(), expected.end(), std::back_inserter (kept), [&] (const auto& e) { return leftIn (e.second); });
            index.forEachByGap (boxes[b], visits, leftIn, [&] (double d, std::int64_t j) { some.push_back ({ d, j }); return true; });
            ASSERT_EQ (some, kept) << "material " << m << " box " << b;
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

TEST (StrongSearch, AmongBarsOfExactlyEqualCostTheFirstInRingOrderIsKept)
{
    // The search measures a ring's edges cheapest bound first, not in ring order: where bars
    // tie to the last bit, it must still keep the one the ring order meets first.
    const auto ties = expectReferenceChoices (squareLace (4, 3), "square lace 4 x 3", 1);
    EXPECT_GT (ties, 100) << "the table must hold exact ties";
}

TEST (StrongSearch, KeepingACandidateRanksTheListAsRankingItWholeWould)
{
    // Only the changed entry and what it displaces are moved; ranking is not transitive
    // within its tolerance, so costs crowd inside 1e-6 of each other and near twins replace
    // entries in the middle of the list.
    juce::Random random (4711);

    for (int round = 0; round < 40; ++round)
    {
        std::vector<BarCandidate> expected, actual;

        for (int i = 0; i < 400; ++i)
        {
            BarCandidate c;
            c.cost = 10.0 + random.nextInt (30) + 1e-6 * random.nextInt (5) * 0.4;
            c.centreDistance = random.nextInt (8);
            c.a = { (float) random.nextInt (60), 0.0f };
            c.b = { (float) random.nextInt (60), 10.0f };
            c.guided = random.nextInt (10) == 0;
            c.q = i;

            ReferenceStrongSearch::keepCandidate (expected, bridgeWidth, c);
            keepCandidate (actual, bridgeWidth, c);

            ASSERT_EQ (actual.size(), expected.size()) << "round " << round << " candidate " << i;

            for (size_t k = 0; k < expected.size(); ++k)
                ASSERT_EQ (actual[k].q, expected[k].q) << "round " << round << " candidate " << i << " entry " << k;
        }

        ASSERT_EQ (actual.size(), maxBarCandidates) << "round " << round;
    }
}

TEST (StrongSearch, TheNearnessTestAgreesWithTheFloatDistanceBitForBit)
{
    // Points on both sides of the circle, most within a few millionths of it, where the test
    // must fall back on the distance itself, and a few exactly on it.
    juce::Random random (1947);
    int inside = 0, outside = 0;

    for (const float r : { 1.5f, 6.0f, 17.5f, 0.3f })
        for (int i = 0; i < 50000; ++i)
        {
            const juce::Point<float> p ((float) (1000.0 * random.nextDouble() - 500.0), (float) (1000.0 * random.nextDouble() - 500.0));
            const double angle = juce::MathConstants<double>::twoPi * random.nextDouble();
            const double spread = i % 3 == 0 ? 1e-2 : i % 3 == 1 ? 1e-5 : 1e-7;
            const double d = r * (1.0 + spread * (2.0 * random.nextDouble() - 1.0));
            const juce::Point<float> q ((float) (p.x + d * std::cos (angle)), (float) (p.y + d * std::sin (angle)));
            const bool expected = p.getDistanceFrom (q) < r;

            ASSERT_EQ (closerThan (p, q, r), expected) << "r " << r << " point " << i;
            (expected ? inside : outside) += 1;
        }

    for (const auto& [p, q] : { std::pair<juce::Point<float>, juce::Point<float>> { { 0.0f, 0.0f }, { 3.0f, 4.0f } },
                                { { 10.0f, 10.0f }, { 13.0f, 14.0f } }, { { 0.0f, 0.0f }, { 5.0f, 0.0f } } })
    {
        EXPECT_FALSE (closerThan (p, q, 5.0f));
        EXPECT_TRUE (closerThan (p, q, std::nextafter (5.0f, 6.0f)));
    }

    EXPECT_GT (inside, 50000);
    EXPECT_GT (outside, 50000);
}

TEST (StrongSearch, AStationsCandidatesDependOnTheRegionSetsAloneNotOnTheBarsPlaced)
{
    // The swap passes collect each station's candidates once and measure them again as bars
    // move: with the same region sets, a solver without a bar must collect the same list.
    std::vector<std::pair<PathsD, std::string>> materials { { laceMaterial (60.0, 40.0), "lace 60 x 40" } };

    for (const auto& design : RandomSupportDesigns::designs)
        if (design.openings <= 12)
            materials.push_back ({ RandomSupportDesigns::materialOf (design), "design " + std::to_string (design.seed) });

    for (const auto& [material, what] : materials)
    {
        SolverParts solved (material), bare (material);

        // Guide bridges from a sheet above add candidates along them.
        for (auto* parts : { &solved, &bare })
            parts->guide = { { 20.0f, 20.0f, 20.0f, 35.0f }, { 40.0f, 12.0f, 52.0f, 12.0f } };

        auto& s = *solved.solver;
        reachStage (s);
        ASSERT_FALSE (s.stations.empty()) << what;
        ASSERT_FALSE (s.bars.empty()) << what;
        bare.solver->sets = s.sets;
        size_t kept = 0;

        for (const auto& station : s.stations)
        {
            RegionBits exclusion (solved.parts.regions.size(), false);
            exclusion[(size_t) station.region] = true;
            const auto withBars = collectCandidates (s, { station.region }, exclusion, station.window, station.axis);
            const auto without = collectCandidates (*bare.solver, { station.region }, exclusion, station.window, station.axis);
            kept += withBars.size();

            ASSERT_EQ (withBars.size(), without.size()) << what << ": station of region " << station.region;

            for (size_t i = 0; i < without.size(); ++i)
            {
                const auto& x = withBars[i];
                const auto& y = without[i];
                ASSERT_TRUE (x.a == y.a && x.b == y.b && x.regionA == y.regionA && x.regionB == y.regionB && x.cost == y.cost
                              && x.centreDistance == y.centreDistance && x.q == y.q && x.guided == y.guided)
                    << what << ": station of region " << station.region << " candidate " << i;
            }
        }

        EXPECT_GT (kept, s.stations.size()) << what;
    }
}

TEST (StrongSearch, EachCellKnowsHowManyRingsAroundItHoldNoEdge)
{
    std::vector<std::pair<PathsD, std::string>> materials { { laceMaterial (120.0, 60.0), "lace 120 x 60" },
                                                            { squareLace (3, 2), "square lace 3 x 2" } };

    for (const auto& design : RandomSupportDesigns::designs)
        if (design.openings <= 25)
            materials.push_back ({ RandomSupportDesigns::materialOf (design), "design " + std::to_string (design.seed) });

    size_t farCells = 0;

    for (const auto& [material, what] : materials)
    {
        SolverParts p (material);

        for (size_t r = 0; r < p.grids.size(); ++r)
        {
            const auto& grid = p.grids[r];
            const auto rings = emptyRingsOf (grid);
            ASSERT_EQ (rings.size(), grid.cells.size()) << what;

            for (int y = 0; y < grid.rows; ++y)
                for (int x = 0; x < grid.columns; ++x)
                {
                    // The chessboard distance to the nearest cell with edges, one by one.
                    int nearest = std::max (grid.columns, grid.rows) + 1;

                    for (int v = 0; v < grid.rows; ++v)
                        for (int u = 0; u < grid.columns; ++u)
                            if (! grid.cell (u, v).empty())
                                nearest = std::min (nearest, std::max (std::abs (u - x), std::abs (v - y)));

                    farCells += nearest >= 3 ? 1 : 0;
                    ASSERT_EQ (rings[grid.cellIndex (x, y)], nearest) << what << ": region " << r << " cell " << x << ", " << y;
                }
        }
    }

    EXPECT_GT (farCells, 100u) << "the table must hold cells far from every edge";
}

TEST (StrongSearch, ASearchFromDeepInsideTheFrameFindsTheReferenceBar)
{
    // A wide lace leaves the frame's grid empty for many rings around its middle: the search
    // starts at the first ring with edges and stops once the ring, with the least factors of
    // the frame's box, costs more than the best bar. Probes beside the sheet come at the grid
    // from outside its box, where the rings lie farther than their bound says.
    SolverParts p (laceMaterial (200.0, 120.0));
    auto& s = *p.solver;
    const double caps[] { noBarCost, 60.0, 4.0 * bridgeWidth };
    const BarAxis axes[] { {}, { 1.0, 0.0 }, { 0.6, 0.8 } };
    int found = 0, calls = 0;

    for (double y = -17.5; y < 140.0; y += 5.0)
        for (double x = -17.5; x < 220.0; x += 5.0)
        {
            const RegionEdge probe { x, y, x, y, false, 1.0f };

            for (const auto cap : caps)
                for (const auto& axis : axes)
                {
                    BarCandidate expected, actual;
                    ReferenceStrongSearch::nearestRegionPoint (s, 0, probe, axis.isAny(), false, 1.0, cap, axis, expected);
                    nearestRegionPoint (s, 0, probe, axis.isAny(), false, 1.0, cap, axis, actual);
                    ++calls;
                    found += expected.isEmpty() ? 0 : 1;

                    ASSERT_TRUE (actual.cost == expected.cost && actual.q == expected.q
                                  && actual.a == expected.a && actual.b == expected.b)
                        << "probe " << x << ", " << y << " cap " << cap;
                }
        }

    EXPECT_GT (found, calls / 3);
}
