/*
 * Builds whole sheets from designs and from single artworks, then judges them by what comes out:
 * the area of material left in square millimetres, the number of separate pieces, and the error
 * and warning texts. The design tests go from makeItem through designCutting to buildDesignSheet,
 * while the artwork tests hand a path and a VeltraTextSheet straight to buildArtworkSheet.
 * Expected areas are worked out by hand from the sheet size, the 4 mm borders and the cut shape.
 * The tests share two constants and two design helpers but no mutable state of their own. The last
 * test also turns a built design into a seed for the fuzz target.
 */
#include "geometry/VeltraDesignSheet.h"
#include "geometry/VeltraArtworkSheet.h"
#include "geometry/VeltraSheetGeometry.h"
#include "design/VeltraDesignItemGeometry.h"

#include <gtest/gtest.h>

#include "design/VeltraSheetResult.h"
#include "foundation/KvPropertySet.h"
#include "support/VeltraFuzzReplay.h"
#include "support/ScopedThreadLimit.h"
#include "geometry/VeltraPreparedShapes.h"

// Declared here by hand so that the last test can pass the function along with its seed; the
// signature must match the definition.
int veltraFuzzGeometryDesignSheet (const std::uint8_t*, std::size_t);

using namespace VeltraSheetGeometry;
using namespace VeltraDesignItemGeometry;

namespace
{
    // In square millimetres, for outlines with straight edges. Tests with ellipses allow 0.2 % of
    // the curved area instead, because flattening shortens the curve.
    constexpr double areaTolerance = 2e-3;
    constexpr double pi = juce::MathConstants<double>::pi;

    /** A full sheet with one item cut out of it. */
    VeltraDesign designCutting (const VeltraDesignItem& item)
    {
        VeltraDesign design;
        design.fullSheet = true;
        // The item is copied in, so a caller has to finish it first; later changes to the caller's
        // item do not reach the design.
        design.items.push_back (item);
        return design;
    }

    /** "HELLO" cut out of a full A4 sheet: the O's counter is a loose island. */
    VeltraDesign helloDesign()
    {
        auto item = makeItem (VeltraDesignItem::kindText, 297.0, 210.0);
        // The word is set before relayoutText, so that the layout is made from it.
        item.text.text = "HELLO";
        relayoutText (item);
        item.subtract = true;
        return designCutting (item);
    }
}

// Checks the cut by area, 62370 - 3969 = 58401, and then by position, since a hole of the right
// size in the wrong place would leave the same area.
TEST (DesignSheet, ShapeLandsAsA63mmSquare)
{
    auto item = makeItem (VeltraDesignItem::kindShape, 297.0, 210.0);
    item.subtract = true;
    auto design = designCutting (item);

    const auto result = buildDesignSheet (design, {}, true);
    EXPECT_TRUE (result.error.isEmpty());
    EXPECT_EQ (result.components, 1);
    EXPECT_NEAR (area (result.material), 297.0 * 210.0 - 63.0 * 63.0, areaTolerance);

    // Taking the material away from the full rectangle leaves just the hole, so its bounds are
    // those of the cut: centred on 297 / 2 = 148.5 and 210 / 2 = 105.
    juce::Path wholeSheet;
    wholeSheet.addRectangle (0.0f, 0.0f, 297.0f, 210.0f);
    const auto bounds = subtract (wholeSheet, result.material).getBounds();
    EXPECT_NEAR (bounds.getCentreX(), 148.5f, 1e-3f);
    EXPECT_NEAR (bounds.getCentreY(), 105.0f, 1e-3f);
    EXPECT_NEAR (bounds.getWidth(), 63.0f, 1e-3f);
    EXPECT_NEAR (bounds.getHeight(), 63.0f, 1e-3f);
}

// Builds the same word twice with nothing but autoSupports changed. The second piece without
// supports is the O's counter, lying free of the sheet.
TEST (DesignSheet, TextWithAnIslandHoldsTogetherOnlyWithSupports)
{
    struct Case
    {
        bool autoSupports;
        int expectedPieces;
        const char* expectedWarning;
    };

    const Case cases[] =
    {
        { true,  1, "" },
        { false, 2, "Loose pieces remain. Add bridges or enable automatic supports." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.autoSupports ? "supports on" : "supports off");
        auto design = helloDesign();
        design.textSheet.autoSupports = c.autoSupports;

        const auto result = buildDesignSheet (design, {}, true);
        // Loose pieces count as a warning, not an error, so the error stays empty in both cases.
        EXPECT_TRUE (result.error.isEmpty());
        EXPECT_EQ (result.components, c.expectedPieces);
        EXPECT_EQ (result.warning, juce::String (c.expectedWarning));
        // Bridges must be reported exactly when supports are on, and loose pieces exactly when
        // more than one piece remains.
        EXPECT_EQ (result.solvedBridges.empty(), ! c.autoSupports);
        EXPECT_EQ (result.loosePieces.isEmpty(), c.expectedPieces == 1);
    }
}

TEST (DesignSheet, GatheringItems)
{
    struct Case
    {
        const char* name;
        bool visible;
        int kind;
        bool engraveLayer;
        bool fullSheet;
        double expectedArea;
        double expectedEngraving;
    };

    // A 63 mm square on A4; the full sheet builds without borders, the other with 4 mm ones.
    const double sheet = 297.0 * 210.0, square = 63.0 * 63.0, ring = sheet - 289.0 * 202.0;

    // The frame's opening is 297 - 8 by 210 - 8, so the ring is 62370 - 58378 = 3992. A cut item
    // leaves 62370 - 3969 = 58401, and the square added to the frame gives 3992 + 3969 = 7961.
    const Case cases[] =
    {
        { "hidden items are left out",      false, VeltraDesignItem::kindShape,            false, true,  sheet,          0.0 },
        { "placeholders are left out",      true,  VeltraDesignItem::kindImagePlaceholder, false, true,  sheet,          0.0 },
        { "an engraving item cuts nothing", true,  VeltraDesignItem::kindShape,            true,  true,  sheet,          square },
        { "a cut item",                     true,  VeltraDesignItem::kindShape,            false, true,  sheet - square, 0.0 },
        { "an adding item on a frame",      true,  VeltraDesignItem::kindShape,            false, false, ring + square,  0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto item = makeItem (c.kind, 297.0, 210.0);
        item.visible = c.visible;
        item.engraveLayer = c.engraveLayer;
        // The hidden and placeholder rows set subtract too, so an item gathered by mistake would
        // show up as missing area.
        item.subtract = c.fullSheet && ! c.engraveLayer;
        auto design = designCutting (item);
        design.fullSheet = c.fullSheet;
        // In the frame case the square stands free of the border; bars holding it would add to the
        // expected area.
        design.textSheet.autoSupports = false;

        const auto result = buildDesignSheet (design, {}, true);
        EXPECT_TRUE (result.error.isEmpty());
        EXPECT_NEAR (area (result.material), c.expectedArea, areaTolerance);
        EXPECT_NEAR (area (result.materialEngrave), c.expectedEngraving, areaTolerance);
    }
}

TEST (DesignSheet, ItemsCombinedOnAnyNumberOfThreadsGiveTheSheetOfOne)
{
    // Words and shapes of their own, cut from a full sheet and set into a bordered one: each
    // outline is combined afresh, on one thread and then on several.
    const auto design = []
    {
        VeltraDesign made;

        for (int i = 0; i < 6; ++i)
        {
            auto item = makeItem (i % 2 == 0 ? VeltraDesignItem::kindText : VeltraDesignItem::kindShape, 297.0, 210.0);
            item.id = "item" + juce::String (i);
            item.subtract = true;

            if (item.kind == VeltraDesignItem::kindText)
            {
                item.text.text = i == 0 ? "HELLO" : "OB8";
                relayoutText (item);
            }

            // Centres run from 0.18 to 0.83 in steps of 0.13 and the boxes are 0.12 wide, so
            // neighbours stay apart; the two rows, at 0.35 and 0.65, do as well.
            item.placement.center.x = 0.18f + 0.13f * (float) i;
            item.placement.center.y = i % 2 == 0 ? 0.35f : 0.65f;
            item.placement.scale.x = 0.12f;
            item.placement.scale.y = 0.2f;
            // Centre and scale were written directly, so the corners that depend on them have to
            // be brought up to date.
            item.placement.recomputeCorners();
            made.items.push_back (item);
        }

        return made;
    }();

    VeltraTest::ScopedThreadLimit limit;

    for (const bool fullSheet : { true, false })
    {
        SCOPED_TRACE (fullSheet ? "full sheet" : "bordered sheet");
        auto build = [&] (int threads)
        {
            limit.set (threads);
            // Without emptying the prepared shapes, the second build could reuse those of the
            // first, and the comparison would say nothing about threads.
            VeltraPreparedShapes::clear();
            auto copy = design;
            copy.fullSheet = fullSheet;
            return buildDesignSheet (copy, {}, true);
        };

        const auto one = build (1);
        ASSERT_TRUE (one.error.isEmpty()) << one.error;
        // Two empty sheets would compare equal, so the reference must hold some material.
        ASSERT_GT (one.components, 0);

        const auto several = build (8);
        // Exact equality with no tolerance: the order of contours and points has to match as well
        // as the area.
        EXPECT_TRUE (several.material == one.material);
        EXPECT_EQ (several.components, one.components);
        EXPECT_EQ (several.solvedBridges.size(), one.solvedBridges.size());
    }
}

TEST (DesignSheet, SilhouetteCutsTheWholeOutline)
{
    auto item = makeItem (VeltraDesignItem::kindShape, 200.0, 200.0);
    setShape (item, 4);
    item.subtract = true;
    item.silhouette = true;
    auto design = designCutting (item);
    // The design must have the same size as the document the item was made for, here 200 x 200
    // rather than A4.
    design.widthMM = design.heightMM = 200.0;

    // Without the silhouette the ring leaves its centre standing; with it the whole disc goes.
    const auto result = buildDesignSheet (design, {}, true);
    // Cutting just the ring would leave the centre as a second piece; one piece shows that it went
    // too.
    EXPECT_EQ (result.components, 1);
    // The flattened circle loses a little area to its chords.
    EXPECT_NEAR (area (result.material), 200.0 * 200.0 - pi * 30.0 * 30.0, pi * 30.0 * 30.0 * 0.002);
}

// A callback that cancels at once must be asked exactly once, whether the design holds a hidden
// item or none. The cancellation comes back as the result's error, with no material.
TEST (DesignSheet, CancellationWhileGathering)
{
    int polls = 0;
    const CancelCallback cancel = [&polls] { ++polls; return true; };

    for (const bool withItem : { true, false })
    {
        SCOPED_TRACE (withItem ? "with an item" : "without items");
        polls = 0;
        VeltraDesign design;

        if (withItem)
        {
            auto item = makeItem (VeltraDesignItem::kindShape, 297.0, 210.0);
            item.visible = false;
            design.items.push_back (item);
        }

        const auto result = buildDesignSheet (design, cancel, true);
        EXPECT_EQ (result.error, juce::String ("Cancelled"));
        EXPECT_TRUE (result.material.isEmpty());
        EXPECT_EQ (polls, 1);
    }
}

//==============================================================================
TEST (ArtworkSheet, PlacedOutlineFollowsThePlacement)
{
    // The layout box, drawn from its top-left corner towards the right.
    VeltraTextDesign text;
    // The start point and direction matter: the first two path elements are read below as the
    // images of the top corners. The 1000 x 300 box becomes 100 x 25, so the two axes are scaled
    // by different factors.
    text.outline.startNewSubPath (0.0f, 0.0f);
    text.outline.lineTo (1000.0f, 0.0f);
    text.outline.lineTo (1000.0f, 300.0f);
    text.outline.lineTo (0.0f, 300.0f);
    text.outline.closeSubPath();
    text.placement.center.x = 0.5f;
    text.placement.center.y = 0.5f;
    text.placement.scale.x = 0.5f;
    text.placement.scale.y = 0.25f;

    struct Case
    {
        // In radians, turning anticlockwise on a page whose y points down. At pi / 2 the top-left
        // offset (-50, -12.5) from the centre becomes (-12.5, 50), which gives (87.5, 100).
        double orientation;
        juce::Point<float> topLeft, topRight;   // images of the layout box's top corners
    };

    // On a 200 x 100 document the placement is 100 x 25 mm about (100, 50).
    const Case cases[] =
    {
        { 0.0,                  { 50.0f, 37.5f },    { 150.0f, 37.5f } },
        { pi / 2.0,             { 87.5f, 100.0f },   { 87.5f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.orientation);
        text.placement.orientation = c.orientation;
        text.placement.recomputeCorners();

        const auto placed = placedOutline (text, 200.0, 100.0);
        // The iterator refers to the path without copying it, so the outline has to stay alive in
        // a local. The first step yields the start point, the second the end of the first line.
        juce::Path::Iterator it (placed);
        ASSERT_TRUE (it.next());
        EXPECT_NEAR (it.x1, c.topLeft.x, 1e-3f);
        EXPECT_NEAR (it.y1, c.topLeft.y, 1e-3f);
        ASSERT_TRUE (it.next());
        EXPECT_NEAR (it.x1, c.topRight.x, 1e-3f);
        EXPECT_NEAR (it.y1, c.topRight.y, 1e-3f);
        EXPECT_NEAR (area (placed), 100.0 * 25.0, areaTolerance);
    }
}

TEST (ArtworkSheet, CutoutDecidesWhereTheArtworkGoes)
{
    juce::Path square;
    square.addRectangle (40.0f, 30.0f, 20.0f, 20.0f);

    struct Case
    {
        const char* name;
        bool cutout;
        bool withArtwork;
        double expectedArea;
    };

    // 8000 - 6624 = 1376, the area of a 4 mm border around 100 x 80.
    const double ring = 100.0 * 80.0 - 92.0 * 72.0;

    const Case cases[] =
    {
        { "empty artwork, ring",        false, false, ring },
        { "empty artwork, full sheet",  true,  false, 8000.0 },
        { "artwork joins the ring",     false, true,  ring + 400.0 },
        { "artwork cut from the sheet", true,  true,  8000.0 - 400.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VeltraTextSheet sheet;
        sheet.cutout = c.cutout;
        // The square spans 40 to 60 by 30 to 50 and touches no border, so supports would add bars
        // to the ring case and change its area.
        sheet.autoSupports = false;

        const auto result = buildArtworkSheet (100.0, 80.0, c.withArtwork ? square : juce::Path(), sheet, {});
        EXPECT_TRUE (result.error.isEmpty());
        EXPECT_NEAR (area (result.material), c.expectedArea, areaTolerance);
    }
}

TEST (ArtworkSheet, OpeningsAreCutInsideTheBorderOnly)
{
    struct Case
    {
        const char* name;
        // The ellipse flag, then left, top, width and height as fractions of the sheet: 0.2, 0.25,
        // 0.4, 0.25 on 100 x 80 is a 40 x 20 box at (20, 20).
        VeltraSheetOpening opening;
        double expectedCut;
    };

    // A 100 x 80 sheet with the default 4 mm borders, cut out as a full sheet.
    const Case cases[] =
    {
        { "ellipse inscribed in its box", { true, 0.2f, 0.25f, 0.4f, 0.25f },   pi * 20.0 * 10.0 },
        { "rectangle",                    { false, 0.2f, 0.25f, 0.4f, 0.25f },  40.0 * 20.0 },
        { "over the border",              { false, -0.1f, 0.25f, 0.3f, 0.25f }, 16.0 * 20.0 },
    };

    // The last opening runs from x = -10 to 20, but the left border is kept up to x = 4, so 16 of
    // its 30 mm are cut. The border holds here even though the sheet is a full one.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VeltraTextSheet sheet;
        sheet.cutout = true;
        sheet.autoSupports = false;
        sheet.openings.push_back (c.opening);

        const auto result = buildArtworkSheet (100.0, 80.0, {}, sheet, {});
        EXPECT_NEAR (8000.0 - area (result.material), c.expectedCut, c.expectedCut * 0.002);
        EXPECT_EQ (result.components, 1);
    }
}

TEST (ArtworkSheet, IslandsAreHeldWithSupports)
{
    // A ring cut from the sheet leaves a disc standing; an ellipse opening is cut beside it.
    juce::Path ring;
    // Even-odd filling makes the inner ellipse a hole. Under the non-zero rule the two would fill
    // as one solid disc, and no island would be left to hold.
    ring.setUsingNonZeroWinding (false);
    ring.addEllipse (20.0f, 20.0f, 40.0f, 40.0f);
    ring.addEllipse (30.0f, 30.0f, 20.0f, 20.0f);

    VeltraTextSheet sheet;
    sheet.cutout = true;
    // On 100 x 80 this spans x = 70 to 90, clear of the ring, which ends at x = 60.
    sheet.openings.push_back ({ true, 0.7f, 0.3f, 0.2f, 0.3f });

    for (const bool supports : { true, false })
    {
        SCOPED_TRACE (supports ? "supports on" : "supports off");
        sheet.autoSupports = supports;
        const auto result = buildArtworkSheet (100.0, 80.0, ring, sheet, {});

        EXPECT_TRUE (result.error.isEmpty());
        EXPECT_EQ (result.components, supports ? 1 : 2);
        EXPECT_EQ (result.warning.isEmpty(), supports);
        // True with loose pieces as well, so resolved does not tell whether the sheet holds
        // together; components and warning do.
        EXPECT_TRUE (result.resolved);
    }
}

TEST (DesignSheet, FuzzSeedsAreSavedDesigns)
{
    // The layout the fuzz target reads: the design's keys and its solved bridges in one
    // set, each item's set as XML text under "Item<i>".
    auto shape = makeItem (VeltraDesignItem::kindShape, 297.0, 210.0);
    shape.subtract = true;
    auto text = makeItem (VeltraDesignItem::kindText, 297.0, 210.0);
    text.text.text = "HI";
    relayoutText (text);
    text.subtract = true;

    auto design = designCutting (shape);
    design.items.push_back (text);
    // Built so that the seed can carry solved bridges along with the design's own keys.
    const auto built = buildDesignSheet (design, {}, true);
    ASSERT_TRUE (built.error.isEmpty());

    KvPropertySet saved;
    design.saveToPropertySet (saved);
    built.saveBridgesToPropertySet (saved, true);

    for (size_t i = 0; i < design.items.size(); ++i)
    {
        KvPropertySet itemSet;
        design.items[i].saveToPropertySet (itemSet);
        const auto xml = itemSet.createXml();
        saved.setValue ("Item" + juce::String ((int) i), xml.get());
    }

    juce::MemoryOutputStream bytes;
    saved.writeToStream (bytes);

    // What the seed holds loads back into the same design.
    KvPropertySet read;
    // getMemoryBlock returns a temporary, so the stream is told to keep its own copy; otherwise it
    // would read freed memory.
    juce::MemoryInputStream in (bytes.getMemoryBlock(), true);
    ASSERT_TRUE (read.readFromStream (in));
    VeltraDesign reloaded;
    reloaded.loadFromPropertySet (read);
    EXPECT_EQ (reloaded.widthMM, design.widthMM);
    KvPropertySet firstItem;
    // The item was stored as XML and is read back as text, so it is parsed again before its set is
    // restored.
    firstItem.restoreFromXml (*KvPropertySet::parseXmlText (read.getValue ("Item0")));
    VeltraDesignItem item;
    item.loadFromPropertySet (firstItem, false);
    EXPECT_EQ (item, design.items[0]);

    // Comes last, because a failed ASSERT above leaves the test and no seed is offered from a
    // design that did not build or a set that could not be read.
    VeltraTest::offerFuzzSeed ("geometry_design_sheet", veltraFuzzGeometryDesignSheet, "shape-and-text.bin",
                               bytes.getMemoryBlock());
}
