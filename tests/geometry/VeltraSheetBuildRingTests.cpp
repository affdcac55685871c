#include "geometry/VeltraSheetBuild.h"
#include "geometry/VeltraPreparedShapes.h"
#include "geometry/VeltraSheetGeometry.h"
#include "GeometryTestShapes.h"

#include <gtest/gtest.h>

#include <cmath>

// On a bordered sheet, artwork whose outlines come prepared is set into the border ring as
// one region: outlines inside the interior as they are, those reaching the border united
// with the ring. Given as plain outlines, the same artwork is applied item by item to the
// material: both builds must give the same sheet.

using namespace VeltraSheetGeometry;

namespace
{
    using GeometryTestShapes::rectanglePath;
    using GeometryTestShapes::ellipsePath;

    struct Item
    {
        juce::Path outline;
        bool subtract = false;
    };

    /** The square ring of side outer around a hole of side inner. */
    juce::Path squareRing (float cx, float cy, float outer, float inner)
    {
        return GeometryTestShapes::ringPath (cx, cy, outer, inner, false);
    }

    /** A disc with a hole holding an island, its holes wound the other way. */
    juce::Path nested (float cx, float cy, float radius)
    {
        juce::Path path;
        path.addEllipse (cx - radius, cy - radius, 2 * radius, 2 * radius);

        juce::Path hole;
        hole.addEllipse (cx - radius / 2, cy - radius / 2, radius, radius);
        hole.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, cx, cy));
        path.addPath (hole);

        path.addEllipse (cx - radius / 5, cy - radius / 5, 0.4f * radius, 0.4f * radius);
        return path;
    }

    std::vector<SheetArtwork> plain (const std::vector<Item>& items)
    {
        std::vector<SheetArtwork> artwork;

        for (const auto& item : items)
            artwork.push_back ({ item.outline, item.subtract, {} });

        return artwork;
    }

    /** The items as a design build hands them over: combined, and with where they came from. */
    std::vector<SheetArtwork> prepared (const std::vector<Item>& items, std::vector<VeltraPreparedShapes::Part>& parts)
    {
        parts.clear();
        parts.reserve (items.size());
        std::vector<SheetArtwork> artwork;

        for (size_t i = 0; i < items.size(); ++i)
        {
            const auto owner = "ring-test/" + juce::String ((int) i);
            parts.push_back ({ owner, items[i].outline, {}, items[i].subtract });

            SheetArtwork entry;
            entry.subtract = items[i].subtract;
            entry.combinedCut = VeltraPreparedShapes::combined (owner, items[i].outline, {});
            entry.cutPart = &parts.back();
            artwork.push_back (std::move (entry));
        }

        return artwork;
    }

    double differenceArea (const juce::Path& a, const juce::Path& b)
    {
        return area (subtract (a, b)) + area (subtract (b, a));
    }
}

TEST (SheetBuildRing, PreparedArtworkSetIntoTheRingGivesTheSheetOfItemsAppliedOneByOne)
{
    // A 150 x 150 mm sheet with a 10 mm border: its interior runs from 10 to 140.
    struct Case { const char* what; std::vector<Item> items; int pattern; };
    const Case cases[] = {
        { "wholly inside the interior", { { ellipsePath (30, 30, 60, 40) }, { nested (100, 100, 25) } }, 0 },
        { "just inside the interior", { { rectanglePath (10.01f, 10.01f, 40, 40) } }, 0 },
        { "touching the interior's edge", { { rectanglePath (10, 40, 40, 40) } }, 0 },
        { "reaching into the border", { { ellipsePath (0, 40, 60, 40) }, { ellipsePath (60, 60, 40, 40) } }, 0 },
        { "an outline across the border holding a hole and an island inside", { { nested (20, 75, 30) } }, 0 },
        { "a hole reaching the border", { { squareRing (75, 75, 150, 120) } }, 0 },
        { "leaving the sheet", { { rectanglePath (100, 100, 100, 100) }, { ellipsePath (-30, -30, 70, 70) } }, 0 },
        { "added then cut across the border",
          { { rectanglePath (0, 30, 80, 80) }, { ellipsePath (-5, 40, 40, 40), true }, { rectanglePath (20, 50, 10, 10) } }, 0 },
        { "cut first, then added", { { ellipsePath (0, 0, 40, 40), true }, { ellipsePath (20, 20, 60, 60) } }, 0 },
        { "loose pieces joined by the strong pattern", { { ellipsePath (5, 30, 30, 30) }, { nested (90, 90, 20) } }, 21 },
        { "loose pieces joined by the shortest joins", { { ellipsePath (0, 30, 30, 30) }, { ellipsePath (60, 60, 20, 20) } }, 0 },
    };

    for (const auto& c : cases)
        for (const bool withSupports : { true, false })
        {
            const auto what = juce::String (c.what) + (withSupports ? ", with supports" : ", without supports");
            SCOPED_TRACE (what);

            VeltraTextSheet sheet;
            sheet.autoSupports = true;
            sheet.supportPattern = c.pattern;
            sheet.borderLeftMM = sheet.borderTopMM = sheet.borderRightMM = sheet.borderBottomMM = 10.0;

            VeltraPreparedShapes::clear();
            std::vector<VeltraPreparedShapes::Part> parts;
            const auto set = buildSheet (150.0, 150.0, prepared (c.items, parts), false, sheet, {}, withSupports);
            const auto applied = buildSheet (150.0, 150.0, plain (c.items), false, sheet, {}, withSupports);

            ASSERT_TRUE (set.error.isEmpty()) << set.error;
            ASSERT_TRUE (applied.error.isEmpty()) << applied.error;
            EXPECT_EQ (pieceCount (set.material), pieceCount (applied.material));
            EXPECT_EQ (set.components, applied.components);
            EXPECT_EQ (set.solvedBridges.size(), applied.solvedBridges.size());
            EXPECT_EQ (set.warning, applied.warning);
            EXPECT_GT (area (set.material), 0.0);
            EXPECT_LT (differenceArea (set.material, applied.material), 1e-3);
            EXPECT_LT (differenceArea (set.overlay1, applied.overlay1), 1e-3);
            EXPECT_LT (differenceArea (set.loosePieces, applied.loosePieces), 1e-3);
        }
}
