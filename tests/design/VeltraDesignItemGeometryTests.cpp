/*
 * Checks how a single item gets its outline, size and place on the sheet, and how text is laid out
 * before it becomes an outline. An item's outline lives in a unit box, its placement holds the
 * size as a fraction of the sheet, and the sheet transform combines the two into mm. Several tests
 * write item fields directly and then call the rebuild or relayout function, because the outline
 * does not follow field changes by itself. Areas are measured by sampling, so holes and rounded
 * corners can be compared with plain formulas. The opening filler is shared state that the
 * silhouette test installs and removes again.
 */
#include "design/VeltraDesignItemGeometry.h"
#include "design/VeltraTextLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace VeltraDesignItemGeometry;

namespace
{
    /** The filled area of a path measured on a sample grid over its bounds; good to about 1%. */
    double sampledArea (const juce::Path& path, int steps = 200)
    {
        const auto bounds = path.getBounds();

        // Flat or missing paths have no area, and there would be no grid to sample.
        if (bounds.isEmpty())
            return 0.0;

        int inside = 0;

        // Samples sit at the cell centres (+ 0.5), so none falls on the edge of the bounds, where
        // contains could go either way.
        for (int j = 0; j < steps; ++j)
            for (int i = 0; i < steps; ++i)
                if (path.contains (bounds.getX() + bounds.getWidth() * ((float) i + 0.5f) / (float) steps,
                                   bounds.getY() + bounds.getHeight() * ((float) j + 0.5f) / (float) steps))
                    ++inside;

        // The share of hits times the area of the bounds. A disc in a unit box hits about 78.5% of
        // the 40000 samples and so gives about 0.785.
        return (double) bounds.getWidth() * bounds.getHeight() * inside / (double) (steps * steps);
    }

    void expectRect (juce::Rectangle<float> actual, juce::Rectangle<float> expected, float tolerance)
    {
        EXPECT_NEAR (actual.getX(), expected.getX(), tolerance);
        EXPECT_NEAR (actual.getY(), expected.getY(), tolerance);
        EXPECT_NEAR (actual.getWidth(), expected.getWidth(), tolerance);
        EXPECT_NEAR (actual.getHeight(), expected.getHeight(), tolerance);
    }

    /** A copy of one sub-path (0 for the first) of a path. */
    juce::Path subPath (const juce::Path& path, int index)
    {
        // A new path uses non-zero winding whatever the source used, so a sub-path that was a hole
        // comes out as a filled shape.
        juce::Path result;
        juce::Path::Iterator it (path);
        // Starts at -1 so that the first startNewSubPath raises it to 0, the index of the first
        // sub-path.
        int current = -1;

        while (it.next())
        {
            if (it.elementType == juce::Path::Iterator::startNewSubPath)
                ++current;

            if (current != index)
                continue;

            switch (it.elementType)
            {
                case juce::Path::Iterator::startNewSubPath:  result.startNewSubPath (it.x1, it.y1); break;
                case juce::Path::Iterator::lineTo:           result.lineTo (it.x1, it.y1); break;
                case juce::Path::Iterator::quadraticTo:      result.quadraticTo (it.x1, it.y1, it.x2, it.y2); break;
                case juce::Path::Iterator::cubicTo:          result.cubicTo (it.x1, it.y1, it.x2, it.y2, it.x3, it.y3); break;
                case juce::Path::Iterator::closePath:        result.closeSubPath(); break;
                default: break;
            }
        }

        return result;
    }

    constexpr double pi = juce::MathConstants<double>::pi;
}

TEST (DesignItemGeometry, ShapeItemLandsAsASquareOnTheSheet)
{
    auto item = makeItem (VeltraDesignItem::kindShape, 297.0, 210.0);

    EXPECT_EQ (item.name, juce::String ("Shape"));
    EXPECT_EQ (item.shape, 2);
    // The side is 0.3 of the sheet's shorter side, 0.3 * 210 = 63 mm. The fractions differ per
    // axis because each is taken of its own sheet side.
    EXPECT_NEAR (item.placement.scale.x, 63.0 / 297.0, 1e-6);
    EXPECT_NEAR (item.placement.scale.y, 0.3, 1e-6);

    const auto onSheet = sheetOutline (item, 297.0, 210.0);
    // The square is centred at (148.5, 105), so its corner lies half a side, 31.5 mm, up and left
    // of that.
    expectRect (onSheet.getBounds(), { 148.5f - 31.5f, 105.0f - 31.5f, 63.0f, 63.0f }, 1e-3f);
    EXPECT_NEAR (sampledArea (onSheet), 63.0 * 63.0, 63.0 * 63.0 * 0.005);
}

TEST (DesignItemGeometry, ItemsForEachKind)
{
    struct Case
    {
        int kind;
        const char* name;
        int shape;
        bool hasOutline;
    };

    // Kind 17 does not exist and ends up as an image placeholder. The placeholders have a name and
    // a place but no outline.
    const Case cases[] =
    {
        { VeltraDesignItem::kindText,              "Text",                 2, true },
        { VeltraDesignItem::kindShape,             "Shape",                2, true },
        { VeltraDesignItem::kindClipArt,           "Clip Art",             3, true },
        { VeltraDesignItem::kindBezierPlaceholder, "Bezier (placeholder)", 2, false },
        { VeltraDesignItem::kindImagePlaceholder,  "Image (placeholder)",  2, false },
        { 17,                                       "Image (placeholder)",  2, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto item = makeItem (c.kind, 297.0, 210.0);
        EXPECT_EQ (item.name, juce::String (c.name));
        EXPECT_EQ (item.shape, c.shape);
        EXPECT_EQ (! item.outline.isEmpty(), c.hasOutline);
        EXPECT_EQ (item.placement.center.x, 0.5f);
        EXPECT_EQ (item.placement.center.y, 0.5f);
        EXPECT_EQ (sheetOutline (item, 297.0, 210.0).isEmpty(), ! c.hasOutline);
    }
}

TEST (DesignItemGeometry, TextItemSpansMostOfTheSheetAtItsOwnAspect)
{
    auto item = makeItem (VeltraDesignItem::kindText, 297.0, 210.0);

    EXPECT_EQ (item.text.text, juce::String ("Veltra"));
    EXPECT_EQ (item.text.fontName, juce::String ("<Sans-Serif>"));
    EXPECT_EQ (item.placement.scale.x, 0.65f);

    // The laid-out text keeps its aspect on the sheet.
    const auto layout = item.text.outline.getBounds();
    // The aspect below divides by this width, so an empty layout has to stop the test first.
    ASSERT_GT (layout.getWidth(), 0.0f);
    const auto onSheet = sheetOutline (item, 297.0, 210.0).getBounds();
    // The size is set by width: 0.65 * 297 = 193.05 mm, and the height follows from the text's own
    // aspect.
    EXPECT_NEAR (onSheet.getWidth(), 297.0 * 0.65, 1e-2);
    EXPECT_NEAR (onSheet.getHeight() / onSheet.getWidth(), layout.getHeight() / layout.getWidth(), 1e-3);

    // The unit-box outline fills the unit box.
    expectRect (item.outline.getBounds(), { 0.0f, 0.0f, 1.0f, 1.0f }, 1e-4f);
}

TEST (DesignItemGeometry, RelayoutOfEmptyTextEmptiesTheOutlineOnly)
{
    auto item = makeItem (VeltraDesignItem::kindText, 297.0, 210.0);
    const auto sizeBefore = item.placement.scale;

    item.text.text = {};
    // With no letters there is nothing to measure, so the outline goes empty while the placement
    // keeps its last size instead of collapsing to zero.
    relayoutText (item);

    EXPECT_TRUE (item.outline.isEmpty());
    EXPECT_EQ (item.placement.scale.x, sizeBefore.x);
    EXPECT_EQ (item.placement.scale.y, sizeBefore.y);
}

TEST (DesignItemGeometry, RelayoutMovesAnOutlineSizeIntoThePlacement)
{
    auto item = makeItem (VeltraDesignItem::kindText, 297.0, 210.0);
    const auto sizeBefore = item.placement.scale;

    // An outline that fills only half the unit box's width halves the placement's width.
    item.outline.applyTransform (juce::AffineTransform::scale (0.5f, 1.0f));
    // The text itself is unchanged, so the new size comes from the shrunken outline alone: its 0.5
    // x 1 bounds are multiplied into the scale and the outline fills the unit box again.
    relayoutText (item);

    EXPECT_NEAR (item.placement.scale.x, sizeBefore.x * 0.5f, 1e-6);
    EXPECT_NEAR (item.placement.scale.y, sizeBefore.y, 1e-6);
    expectRect (item.outline.getBounds(), { 0.0f, 0.0f, 1.0f, 1.0f }, 1e-4f);
}

TEST (DesignItemGeometry, EditingTextKeepsTheLetterSize)
{
    auto item = makeItem (VeltraDesignItem::kindText, 297.0, 210.0);
    item.text.text = "III";
    // The baseline has to belong to "III", so the item is laid out again before its size is noted.
    relayoutText (item);
    const auto before = item.placement.scale;

    // The edit is passed in as a function, so editText can look at the item both before and after
    // the text changes.
    editText (item, [] (VeltraTextDesign& text) { text.text = "IIIIII"; });

    // Twice the letters at the same letter size must widen the item, and its height must stay.
    // Fitting the new text into the old box would leave the width as it was.
    EXPECT_GT (item.placement.scale.x, before.x * 1.5f);
    EXPECT_NEAR (item.placement.scale.y, before.y, before.y * 0.02f);
}

TEST (DesignItemGeometry, BuiltinShapesFillTheShapeBox)
{
    struct Case
    {
        int id;
        double expectedArea;
    };

    // The shape box is 256 x 256. Rounding a corner by r removes (1 - pi / 4) * r * r, so four
    // corners of radius 24 lose (4 - pi) * 24 * 24. The star is ten triangles between radii 120
    // and 54, 36 degrees apart, which gives 5 * 120 * 54 * sin 36. The unknown id 99 falls back to
    // shape 1.
    const Case cases[] =
    {
        { 2,  256.0 * 256.0 },
        { 3,  pi * 128.0 * 128.0 },
        { 4,  pi * 128.0 * 128.0 - pi * 80.0 * 80.0 },
        { 1,  256.0 * 256.0 - (4.0 - pi) * 24.0 * 24.0 },
        { 99, 256.0 * 256.0 - (4.0 - pi) * 24.0 * 24.0 },
        { 5,  5.0 * 120.0 * 54.0 * std::sin (juce::degreesToRadians (36.0)) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // The tolerance of 1% matches what the sampling grid can resolve.
        EXPECT_NEAR (sampledArea (builtinShapePath (c.id)), c.expectedArea, c.expectedArea * 0.01);
    }

    // The star's first point is straight up.
    EXPECT_NEAR (builtinShapePath (5).getBounds().getY(), 8.0f, 1e-3f);

    // The curved shapes, by points that lie inside and outside them.
    struct Probe
    {
        int id;
        juce::Point<float> inside, outside;
    };

    const Probe probes[] =
    {
        { 6, { 128.0f, 150.0f }, { 128.0f, 20.0f } },    // heart: notched at the top
        { 7, { 128.0f, 128.0f }, { 20.0f, 20.0f } },     // leaf: from bottom-left to top-right
        { 8, { 128.0f, 10.0f },  { 5.0f, 20.0f } },      // arch: round top, square foot
        { 8, { 5.0f, 250.0f },   { 128.0f, -5.0f } },
    };

    for (const auto& p : probes)
    {
        SCOPED_TRACE (p.id);
        const auto path = builtinShapePath (p.id);
        // The arch is probed twice: (5, 20) lies in the corner cut away by the round top, while
        // (5, 250), just as far left, is inside because the foot is square.
        EXPECT_TRUE (path.contains (p.inside));
        EXPECT_FALSE (path.contains (p.outside));
    }
}

TEST (DesignItemGeometry, ShapesAndFrames)
{
    auto item = makeItem (VeltraDesignItem::kindShape, 100.0, 100.0);

    setShape (item, 4);
    EXPECT_TRUE (item.frameEnabled);
    // The same ring as the built-in path, as a share of the box: 80 / 128 = 0.625.
    EXPECT_EQ (item.openingWidth, 0.625f);
    // Even-odd winding makes the inner sub-path a hole whichever way it runs.
    EXPECT_FALSE (item.outline.isUsingNonZeroWinding());
    // In the unit box the outer disc has radius 0.5, so the ring covers pi * 0.25 * (1 -
    // 0.390625), about 0.479.
    EXPECT_NEAR (sampledArea (item.outline), pi * 0.25 * (1.0 - 0.625 * 0.625), 0.01);
    EXPECT_TRUE (hasFrameOptions (item));

    // Choosing a shape also resets its options: the frame that came with the ring goes off again,
    // and the roundness becomes 24 / 128 = 0.1875.
    setShape (item, 1);
    EXPECT_FALSE (item.frameEnabled);
    EXPECT_EQ (item.cornerRoundness, 0.1875f);

    // Roundness 1 rounds by half the box: the rounded rectangle becomes a disc.
    item.cornerRoundness = 1.0f;
    // Setting cornerRoundness only stores the number; the outline changes when it is rebuilt.
    rebuildShapeOutline (item);
    EXPECT_NEAR (sampledArea (item.outline), pi * 0.25, 0.01);

    // The 0.4 opening's corners round by 0.2, which makes it a disc of diameter 0.4 too.
    setFrameMode (item, smallOpening);
    EXPECT_EQ (framePreset (item), smallOpening);
    EXPECT_NEAR (sampledArea (item.outline), pi * 0.25 - pi * 0.04, 0.01);

    setShape (item, 5);
    EXPECT_FALSE (hasFrameOptions (item));
    // The built-in star leaves gaps in its 256 box, with its top at 8, so the item's outline has
    // been stretched to fill the unit box.
    expectRect (item.outline.getBounds(), { 0.0f, 0.0f, 1.0f, 1.0f }, 1e-4f);
}

TEST (DesignItemGeometry, FramePresets)
{
    struct Case
    {
        int preset;
        float offsetX;
        int expected;
    };

    // The preset is worked out from the opening's current size and offset, not remembered. A
    // medium opening moved by 0.2 therefore reads as custom, and choosing custom on a new item
    // reads as medium, the opening it already has.
    const Case cases[] =
    {
        { noFrame,       0.0f, noFrame },
        { largeOpening,  0.0f, largeOpening },
        { mediumOpening, 0.0f, mediumOpening },
        { smallOpening,  0.0f, smallOpening },
        { mediumOpening, 0.2f, customFrame },
        { customFrame,   0.0f, mediumOpening },   // custom keeps the current opening
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.preset);
        auto item = makeItem (VeltraDesignItem::kindShape, 100.0, 100.0);
        setFrameMode (item, c.preset);
        item.openingOffsetX = c.offsetX;
        EXPECT_EQ (framePreset (item), c.expected);
    }
}

TEST (DesignItemGeometry, OpeningOffsets)
{
    struct Case
    {
        int shape;
        float offset;
        float expectedX;   // left of the 0.4 opening
    };

    // A diagonal offset of (1, 1) is shortened to unit length on an ellipse, not on a rectangle.
    const Case cases[] =
    {
        { 2, 1.0f, 0.3f + 0.45f * 0.6f },
        { 3, 1.0f, 0.3f + 0.6f * 0.45f / std::sqrt (2.0f) },
        { 2, 5.0f, 0.3f + 0.45f * 0.6f },   // offsets clamp to 1
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shape);
        auto item = makeItem (VeltraDesignItem::kindShape, 100.0, 100.0);
        // The fields are written directly because setShape would also reset the frame options.
        item.shape = c.shape;
        item.frameEnabled = true;
        // A centred opening of 0.4 starts at 0.3 and has 0.6 of slack. A full offset uses 0.45 of
        // that slack, so on a rectangle the opening runs from 0.57 to 0.97 and leaves 0.03 of
        // frame. On an ellipse the diagonal offset is 1 / sqrt(2) per axis, so the left edge is at
        // about 0.491.
        item.openingWidth = item.openingHeight = 0.4f;
        item.openingOffsetX = item.openingOffsetY = c.offset;
        rebuildShapeOutline (item);

        // The opening is the second sub-path of the outline.
        const auto opening = subPath (item.outline, 1);
        // An empty second sub-path would mean no opening was cut, and its bounds would say nothing
        // about the offset.
        ASSERT_FALSE (opening.isEmpty());
        const auto openingLeft = opening.getBounds().getX();
        EXPECT_NEAR (openingLeft, c.expectedX, 1e-3f);
    }
}

TEST (DesignItemGeometry, SheetTransformMirrorsInsideTheBox)
{
    // On a 200 x 100 sheet the side is 0.3 * 100 = 30 mm, so the square spans x 85 to 115 and y 35
    // to 65.
    auto item = makeItem (VeltraDesignItem::kindShape, 200.0, 100.0);

    struct Case
    {
        bool flipX, flipY;
        juce::Point<float> expected;   // where the unit box's (0, 0) lands
    };

    // The item is a 30 mm square centred on (100, 50).
    const Case cases[] =
    {
        { false, false, { 85.0f, 35.0f } },
        { true,  false, { 115.0f, 35.0f } },
        { false, true,  { 85.0f, 65.0f } },
        { true,  true,  { 115.0f, 65.0f } },
    };

    for (const auto& c : cases)
    {
        item.flipX = c.flipX;
        item.flipY = c.flipY;
        // Following one corner is enough. A flip swaps it to the opposite edge of the same box, 85
        // to 115 or 35 to 65, so the item itself does not move on the sheet.
        const auto p = juce::Point<float> (0.0f, 0.0f).transformedBy (sheetTransform (item, 200.0, 100.0));
        EXPECT_NEAR (p.x, c.expected.x, 1e-3f);
        EXPECT_NEAR (p.y, c.expected.y, 1e-3f);
    }
}

TEST (DesignItemGeometry, SilhouetteFillsOpeningsAndIsCached)
{
    // Static, so that the lambda can count without capturing anything.
    static int fills = 0;
    // A static keeps its value if the test is run again in the same process, so it is reset here.
    fills = 0;

    // The sheet geometry is a higher area: here a stand-in that fills by keeping the first sub-path.
    setOpeningFiller ([] (const juce::Path& path)
    {
        ++fills;
        return subPath (path, 0);
    });

    auto item = makeItem (VeltraDesignItem::kindShape, 100.0, 100.0);
    setShape (item, 4);

    // Without the silhouette flag the outline is returned as it is and the filler is not called.
    EXPECT_EQ (effectiveOutline (item), item.outline);
    EXPECT_EQ (fills, 0);

    item.silhouette = true;
    const auto filled = effectiveOutline (item);
    EXPECT_EQ (fills, 1);
    // The ring's hole is gone, leaving the full disc of radius 0.5.
    EXPECT_NEAR (sampledArea (filled), pi * 0.25, 0.01);
    expectRect (filled.getBounds(), { 0.0f, 0.0f, 1.0f, 1.0f }, 1e-4f);

    (void) effectiveOutline (item);
    // The outline has not changed since the last call, so the filled version comes from the cache.
    EXPECT_EQ (fills, 1);

    // A new outline makes the cached silhouette stale, so the next call must fill again.
    setShape (item, 3);
    (void) effectiveOutline (item);
    EXPECT_EQ (fills, 2);

    setOpeningFiller (nullptr);
    // The shape is changed so that the cached silhouette no longer fits. The call then really
    // needs the filler, which was just removed, and throws instead of returning an unfilled
    // outline.
    setShape (item, 4);
    EXPECT_THROW ((void) effectiveOutline (item), std::runtime_error);
}

//==============================================================================
TEST (TextLayout, LinesAreCentredInTheLayoutBox)
{
    VeltraTextDesign design;
    design.fontName = "<Sans-Serif>";
    design.text = "Hello";
    VeltraTextLayout::layoutTextOutline (design);

    const auto one = design.outline.getBounds();
    ASSERT_FALSE (one.isEmpty());
    // The ink is centred on (500, 150) in layout units. Adding a second line keeps that centre, so
    // the block grows equally up and down.
    EXPECT_NEAR (one.getCentreX(), 500.0f, 0.01f);
    EXPECT_NEAR (one.getCentreY(), 150.0f, 0.01f);

    design.text = "Hello\nHello";
    VeltraTextLayout::layoutTextOutline (design);
    const auto two = design.outline.getBounds();
    EXPECT_NEAR (two.getCentreY(), 150.0f, 0.01f);
    // Both lines have the same letters, so the extra height is exactly one line advance: the
    // sheet's line spacing times 220 units.
    EXPECT_NEAR (two.getHeight() - one.getHeight(), (float) design.sheet.lineSpacing * 220.0f, 2.0f);

    design.text = {};
    VeltraTextLayout::layoutTextOutline (design);
    EXPECT_TRUE (design.outline.isEmpty());
}

TEST (TextLayout, AlignmentMovesShortLines)
{
    struct Case
    {
        int alignment;
        float expectedShift;   // of the short line's left edge, as a share of the width difference
    };

    // 0 is left, 1 centred and 2 right; an unknown value such as 7 behaves as centred.
    const Case cases[] = { { 0, 0.0f }, { 1, 0.5f }, { 2, 1.0f }, { 7, 0.5f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.alignment);
        VeltraTextDesign design;
        design.fontName = "<Sans-Serif>";
        design.alignment = c.alignment;
        // The long line sets the overall bounds, and the single "I" below it is a plain stem whose
        // edges are easy to find.
        design.text = "IIIIIIII\nI";
        VeltraTextLayout::layoutTextOutline (design);

        // Scan across the short line's stem, just above the outline's bottom.
        const auto all = design.outline.getBounds();
        // The two edges start swapped, so the first hit sets both. If nothing is hit, left stays
        // greater than right and the assert below catches it.
        float left = all.getRight(), right = all.getX();

        for (int i = 0; i <= 400; ++i)
        {
            const auto x = all.getX() + all.getWidth() * (float) i / 400.0f;

            // Probing 20 units above the bottom crosses the second line and stays clear of the
            // long line above it.
            if (design.outline.contains (x, all.getBottom() - 20.0f))
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
            }
        }

        ASSERT_LT (left, right);
        // The distance the stem's left edge can move: the full width less the stem's own width.
        // Left alignment uses none of it, centring half and right alignment all of it.
        const auto travel = all.getWidth() - (right - left);
        // The tolerance is relative because the scan finds edges only to 1/400 of the width, and
        // letters carry some space at their sides.
        EXPECT_NEAR (left - all.getX(), c.expectedShift * travel, 0.08f * travel);
    }
}

//==============================================================================
namespace
{
    /** A shape item of widthMM x heightMM on a 300 x 200 mm sheet. */
    VeltraDesignItem itemOfSize (float widthMM, float heightMM)
    {
        auto item = makeItem (VeltraDesignItem::kindShape, 300.0, 200.0);
        // The scale is a fraction of the sheet, so 60 x 30 mm is stored as (0.2, 0.15).
        item.placement.scale = { widthMM / 300.0f, heightMM / 200.0f };
        item.placement.recomputeCorners();
        return item;
    }

    juce::Path box (float x, float y, float w, float h)
    {
        juce::Path path;
        path.addRectangle (x, y, w, h);
        return path;
    }
}

TEST (DesignItemGeometry, SetOutlineKeepsTheLongerSideAndTakesTheArtworksAspect)
{
    struct Case { const char* what; juce::Path outline, engrave; float widthMM, heightMM; };
    // The item starts at 60 x 30 mm, and its longer side, 60, is kept. A 10 x 20 outline has
    // aspect 1:2 and becomes 30 x 60. An engraving from x 10 to 40 widens the common bounds to 40
    // x 20, which gives 60 x 30. The flat engraving at y 50 would make the bounds 10 x 50 if it
    // counted, but the result stays 30 x 60.
    const Case cases[] = {
        { "1:2 outline",                  box (5, 5, 10, 20),   {},                  30.0f, 60.0f },
        { "2:1 outline",                  box (0, 0, 40, 20),   {},                  60.0f, 30.0f },
        { "engraving widens the box",     box (0, 0, 10, 20),   box (10, 0, 30, 20), 60.0f, 30.0f },
        { "engraving alone",              {},                   box (3, 3, 10, 10),  60.0f, 60.0f },
        { "flat engraving is left out",   box (0, 0, 10, 20),   box (0, 50, 10, 0),  30.0f, 60.0f },
    };

    for (const auto& c : cases)
    {
        auto item = itemOfSize (60.0f, 30.0f);
        ASSERT_TRUE (setOutline (item, c.outline, c.engrave, "Essentials/box", 300.0, 200.0)) << c.what;
        // Multiplying by the sheet side turns the stored fraction back into mm, so the aspect is
        // checked as it appears on the sheet and not in fractions.
        EXPECT_NEAR (item.placement.scale.x * 300.0f, c.widthMM, 1.0e-3f) << c.what;
        EXPECT_NEAR (item.placement.scale.y * 200.0f, c.heightMM, 1.0e-3f) << c.what;
        EXPECT_EQ (item.shape, importedShape);
        EXPECT_EQ (item.shapeAsset, "Essentials/box");

        // Outline and engraving share the unit box of their common bounds (a flat engraving
        // is carried along but does not count).
        auto both = item.outline;
        if (! c.engrave.getBounds().isEmpty())
            both.addPath (item.engrave);
        const auto bounds = both.getBounds();
        EXPECT_NEAR (bounds.getX(), 0.0f, 1.0e-5f) << c.what;
        EXPECT_NEAR (bounds.getY(), 0.0f, 1.0e-5f) << c.what;
        EXPECT_NEAR (bounds.getRight(), 1.0f, 1.0e-5f) << c.what;
        EXPECT_NEAR (bounds.getBottom(), 1.0f, 1.0e-5f) << c.what;
    }

    // The engraving keeps its place beside the outline.
    auto item = itemOfSize (60.0f, 30.0f);
    // The common bounds are 40 wide, so the outline takes 10 / 40 = 0.25 of the unit box and the
    // engraving the remaining 0.75, still touching it.
    ASSERT_TRUE (setOutline (item, box (0, 0, 10, 20), box (10, 0, 30, 20), {}, 300.0, 200.0));
    EXPECT_EQ (item.outline.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 0.25f, 1.0f));
    EXPECT_EQ (item.engrave.getBounds(), juce::Rectangle<float> (0.25f, 0.0f, 0.75f, 1.0f));
}

TEST (DesignItemGeometry, SetOutlineWithoutExtentChangesNothing)
{
    struct Case { const char* what; juce::Path outline, engrave; double sheetW, sheetH; };
    // An aspect needs a width and a height, and the placement is a share of the sheet, so a flat
    // outline, a zero sheet side and a NaN one are refused alike.
    const Case cases[] = {
        { "nothing",          {},                  {},                 300.0, 200.0 },
        { "a flat outline",   box (0, 0, 10, 0),   {},                 300.0, 200.0 },
        { "no sheet width",   box (0, 0, 10, 10),  {},                 0.0,   200.0 },
        { "sheet size NaN",   box (0, 0, 10, 10),  {},                 300.0, std::nan ("") },
    };

    for (const auto& c : cases)
    {
        auto item = itemOfSize (60.0f, 30.0f);
        // The whole item is compared afterwards, so a refused call may not leave a new shape or
        // asset name behind either.
        const auto before = item;
        EXPECT_FALSE (setOutline (item, c.outline, c.engrave, "x", c.sheetW, c.sheetH)) << c.what;
        EXPECT_TRUE (item == before) << c.what;
    }
}
