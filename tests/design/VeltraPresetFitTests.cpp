/*
 * Checks fit, which rearranges the items, bridges and openings of one or more cards when a layout
 * authored for one aspect ratio is used at another. Each test builds designs from simple shapes,
 * wraps them in FitCards, calls fit and reads the result from the same designs, because the cards
 * edit them in place. The grouping into clusters and the map chosen for each are read from the
 * trace, which fit writes to the file named in an environment variable. Most expected numbers
 * follow from a grid of 160 slices along the longer side and from k, the smaller aspect divided by
 * the larger.
 */
#include "FitTestItems.h"
#include "design/fit/VeltraFitTrace.h"
#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace VeltraPresetFit;
using namespace FitTestItems;

namespace
{
    constexpr const char* traceVariable = "VELTRA_FIT_DEBUG";

    /** Sets the trace variable for one test and clears it again. */
    struct TraceTo
    {
        // The last argument replaces a value that is already set. The environment belongs to the
        // whole process, so two of these must not overlap.
        explicit TraceTo (const juce::String& path)     { ::setenv (traceVariable, path.toRawUTF8(), 1); }
        ~TraceTo()                                      { ::unsetenv (traceVariable); }
    };

    /** Runs the fit with the trace going to a fresh file and returns what was written. */
    juce::String tracedFit (std::vector<FitCard>& cards, int kind, double authored, double target, int* result = nullptr)
    {
        // The fit appends to its trace file, so a folder left from an earlier run would mix old
        // lines into the text returned here.
        const auto file = VeltraTest::freshFolder ("fit-trace").getChildFile ("fit.txt");
        TraceTo trace (file.getFullPathName());
        const auto used = fit (cards, kind, authored, target);

        // Callers that only read the trace leave the pointer null.
        if (result != nullptr)
            *result = used;

        return file.loadFileAsString();
    }

    // Returns the first match without its line break, or an empty string if there is none. A
    // failed lookup therefore shows up as a failed comparison, and a test can use isNotEmpty to
    // ask whether a line exists.
    juce::String lineStartingWith (const juce::String& text, const juce::String& start)
    {
        for (const auto& line : juce::StringArray::fromLines (text))
            if (line.startsWith (start))
                return line;

        return {};
    }

    // The start has to include the indentation, since the trace sets its inner lines in by two
    // spaces.
    int countLinesStartingWith (const juce::String& text, const juce::String& start)
    {
        int count = 0;

        for (const auto& line : juce::StringArray::fromLines (text))
            count += line.startsWith (start) ? 1 : 0;

        return count;
    }

    /** A card of aspect 1.5 (160 x 106.67 mm, a 160 x 107 grid) whose one cluster has 60 rigid,
        40 stretch and 60 gap slices along x: a full-height bar beside a full-height disc. */
    VeltraDesign sixtyFortySixty()
    {
        // The disc covers 58 slices, 42 to 99, and the card's first and last slices count as rigid
        // too, which makes 60. The gaps are slices 1 to 41 and 140 to 158, or 41 + 19 = 60.
        return design (160.0, 160.0 / 1.5, { shape (42.0f / 160.0f, 0.0f, 100.0f / 160.0f, 1.0f, 3, "Disc"),
                                             shape (100.0f / 160.0f, 0.0f, 140.0f / 160.0f, 1.0f, 2, "Bar") });
    }
}

TEST (PresetFit, NearlyEqualOrInvalidAspectsChangeNothing)
{
    struct Case { double authored, target; bool changes; };

    // The threshold lies on the logarithm of the ratio, between 0.0049 and 0.0051, and is the same
    // in both directions. Zero, negative, NaN and infinite aspects must be turned away before any
    // arithmetic uses them.
    const Case cases[] =
    {
        { 1.5, 1.5,                      false },
        { 1.5, 1.5 * std::exp (0.0049),  false },
        { 1.5, 1.5 * std::exp (-0.0049), false },
        { 1.5, 1.5 * std::exp (0.0051),  true },
        { 1.5, 1.5 * std::exp (-0.0051), true },
        { 0.0, 2.0,                      false },
        { 1.5, -2.0,                     false },
        { std::nan (""), 2.0,            false },
        { 1.5, INFINITY,                 false },
    };

    for (const auto& c : cases)
    {
        // 7 is no known kind. It falls back to 0 when the fit does something, but comes back as it
        // was when nothing changes.
        for (auto kind : { 0, 1, 2, 7 })
        {
            SCOPED_TRACE (juce::String (c.target) + " kind " + juce::String (kind));
            // Built anew for each kind, because fit edits the design in place. The bridge and the
            // opening let the comparison notice changes to the text sheet as well as to the items.
            auto d = design (150.0, 100.0, { shape (0.2f, 0.2f, 0.4f, 0.5f, 3) });
            d.textSheet.bridges.push_back ({ 0.3f, 0.3f, 0.9f, 0.3f });
            d.textSheet.openings.push_back ({ true, 0.6f, 0.1f, 0.1f, 0.1f });
            const auto before = d;
            std::vector<FitCard> cards { FitCard::forDesign (d) };

            const auto used = fit (cards, kind, c.authored, c.target);

            if (c.changes)
            {
                EXPECT_NE (d, before);
                EXPECT_EQ (used, kind == 1 || kind == 2 ? kind : 0);
            }
            else
            {
                EXPECT_EQ (d, before);
                EXPECT_EQ (used, kind);
            }
        }
    }
}

TEST (PresetFit, SixtyRigidFortyStretchSixtyGapGiveSlope115)
{
    auto d = sixtyFortySixty();
    std::vector<FitCard> cards { FitCard::forDesign (d) };
    // Starts at a value the fit is not expected to return, so a result that was never stored fails
    // the check below.
    int used = -1;
    const auto trace = tracedFit (cards, 0, 1.5, 2.0, &used);

    EXPECT_EQ (used, 0);
    EXPECT_TRUE (trace.startsWith ("fit authored=1.5 target=2")) << trace;
    // The target is wider, so the spare room is along x, and k = 1.5 / 2 = 0.75.
    EXPECT_TRUE (trace.contains (" spareX=1 k=0.75\n")) << trace;

    // The grid is 160 x 107: the bar fills 40 columns of all 107 rows.
    EXPECT_TRUE (lineStartingWith (trace, "  g0 'Bar'").contains (" cells=4280 box=100,0-139,106 ")) << trace;

    // Rigid runs at 0.75, the stretch and gap runs at 1.15.
    EXPECT_EQ (lineStartingWith (trace, "  cluster 0"),
               "  cluster 0 map= 0.000>0.000 0.006>0.005 0.262>0.299 0.625>0.571 0.875>0.859 0.994>0.995 1.000>1.000 : 'Disc' 'Bar'")
        << trace;
    // One cluster means the touching disc and bar share a map. Its slope of 1.15 comes from (160 -
    // 60 * 0.75) / 100: what the rigid slices leave over, spread across the 40 stretch and 60 gap
    // slices.
    EXPECT_EQ (countLinesStartingWith (trace, "  cluster "), 1);
    EXPECT_EQ (countLinesStartingWith (trace, "  fit took "), 1);

    EXPECT_NEAR (d.items[1].placement.scale.x, 0.25f * 1.15f, 1e-5f);
    // The bar's left edge lands at (0.75 + 41 * 1.15 + 58 * 0.75) / 160 = 0.57125, and its centre
    // lies half of its new width further on.
    EXPECT_NEAR (d.items[1].placement.center.x, 0.57125f + 0.125f * 1.15f, 1e-5f);
    // A share of the width that shrinks by 0.75 on a card 4/3 as wide is the same physical width,
    // so the disc stays round.
    EXPECT_NEAR (d.items[0].placement.scale.x, (58.0f / 160.0f) * 0.75f, 1e-5f);
    // Exact, because the axis without spare room must not be touched at all.
    EXPECT_EQ (d.items[0].placement.scale.y, 1.0f);
}

TEST (PresetFit, CentringKeepsEverythingAtScaleKAroundTheMiddle)
{
    auto d = design (100.0, 100.0, { shape (0.1f, 0.2f, 0.3f, 0.4f), shape (0.6f, 0.1f, 0.9f, 0.9f, 3) });
    d.textSheet.bridges.push_back ({ 0.2f, 0.3f, 0.75f, 0.5f });
    d.textSheet.openings.push_back ({ false, 0.4f, 0.4f, 0.2f, 0.2f });
    VeltraSheetResult result;
    result.solvedBridges.push_back ({ 0.0f, 0.0f, 1.0f, 1.0f, true });
    // The result goes in by address, so the solved bridges kept outside the design move along with
    // it. Both objects must outlive the card.
    std::vector<FitCard> cards { FitCard::forDesign (d, &result) };

    EXPECT_EQ (fit (cards, centre, 1.0, 2.0), centre);

    const auto k = 0.5f;
    // Shrinks towards the middle: 0.2 goes to 0.25 + 0.1 = 0.35, 0.75 goes to 0.625, and the right
    // edge at 1 goes to 0.75.
    const auto centred = [k] (float x) { return (1.0f - k) / 2.0f + k * x; };

    EXPECT_NEAR (d.items[0].placement.center.x, centred (0.2f), 1e-6f);
    EXPECT_NEAR (d.items[0].placement.scale.x, 0.2f * k, 1e-6f);
    EXPECT_NEAR (d.items[1].placement.center.x, centred (0.75f), 1e-6f);
    EXPECT_NEAR (d.items[1].placement.scale.x, 0.3f * k, 1e-6f);
    EXPECT_EQ (d.items[1].placement.center.y, 0.5f);
    EXPECT_FLOAT_EQ (d.textSheet.bridges[0].x1, centred (0.2f));
    EXPECT_FLOAT_EQ (d.textSheet.bridges[0].x2, centred (0.75f));
    EXPECT_FLOAT_EQ (result.solvedBridges[0].x2, centred (1.0f));
    EXPECT_FLOAT_EQ (d.textSheet.openings[0].x, centred (0.4f));
    // Positions get the offset and the scale, sizes only the scale.
    EXPECT_FLOAT_EQ (d.textSheet.openings[0].w, 0.2f * k);
    EXPECT_EQ (d.textSheet.openings[0].h, 0.2f);
}

TEST (PresetFit, CardSizedPlateWithWindowsWarpsEveryCard)
{
    auto plate = design (150.0, 100.0, { outlined (plateWithWindows (4, 3, 0.6f), 0.0f, 0.0f, 1.0f, 1.0f, "Plate"),
                                         shape (0.1f, 0.1f, 0.14f, 0.2f) });
    std::vector<VeltraDesignItem> background { shape (0.09f, 0.3f, 0.11f, 0.6f, 3) };
    // Copied before the fit, because the warp expected below is applied to the old centre.
    const auto backgroundBefore = background[0].placement;
    // Both cards go into one call, so what the plate leads to is applied to the background as
    // well, though the background alone holds nothing but a disc.
    std::vector<FitCard> cards { FitCard::forDesign (plate), FitCard::forBackground (background, 1.5) };
    int used = -1;

    const auto trace = tracedFit (cards, analyse, 1.5, 3.0, &used);

    EXPECT_EQ (used, warpWholeCard);
    // The trace has to begin with the warp line, so the usual block with the aspects and clusters
    // is not written for a whole-card warp.
    EXPECT_TRUE (trace.startsWith ("fit card 'Plate' warp ")) << trace;
    EXPECT_TRUE (trace.endsWith (" ms\n")) << trace;
    EXPECT_FALSE (trace.contains ("cluster")) << trace;

    // k is 1.5 / 3 = 0.5. The items' centres must follow this one map, whichever card they are on.
    const Warp warp (0.5f, 4.0f / 160.0f);
    EXPECT_NEAR (background[0].placement.center.x, warp.map (backgroundBefore.center.x), 1e-4f);
    EXPECT_NEAR (plate.items[1].placement.center.x, warp.map (0.12f), 1e-4f);

    // The caller then warps the background with the kind the designs returned.
    std::vector<FitCard> again { FitCard::forBackground (background, 1.5) };
    // A kind that has already been decided is kept, even for a list without the plate that led to
    // it. This call warps the background a second time, so only the returned kind is checked.
    EXPECT_EQ (fit (again, used, 1.5, 3.0), warpWholeCard);
}

TEST (PresetFit, BridgesOfAllThreeListsFollowTheirItems)
{
    auto d = design (100.0, 100.0, { shape (0.1f, 0.4f, 0.3f, 0.6f, 3, "A"), shape (0.6f, 0.4f, 0.8f, 0.6f, 3, "B") });
    // The ends lie exactly on the centres of A and B, so after the fit they must equal the moved
    // centres.
    const VeltraSheetBridge between { 0.2f, 0.5f, 0.7f, 0.5f };
    const VeltraSheetBridge toBorder { 0.2f, 0.45f, 0.005f, 0.45f };
    d.textSheet.bridges = { between, toBorder };
    // The three lists hold separate copies of the bridge, so a list the fit forgot would keep the
    // old ends and fail in the loop below.
    d.textSheet.setAsideBridges = { between };
    VeltraSheetResult result;
    result.solvedBridges = { between };
    std::vector<FitCard> cards { FitCard::forDesign (d, &result) };

    const auto trace = tracedFit (cards, analyse, 1.0, 2.0);

    // The bridge holds A and B in one cluster.
    EXPECT_EQ (countLinesStartingWith (trace, "  cluster "), 1) << trace;

    for (const auto* bridges : { &d.textSheet.bridges, &d.textSheet.setAsideBridges, &result.solvedBridges })
    {
        EXPECT_NEAR ((*bridges)[0].x1, d.items[0].placement.center.x, 1e-5f);
        EXPECT_NEAR ((*bridges)[0].x2, d.items[1].placement.center.x, 1e-5f);
        EXPECT_EQ ((*bridges)[0].y1, 0.5f);
    }

    // An end near no item, inside the edge band, stays where it was.
    EXPECT_NEAR (d.textSheet.bridges[1].x1, d.items[0].placement.center.x, 1e-5f);
    // Compared exactly: this end is left alone, not mapped to a nearby value.
    EXPECT_EQ (d.textSheet.bridges[1].x2, 0.005f);
}

TEST (PresetFit, OpeningsMoveWithTheFreeSpaceAndKeepTheirSize)
{
    struct Case { float start, size, expectedStart; };

    const auto k = 0.5f;
    // The new start is start / (1 - size) * (1 - size * k). For the second case that is 0.2 / 0.6
    // = 1/3 of the new free space of 0.8, about 0.267. In the last case only 0.0005 is free, so
    // the share would mean little, and the start goes to 0.25 instead of staying at 0.
    const Case cases[] =
    {
        { 0.4f,  0.2f,   0.5f - 0.05f },                    // centred stays centred
        { 0.2f,  0.4f,   (1.0f - 0.2f) / 3.0f },            // a third of the free space before it
        { 0.0f,  0.9995f, (1.0f - k) / 2.0f },              // nearly the whole axis: centred
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.start);
        auto d = design (100.0, 100.0, { shape (0.1f, 0.1f, 0.2f, 0.2f) });
        d.textSheet.openings.push_back ({ false, c.start, 0.3f, c.size, 0.25f });
        std::vector<FitCard> cards { FitCard::forDesign (d) };

        EXPECT_EQ (fit (cards, analyse, 1.0, 2.0), analyse);
        EXPECT_NEAR (d.textSheet.openings[0].x, c.expectedStart, 1e-5f);
        EXPECT_NEAR (d.textSheet.openings[0].w, c.size * k, 1e-6f);
        EXPECT_EQ (d.textSheet.openings[0].y, 0.3f);
        // Only x has spare room, so the opening keeps its y and height bit for bit.
        EXPECT_EQ (d.textSheet.openings[0].h, 0.25f);
    }
}

TEST (PresetFit, JoinsAcrossCardsNeedOverlapContactOrACut)
{
    // A tall and a wide rectangle touching along a short stretch: a weak contact.
    const auto tall = shape (0.2f, 0.0f, 0.4f, 0.625f, 2, "Tall");
    // They share the edge at x = 0.4 from y = 0.5625 to 0.625, which is ten of the 160 rows, 90 to
    // 99.
    const auto wide = shape (0.4f, 0.5625f, 0.8f, 0.8125f, 2, "Wide");

    struct Case { const char* name; bool sameCard; bool joined; };
    const Case cases[] = { { "same card", true, true }, { "two cards", false, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto first = design (100.0, 100.0, { tall });
        // Stays empty in the first case, so both cases pass two cards and differ only in where the
        // wide rectangle lies.
        auto second = design (100.0, 100.0, {});

        if (c.sameCard)
            first.items.push_back (wide);
        else
            second.items.push_back (wide);

        std::vector<FitCard> cards { FitCard::forDesign (first), FitCard::forDesign (second) };
        const auto trace = tracedFit (cards, analyse, 1.0, 2.0);
        // On one card the weak contact is enough to join them. Across two cards it is not, and
        // each rectangle gets its own cluster.
        EXPECT_EQ (countLinesStartingWith (trace, "  cluster "), c.joined ? 1 : 2) << trace;
    }

    // A cut on another card joins the artwork it nearly covers, unless the cut is solid.
    struct CutCase { const char* name; int cutShape; bool joined; };
    // Both cuts contain the artwork completely, even its corners, so only the cut's own shape
    // decides whether they join.
    const CutCase cuts[] = { { "round cut", 3, true }, { "solid rectangular cut", 2, false } };

    for (const auto& c : cuts)
    {
        SCOPED_TRACE (c.name);
        auto art = design (100.0, 100.0, { shape (0.4f, 0.4f, 0.6f, 0.6f, 2, "Art") });
        auto cutter = design (100.0, 100.0, { shape (0.2f, 0.2f, 0.8f, 0.8f, c.cutShape, "Cut") });
        // Turns the second card's item into a cut; the trace line checked below shows that the fit
        // treats it as one.
        cutter.items[0].subtract = true;
        std::vector<FitCard> cards { FitCard::forDesign (art), FitCard::forDesign (cutter) };

        const auto trace = tracedFit (cards, analyse, 1.0, 2.0);
        EXPECT_TRUE (lineStartingWith (trace, "  g1 'Cut'").contains (" cut type=2 ")) << trace;
        EXPECT_EQ (countLinesStartingWith (trace, "  cluster "), c.joined ? 1 : 2) << trace;
    }
}

TEST (PresetFit, BandStretchesAloneWhileArtworkKeepsItsSize)
{
    auto d = design (100.0, 100.0, { shape (0.0f, 0.45f, 1.0f, 0.5f, 2, "Stripe"), shape (0.4f, 0.1f, 0.5f, 0.3f, 3, "Dot") });
    std::vector<FitCard> cards { FitCard::forDesign (d) };

    const auto trace = tracedFit (cards, analyse, 1.0, 2.0);

    EXPECT_TRUE (lineStartingWith (trace, "  g0 'Stripe'").contains (" band=1 card=0")) << trace;
    // The stripe gets a stretch cluster of its own, so the map chosen for the dot cannot bend it,
    // nor can the stripe hold the dot in place.
    EXPECT_TRUE (lineStartingWith (trace, "  cluster 0 stretch map=").endsWith (": 'Stripe'")) << trace;
    EXPECT_TRUE (lineStartingWith (trace, "  cluster 1 map=").endsWith (": 'Dot'")) << trace;

    // The stripe still runs from edge to edge; the dot keeps its physical width.
    const auto stripe = d.items[0].placement;
    EXPECT_NEAR (stripe.center.x - stripe.scale.x / 2.0f, 0.0f, 1e-3f);
    EXPECT_NEAR (stripe.center.x + stripe.scale.x / 2.0f, 1.0f, 1e-3f);
    // Half the share of a card twice as wide is the same width in millimetres.
    EXPECT_NEAR (d.items[1].placement.scale.x, 0.05f, 1e-5f);
}

TEST (PresetFit, RigidOnlyClusterIsCentredOnFullSheetsAndWarpedElsewhere)
{
    struct Case { bool fullSheet; const char* expectedMap; };

    // On the full sheet the map is plain centring: with k = 0.5 the edges go to 0.25 and 0.75.
    // With no stretch or gap slices to take up the spare room, the other sheet gets a warp.
    const Case cases[] =
    {
        { true,  "  cluster 0 map= 0.000>0.250 1.000>0.750 : 'Diamond'" },
        { false, "  cluster 0 map=warp : 'Diamond'" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fullSheet);
        // A diamond across the whole card: every slice is covered, none solidly, and its
        // pointed ends are too thin for a band.
        juce::Path diamond;
        diamond.addQuadrilateral (0.0f, 0.5f, 0.5f, 0.0f, 1.0f, 0.5f, 0.5f, 1.0f);
        // The item reaches 0.01 past both edges, so the diamond's points lie outside and the first
        // and last slices still hold some artwork.
        auto d = design (100.0, 100.0, { outlined (diamond, -0.01f, 0.2f, 1.01f, 0.8f, "Diamond") });
        d.fullSheet = c.fullSheet;
        std::vector<FitCard> cards { FitCard::forDesign (d) };

        const auto trace = tracedFit (cards, analyse, 1.0, 2.0);
        EXPECT_EQ (lineStartingWith (trace, "  cluster 0"), c.expectedMap) << trace;
    }
}

TEST (PresetFit, TooMuchStretchIsHeldAtFourWithGapsTakingTheRest)
{
    // Aspect 1 onto 10: k = 0.1. A disc over 128 slices keeps its size, so a 16-slice bar and a
    // 15-slice gap would have to take up the rest at a slope of 4.7.
    auto d = design (100.0, 100.0, { shape (0.0f, 0.0f, 0.8f, 1.0f, 3, "Disc"), shape (0.8f, 0.0f, 0.9f, 1.0f, 2, "Bar") });
    std::vector<FitCard> cards { FitCard::forDesign (d) };

    // 129 rigid slices (the disc and the last border slice) take 12.9 of the 160. The other 147.1
    // over 31 slices would need a slope of about 4.75, above the limit.
    const auto trace = tracedFit (cards, analyse, 1.0, 10.0);
    EXPECT_EQ (countLinesStartingWith (trace, "  cluster "), 1) << trace;
    // At the limit the bar takes 16 * 4 = 64 slices, and the 15 gap slices stretch by about 5.5 to
    // fill what is left. The limit holds for artwork, not for empty space.
    EXPECT_NEAR (d.items[1].placement.scale.x, 0.1f * 4.0f, 1e-4f) << trace;
    EXPECT_NEAR (d.items[0].placement.scale.x, 0.8f * 0.1f, 1e-4f) << trace;

    // Without a gap, on a full sheet, the cluster is centred instead.
    auto full = design (100.0, 100.0, { shape (0.0f, 0.0f, 0.8f, 1.0f, 3, "Disc"), shape (0.8f, 0.0f, 1.0f, 1.0f, 2, "Bar") });
    // Here the bar reaches the right edge, so no gap is left to absorb what the limit cuts off.
    std::vector<FitCard> fullCards { FitCard::forDesign (full) };
    const auto fullTrace = tracedFit (fullCards, analyse, 1.0, 10.0);
    // Centring at k = 0.1 puts the edges at (1 - 0.1) / 2 = 0.45 and at 0.55.
    EXPECT_EQ (lineStartingWith (fullTrace, "  cluster 0"), "  cluster 0 map= 0.000>0.450 1.000>0.550 : 'Disc' 'Bar'") << fullTrace;
}

TEST (PresetFit, ItemWithoutCellsFormsAClusterOfItsOwn)
{
    auto d = design (100.0, 100.0, { shape (0.2f, 0.2f, 0.4f, 0.4f, 2, "Here"), shape (2.0f, 2.0f, 2.1f, 2.1f, 2, "Away") });
    std::vector<FitCard> cards { FitCard::forDesign (d) };

    const auto trace = tracedFit (cards, analyse, 1.0, 2.0);

    // The box reads from 0,0 to -1,-1. An end before its start is how the trace shows an item that
    // covers no cell.
    EXPECT_TRUE (lineStartingWith (trace, "  g0 'Away'").contains (" cells=0 box=0,0--1,-1 ")) << trace;
    EXPECT_TRUE (lineStartingWith (trace, "  cluster 1").endsWith (": 'Away'")) << trace;
    // The item lies wholly off the card, yet its map must still give a usable number.
    EXPECT_TRUE (std::isfinite (d.items[1].placement.center.x));
}

TEST (PresetFit, SilhouetteFailureLeavesEverythingUnchanged)
{
    // No polygon filler is installed in this binary, so a silhouette cannot be made.
    auto d = design (100.0, 100.0, { shape (0.1f, 0.1f, 0.3f, 0.3f), shape (0.5f, 0.5f, 0.7f, 0.7f, 4) });
    // Only the second item fails, so a fit that moved items one by one as it went would already
    // have changed the first.
    d.items[1].silhouette = true;
    d.textSheet.bridges.push_back ({ 0.2f, 0.2f, 0.6f, 0.6f });
    const auto before = d;
    std::vector<FitCard> cards { FitCard::forDesign (d) };

    EXPECT_THROW (fit (cards, analyse, 1.0, 2.0), std::runtime_error);
    // The exception must leave nothing half done: items and bridges have to equal the copy taken
    // before the call.
    EXPECT_EQ (d, before);
}

TEST (PresetFit, TraceIsAppendedBlockByBlockAndChangesNothing)
{
    const auto makeDesign = [] { return design (100.0, 100.0, { shape (0.1f, 0.1f, 0.3f, 0.3f, 3, "One"),
                                                                 shape (0.5f, 0.5f, 0.9f, 0.7f, 2, "Two") }); };
    const auto original = makeDesign();
    // The result without tracing is the yardstick for the traced runs and for the run with an
    // empty variable.
    auto untraced = original;
    std::vector<FitCard> untracedCards { FitCard::forDesign (untraced) };
    fit (untracedCards, analyse, 1.0, 0.5);

    const auto file = VeltraTest::freshFolder ("fit-trace-append").getChildFile ("trace.log");
    // The earlier line has to survive, which shows that the fit appends to the file and does not
    // replace it.
    file.replaceWithText ("earlier\n", false, false, "\n");

    {
        // The inner block ends this object's life before the file is read and before the variable
        // is set again below.
        TraceTo trace (file.getFullPathName());

        for (int run = 0; run < 2; ++run)
        {
            // A fresh copy for each run; fitting the first result again would give other numbers.
            auto traced = original;
            std::vector<FitCard> cards { FitCard::forDesign (traced) };
            fit (cards, analyse, 1.0, 0.5);
            EXPECT_EQ (traced, untraced);
        }
    }

    const auto text = file.loadFileAsString();
    // The target is narrower than the authored aspect, so the spare room is along y: spareX is 0
    // and k is 0.5.
    EXPECT_TRUE (text.startsWith ("earlier\nfit authored=1 target=0.5 spareX=0 k=0.5\n")) << text;
    EXPECT_EQ (countLinesStartingWith (text, "fit authored="), 2);
    EXPECT_EQ (countLinesStartingWith (text, "  g0 'One' type=2 cells="), 2);
    // Two separate items give two clusters per run, and there are two runs.
    EXPECT_EQ (countLinesStartingWith (text, "  cluster "), 4);
    EXPECT_EQ (countLinesStartingWith (text, "  fit took "), 2);
    // Both items print as g0 here, so the name is needed to pick the right line.
    EXPECT_TRUE (lineStartingWith (text, "  g0 'Two'").contains (" fill=1.00 interior=1.00 holes=0 ")) << text;

    // An empty variable turns the trace off.
    TraceTo off ("");
    auto quiet = original;
    std::vector<FitCard> cards { FitCard::forDesign (quiet) };
    fit (cards, analyse, 1.0, 0.5);
    EXPECT_EQ (quiet, untraced);
}

TEST (PresetFit, TraceNeverWritesThroughLinksOrIntoOtherKindsOfFile)
{
    const auto folder = VeltraTest::freshFolder ("fit-trace-refused");
    const auto victim = folder.getChildFile ("victim.txt");
    victim.replaceWithText ("keep me\n", false, false, "\n");

    const auto link = folder.getChildFile ("link.txt");
    // Appending through this link would change the file behind it.
    ASSERT_EQ (::symlink (victim.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    const auto dangling = folder.getChildFile ("dangling.txt");
    // The target does not exist, so an ordinary open that follows links would create it.
    ASSERT_EQ (::symlink (folder.getChildFile ("created-through-link.txt").getFullPathName().toRawUTF8(),
                          dangling.getFullPathName().toRawUTF8()), 0);

    const auto pipe = folder.getChildFile ("pipe");
    // Opening a pipe for writing normally waits until somebody reads, so a careless open would
    // hang the test instead of failing it.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // The last two are a folder and a file whose parent folder is missing. The parent must not be
    // created for the sake of a trace.
    const juce::File refused[] = { link, dangling, pipe, folder, folder.getChildFile ("missing").getChildFile ("trace.txt") };

    for (const auto& path : refused)
    {
        SCOPED_TRACE (path.getFullPathName());
        TraceTo trace (path.getFullPathName());
        auto d = design (100.0, 100.0, { shape (0.1f, 0.1f, 0.3f, 0.3f) });
        std::vector<FitCard> cards { FitCard::forDesign (d) };

        // A refused trace is no error for the fit: the return value and the new width, 0.2 * 0.5 =
        // 0.1, are the same as without one.
        EXPECT_EQ (fit (cards, analyse, 1.0, 2.0), analyse);
        EXPECT_NEAR (d.items[0].placement.scale.x, 0.1f, 1e-5f);
    }

    EXPECT_EQ (victim.loadFileAsString(), "keep me\n");
    EXPECT_FALSE (folder.getChildFile ("created-through-link.txt").exists());
    EXPECT_FALSE (folder.getChildFile ("missing").exists());

    const char bytes[] = "x";
    EXPECT_FALSE (VeltraFitTrace::appendToRegularFile (link.getFullPathName().toRawUTF8(), bytes, 1));
    EXPECT_FALSE (VeltraFitTrace::appendToRegularFile ("", bytes, 1));

    const auto fresh = folder.getChildFile ("fresh.txt");
    EXPECT_TRUE (VeltraFitTrace::appendToRegularFile (fresh.getFullPathName().toRawUTF8(), bytes, 1));
    // The first call creates the file and the second adds to it, hence two characters at the end.
    EXPECT_TRUE (VeltraFitTrace::appendToRegularFile (fresh.getFullPathName().toRawUTF8(), bytes, 1));
    EXPECT_EQ (fresh.loadFileAsString(), "xx");
}

TEST (PresetFit, BridgeEndsTakeTheNearestArtworkBeforeABandAndLooseEndsFollowTheOtherEnd)
{
    // One empty row of cells between the dot and the stripe below it.
    auto d = design (100.0, 100.0, { shape (0.0f, 0.5f, 1.0f, 0.55f, 2, "Stripe"),
                                     shape (0.4f, 0.3f, 0.5f, 79.0f / 160.0f, 2, "Dot") });
    d.textSheet.bridges.push_back ({ 0.45f, 79.5f / 160.0f, 0.003f, 0.2f });   // between dot and stripe
    d.textSheet.bridges.push_back ({ 0.45f, 0.35f, 0.8f, 0.2f });              // from the dot into open space
    std::vector<FitCard> cards { FitCard::forDesign (d) };

    const auto trace = tracedFit (cards, analyse, 1.0, 2.0);
    // The bridge checks only mean something if the stripe really is a band with its own map, so
    // the test stops here otherwise.
    ASSERT_TRUE (lineStartingWith (trace, "  cluster 0 stretch").endsWith ("'Stripe'")) << trace;

    // The dot's map: rigid at 0.5 over its 16 slices and the two border slices, the gaps share
    // the rest.
    const auto k = 0.5f, gap = (160.0f - 18.0f * k) / 142.0f;
    // Rigid slices use 18 * 0.5 = 9, so the gap slope is 151 / 142, about 1.063. The dot's left
    // edge goes from 0.4 to about 0.422, and 0.8 goes to about 0.791. The formula holds from x =
    // 0.4 up to the last border slice.
    const auto dotMap = [&] (float x)
    {
        const auto atDot = k / 160.0f + (0.4f - 1.0f / 160.0f) * gap;
        return x <= 0.5f ? atDot + (x - 0.4f) * k : atDot + 0.1f * k + (x - 0.5f) * gap;
    };

    EXPECT_NEAR (d.items[1].placement.center.x, dotMap (0.45f), 1e-5f);
    // The end lies in the middle of the empty row, equally far from both items. Following the
    // dot's centre shows that the artwork won over the band.
    EXPECT_NEAR (d.textSheet.bridges[0].x1, d.items[1].placement.center.x, 1e-5f);
    EXPECT_EQ (d.textSheet.bridges[0].x2, 0.003f);    // in the edge band, near nothing
    EXPECT_NEAR (d.textSheet.bridges[1].x1, d.items[1].placement.center.x, 1e-5f);
    EXPECT_NEAR (d.textSheet.bridges[1].x2, dotMap (0.8f), 1e-4f);
}

TEST (PresetFit, TooMuchStretchWarpsWhenBigArtworkReachesBothBordersOfAFramedSheet)
{
    // k = 0.1: two discs reaching both ends, a bar between them and a short gap, held together
    // by a bridge; stretching would need a slope of 6.
    struct Case { bool fullSheet; bool warps; };
    // The layout is the same in both cases, so the warp depends on the full-sheet flag alone.
    const Case cases[] = { { true, false }, { false, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fullSheet);
        auto d = design (100.0, 100.0, { shape (0.0f, 0.0f, 0.6f, 1.0f, 3, "Disc"),
                                         shape (0.6f, 0.0f, 0.7f, 1.0f, 2, "Bar"),
                                         shape (0.75f, 0.0f, 1.0f, 1.0f, 3, "Far disc") });
        d.fullSheet = c.fullSheet;
        d.textSheet.borderLeftMM = d.textSheet.borderTopMM = d.textSheet.borderRightMM = d.textSheet.borderBottomMM = 0.0;
        // Runs from the centre of the bar to the centre of the far disc, across the gap that would
        // otherwise part them.
        d.textSheet.bridges.push_back ({ 0.65f, 0.5f, 0.875f, 0.5f });
        std::vector<FitCard> cards { FitCard::forDesign (d) };

        // The discs' 136 slices take 13.6, which leaves 146.4 for 16 bar and 8 gap slices, a slope
        // of 6.1. With the bar held at 4, the gap has to stretch by about 10.3.
        const auto trace = tracedFit (cards, analyse, 1.0, 10.0);
        EXPECT_EQ (countLinesStartingWith (trace, "  cluster "), 1) << trace;
        EXPECT_EQ (lineStartingWith (trace, "  cluster 0 map=warp").isNotEmpty(), c.warps) << trace;

        if (! c.warps)
            EXPECT_NEAR (d.items[1].placement.scale.x, 0.1f * 4.0f, 1e-4f) << trace;
    }
}
