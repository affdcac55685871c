/*
 * Checks how parts are laid out on sheets of material by packOnMaterial, and the steps around it
 * that build the parts, nest them and count sheets in the plan. Parts go in rows called shelves,
 * inside a 2 mm margin and 3 mm apart, and each part takes the first place that holds it. The
 * early tests compare placements worked out by hand. The last ones compare packOnMaterial with
 * packByPlainScan, a slow but simple packer in this file that serves as the reference, on random
 * and extreme sizes.
 */
#include "ExportTestProject.h"

#include "export/VeltraBoxParts.h"
#include "export/VeltraMaterialPacking.h"
#include "export/VeltraSvgExportOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

namespace
{
    // The single piece fills the whole item from its origin, so the item's size and its outline
    // agree.
    VeltraNestItem box (double w, double h, const juce::String& label = "item")
    {
        VeltraNestItem item;
        item.label = label;
        item.width = w;
        item.height = h;
        item.pieces.push_back ({ 0, label, label, ExportTest::rectangle (0, 0, w, h), {} });
        return item;
    }

    // Positions are measured from the corner of the material, so the first place on a sheet is 2,
    // 2 and not 0, 0.
    struct Placed { double x, y; bool rotated; };

    void expectPlacements (const VeltraMaterialSheet& sheet, const std::vector<Placed>& expected)
    {
        // In a helper, ASSERT returns only from the helper; the calling test goes on. Here it
        // keeps the loop from reading past the end of a short list.
        ASSERT_EQ (sheet.placements.size(), expected.size());

        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_NEAR (sheet.placements[i].x, expected[i].x, 1e-9) << i;
            EXPECT_NEAR (sheet.placements[i].y, expected[i].y, 1e-9) << i;
            EXPECT_EQ (sheet.placements[i].rotated, expected[i].rotated) << i;
        }
    }
}

TEST (VeltraMaterialPacking, TheUsableAreaAndOversizeSheets)
{
    struct Case { double w, h; bool oversize; double sheetW, sheetH; };
    // On 300 mm material 300 - 2 * 2 = 296 mm are usable. An item past that gets a sheet of its
    // own, sized to the item plus both margins: 296.1 + 4 = 300.1 by 100 + 4 = 104.
    const Case cases[] { { 296, 100, false, 300, 300 }, { 296.1, 100, true, 300.1, 104 }, { 100, 296, false, 300, 300 },
                         { 297, 297, true, 301, 301 } };

    for (const auto& c : cases)
    {
        const auto sheets = packOnMaterial ({ box (c.w, c.h) }, false, 300, 300);
        ASSERT_EQ (sheets.size(), 1u);
        EXPECT_EQ (sheets[0].oversize, c.oversize) << c.w;
        EXPECT_NEAR (sheets[0].width, c.sheetW, 1e-9);
        EXPECT_NEAR (sheets[0].height, c.sheetH, 1e-9);
        EXPECT_EQ (sheets[0].placements[0].x, 2.0);
    }
}

TEST (VeltraMaterialPacking, ShelvesFirstFit)
{
    // The tall one is turned; no shelf holds two (200 + 3 + 200 > 296).
    const auto three = packOnMaterial ({ box (200, 90), box (200, 90), box (90, 200) }, false, 300, 300);
    ASSERT_EQ (three.size(), 1u);
    // Once turned, all three are 200 x 90, so each shelf starts 93 mm below the last: 2, 95, 188.
    // The third ends at 278, within the margin.
    expectPlacements (three[0], { { 2, 2, false }, { 2, 95, false }, { 2, 188, true } });

    // Small items share a shelf; the next row opens below the tallest; a fourth shelf
    // that does not fit opens a second sheet.
    const auto rows = packOnMaterial ({ box (140, 90), box (140, 80), box (140, 95), box (150, 95), box (120, 110) },
                                      true, 300, 300);
    ASSERT_EQ (rows.size(), 2u);
    // The second column starts at 2 + 140 + 3 = 145. The second shelf is 95 high, so the next
    // would start 191 mm into the usable area, and 191 + 110 = 301 is over 296.
    expectPlacements (rows[0], { { 2, 2, false }, { 145, 2, false }, { 2, 95, false }, { 145, 95, false } });
    expectPlacements (rows[1], { { 2, 2, false } });

    // The last shelf grows to take a taller item beside the first.
    auto tall = box (100, 290);
    // Without this flag the item would be laid down as 290 x 100, too wide to stand beside the
    // first one.
    tall.keepOrientation = true;
    const auto grown = packOnMaterial ({ box (100, 50), tall }, true, 300, 300);
    ASSERT_EQ (grown.size(), 1u);
    expectPlacements (grown[0], { { 2, 2, false }, { 105, 2, false } });

    // Sorted: tallest first, then widest.
    const auto sorted = packOnMaterial ({ box (50, 10, "a"), box (60, 30, "b"), box (70, 30, "c") }, false, 300, 300);
    ASSERT_EQ (sorted.size(), 1u);
    // A placement's item is the index in the list passed in, not the position after sorting, so
    // callers can look up their own parts with it.
    EXPECT_EQ (sorted[0].placements[0].item, 2);
    EXPECT_EQ (sorted[0].placements[1].item, 1);
    EXPECT_EQ (sorted[0].placements[2].item, 0);
}

TEST (VeltraMaterialPacking, OrientationRules)
{
    // The flags only choose between two ways that both fit. In the last row 100 mm is wider than
    // the 72.2 mm usable on the strip, so the item is turned although it asks to be kept. An item
    // that follows the sheet turns when one is upright and the other is not.
    struct Case { double w, h; bool keep, likeSheet; double mw, mh; bool rotated; };
    const Case cases[] {
        { 50, 20, false, false, 300, 300, false },  // landscape stays
        { 20, 50, false, false, 300, 300, true },   // portrait lies down
        { 20, 50, true, false, 300, 300, false },   // kept
        { 66, 3, false, true, 76.2, 609.6, true },  // along a strip
        { 3, 66, false, true, 609.6, 76.2, true },
        { 100, 50, true, false, 76.2, 609.6, true }, // kept only if it fits
    };

    for (const auto& c : cases)
    {
        auto item = box (c.w, c.h);
        item.keepOrientation = c.keep;
        item.orientLikeSheet = c.likeSheet;
        const auto sheets = packOnMaterial ({ item }, false, c.mw, c.mh);
        ASSERT_EQ (sheets.size(), 1u);
        EXPECT_EQ (sheets[0].placements[0].rotated, c.rotated) << c.w << " x " << c.h;
    }
}

TEST (VeltraMaterialPacking, WallsLieAlongAStripAndFramesLandscape)
{
    ExportTestProject project (60.0, 40.0);
    project.addPlainSheet ("A");
    project.addPlainSheet ("B");
    VeltraSvgExportOptions options;
    options.box = true;
    options.spacers = 1;
    // Preset 1 goes with the 76.2 x 609.6 mm strip that is passed to packOnMaterial below, so the
    // plan and the packing work with the same material.
    options.materialPreset = 1;
    const auto plan = makeLightboxPlan (project, options);

    bool ok = false;
    const auto groups = planPartGroups (project, options, plan, false, ok);
    EXPECT_TRUE (ok);
    const auto items = nestPartGroups (groups, plan);
    const auto sheets = packOnMaterial (items, false, 76.2, 609.6);

    int walls = 0, frames = 0;

    for (const auto& sheet : sheets)
        for (const auto& p : sheet.placements)
        {
            const auto& item = items[(size_t) p.item];
            // Items keep their unturned size; a rotated placement swaps width and height on the
            // sheet.
            const auto placedW = p.rotated ? item.height : item.width;
            const auto placedH = p.rotated ? item.width : item.height;

            if (item.label.endsWith ("wall"))
            {
                EXPECT_GT (placedH, placedW) << item.label;
                ++walls;
            }
            else if (item.label.startsWith ("Spacer"))
            {
                EXPECT_GE (placedW, placedH) << item.label;
                ++frames;
            }
        }

    // The loop picks parts by label, so a changed label would leave it with nothing to check.
    // These counts make that fail.
    EXPECT_EQ (walls, 4);
    EXPECT_EQ (frames, 1);
}

TEST (VeltraMaterialPacking, JigLayersNestedOrInPairs)
{
    ExportTestProject project;
    project.addPlainSheet ("A");
    VeltraSvgExportOptions options;
    options.jig = true;
    auto plan = makeLightboxPlan (project, options);
    ASSERT_EQ (plan.jigPerNest, 13);

    const auto groups = jigParts (project, plan, 3.0);
    const auto nested = nestPartGroups (groups, plan);
    ASSERT_EQ (nested.size(), 1u);
    EXPECT_EQ (nested[0].label, "13 jig layers");
    EXPECT_EQ (nested[0].pieces.size(), 13u);
    // The 13 nested layers step by 15 mm and the last one is 92 mm wide: 180 + 92 = 272.
    EXPECT_NEAR (nested[0].width, 12 * 15 + 92, 1e-3);            // E = (k - 1) p + s
    EXPECT_NEAR (nested[0].pieces[12].outline.getBounds().getX(), 12 * 15, 1e-3);

    // The plan is changed by hand to force pairs, while the groups still hold the same 13 layers.
    // Six pairs and one layer left over make seven items, and the single one keeps its own label.
    plan.jigPairs = true;
    plan.jigPerNest = 2;
    const auto pairs = nestPartGroups (groups, plan);
    ASSERT_EQ (pairs.size(), 7u);
    EXPECT_EQ (pairs[0].label, "2 jig layers");
    EXPECT_EQ (pairs[6].label, "Jig 13");
    EXPECT_NEAR (pairs[0].width, 92 + 15, 1e-3);
    EXPECT_NEAR (pairs[0].height, 92, 1e-3);

    // The second L is turned half a turn: its outer corner now lies at the far end.
    const auto& second = pairs[0].pieces[1].outline;
    EXPECT_TRUE (second.contains (92 + 15 - 1.0f, 92 - 1.0f));
    EXPECT_FALSE (second.contains (15 + 1.0f, 1.0f));
}

TEST (VeltraMaterialPacking, DesignSheetsKeepStackOrderWhenOneSheetHoldsThem)
{
    // Only the material size is filled in by hand, as no project is needed to pack two ready-made
    // items.
    VeltraLightboxPlan plan;
    plan.materialWidth = plan.materialHeight = 300;
    auto small = box (50, 20, "small");
    auto big = box (100, 100, "big");
    small.keepOrientation = big.keepOrientation = true;

    const auto one = packDesignSheets ({ small, big }, plan);
    ASSERT_EQ (one.size(), 1u);
    // The index 0 is the small item, the first in the list passed in.
    EXPECT_EQ (one[0].placements[0].item, 0);   // sorted, the big one would come first
}

TEST (VeltraMaterialPacking, ThePlanCountsSheetsAndNotesWhatIsTooBig)
{
    ExportTestProject project (300.0, 200.0);

    for (auto name : { "L0", "L1", "L2" })
        project.addPlainSheet (name);

    VeltraSvgExportOptions options;
    options.box = options.backdrop = true;
    options.spacers = 1;
    options.jig = true;
    const auto plan = makeLightboxPlan (project, options);

    // At 300 mm wide, each of the three sheets is over the 296 mm usable and fits neither way
    // round, so each needs material of its own.
    EXPECT_EQ (plan.layerSheets, 3);
    EXPECT_EQ (plan.jigSheets, 1);
    EXPECT_GE (plan.partSheets, 1);

    // The entries are read by position next, so a short list must end the test here.
    ASSERT_GE (plan.tooBig.size(), 2u);
    EXPECT_EQ (plan.tooBig[0].label, "The sheets");
    // All three design sheets share one entry. The front has its own because it is larger, 300 + 2
    // * 3 = 306 mm, and it is named after sheet 3, the top one.
    EXPECT_EQ (plan.tooBig[0].width, 300.0);
    EXPECT_EQ (plan.tooBig[1].label, "The box front, sheet 3");
    EXPECT_EQ (plan.tooBig[1].width, 306.0);

    juce::StringArray labels;

    for (const auto& entry : plan.tooBig)
        labels.add (entry.label);

    // The back panel (306 x 206) and the frames do not fit the 296 mm usable square either.
    EXPECT_TRUE (labels.contains ("Back panel"));
    EXPECT_TRUE (labels.contains ("Spacer 1"));
    EXPECT_TRUE (labels.contains ("Backdrop"));

    // At 200 x 150 mm even a part that is 6 mm larger, 206 x 156, stays inside the usable square,
    // so nothing is listed.
    ExportTestProject small (200.0, 150.0);
    small.addPlainSheet ("A");
    const auto fits = makeLightboxPlan (small, options);
    EXPECT_TRUE (fits.tooBig.empty());
    EXPECT_EQ (fits.layerSheets, 1);
}

TEST (VeltraMaterialPacking, ASheetThatFitsTurnedIsNotTooBig)
{
    // A 4 x 24 inch strip: 97.6 x 605.6 mm usable inside the 2 mm margins.
    struct Case { double w, h; bool tooBig; };
    // The 300 mm sides only fit along the strip, so the other side decides: 97.6 mm just passes
    // and 97.7 does not. The last two rows test the long side in the same way.
    const Case cases[] { { 90.0, 300.0, false }, { 300.0, 90.0, false }, { 300.0, 97.6, false }, { 300.0, 97.7, true },
                         { 605.6, 50.0, false }, { 605.7, 50.0, true } };

    for (const auto& c : cases)
    {
        ExportTestProject project (c.w, c.h);
        project.addPlainSheet ("A");
        VeltraSvgExportOptions options;
        options.materialPreset = 2;
        const auto plan = makeLightboxPlan (project, options);

        // With a single sheet in the project the label is singular. Other entries in the list do
        // not count here.
        const auto tooBig = std::any_of (plan.tooBig.begin(), plan.tooBig.end(), [] (const auto& e) { return e.label == "The sheet"; });
        EXPECT_EQ (tooBig, c.tooBig) << c.w << " x " << c.h;
    }
}

namespace
{
    // First fit by trying every open sheet in turn, shelf by shelf: the choices the index
    // inside packOnMaterial must keep.
    std::vector<VeltraMaterialSheet> packByPlainScan (const std::vector<VeltraNestItem>& items, bool keepOrder,
                                                      double materialWidth, double materialHeight)
    {
        using namespace VeltraMaterialLayout;
        // The packing works in coordinates that start inside the margin, and marginMM is added
        // only when a placement is stored. The tolerance lets an exact fit pass when adding up
        // sizes and gaps rounds slightly high.
        const auto uw = materialWidth - 2.0 * marginMM + tolerance;
        const auto uh = materialHeight - 2.0 * marginMM + tolerance;

        // Width and height are those after any turn, so the shelf code below never has to look at
        // rotated to measure a part.
        struct Fitting { int item; double w, h; bool rotated; };
        std::vector<Fitting> fitting;
        std::vector<int> tooBig;

        for (int i = 0; i < (int) items.size(); ++i)
        {
            const auto& item = items[(size_t) i];
            const auto w = item.width, h = item.height;
            // Both ways round are tested against the usable area first. Whatever passes fits an
            // empty sheet, and the later steps rely on that.
            const bool asIs = w <= uw && h <= uh, turned = h <= uw && w <= uh;

            if (! asIs && ! turned)
            {
                tooBig.push_back (i);
                continue;
            }

            // An item that does not fit as it is must fit turned, or it would have been set aside
            // above.
            bool rotate = ! asIs;

            // With both ways open, keepOrientation wins over orientLikeSheet, and without either
            // the item lies on its long side: 20 x 50 is turned, 50 x 20 is not. A square counts
            // as landscape when it is compared with the sheet.
            if (asIs && turned)
                rotate = item.keepOrientation ? false
                       : item.orientLikeSheet ? (h <= w) != (materialHeight <= materialWidth)
                                              : w < h;

            fitting.push_back ({ i, rotate ? h : w, rotate ? w : h, rotate });
        }

        // The sort is stable, so parts of equal height and width stay in input order. A packer
        // that broke such ties differently would give other item indices at the same positions.
        if (! keepOrder)
            std::stable_sort (fitting.begin(), fitting.end(), [] (const Fitting& x, const Fitting& y)
            {
                return x.h != y.h ? x.h > y.h : x.w > y.w;
            });

        // Used includes the gap after the last part, so it is already the x of the next one. After
        // a 140 mm part it is 143.
        struct Shelf { double top, height, used; };
        // Next is where a new shelf would start, which is the bottom of the last shelf plus one
        // gap.
        struct Open { VeltraMaterialSheet sheet; std::vector<Shelf> shelves; double next = 0.0; };
        std::vector<Open> open;

        for (const auto& f : fitting)
        {
            bool placed = false;

            // An earlier sheet is tried in full, with its shelves and then room for a new one,
            // before a later sheet is looked at.
            for (auto& o : open)
            {
                for (size_t si = 0; si < o.shelves.size() && ! placed; ++si)
                {
                    auto& shelf = o.shelves[si];
                    const bool fitsShelf = f.h <= shelf.height + tolerance;
                    // Only the last shelf may grow, because any earlier one has another shelf
                    // directly below it. It must also stay within the usable height when it does.
                    const bool grows = ! fitsShelf && si + 1 == o.shelves.size() && shelf.top + f.h <= uh;

                    // The gap is already in used, so it is not added again, and a part may end
                    // exactly at the margin.
                    if (f.w + shelf.used > uw || (! fitsShelf && ! grows))
                        continue;

                    if (grows)
                    {
                        shelf.height = f.h;
                        // The start of the next shelf must move with the new height, or that shelf
                        // would overlap the taller part. A 50 mm shelf that grows to 290 moves it
                        // from 53 to 293.
                        o.next = shelf.top + f.h + gapMM;
                    }

                    o.sheet.placements.push_back ({ f.item, shelf.used + marginMM, shelf.top + marginMM, f.rotated });
                    shelf.used += f.w + gapMM;
                    placed = true;
                }

                // Only the height is checked, since every part in this list is known to fit the
                // usable width.
                if (! placed && o.next + f.h <= uh)
                {
                    o.shelves.push_back ({ o.next, f.h, f.w + gapMM });
                    o.sheet.placements.push_back ({ f.item, marginMM, o.next + marginMM, f.rotated });
                    o.next += f.h + gapMM;
                    placed = true;
                }

                if (placed)
                    break;
            }

            if (! placed)
            {
                // No open sheet had room. An empty one takes the part without a further check,
                // because oversize items were removed at the start.
                Open fresh;
                fresh.sheet.width = materialWidth;
                fresh.sheet.height = materialHeight;
                fresh.shelves.push_back ({ 0.0, f.h, f.w + gapMM });
                fresh.sheet.placements.push_back ({ f.item, marginMM, marginMM, f.rotated });
                fresh.next = f.h + gapMM;
                open.push_back (std::move (fresh));
            }
        }

        std::vector<VeltraMaterialSheet> sheets;

        for (auto& o : open)
            sheets.push_back (std::move (o.sheet));

        // Oversize items come after all the packed sheets, in input order even when the rest was
        // sorted, one to a sheet and never turned.
        for (auto i : tooBig)
        {
            VeltraMaterialSheet alone;
            alone.width = items[(size_t) i].width + 2.0 * marginMM;
            alone.height = items[(size_t) i].height + 2.0 * marginMM;
            alone.oversize = true;
            alone.placements.push_back ({ i, marginMM, marginMM, false });
            sheets.push_back (std::move (alone));
        }

        return sheets;
    }
}

namespace
{
    // Both orders, every placement bit for bit.
    void expectThePlainScansPacking (const std::vector<VeltraNestItem>& items, double mw, double mh, const std::string& what)
    {
        // With the order kept, the parts reach the shelves as listed; without it, the sort is
        // tested as well.
        for (const bool keepOrder : { true, false })
        {
            const auto expected = packByPlainScan (items, keepOrder, mw, mh);
            const auto actual = packOnMaterial (items, keepOrder, mw, mh);
            // The counts are compared first because the loops below index both results by the
            // expected one.
            ASSERT_EQ (actual.size(), expected.size()) << what << ", keep order " << keepOrder;

            for (size_t s = 0; s < expected.size(); ++s)
            {
                ASSERT_EQ (actual[s].placements.size(), expected[s].placements.size()) << what << ", sheet " << s;
                EXPECT_EQ (actual[s].oversize, expected[s].oversize);

                for (size_t p = 0; p < expected[s].placements.size(); ++p)
                {
                    const auto& a = actual[s].placements[p];
                    const auto& e = expected[s].placements[p];
                    // The positions are compared exactly, with no tolerance. One different choice
                    // shifts many later parts, so the check stops at the first mismatch and names
                    // it.
                    ASSERT_TRUE (a.item == e.item && a.x == e.x && a.y == e.y && a.rotated == e.rotated)
                        << what << ", keep order " << keepOrder << ", sheet " << s << ", placement " << p;
                }
            }
        }
    }
}

TEST (VeltraMaterialPacking, FirstFitMatchesThePlainScanOnRandomParts)
{
    // Whole millimetres give many equal heights and exact fits at the margins; fractions
    // give the rest. Sizes past the material give oversize sheets in the mix.
    struct Case { int seed, count; double mw, mh, minSize, maxSize; bool wholeMM; };
    const Case cases[] {
        { 1, 200, 300, 300, 10, 130, true },
        { 2, 2000, 300, 300, 10, 130, true },
        { 3, 1500, 300, 300, 1, 296, true },      // up to exactly the usable width
        { 4, 1000, 300, 300, 0.5, 310, false },   // some too big
        { 5, 1000, 76.2, 609.6, 2, 80, false },   // a strip
        { 6, 3000, 600, 400, 5, 60, true },
        { 7, 500, 300, 300, 140, 150, true },     // about two to a shelf
        { 8, 100, 300, 300, 10, 130, true },
        { 9, 12, 300, 300, 10, 200, false },
        { 10, 2000, 300, 300, 70, 200, true },   // over 512 sheets, a few items each
    };

    for (const auto& c : cases)
    {
        // A fixed seed gives the same parts in every run, so a failure that names its seed can be
        // repeated.
        juce::Random random (c.seed);
        std::vector<VeltraNestItem> items;

        // Every call draws the next number from the shared generator. Adding or reordering draws
        // in the loop below changes all the parts that follow.
        auto size = [&]
        {
            const auto v = c.minSize + random.nextDouble() * (c.maxSize - c.minSize);
            return c.wholeMM ? std::round (v) : v;
        };

        for (int i = 0; i < c.count; ++i)
        {
            VeltraNestItem item;
            item.width = size();
            item.height = size();
            // About one part in five keeps its orientation and one in four follows the sheet, so
            // some have both flags and test which one wins.
            item.keepOrientation = random.nextInt (5) == 0;
            item.orientLikeSheet = random.nextInt (4) == 0;
            items.push_back (item);
        }

        expectThePlainScansPacking (items, c.mw, c.mh, "seed " + std::to_string (c.seed));
    }
}

TEST (VeltraMaterialPacking, FirstFitMatchesThePlainScanOnEdgeSizes)
{
    // Sizes that differ only in their last bits, zero of either sign, sizes below zero and
    // sizes a hair past the usable square: the sort must order them as the comparison does.
    const auto usable = 296.0 + VeltraMaterialLayout::tolerance;
    // Negative and positive zero compare as equal, so parts that differ only in that sign must
    // stay in input order. A sort that goes by the raw bits would separate them, and could also
    // put negative sizes on the wrong side of zero.
    const double sizes[] { -0.0, 0.0, -3.5, -1e-300, 4.9e-324, 1e-300, 0.1, std::nextafter (0.1, 1.0), 1.0,
                           std::nextafter (1.0, 0.0), 10.0, 10.0 + 1e-12, 99.99, 100.0, 148.5, 295.999999,
                           usable, std::nextafter (usable, 1000.0), 1e6 };

    for (const int seed : { 1, 2, 3 })
    {
        juce::Random random (seed);
        std::vector<VeltraNestItem> items;

        // The 19 sizes make 361 pairs of width and height, so among 600 items some must repeat,
        // and the order of ties is tested too.
        for (int i = 0; i < 600; ++i)
        {
            VeltraNestItem item;
            item.width = sizes[random.nextInt ((int) std::size (sizes))];
            item.height = sizes[random.nextInt ((int) std::size (sizes))];
            item.keepOrientation = random.nextInt (3) == 0;
            items.push_back (item);
        }

        expectThePlainScansPacking (items, 300, 300, "seed " + std::to_string (seed));
    }

    // One item, and items that are all the same size: no byte of their keys differs.
    expectThePlainScansPacking ({ box (20, 30) }, 300, 300, "one item");
    // Every comparison is a tie here, so the items must come out in input order. Six fit on a
    // shelf, as 5 * 43 + 40 = 255 mm, and a seventh would need 298.
    expectThePlainScansPacking (std::vector<VeltraNestItem> (50, box (40, 30)), 300, 300, "equal items");
}
