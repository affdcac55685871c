/*
 * Checks how items are measured on a grid of cells and what is then concluded from the
 * measurements. An item is placed on a card, profileItem counts the cells it covers and records
 * its box, span, holes and contact with the card's ends, and isBand, isCardSized and itemAt decide
 * from that profile. Most tests use a square card with one cell per millimetre, so expected counts
 * can be read straight off the item's edges. The last test looks at all items of a background
 * together and asks whether their joint shape departs from a rectangle.
 */
#include "FitTestItems.h"

#include <gtest/gtest.h>

using namespace VeltraPresetFit;
using namespace FitTestItems;

namespace
{
    /** A square card of 160 mm: one cell per millimetre on a 160 x 160 grid. */
    constexpr double cardSide = 160.0;

    // Keeps design, card and grid together for one profile. The card points into the design, so a
    // copied fixture would still have its card tied to the design it was copied from.
    struct OneItemCard
    {
        explicit OneItemCard (VeltraDesignItem item, bool spareX = true)
            : design (FitTestItems::design (cardSide, cardSide, { item })),
              card (FitCard::forDesign (design)),
              grid (FitGrid::forAspect (1.0, spareX))
        {
        }

        // Measured anew on each call, so changes to the design or card made after construction
        // count. The 0 is the index of the card, which itemAt later compares.
        ItemProfile profile()   { return profileItem (design.items[0], 0, card, grid); }

        // Members are initialised in the order declared here, and the card is built from the
        // design, so the design has to stay first.
        VeltraDesign design;
        FitCard card;
        FitGrid grid;
    };

    /** A rectangle item by its cell edges on the 160 mm card. */
    VeltraDesignItem cells (int x0, int y0, int x1, int y1, int shapeId = 2)
    {
        // The far edges are exclusive: cells (20, 40, 60, 50) covers columns 20..59 and rows
        // 40..49.
        return shape ((float) x0 / 160.0f, (float) y0 / 160.0f, (float) x1 / 160.0f, (float) y1 / 160.0f, shapeId);
    }
}

TEST (FitProfiles, GridSizesFollowTheAspect)
{
    struct Case { double aspect; int columns, rows; };

    // The long side gets 160 cells and the short side follows the aspect, rounded and never below
    // 16. For 1.5 that is 160 / 1.5 = 106.67, so 107; for 20 it would be 8 and is raised to 16.
    const Case cases[] =
    {
        { 1.6,  160, 100 },
        { 1.5,  160, 107 },
        { 1.0,  160, 160 },
        { 20.0, 160, 16 },
        { 10.0, 160, 16 },
        { 9.0,  160, 18 },
        { 0.05, 16,  160 },
        { 0.7,  112, 160 },
        { 1.0 / 1.5, 107, 160 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.aspect);
        const auto grid = FitGrid::forAspect (c.aspect, true);
        EXPECT_EQ (grid.columns, c.columns);
        EXPECT_EQ (grid.rows, c.rows);
    }

    const auto grid = FitGrid::forAspect (1.5, true);
    EXPECT_EQ (grid.alongSpare(), 160);
    EXPECT_EQ (grid.acrossSpare(), 107);
    // With y as the spare axis the roles swap, so the count along it is the number of rows.
    EXPECT_EQ (FitGrid::forAspect (1.5, false).alongSpare(), 107);
}

TEST (FitProfiles, RectangleProfile)
{
    OneItemCard fixture (cells (20, 40, 60, 50));
    const auto p = fixture.profile();

    EXPECT_EQ (p.cellCount, 40 * 10);
    EXPECT_EQ (p.boxX0, 20);
    EXPECT_EQ (p.boxY0, 40);
    // Box and extent limits name the last cell covered, so sizes need + 1: 49 - 40 + 1 = 10 rows.
    EXPECT_EQ (p.boxX1, 59);
    EXPECT_EQ (p.boxY1, 49);
    EXPECT_EQ (p.columnsUsed, 40);
    EXPECT_EQ (p.rowsUsed, 10);
    EXPECT_EQ (p.extentFirst, 40);     // rows across a spare x axis
    EXPECT_EQ (p.extentLast, 49);
    EXPECT_EQ (p.extent(), 10);
    // Spans are fractions of the card along the spare axis: 20 / 160 and 60 / 160.
    EXPECT_FLOAT_EQ (p.spanStart, 0.125f);
    EXPECT_FLOAT_EQ (p.spanEnd, 0.375f);
    EXPECT_FLOAT_EQ (p.fill, 1.0f);
    EXPECT_FLOAT_EQ (p.interior, 1.0f);
    EXPECT_EQ (p.holes, 0);
    // Measuring leaves the item without a cluster; -1 stands for none.
    EXPECT_EQ (p.cluster, -1);
    EXPECT_FALSE (p.reachNear);
    EXPECT_FALSE (p.reachFar);

    // Across a spare y axis the extent runs over the columns.
    OneItemCard upright (cells (20, 40, 60, 50), false);
    const auto q = upright.profile();
    EXPECT_EQ (q.extentFirst, 20);
    EXPECT_EQ (q.extentLast, 59);
    // The span now runs along y and starts at row 40 of 160.
    EXPECT_FLOAT_EQ (q.spanStart, 0.25f);
}

TEST (FitProfiles, RingHasHolesAndLowInteriorDiscHasNone)
{
    juce::Path ring;
    ring.setUsingNonZeroWinding (false);
    ring.addRectangle (0.0f, 0.0f, 1.0f, 1.0f);
    ring.addRectangle (0.25f, 0.25f, 0.5f, 0.5f);

    OneItemCard frame (outlined (ring, 0.25f, 0.25f, 0.75f, 0.75f));   // 80 cells, hole of 40
    const auto f = frame.profile();
    EXPECT_EQ (f.holes, 40 * 40);
    EXPECT_EQ (f.cellCount, 80 * 80 - 40 * 40);
    // The ring fills 4800 of the 6400 cells of its box, which is 0.75, so interior is a stricter
    // measure than the filled share of the box.
    EXPECT_LT (f.interior, 0.5f);

    OneItemCard disc (cells (40, 40, 120, 120, 3));
    const auto d = disc.profile();
    EXPECT_EQ (d.holes, 0);
    EXPECT_FLOAT_EQ (d.interior, 1.0f);
    // A disc covers pi / 4, about 0.785, of its box; the tolerance allows for cells cut by the
    // edge.
    EXPECT_NEAR (d.fill, juce::MathConstants<float>::pi / 4.0f, 0.03f);
}

TEST (FitProfiles, HairlineStillGetsTheCellsItTouches)
{
    // The bar is a fifth of a cell high and could slip between sample points. It has to keep its
    // full length of 0.8 * 160 = 128 cells, in one row or, as it starts on a row boundary, two.
    OneItemCard fixture (shape (0.1f, 0.5f, 0.9f, 0.5f + 0.2f / 160.0f));
    const auto p = fixture.profile();
    EXPECT_GE (p.cellCount, 128);
    EXPECT_LE (p.rowsUsed, 2);
}

TEST (FitProfiles, PlaceholderIsMeasuredAsItsPlacement)
{
    auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindImagePlaceholder, cardSide, cardSide);
    place (item, 0.25f, 0.25f, 0.5f, 0.75f);
    OneItemCard fixture (item);
    // A quarter of the width by half of the height: 40 by 80 cells.
    EXPECT_EQ (fixture.profile().cellCount, 40 * 80);
}

TEST (FitProfiles, ItemWithoutCellsKeepsOnlyItsSpan)
{
    OneItemCard fixture (shape (3.0f, 3.0f, 3.5f, 3.5f));   // far off the card
    const auto p = fixture.profile();

    EXPECT_EQ (p.cellCount, 0);
    // The span comes from the placement and isn't clipped to the card, so it still tells on which
    // side the item lies. That is also why the far end counts as reached without a single cell.
    EXPECT_FLOAT_EQ (p.spanStart, 3.0f);
    EXPECT_FLOAT_EQ (p.spanEnd, 3.5f);
    EXPECT_FALSE (p.reachNear);
    EXPECT_TRUE (p.reachFar);
    // With no cells the box stays at its empty limits, and extent() must give 0 for it.
    EXPECT_EQ (p.boxX1, -1);
    EXPECT_EQ (p.extent(), 0);
    // Both tests have to turn down an empty profile by themselves, since reachFar is already true
    // for it.
    EXPECT_FALSE (isBand (p, fixture.grid));
    EXPECT_FALSE (isCardSized (p, fixture.grid));
}

TEST (FitProfiles, ReachAndChordsAgainstTheBorders)
{
    // Borders of 8 mm: interior slices 9..150; the near chord slice is 9, the far one 150.
    auto fixture = OneItemCard (cells (9, 70, 151, 80));
    fixture.design.fullSheet = false;
    fixture.design.textSheet.borderLeftMM = fixture.design.textSheet.borderRightMM = 8.0;
    // Made again from the design now that the borders are set; the card from the constructor was
    // built before them.
    fixture.card = FitCard::forDesign (fixture.design);
    const auto p = fixture.profile();

    EXPECT_TRUE (p.reachNear);
    EXPECT_TRUE (p.reachFar);
    // Chords count the covered cells in the slice next to the border, here rows 70..79.
    EXPECT_EQ (p.chordsNear, 10);
    EXPECT_EQ (p.chordsFar, 10);
    EXPECT_EQ (p.zonesNear, 10);
    EXPECT_EQ (p.zonesFar, 10);
    EXPECT_TRUE (isBand (p, fixture.grid));

    // Starting one slice further in: no chord at the near end, no band.
    auto shorter = OneItemCard (cells (11, 70, 151, 80));
    shorter.design.fullSheet = false;
    shorter.design.textSheet.borderLeftMM = shorter.design.textSheet.borderRightMM = 8.0;
    shorter.card = FitCard::forDesign (shorter.design);
    const auto q = shorter.profile();
    EXPECT_EQ (q.chordsNear, 0);
    EXPECT_FALSE (isBand (q, shorter.grid));
}

TEST (FitProfiles, BandTest)
{
    struct Case { const char* name; VeltraDesignItem item; bool band; };

    // The frame's strips are 0.02 * 160 = 3.2 cells thick, with everything between them open.
    juce::Path thinFrame;
    thinFrame.setUsingNonZeroWinding (false);
    thinFrame.addRectangle (0.0f, 0.0f, 1.0f, 1.0f);
    thinFrame.addRectangle (0.02f, 0.02f, 0.96f, 0.96f);

    juce::Path holedPlate;
    holedPlate.setUsingNonZeroWinding (false);
    holedPlate.addRectangle (0.0f, 0.0f, 1.0f, 1.0f);
    holedPlate.addRectangle (0.3f, 0.3f, 0.4f, 0.4f);

    // Reaching both ends is needed but not enough. The bar takes up 10 of 160 rows and passes; the
    // holed plate also runs from end to end, but is 96 rows high and far more solid than the thin
    // frame, and fails.
    const Case cases[] =
    {
        { "bar across the card",      cells (0, 70, 160, 80),                       true },
        { "short bar",                cells (40, 70, 120, 80),                      false },
        { "thin open frame",          outlined (thinFrame, 0.0f, 0.0f, 1.0f, 1.0f), true },
        { "solid plate with a hole",  outlined (holedPlate, 0.0f, 0.2f, 1.0f, 0.8f), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OneItemCard fixture (c.item);
        EXPECT_EQ (isBand (fixture.profile(), fixture.grid), c.band);
    }
}

TEST (FitProfiles, CardSizedPlateWithWindows)
{
    struct Case { const char* name; VeltraDesignItem item; bool cardSized; };

    // Two conditions are tried one at a time. Size: 90% of the card passes while 85% along the
    // spare axis alone fails. Openings: the full-size plate fails both without windows and when
    // they shrink from 0.6 to 0.2.
    const Case cases[] =
    {
        { "plate with windows",       outlined (plateWithWindows (3, 2, 0.6f), 0.0f, 0.0f, 1.0f, 1.0f),   true },
        { "plate at 90% of the card", outlined (plateWithWindows (3, 2, 0.6f), 0.05f, 0.05f, 0.95f, 0.95f), true },
        { "plate at 85% of the card", outlined (plateWithWindows (3, 2, 0.6f), 0.0f, 0.0f, 0.85f, 1.0f),   false },
        { "plate without windows",    cells (0, 0, 160, 160),                                               false },
        { "tiny windows",             outlined (plateWithWindows (3, 2, 0.2f), 0.0f, 0.0f, 1.0f, 1.0f),    false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OneItemCard fixture (c.item);
        EXPECT_EQ (isCardSized (fixture.profile(), fixture.grid), c.cardSized);
    }
}

TEST (FitProfiles, ItemAtSearchesTheCellThenOneThenTwoCellsAround)
{
    auto design = FitTestItems::design (cardSide, cardSide, { cells (10, 10, 20, 20), cells (30, 10, 40, 20) });
    std::vector<FitCard> cards { FitCard::forDesign (design) };
    const auto grid = FitGrid::forAspect (1.0, true);
    std::vector<ItemProfile> profiles { profileItem (design.items[0], 0, cards[0], grid),
                                        profileItem (design.items[1], 0, cards[0], grid) };
    // Only profiles in the list passed to itemAt can be found, which lets a caller leave items out
    // of the search.
    const std::vector<int> both { 0, 1 }, secondOnly { 1 };

    struct Case { float column, row; int card; const std::vector<int>* list; int expected; };

    // The first item covers columns 10..19 and the second 30..39. Column 21 is two cells from 19
    // and still hits the first; column 22 is three away from it and eight from the second, so
    // nothing is found. -1 means no item.
    const Case cases[] =
    {
        { 15.5f, 15.5f, 0, &both,       0 },
        { 35.5f, 15.5f, 0, &both,       1 },
        { 20.5f, 15.5f, 0, &both,       0 },    // one cell right of the first
        { 21.5f, 15.5f, 0, &both,       0 },    // two cells right
        { 22.5f, 15.5f, 0, &both,       -1 },   // three: nothing
        { 28.5f, 15.5f, 0, &both,       1 },    // two cells left of the second
        { 15.5f, 15.5f, 0, &secondOnly, -1 },
        { 15.5f, 15.5f, 1, &both,       -1 },   // another card
        { -1.5f, -1.5f, 0, &both,       -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.column) + "," + juce::String (c.row));
        EXPECT_EQ (itemAt (grid, profiles, *c.list, c.card, c.column / 160.0f, c.row / 160.0f), c.expected);
    }

    // The point's own cell wins over a nearer-listed neighbour.
    auto touching = FitTestItems::design (cardSide, cardSide, { cells (10, 10, 20, 20), cells (20, 10, 30, 20) });
    std::vector<FitCard> touchingCards { FitCard::forDesign (touching) };
    std::vector<ItemProfile> touchingProfiles { profileItem (touching.items[0], 0, touchingCards[0], grid),
                                                profileItem (touching.items[1], 0, touchingCards[0], grid) };
    // Column 20 belongs to the second item, while the first, listed earlier, ends one cell away in
    // column 19. A search that took the whole neighbourhood in list order would return 0.
    EXPECT_EQ (itemAt (grid, touchingProfiles, both, 0, 20.5f / 160.0f, 15.5f / 160.0f), 1);
}

TEST (FitProfiles, CardCoverage)
{
    // These helpers take the item by value and return a changed copy, so the rows below can wrap
    // cells() inline.
    const auto hidden = [] (VeltraDesignItem item) { item.visible = false; return item; };
    const auto engraved = [] (VeltraDesignItem item) { item.engraveLayer = true; return item; };
    const auto cut = [] (VeltraDesignItem item) { item.subtract = true; return item; };
    auto placeholder = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindBezierPlaceholder, cardSide, cardSide);
    place (placeholder, 0.0f, 0.0f, 1.0f, 1.0f);

    struct Case { const char* name; std::vector<VeltraDesignItem> items; bool irregular; };

    // The joint shape is irregular when it fills less than 95% of its own box, not of the card.
    // Cutting 32 * 40 = 1280 of 25600 cells leaves exactly 95%, which still passes; 32 * 41 = 1312
    // leaves 94.875%. Hidden, engraved and placeholder items don't count. If visible shapes exist
    // but the cuts remove them completely, the card is irregular, whereas cuts with nothing to cut
    // are not.
    const Case cases[] =
    {
        { "no items",                  {},                                                         false },
        { "rectangle",                 { cells (10, 10, 150, 150) },                               false },
        { "95% of its box",            { cells (0, 0, 160, 160), cut (cells (0, 0, 32, 40)) },     false },
        { "one row of cells less",     { cells (0, 0, 160, 160), cut (cells (0, 0, 32, 41)) },     true },
        { "round",                     { cells (10, 10, 150, 150, 3) },                            true },
        { "cut away entirely",         { cells (10, 10, 150, 150), cut (cells (0, 0, 160, 160)) }, true },
        { "only cuts",                 { cut (cells (10, 10, 150, 150)) },                         false },
        { "only hidden",               { hidden (cells (10, 10, 150, 150, 3)) },                   false },
        { "only engraving",            { engraved (cells (10, 10, 150, 150, 3)) },                 false },
        { "only a placeholder",        { placeholder },                                            false },
        { "hidden round behind rect",  { cells (10, 10, 150, 150), hidden (cells (0, 0, 160, 160, 3)) }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The table is const and the card points to its items, so it gets a copy of its own that
        // lives as long as the card does.
        auto items = c.items;
        const auto card = FitCard::forBackground (items, 1.0);
        EXPECT_EQ (cardCoverage (card), c.irregular);
    }

    std::vector<VeltraDesignItem> items { cells (10, 10, 150, 150, 3) };
    auto flat = FitCard::forBackground (items, 1.0);
    // The round item would be irregular on a normal card, as in the table above; without a height
    // there is no area to measure and the answer must be false.
    flat.height = 0.0;
    EXPECT_FALSE (cardCoverage (flat));
}
