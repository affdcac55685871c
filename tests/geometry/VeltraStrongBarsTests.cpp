#include "geometry/supports/VeltraStrongStations.h"
#include "geometry/supports/VeltraStrongSupports.h"
#include "geometry/VeltraSheetBuild.h"
#include "StrongTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using namespace VeltraSheetGeometry;
using GeometryTestShapes::rectangle;
using StrongTestSupport::LogCapture;
using StrongTestSupport::ScopedVariable;
using StrongTestSupport::frameAround;

namespace
{
    /** A square ring whose opening holds a loose square island. */
    std::vector<SheetArtwork> ringWithIsland()
    {
        juce::Path ring;
        ring.setUsingNonZeroWinding (false);
        ring.addRectangle (20.0f, 20.0f, 60.0f, 60.0f);
        ring.addRectangle (35.0f, 35.0f, 30.0f, 30.0f);
        return { { ring, true, {} } };
    }

    /** A lace: 100 round openings of 5 mm at a 7 mm pitch, leaving webs of 2 mm. */
    std::vector<SheetArtwork> lace()
    {
        std::vector<SheetArtwork> artwork;

        for (int row = 0; row < 10; ++row)
            for (int column = 0; column < 10; ++column)
            {
                juce::Path opening;
                opening.addEllipse (15.0f + 7.0f * (float) column, 15.0f + 7.0f * (float) row, 5.0f, 5.0f);
                artwork.push_back ({ opening, true, {} });
            }

        return artwork;
    }

    VeltraSheetResult build (const std::vector<SheetArtwork>& artwork, int pattern,
                             const std::vector<VeltraSheetBridge>* guides = nullptr, const CancelCallback& cancel = {})
    {
        VeltraTextSheet sheet;
        sheet.borderLeftMM = sheet.borderTopMM = sheet.borderRightMM = sheet.borderBottomMM = 0.0;
        sheet.supportPattern = pattern;
        return buildSheet (100.0, 100.0, artwork, true, sheet, cancel, true, nullptr, nullptr, guides);
    }

    bool sameBridges (const VeltraSheetResult& a, const VeltraSheetResult& b)
    {
        if (a.solvedBridges.size() != b.solvedBridges.size())
            return false;

        for (size_t i = 0; i < a.solvedBridges.size(); ++i)
        {
            const auto& x = a.solvedBridges[i];
            const auto& y = b.solvedBridges[i];

            if (x.x1 != y.x1 || x.y1 != y.y1 || x.x2 != y.x2 || x.y2 != y.y2 || x.width != y.width)
                return false;
        }

        return true;
    }

    std::vector<SupportJoin> solve (const PathsD& material, const StrongOptions& options,
                                    const std::vector<SupportSegment>& guide = {}, double bridgeWidth = 1.5)
    {
        std::vector<SupportJoin> bars;
        strongSupports (bars, material, {}, guide, components (material), options, bridgeWidth, 1.0, {});
        return bars;
    }
}

TEST (StrongBars, RingAndLaceSheetsHoldTogetherWithoutTheFallback)
{
    for (const int pattern : { 20, 21 })
    {
        SCOPED_TRACE (pattern);

        const auto ring = build (ringWithIsland(), pattern);
        EXPECT_TRUE (ring.error.isEmpty());
        EXPECT_EQ (ring.components, 1);
        EXPECT_FALSE (ring.warning.contains ("could not be solved")) << ring.warning;
        EXPECT_FALSE (ring.solvedBridges.empty());

        const auto laceSheet = build (lace(), pattern);
        EXPECT_TRUE (laceSheet.error.isEmpty());
        EXPECT_EQ (laceSheet.components, 1);
        EXPECT_FALSE (laceSheet.warning.contains ("could not be solved")) << laceSheet.warning;

        // The same input gives the same bars, run after run and on two threads at once.
        EXPECT_TRUE (sameBridges (ring, build (ringWithIsland(), pattern)));

        VeltraSheetResult first, second;
        std::thread a ([&] { first = build (lace(), pattern); });
        std::thread b ([&] { second = build (lace(), pattern); });
        a.join();
        b.join();
        EXPECT_TRUE (sameBridges (first, laceSheet));
        EXPECT_TRUE (sameBridges (second, laceSheet));
    }
}

TEST (StrongBars, StationsSliceARegionAlongAndAcross)
{
    // A 50 x 10 block with spacing 19.6 and span 8.4: 3 long windows of 16.7 (plus 0.02);
    // with crossBySpan also 2 cross windows of 5, without it (19.6 > 10) none.
    struct Case { bool crossBySpan; int stations; };
    const Case cases[] = { { true, 5 }, { false, 3 } };

    for (const auto& c : cases)
    {
        auto options = strongerOptions (1.0);
        options.crossBySpan = c.crossBySpan;

        ScopedVariable debug (bridgeDebugVariable, std::string ("1"));
        LogCapture log;
        const auto bars = solve (frameAround (50, 10), options);

        EXPECT_EQ (log.countStartingWith ("    station region 1 window "), c.stations) << log.lines.joinIntoString ("\n");
        EXPECT_EQ (log.countStartingWith ("    station region 1 window 25.0,25.0 16.7x10.0 axis 0,0"), 1);
        EXPECT_EQ (log.countStartingWith ("    station region 1 window 25.0,30.0 50.0x5.0 axis 0,0"), c.crossBySpan ? 1 : 0);
        EXPECT_EQ (log.countStartingWith ("    station region 0"), 0);     // the frame has no stations
        EXPECT_EQ (log.countStartingWith ("Strong debug: 2 pieces, 2 regions"), 1);

        ASSERT_FALSE (bars.empty());

        for (const auto& bar : bars)
        {
            EXPECT_EQ (bar.width, 1.0f);
            EXPECT_TRUE ((bar.pieceA == 1 && bar.pieceB == 0) || (bar.pieceA == 0 && bar.pieceB == 1));
        }
    }

    EXPECT_EQ (stationCount (5.0, 8.4), 1);
    EXPECT_EQ (stationCount (50.0, 19.6), 3);
    EXPECT_EQ (stationCount (19.6 * 64, 19.6), 64);
    EXPECT_EQ (stationCount (19.6 * 65, 19.6), 64);
}

TEST (StrongBars, OneRegionNeedsNoBar)
{
    EXPECT_TRUE (solve ({ rectangle (0, 0, 100, 50) }, strongerOptions (1.0)).empty());
    EXPECT_TRUE (solve ({ rectangle (0, 0, 100, 50) }, strongOptions()).empty());
}

TEST (StrongBars, AGuideBridgeFromTheSheetAboveIsFollowedWhereItLandsOnTwoRegions)
{
    // A 40 mm island 20 mm inside a frame: every straight bar across the gap is 20 long, so a
    // guide at y = 35 wins at half price when both its ends land within a bridge width.
    const PathsD material { rectangle (0, 0, 100, 100), rectangle (10, 10, 80, 80, true), rectangle (30, 30, 40, 40) };

    auto barAtY = [] (const std::vector<SupportJoin>& bars, float y)
    {
        return std::any_of (bars.begin(), bars.end(), [y] (const SupportJoin& bar)
        {
            return std::abs (bar.a.y - y) < 0.8f && std::abs (bar.b.y - y) < 0.8f;
        });
    };

    EXPECT_TRUE (barAtY (solve (material, strongOptions(), { { 9.5f, 35.0f, 30.5f, 35.0f } }), 35.0f));
    EXPECT_FALSE (barAtY (solve (material, strongOptions()), 35.0f));

    // A guide whose far end lands in the gap, away from the frame, is not followed.
    EXPECT_FALSE (barAtY (solve (material, strongOptions(), { { 20.0f, 35.0f, 30.5f, 35.0f } }), 35.0f));
}

TEST (StrongBars, BarsBetweenSmallRegionsNarrowWithTheirArea)
{
    struct Case { double area, width, scale; float factor; };
    const Case cases[] = {
        { 100.0, 1.5, 1.0, 1.0f },          // sqrt 100 / 5.25 = 1.9, limited to 1
        { 4.0, 1.5, 1.0, 0.5f },            // 2 / 5.25 = 0.381, raised to 0.5
        { 16.0, 1.5, 1.0, (float) (4.0 / 5.25) },
        { 4.0, 1.5, 0.1, 1.0f },            // a small scale keeps bars at the full width
        { 0.0, 0.0, 1.0, 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (areaWidthFactor (c.area, c.width, c.scale), c.factor, 1e-6) << c.area << " " << c.scale;

    // Pattern 21 weighs its bars by area; pattern 20 keeps every factor at 1.
    const PathsD material { rectangle (0, 0, 100, 60), rectangle (10, 10, 80, 40, true), rectangle (40, 28, 2, 2) };

    for (const auto& bar : solve (material, strongOptions()))
        EXPECT_NEAR (bar.width, 0.5f, 1e-6);
}

TEST (StrongBars, ACancelDuringTheStationsEndsTheBuild)
{
    ScopedVariable debug (bridgeDebugVariable, std::string ("1"));
    LogCapture log;
    int asked = 0;
    const CancelCallback cancel = [&]
    {
        ++asked;
        return log.countStartingWith ("    station region") > 0;
    };

    try
    {
        build (ringWithIsland(), 20, nullptr, cancel);
        FAIL() << "the build should have been cancelled";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "Cancelled");
    }

    EXPECT_GT (log.countStartingWith ("    station region"), 0);
    EXPECT_EQ (log.countStartingWith ("    spare bar"), 0);
}

TEST (StrongBars, CandidatesRankByCostThenByNearnessAndMergeNearTwins)
{
    auto candidate = [] (double cost, double centre, float ax, float bx, bool guided = false)
    {
        BarCandidate c;
        c.cost = cost;
        c.centreDistance = centre;
        c.a = { ax, 0.0f };
        c.b = { bx, 10.0f };
        c.guided = guided;
        return c;
    };

    // Costs within 1e-6 rank by centre distance.
    EXPECT_TRUE (ranksBefore (candidate (10.0 + 5e-7, 1.0, 0, 0), candidate (10.0, 2.0, 0, 0)));
    EXPECT_FALSE (ranksBefore (candidate (10.0 + 2e-6, 1.0, 0, 0), candidate (10.0, 2.0, 0, 0)));

    // A near twin replaces an entry only when it ranks before it; a guided one never merges.
    std::vector<BarCandidate> list;
    keepCandidate (list, 1.5, candidate (10.0, 1.0, 0, 0));
    keepCandidate (list, 1.5, candidate (11.0, 1.0, 1, 1));
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].cost, 10.0);
    keepCandidate (list, 1.5, candidate (9.0, 1.0, 1, 1));
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].cost, 9.0);
    keepCandidate (list, 1.5, candidate (20.0, 1.0, 1, 1, true));
    keepCandidate (list, 1.5, candidate (5.0, 1.0, 2.5, 2.5));       // 1.5 apart: not a twin
    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list[0].cost, 5.0);
    EXPECT_EQ (list[2].cost, 20.0);

    // A full list drops its dearest for a cheaper newcomer, and the newcomer if it is the dearest.
    list.clear();
    for (int i = 0; i < 96; ++i)
        keepCandidate (list, 1.5, candidate (100.0 + i, 0.0, 10.0f * (float) i, 0));

    ASSERT_EQ (list.size(), 96u);
    keepCandidate (list, 1.5, candidate (50.0, 0.0, -100.0f, 0));
    ASSERT_EQ (list.size(), 96u);
    EXPECT_EQ (list.front().cost, 50.0);
    EXPECT_EQ (list.back().cost, 194.0);
    keepCandidate (list, 1.5, candidate (500.0, 0.0, -200.0f, 0));
    EXPECT_EQ (list.back().cost, 194.0);
}
