/*
 * Fits a landscape design to sheets of other proportions and checks that the artwork survives. The
 * authored design is measured and built first, to serve as the yardstick. For each target size a
 * copy is fitted, then resized, and its outlines are compared with the authored ones by index:
 * inside the sheet, in proportion where that is required, and without new overlaps. A last build
 * shows that the result still holds together as one piece.
 */
#include "geometry/VeltraDesignSheet.h"
#include "geometry/VeltraSheetGeometry.h"
#include "design/VeltraDesignGeometry.h"
#include "design/VeltraDesignItemGeometry.h"
#include "design/fit/VeltraPresetFit.h"

#include <gtest/gtest.h>

using namespace VeltraDesignItemGeometry;

namespace
{
    constexpr double authoredWidth = 297.0, authoredHeight = 210.0;

    /** Overlaps smaller than this (square millimetres) are rounding, not overlap. */
    constexpr double noOverlap = 0.01;

    /** An A4 landscape design inside an 8 mm frame: three rows of four shapes and a line of text. */
    VeltraDesign authoredDesign()
    {
        VeltraDesign design;
        design.widthMM = authoredWidth;
        design.heightMM = authoredHeight;
        design.fullSheet = false;
        design.textSheet.borderLeftMM = design.textSheet.borderTopMM = 8.0;
        design.textSheet.borderRightMM = design.textSheet.borderBottomMM = 8.0;

        const int shapes[] = { 2, 3, 5, 6 };
        const float rows[] = { 0.2f, 0.43f, 0.66f };
        const auto side = 32.0f;

        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 4; ++column)
            {
                auto item = makeItem (VeltraDesignItem::kindShape, authoredWidth, authoredHeight);
                // Shifts the sequence by one in each row: 2, 3, 5, 6, then 3, 5, 6, 2, then 5, 6,
                // 2, 3. Each kind thus meets different neighbours and columns.
                setShape (item, shapes[(row + column) % 4]);
                item.name = "Shape " + juce::String (row) + "." + juce::String (column);
                // Centres lie 0.2 * 297 = 59.4 mm apart, so shapes 32 mm wide start with gaps of
                // about 27 mm.
                item.placement.center.x = 0.2f + 0.2f * (float) column;
                item.placement.center.y = rows[row];
                // Scales are fractions of the sheet's sides, so a square of 32 mm needs about
                // 0.108 across but 0.152 down.
                item.placement.scale.x = side / (float) authoredWidth;
                item.placement.scale.y = side / (float) authoredHeight;
                // Comes after the centre and scale are set, since the corners are worked out from
                // them.
                item.placement.recomputeCorners();
                design.items.push_back (item);
            }
        }

        auto text = makeItem (VeltraDesignItem::kindText, authoredWidth, authoredHeight);
        text.text.text = "VELTRA";
        relayoutText (text);
        // Read after the new layout, as the scale depends on the wording. A width of 0.8 would
        // give a factor of 0.5, and using it on both axes brings the width to 0.4 without
        // distorting the letters.
        const auto shrink = 0.4f / text.placement.scale.x;
        text.placement.scale.x *= shrink;
        text.placement.scale.y *= shrink;
        text.placement.center.y = 0.86f;
        text.placement.recomputeCorners();
        design.items.push_back (text);
        return design;
    }

    // Keeps the order of the items, so the same index finds an item's outline before and after the
    // fit.
    std::vector<juce::Path> itemOutlines (VeltraDesign& design)
    {
        std::vector<juce::Path> outlines;

        for (auto& item : design.items)
            outlines.push_back (sheetOutline (item, design.widthMM, design.heightMM));

        return outlines;
    }
}

TEST (PresetFitSheet, FittedDesignStaysInsideWithoutNewOverlapsAndBuildsToOnePiece)
{
    auto authored = authoredDesign();
    const auto authoredOutlines = itemOutlines (authored);

    const auto authoredResult = VeltraSheetGeometry::buildDesignSheet (authored, {}, true);
    ASSERT_TRUE (authoredResult.error.isEmpty()) << authoredResult.error;
    // Without this starting point, a loose piece after the fit could not be blamed on the fit.
    ASSERT_EQ (authoredResult.components, 1);

    struct Case { double width, height; };
    const Case cases[] = { { 210.0, 297.0 }, { 400.0, 100.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        auto fitted = authored;
        std::vector<FitCard> cards { FitCard::forDesign (fitted) };

        // Takes the proportions before and after, about 1.41 and 0.71 for the first case, and so
        // runs while the design still has its authored size.
        EXPECT_EQ (VeltraPresetFit::fit (cards, VeltraPresetFit::analyse, authoredWidth / authoredHeight, c.width / c.height),
                   VeltraPresetFit::analyse);
        VeltraDesignGeometry::resize (fitted, c.width, c.height);
        ASSERT_EQ (fitted.widthMM, c.width);

        const auto outlines = itemOutlines (fitted);
        // The hundredth of a millimetre added on each side absorbs float rounding for shapes that
        // touch the edge.
        const auto sheet = juce::Rectangle<float> (0.0f, 0.0f, (float) c.width, (float) c.height).expanded (0.01f);

        for (size_t i = 0; i < outlines.size(); ++i)
        {
            SCOPED_TRACE (fitted.items[i].name);
            EXPECT_TRUE (sheet.contains (outlines[i].getBounds())) << outlines[i].getBounds().toString();

            // Rigid artwork keeps its proportions: both sides scale alike. Points thinner than a
            // grid cell (the star's and the heart's) lie in the gaps beside the artwork and
            // stretch a little with them, so only blunt shapes are held to this.
            const auto& item = fitted.items[i];

            if (item.kind == VeltraDesignItem::kindText || item.shape == 2 || item.shape == 3)
            {
                const auto before = authoredOutlines[i].getBounds(), after = outlines[i].getBounds();
                // Compares growth, not size: a shape that shrinks to 0.75 of its width must also
                // shrink to about 0.75 of its height.
                EXPECT_NEAR (after.getWidth() / before.getWidth(), after.getHeight() / before.getHeight(), 0.02f);
            }

            for (size_t j = i + 1; j < outlines.size(); ++j)
            {
                // Only pairs that were apart in the authored design are held to this; an overlap
                // already present there is allowed to remain.
                const auto wasApart = VeltraSheetGeometry::area (VeltraSheetGeometry::intersect (authoredOutlines[i], authoredOutlines[j])) < noOverlap;
                const auto overlap = VeltraSheetGeometry::area (VeltraSheetGeometry::intersect (outlines[i], outlines[j]));

                if (wasApart)
                    EXPECT_LT (overlap, noOverlap) << fitted.items[j].name;
            }
        }

        const auto result = VeltraSheetGeometry::buildDesignSheet (fitted, {}, true);
        EXPECT_TRUE (result.error.isEmpty()) << result.error;
        EXPECT_EQ (result.components, 1);
    }
}
