/*
 * Builds the same artwork twice, once as given and once through oneByOne, and compares the two
 * results by error, piece count, bridge count, warning and area. The small builders at the top
 * make rings, lettering and separated lists, and the case table feeds them to buildSheet with and
 * without supports. A second test counts calls to the cancel callback, so that uniting items does
 * not make a build slower to stop.
 */
#include "geometry/VeltraSheetBuild.h"
#include "geometry/VeltraSheetGeometry.h"
#include "GeometryTestShapes.h"

#include <gtest/gtest.h>

#include <cmath>

// The item pass unites each stretch of items that act on the same side and applies it
// to the material in one operation. Separating every item from the next by an item of
// the other side that lies outside the sheet (and so changes nothing) makes the build
// apply the items one by one: both builds must agree.

using namespace VeltraSheetGeometry;

namespace
{
    using GeometryTestShapes::rectanglePath;
    using GeometryTestShapes::ellipsePath;

    juce::Path ring (float cx, float cy, float outer, float inner)
    {
        return GeometryTestShapes::ringPath (cx, cy, outer, inner, true);
    }

    // The y passed in is the baseline, not the top of the letters. Glyph shapes depend on the font
    // in use, so the lettering cases compare two builds and expect no fixed area.
    juce::Path text (const juce::String& words, float x, float y, float height)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (juce::Font (height), words, x, y);
        juce::Path path;
        glyphs.createPath (path);
        return path;
    }

    /** The artwork with an item of the other side, far outside the sheet, between every two items. */
    std::vector<SheetArtwork> oneByOne (const std::vector<SheetArtwork>& artwork)
    {
        std::vector<SheetArtwork> separated;

        for (const auto& item : artwork)
        {
            // The separator takes the side opposite to the item that follows. Cut, cut becomes
            // cut, add, cut, which splits the stretch; for add, cut the separator is another add
            // and merely joins the stretch before it. An empty list stays empty, and n items
            // become 2n - 1.
            if (! separated.empty())
                separated.push_back ({ rectanglePath (-5000.0f, -5000.0f, 1.0f, 1.0f), ! item.subtract, {} });

            separated.push_back (item);
        }

        return separated;
    }

    double relativeDifference (double a, double b)
    {
        // The floor of 1e-12 keeps two empty paths from dividing 0 by 0: they differ by 0.
        const auto scale = std::max ({ std::abs (a), std::abs (b), 1e-12 });
        return std::abs (a - b) / scale;
    }
}

TEST (SheetBuildBatching, StretchesOfItemsGiveTheSheetOfItemsAppliedOneByOne)
{
    // Six columns and six rows, centred from 20 to 145 in steps of 25, so the last row and column
    // also reach past the 150 mm edge.
    std::vector<SheetArtwork> rings;
    for (int i = 0; i < 36; ++i)
        rings.push_back ({ ring (20.0f + 25.0f * (float) (i % 6), 20.0f + 25.0f * (float) (i / 6), 18.0f, 8.0f), true, {} });

    // Items 3, 7 and 11 cut and the others add, giving stretches of three adding items with single
    // cuts between them.
    std::vector<SheetArtwork> overlapping;
    for (int i = 0; i < 12; ++i)
        overlapping.push_back ({ ellipsePath (10.0f + 9.0f * (float) i, 30.0f + 3.0f * (float) (i % 3), 14.0f, 20.0f), i % 4 == 3, {} });

    struct Case { const char* what; std::vector<SheetArtwork> artwork; bool fullSheet; int pattern; };
    const Case cases[] = {
        { "rings with loose islands", rings, true, 0 },
        { "overlapping ellipses, mostly cut", overlapping, true, 0 },
        { "overlapping ellipses, added on a border ring", overlapping, false, 0 },
        { "added, cut and added again",
          { { rectanglePath (10, 10, 60, 40), false, {} }, { rectanglePath (20, 20, 40, 20), false, {} },
            { ellipsePath (25, 15, 30, 30), true, rectanglePath (0, 0, 150, 150) }, { ellipsePath (30, 22, 10, 10), true, {} },
            { rectanglePath (35, 25, 5, 5), false, {} }, { rectanglePath (36, 26, 2, 2), false, {} } }, false, 0 },
        { "items reaching over the border",
          { { rectanglePath (-20, -20, 60, 60), true, {} }, { rectanglePath (130, 40, 60, 20), true, {} },
            { rectanglePath (-10, 100, 200, 10), false, {} } }, true, 0 },
        { "even-odd and non-zero items", { { ring (75, 75, 60, 30), true, {} }, { ring (75, 75, 20, 10), false, {} },
                                            { ring (40, 40, 30, 20), true, {} }, { ring (110, 40, 30, 20), true, {} } }, true, 0 },
        { "lettering", { { text ("Veltra", 10, 60, 40), true, {} }, { text ("ABO 8", 10, 120, 40), true, {} } }, true, 0 },
        { "lettering with the strong pattern", { { text ("ABO 8", 10, 120, 40), true, {} } }, true, 21 },
        { "no items", {}, true, 0 },
    };

    // Supports are solved from the united material, so running both ways tells a difference in the
    // material from one in the bars.
    for (const auto& c : cases)
        for (const bool withSupports : { true, false })
        {
            VeltraTextSheet sheet;
            sheet.autoSupports = true;
            sheet.supportPattern = (juce::uint32) c.pattern;

            const auto batched = buildSheet (150.0, 150.0, c.artwork, c.fullSheet, sheet, {}, withSupports);
            const auto single = buildSheet (150.0, 150.0, oneByOne (c.artwork), c.fullSheet, sheet, {}, withSupports);
            const auto what = juce::String (c.what) + (withSupports ? ", with supports" : ", without supports");

            ASSERT_TRUE (batched.error.isEmpty()) << what;
            ASSERT_TRUE (single.error.isEmpty()) << what;
            EXPECT_EQ (pieceCount (single.material), pieceCount (batched.material)) << what;
            EXPECT_EQ (single.components, batched.components) << what;
            EXPECT_EQ (single.solvedBridges.size(), batched.solvedBridges.size()) << what;
            EXPECT_EQ (single.warning, batched.warning) << what;

            // These are references into the two results, which outlive the table. Areas are
            // compared, not points, because another order of operations may place vertices
            // differently.
            const struct { const char* name; const juce::Path& a; const juce::Path& b; } paths[] = {
                { "material", single.material, batched.material },
                { "engraving", single.materialEngrave, batched.materialEngrave },
                { "supports", single.overlay1, batched.overlay1 },
                { "loose pieces", single.loosePieces, batched.loosePieces },
            };

            for (const auto& p : paths)
                EXPECT_LT (relativeDifference (area (p.a), area (p.b)), 1e-6) << what << ", " << p.name;
        }
}

TEST (SheetBuildBatching, ItemsAreStillAskedAboutCancellingOneByOne)
{
    const std::vector<SheetArtwork> artwork { { rectanglePath (10, 10, 5, 5), true, {} }, { rectanglePath (20, 10, 5, 5), true, {} },
                                              { rectanglePath (30, 10, 5, 5), true, {} } };

    // Polls: the start and one per item, though the three items are applied as one stretch.
    for (int allowed = 1; allowed <= 3; ++allowed)
    {
        int polls = 0;
        // The callback turns true on call allowed + 1. With allowed at 1 the first item stops the
        // build; with 3 the third item does, on the fourth call.
        const CancelCallback cancel = [&] { return ++polls > allowed; };
        const auto result = buildSheet (100.0, 50.0, artwork, true, VeltraTextSheet(), cancel, true);

        EXPECT_EQ (juce::String ("Cancelled"), result.error) << allowed;
        // An exact count also shows that the build asks no further once it has been told to stop.
        EXPECT_EQ (allowed + 1, polls) << allowed;
    }
}
