#include "geometry/VeltraSheetBuild.h"
#include "geometry/VeltraSheetGeometry.h"
#include "GeometryTestShapes.h"

#include "support/ScopedThreadLimit.h"

#include <gtest/gtest.h>

// Bar ends are filleted in batches on all cores; their fillets and rims are added in end
// order, so the sheet must come out the same, path for path, on any number of threads.

using namespace VeltraSheetGeometry;

TEST (BarFilletThreads, SheetsDoNotDependOnTheThreadCount)
{
    std::vector<SheetArtwork> rings;
    for (int i = 0; i < 16; ++i)
        rings.push_back ({ GeometryTestShapes::ringPath (20.0f + 35.0f * (float) (i % 4), 20.0f + 35.0f * (float) (i / 4), 24.0f, 12.0f, true), true, {} });

    VeltraTextSheet sheet;
    sheet.autoSupports = true;
    sheet.supportPattern = 0;

    VeltraTest::ScopedThreadLimit limit (1);
    const auto expected = buildSheet (150.0, 150.0, rings, true, sheet, {}, true);
    ASSERT_EQ (1, expected.components);

    for (const int threads : { 2, 8 })
    {
        limit.set (threads);
        const auto actual = buildSheet (150.0, 150.0, rings, true, sheet, {}, true);

        // Same bars, same fillets in the same order: the very same paths.
        EXPECT_TRUE (expected.material == actual.material) << threads << " threads";
        EXPECT_TRUE (expected.overlay1 == actual.overlay1) << threads << " threads";
        EXPECT_EQ (expected.components, actual.components) << threads << " threads";
    }
}
