/*
 * Checks the arithmetic behind mirroring, resizing and transforming a whole design, and behind
 * turning a text sheet into a design. Two builders supply the same sample design and solved result
 * to the first five tests, so the expected literals further down are derived from the numbers set
 * there. The operations change the design in place, and flip and resize also carry a solved result
 * along so that it still matches the sheet. Items, bridges and openings are stored as fractions of
 * the sheet, while borders, the boundary and the result's paths are in mm, so the two groups
 * follow different rules.
 */
#include "design/VeltraDesignGeometry.h"
#include "design/VeltraDesignItemGeometry.h"

#include <gtest/gtest.h>

#include <limits>

using namespace VeltraDesignGeometry;

namespace
{
    /** A design with one off-centre, rotated item, bridges, an opening, unequal borders and a
        boundary that is not symmetric. */
    VeltraDesign sampleDesign()
    {
        // The sheet size is left at its default. The expectations below count on that being 297 x
        // 210, for example 297 - 40 in the flip test and the ratios in the resize test.
        VeltraDesign design;
        auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, design.widthMM, design.heightMM);
        item.placement.center.x = 0.2f;
        item.placement.center.y = 0.3f;
        item.placement.orientation = 0.4;
        // Centre and orientation were written straight into the placement, so the corners are
        // recomputed once both are set.
        item.placement.recomputeCorners();
        design.items.push_back (item);

        // Four different borders make a swap visible on either axis; with equal values a flip that
        // left them alone would still pass.
        design.textSheet.borderLeftMM = 1.0;
        design.textSheet.borderRightMM = 2.0;
        design.textSheet.borderTopMM = 3.0;
        design.textSheet.borderBottomMM = 4.0;
        // The first four values are x1, y1, x2, y2 as sheet fractions, so this bridge runs from
        // (0.1, 0.2) to (0.3, 0.4).
        design.textSheet.bridges.push_back ({ 0.1f, 0.2f, 0.3f, 0.4f, false, 1.0f });
        design.textSheet.setAsideBridges.push_back ({ 0.6f, 0.7f, 0.8f, 0.9f, true, 0.5f });
        // After the flag come x, y, width and height, with (x, y) the top-left corner. That is why
        // mirroring an opening needs its size as well as its position.
        design.textSheet.openings.push_back ({ true, 0.1f, 0.2f, 0.3f, 0.1f });

        // The right angle sits at the sheet's origin, so (5, 5) is inside now and must be outside
        // after a flip on either axis.
        design.boundary.addTriangle (0.0f, 0.0f, 100.0f, 0.0f, 0.0f, 50.0f);
        return design;
    }

    VeltraSheetResult sampleResult()
    {
        VeltraSheetResult result;
        // Spans x 10 to 40 and y 20 to 60. The far edges, 40 and 60, become the near edges after a
        // flip.
        result.material.addRectangle (10.0f, 20.0f, 30.0f, 40.0f);
        result.overlay1.addRectangle (1.0f, 2.0f, 3.0f, 4.0f);
        result.solvedBridges.push_back ({ 0.25f, 0.5f, 0.75f, 0.125f, true, 1.0f });
        return result;
    }
}

TEST (DesignGeometry, FlipMirrorsEverythingOnTheSheet)
{
    for (const bool horizontal : { true, false })
    {
        SCOPED_TRACE (horizontal ? "horizontal" : "vertical");
        auto design = sampleDesign();
        auto result = sampleResult();
        flip (design, horizontal, result);

        const auto& item = design.items[0];
        // A fraction mirrors as 1 - value on the flipped axis and stays put on the other: 0.2
        // becomes 0.8, or 0.3 becomes 0.7.
        EXPECT_FLOAT_EQ (item.placement.center.x, horizontal ? 0.8f : 0.2f);
        EXPECT_FLOAT_EQ (item.placement.center.y, horizontal ? 0.3f : 0.7f);
        EXPECT_EQ (item.flipX, horizontal);
        EXPECT_EQ (item.flipY, ! horizontal);
        // Mirroring on either axis reverses the sense of rotation, so the sign changes in both
        // cases. Negation is exact, hence the plain equality.
        EXPECT_EQ (item.placement.orientation, -0.4);
        EXPECT_EQ (design.paperFlipX, horizontal);
        EXPECT_EQ (design.paperFlipY, ! horizontal);

        const auto& sheet = design.textSheet;
        // Borders trade places instead of changing value: a horizontal flip gives the left side
        // the right side's 2 mm, a vertical one gives the top the bottom's 4 mm.
        EXPECT_EQ (sheet.borderLeftMM, horizontal ? 2.0 : 1.0);
        EXPECT_EQ (sheet.borderTopMM, horizontal ? 3.0 : 4.0);
        EXPECT_FLOAT_EQ (sheet.bridges[0].x1, horizontal ? 0.9f : 0.1f);
        EXPECT_FLOAT_EQ (sheet.bridges[0].y2, horizontal ? 0.4f : 0.6f);
        EXPECT_FLOAT_EQ (sheet.setAsideBridges[0].x2, horizontal ? 0.2f : 0.8f);
        // The mirrored right edge becomes the new left edge, so x is 1 - 0.1 - 0.3 = 0.6, and
        // likewise y is 1 - 0.2 - 0.1 = 0.7.
        EXPECT_FLOAT_EQ (sheet.openings[0].x, horizontal ? 0.6f : 0.1f);
        EXPECT_FLOAT_EQ (sheet.openings[0].y, horizontal ? 0.2f : 0.7f);
        EXPECT_FLOAT_EQ (result.solvedBridges[0].x1, horizontal ? 0.75f : 0.25f);
        // 0.5 lies on the mirror line and maps to itself, so y2 is the value that shows the
        // vertical flip.
        EXPECT_FLOAT_EQ (result.solvedBridges[0].y1, horizontal ? 0.5f : 0.5f);
        EXPECT_FLOAT_EQ (result.solvedBridges[0].y2, horizontal ? 0.125f : 0.875f);

        // The result's paths and the boundary turn with the sheet (297 x 210).
        const auto material = result.material.getBounds();
        EXPECT_FLOAT_EQ (material.getX(), horizontal ? 297.0f - 40.0f : 10.0f);
        EXPECT_FLOAT_EQ (material.getY(), horizontal ? 20.0f : 210.0f - 60.0f);
        EXPECT_EQ (design.boundary.contains (5.0f, 5.0f), false);
        // The point that was at (5, 5) is now at 297 - 5 = 292 across, or at 210 - 5 = 205 down.
        EXPECT_TRUE (design.boundary.contains (horizontal ? 292.0f : 5.0f, horizontal ? 5.0f : 205.0f));
    }
}

TEST (DesignGeometry, FlippingTwiceRestoresTheDesign)
{
    for (const bool horizontal : { true, false })
    {
        SCOPED_TRACE (horizontal ? "horizontal" : "vertical");
        const auto original = sampleDesign();
        const auto originalResult = sampleResult();
        auto design = original;
        auto result = originalResult;

        // The result is passed through both flips as well, since it has to return to its start
        // together with the design.
        flip (design, horizontal, result);
        flip (design, horizontal, result);

        // Flags, borders and angles come back exactly; coordinates up to float rounding of 1 - (1 - x).
        const auto& item = design.items[0];
        const auto& before = original.items[0];
        EXPECT_EQ (item.flipX, before.flipX);
        EXPECT_EQ (item.flipY, before.flipY);
        EXPECT_EQ (item.placement.orientation, before.placement.orientation);
        EXPECT_NEAR (item.placement.center.x, before.placement.center.x, 1e-6);
        EXPECT_NEAR (item.placement.center.y, before.placement.center.y, 1e-6);
        EXPECT_EQ (design.paperFlipX, original.paperFlipX);
        EXPECT_EQ (design.paperFlipY, original.paperFlipY);
        EXPECT_EQ (design.textSheet.borderLeftMM, original.textSheet.borderLeftMM);
        EXPECT_EQ (design.textSheet.borderTopMM, original.textSheet.borderTopMM);
        EXPECT_NEAR (design.textSheet.bridges[0].x1, original.textSheet.bridges[0].x1, 1e-6);
        EXPECT_NEAR (design.textSheet.bridges[0].y2, original.textSheet.bridges[0].y2, 1e-6);
        EXPECT_NEAR (design.textSheet.openings[0].x, original.textSheet.openings[0].x, 1e-6);
        EXPECT_NEAR (design.textSheet.openings[0].y, original.textSheet.openings[0].y, 1e-6);
        // The path coordinates are whole numbers of mm, so a sum such as 297 - (297 - 100) loses
        // nothing in float and the bounds can be compared exactly.
        EXPECT_EQ (design.boundary.getBounds(), original.boundary.getBounds());
        EXPECT_EQ (result.material.getBounds(), originalResult.material.getBounds());
    }
}

TEST (DesignGeometry, ResizeOutsideTheRangeOrToTheSameSizeChangesNothing)
{
    // NaN compares false with everything, so a range check that only asks "too small or too
    // large?" would let it through.
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        double width, height;
    };

    // Either side being out of range is enough to refuse the resize. A width 0.0000001 mm away
    // from the current one counts as the same size.
    const Case cases[] =
    {
        { 0.5, 210.0 }, { 297.0, 0.5 }, { 20000.0, 210.0 }, { 297.0, 20000.0 },
        { 297.0, 210.0 }, { 297.0000001, 210.0 }, { nan, 210.0 }, { 297.0, -1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto original = sampleDesign();
        auto design = original;
        auto result = sampleResult();
        resize (design, c.width, c.height, &result);

        EXPECT_TRUE (design == original);
        EXPECT_EQ (design.textSheet.unitScale, original.textSheet.unitScale);
        EXPECT_EQ (result.material.getBounds(), sampleResult().material.getBounds());
    }
}

TEST (DesignGeometry, ResizeScalesLengthsByTheSmallerRatio)
{
    struct Case
    {
        double width, height;
        double expectedRatio;
    };

    // The ratio is the smaller of width / 297 and height / 210. Doubling the width alone gives
    // min(2, 1) = 1, and halving it gives min(0.5, 1) = 0.5.
    const Case cases[] =
    {
        { 594.0, 210.0, 1.0 },
        { 594.0, 420.0, 2.0 },
        { 148.5, 210.0, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto original = sampleDesign();
        auto design = original;
        auto result = sampleResult();
        resize (design, c.width, c.height, &result);

        EXPECT_EQ (design.widthMM, c.width);
        EXPECT_EQ (design.heightMM, c.height);
        // Borders and bridge width take the one common ratio, so they stay even on all sides when
        // the sheet is stretched along one axis.
        EXPECT_DOUBLE_EQ (design.textSheet.borderLeftMM, 1.0 * c.expectedRatio);
        EXPECT_DOUBLE_EQ (design.textSheet.borderBottomMM, 4.0 * c.expectedRatio);
        // The sample design does not set bridgeMM, so 1.5 is its default value.
        EXPECT_DOUBLE_EQ (design.textSheet.bridgeMM, 1.5 * c.expectedRatio);
        // The unit scale moves the opposite way to the lengths: on a sheet twice as large it drops
        // from 1 to 0.5.
        EXPECT_DOUBLE_EQ (design.textSheet.unitScale, 1.0 / c.expectedRatio);

        // Paths in mm stretch by each axis's own ratio, unlike the borders. At 594 x 210 the
        // boundary grows from 100 to 200 wide and stays 50 high.
        const auto fx = (float) (c.width / 297.0), fy = (float) (c.height / 210.0);
        EXPECT_FLOAT_EQ (design.boundary.getBounds().getWidth(), 100.0f * fx);
        EXPECT_FLOAT_EQ (design.boundary.getBounds().getHeight(), 50.0f * fy);
        EXPECT_FLOAT_EQ (result.material.getBounds().getX(), 10.0f * fx);
        EXPECT_FLOAT_EQ (result.material.getBounds().getY(), 20.0f * fy);

        // Items, bridges and openings are sheet fractions: they stay as they were.
        EXPECT_EQ (design.items[0].placement.center.x, original.items[0].placement.center.x);
        // No arithmetic should touch the fractions at all, so the comparison is exact.
        EXPECT_TRUE (design.textSheet.bridges == original.textSheet.bridges);
        EXPECT_EQ (design.textSheet.openings[0].w, original.textSheet.openings[0].w);
    }
}

TEST (DesignGeometry, TransformMovesItemsBridgesAndOpenings)
{
    // A point p is expected at (p - origin) * scale + origin + offset. With scale (2, 0.5) about
    // (0.5, 0.5), the item's centre goes to (0.2 - 0.5) * 2 + 0.5 = -0.1 and (0.3 - 0.5) * 0.5 +
    // 0.5 = 0.4. Results outside 0 to 1 are kept, not clamped.
    struct Case
    {
        juce::Point<float> scale, origin, offset;
        juce::Point<float> expectedCentre;
        juce::Rectangle<float> expectedOpening;
    };

    // The item sits at (0.2, 0.3); the opening spans (0.1, 0.2) to (0.4, 0.3).
    const Case cases[] =
    {
        { { 1.0f, 1.0f },  { 0.5f, 0.5f }, { 0.1f, 0.0f }, { 0.3f, 0.3f },  { 0.2f, 0.2f, 0.3f, 0.1f } },
        { { 2.0f, 0.5f },  { 0.5f, 0.5f }, { 0.0f, 0.0f }, { -0.1f, 0.4f }, { -0.3f, 0.35f, 0.6f, 0.05f } },
        { { -1.0f, 1.0f }, { 0.5f, 0.5f }, { 0.0f, 0.0f }, { 0.8f, 0.3f },  { 0.6f, 0.2f, 0.3f, 0.1f } },
    };

    for (const auto& c : cases)
    {
        auto design = sampleDesign();
        // Copied before the call, because transform overwrites the placement.
        const auto size = design.items[0].placement.scale;
        transform (design, c.scale, c.origin, c.offset);

        const auto& item = design.items[0];
        EXPECT_NEAR (item.placement.center.x, c.expectedCentre.x, 1e-6);
        EXPECT_NEAR (item.placement.center.y, c.expectedCentre.y, 1e-6);
        // A negative factor stays in the item's scale as a negative size, which is how the
        // mirrored case is held.
        EXPECT_FLOAT_EQ (item.placement.scale.x, size.x * c.scale.x);
        EXPECT_FLOAT_EQ (item.placement.scale.y, size.y * c.scale.y);

        const auto& opening = design.textSheet.openings[0];
        // An opening, by contrast, keeps a positive width. Under scale -1 its right edge 0.4 maps
        // to 0.6 and becomes the new x, with the width still 0.3.
        EXPECT_NEAR (opening.x, c.expectedOpening.getX(), 1e-6);
        EXPECT_NEAR (opening.y, c.expectedOpening.getY(), 1e-6);
        EXPECT_NEAR (opening.w, c.expectedOpening.getWidth(), 1e-6);
        EXPECT_NEAR (opening.h, c.expectedOpening.getHeight(), 1e-6);

        const auto& bridge = design.textSheet.bridges[0];
        EXPECT_NEAR (bridge.x1, (0.1f - c.origin.x) * c.scale.x + c.origin.x + c.offset.x, 1e-6);
        EXPECT_NEAR (bridge.y2, (0.4f - c.origin.y) * c.scale.y + c.origin.y + c.offset.y, 1e-6);
    }
}

TEST (DesignGeometry, DesignFromTextSheet)
{
    VeltraTextDesign text;
    text.text = "Hi";
    text.fontName = "<Sans-Serif>";
    text.sheet.cutout = true;
    text.sheet.borderLeftMM = 7.0;
    text.sheet.openings.push_back ({ true, 0.1f, 0.2f, 0.3f, 0.4f });
    text.sheet.openings.push_back ({ false, 0.5f, 0.5f, 0.2f, 0.1f });
    text.placement.center.x = 0.4f;
    text.placement.center.y = 0.6f;
    text.placement.scale.x = 0.5f;
    text.placement.scale.y = 0.2f;
    // Uses layout units, 1000 x 300, so that the conversion to a unit box further down has
    // something to do.
    text.outline.addRectangle (0.0f, 0.0f, 1000.0f, 300.0f);

    // The sheet size differs from the default, so a conversion that ignored these arguments would
    // be noticed.
    const auto design = designFromTextSheet (text, juce::Colours::red, 400.0, 300.0);

    EXPECT_EQ (design.widthMM, 400.0);
    EXPECT_EQ (design.heightMM, 300.0);
    EXPECT_EQ (design.colour, juce::Colours::red);
    EXPECT_TRUE (design.fullSheet);
    EXPECT_TRUE (design.textSheet.sheet);
    // The openings turn into items of their own, so the sheet's list must end up empty or they
    // would be present twice.
    EXPECT_TRUE (design.textSheet.openings.empty());
    EXPECT_EQ (design.textSheet.borderLeftMM, 7.0);
    // One text item plus two openings. The assert stops the test here, because items 0 to 2 are
    // indexed below.
    ASSERT_EQ (design.items.size(), 3u);

    const auto& textItem = design.items[0];
    EXPECT_EQ (textItem.kind, (int) VeltraDesignItem::kindText);
    EXPECT_TRUE (textItem.subtract);
    EXPECT_EQ (textItem.text.text, juce::String ("Hi"));
    EXPECT_EQ (textItem.placement.center.x, 0.4f);
    EXPECT_EQ (textItem.placement.scale.y, 0.2f);
    // The item's outline is normalised to the unit box; its size on the sheet lives in the
    // placement's scale.
    EXPECT_EQ (textItem.outline.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f));

    struct Expected
    {
        int shape;
        juce::Point<float> centre, size;
    };

    // The flag picks the shape, true giving 3 and false 2. The centre is corner plus half the
    // size: (0.1 + 0.15, 0.2 + 0.2) = (0.25, 0.4).
    const Expected openings[] = { { 3, { 0.25f, 0.4f }, { 0.3f, 0.4f } }, { 2, { 0.6f, 0.55f }, { 0.2f, 0.1f } } };

    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE ((int) i);
        // Item 0 is the text, so opening i is found at i + 1, in the order of the sheet's list.
        const auto& item = design.items[i + 1];
        EXPECT_EQ (item.kind, (int) VeltraDesignItem::kindShape);
        EXPECT_EQ (item.name, juce::String ("Opening"));
        EXPECT_TRUE (item.subtract);
        EXPECT_EQ (item.shape, openings[i].shape);
        EXPECT_FALSE (item.frameEnabled);
        EXPECT_NEAR (item.placement.center.x, openings[i].centre.x, 1e-6);
        EXPECT_NEAR (item.placement.center.y, openings[i].centre.y, 1e-6);
        EXPECT_EQ (item.placement.scale.x, openings[i].size.x);
        EXPECT_EQ (item.placement.scale.y, openings[i].size.y);
        EXPECT_FALSE (item.outline.isEmpty());
    }
}
