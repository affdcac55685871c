/*
 * Checks the undo store through its public calls: snapshots go in with push, stepBack and
 * stepForward move the current position among the slots, and pictures are kept beside them under
 * string keys. Each snapshot carries a number "n", so a test can tell which one came back, and an
 * asset list that decides which pictures releaseUnusedAssets may free. Every test builds its own
 * store, so no state passes between them.
 */
#include <gtest/gtest.h>

#include "foundation/KvImageRgbaBytes.h"
#include "layers/KvUndo.h"

namespace
{
    KvPropertySet snapshotNumbered (int n, const juce::String& assets = {})
    {
        KvPropertySet set;
        set.setInt ("n", n);
        set.setString (KvUndo::assetListKey, assets);
        return set;
    }

    KvImageRgbaBytes picture (std::uint32_t word)
    {
        KvImageRgbaBytes image (4, 3);
        image.fill (word);
        return image;
    }
}

TEST (KvUndo, SixPushesKeepTheLastFiveAndFourStepsReachTheOldest)
{
    KvUndo store;
    EXPECT_EQ (store.getCurrentPosition(), -1);

    for (int n = 1; n <= 6; ++n)
        store.push (snapshotNumbered (n));

    // The sixth push drops snapshot 1 and moves the rest down a slot, so slots 0 to 4 hold 2 to 6.
    EXPECT_EQ (store.getCurrentPosition(), 4);
    EXPECT_EQ (store.getLastPosition(), 4);
    EXPECT_EQ (store.getSnapshot (0).getIntValue ("n"), 2);

    for (int expected : { 5, 4, 3, 2 })
    {
        const auto* restored = store.stepBack();
        ASSERT_NE (restored, nullptr);
        EXPECT_EQ (restored->getIntValue ("n"), expected);
    }

    // At the oldest slot a further step gives null and leaves the position at 0, so the next step
    // forward lands on slot 1, n = 3.
    EXPECT_EQ (store.stepBack(), nullptr);
    EXPECT_EQ (store.getCurrentPosition(), 0);

    const auto* again = store.stepForward();
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->getIntValue ("n"), 3);
}

TEST (KvUndo, ANewSnapshotAfterUndoDropsTheRedoSteps)
{
    KvUndo store;

    for (int n = 1; n <= 4; ++n)
        store.push (snapshotNumbered (n));

    store.stepBack();
    store.stepBack();
    store.push (snapshotNumbered (9));

    // Four pushes end at position 3 and two steps back reach 1, so snapshot 9 takes slot 2 in
    // place of 3, and 4 is no longer reachable.
    EXPECT_EQ (store.getCurrentPosition(), 2);
    EXPECT_EQ (store.getLastPosition(), 2);
    EXPECT_EQ (store.stepForward(), nullptr);
    EXPECT_EQ (store.getSnapshot (2).getIntValue ("n"), 9);
}

TEST (KvUndo, ClearEmptiesSlotsAndAssets)
{
    KvUndo store;
    store.push (snapshotNumbered (1));
    store.storeAsset ("veltra-source:a", picture (0xff0000ffu));
    store.clear();

    EXPECT_EQ (store.getCurrentPosition(), -1);
    EXPECT_EQ (store.getNumAssets(), 0);

    for (int i = 0; i < KvUndo::slotCount; ++i)
        EXPECT_EQ (store.getSnapshot (i).getAllProperties().size(), 0);
}

TEST (KvUndo, AnAssetIsKeptOnceAndFreedWhenNoSnapshotNamesIt)
{
    KvUndo store;
    EXPECT_TRUE (store.storeAsset ("veltra-source:a", picture (0x112233ffu)));
    EXPECT_TRUE (store.storeAsset ("veltra-source:a", picture (0x445566ffu)));
    EXPECT_EQ (store.getNumAssets(), 1);
    ASSERT_NE (store.findAsset ("veltra-source:a"), nullptr);
    // The second store under the same key returns true but keeps the first picture.
    EXPECT_EQ (store.findAsset ("veltra-source:a")->getPixel (0, 0), 0x112233ffu);

    store.storeAsset ("other-kind", picture (0));
    store.storeAsset ("veltra-canvas:c", picture (0));
    store.push (snapshotNumbered (1, "veltra-source:a"));
    store.releaseUnusedAssets();
    EXPECT_NE (store.findAsset ("veltra-source:a"), nullptr);
    EXPECT_EQ (store.findAsset ("veltra-canvas:c"), nullptr);
    EXPECT_NE (store.findAsset ("other-kind"), nullptr) << "only the store's own kinds are freed";

    // Five more pushes fill all the slots and push out snapshot 1, the last one naming
    // "veltra-source:a".
    for (int n = 2; n <= 6; ++n)
        store.push (snapshotNumbered (n, "veltra-source:b"));

    store.releaseUnusedAssets();
    EXPECT_EQ (store.findAsset ("veltra-source:a"), nullptr);
}

TEST (KvUndo, AssetsNamedOnlyBeyondTheLastPositionAreFreed)
{
    KvUndo store;
    store.storeAsset ("veltra-source:x", picture (0));
    store.push (snapshotNumbered (1));
    store.push (snapshotNumbered (2, "veltra-source:x"));
    store.stepBack();
    // Takes slot 1 from snapshot 2, the one snapshot that named the picture.
    store.push (snapshotNumbered (3));
    store.releaseUnusedAssets();
    EXPECT_EQ (store.findAsset ("veltra-source:x"), nullptr);
}
