/*
 * Tests how a placement is stored, loaded for another frame size and carried along when the quad
 * it lies on changes. save writes a nested property set as XML under one key, and load turns the
 * numbers into pixels of the new frame according to a mode. followQuad and placementFromSegments
 * both carry a placement from an old frame to a new one, and are checked against each other where
 * they should agree. Corners are compared along with centre and scale, because they are kept
 * separately and must be brought up to date by each operation.
 */
#include "KvGeometryTestSupport.h"

#include "foundation/KvPlacement.h"
#include "foundation/KvPropertySet.h"

using namespace KvGeometryTest;

namespace
{
    constexpr double halfPi = juce::MathConstants<double>::halfPi;

    // Unpacks the inner set that is stored as XML under the key. A missing key gives an empty set.
    KvPropertySet storedValues (const KvPropertySet& set, const juce::String& key)
    {
        KvPropertySet values;
        if (const auto element = set.getXmlValue (key))
            values.restoreFromXml (*element);
        return values;
    }

    /** A placement set written by hand, as an older file or another canvas would hold it. */
    KvPropertySet placementSet (float frameW, float frameH, float cx, float cy, float w, float h)
    {
        // Orientation and selection are left out, so load has to fall back to 0 and false. A frame
        // size of 0 stands for a file that stored no frame.
        KvPropertySet values;
        values.setDouble ("origImageSize.x", frameW);
        values.setDouble ("origImageSize.y", frameH);
        values.setDouble ("transform.center.x", cx);
        values.setDouble ("transform.center.y", cy);
        values.setDouble ("transform.scale.x", w);
        values.setDouble ("transform.scale.y", h);

        KvPropertySet set;
        const auto element = values.createXml();
        set.setValue ("placement", element.get());
        return set;
    }
}

TEST (KvPlacement, SavesUnderTransformKeysAsOneLineXml)
{
    auto placement = rectangle (1000, 250, 400, 100, 0.25);
    placement.isSelected = true;

    KvPropertySet set;
    // Mode 1 stores thousandths of the frame: x is 1000 / 2000 = 500 thousandths and the width is
    // 400 / 2000 = 200. Mode 0, used further down, stores the pixels themselves.
    placement.save (set, "placement", KvPoint::at (2000, 1000), 1);

    EXPECT_TRUE (set.getValue ("placement").startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plist><dict>"));
    const auto values = storedValues (set, "placement");
    // Keys and values are compared as two lists in stored order, so adding or moving a key in save
    // changes both expectations.
    EXPECT_EQ (const_cast<KvPropertySet&> (values).getAllProperties().getAllKeys(),
               juce::StringArray ({ "origImageSize.x", "origImageSize.y", "transform.center.x", "transform.center.y",
                                    "transform.scale.x", "transform.scale.y", "transform.orientation", "isSelected" }));
    EXPECT_EQ (const_cast<KvPropertySet&> (values).getAllProperties().getAllValues(),
               juce::StringArray ({ "2000", "1000", "500", "250", "200", "100", "0.25", "1" }));

    KvPropertySet pixels;
    placement.save (pixels, "placement", KvPoint::at (2000, 1000), 0);
    EXPECT_EQ (storedValues (pixels, "placement").getValue ("transform.center.x"), "1000");
}

TEST (KvPlacement, ModeOneMovesBetweenCanvasSizes)
{
    KvPropertySet set;
    rectangle (1000, 250, 400, 100).save (set, "placement", KvPoint::at (2000, 1000), 1);

    KvPlacement loaded;
    // The stored centre of 500, 250 thousandths becomes 200, 100 in a 400 x 400 frame, and the
    // size of 200, 100 becomes 80, 40. Corner 0 is the centre minus half the size: 160, 80.
    loaded.load (set, "placement", KvPoint::at (400, 400), 1);
    expectNear (loaded.center, 200, 100);
    expectNear (loaded.scale, 80, 40);
    expectNear (loaded.corners[0], 160, 80);
}

TEST (KvPlacement, LoadFitsStoredPixelsOrThousandths)
{
    // With a stored frame of 200 x 100, modes 0 and 2 move the centre by 400 / 200 = 2 across and
    // 600 / 100 = 6 down, but scale both sides of the placement by 2 so that it keeps its shape.
    // Mode 1 reads thousandths whether or not a frame is stored.
    struct Case { const char* what; KvPropertySet set; int mode; KvPoint center, scale; };
    const auto p = KvPoint::at;
    // New frame 400 x 600 throughout: from 1000 x 1000 that is 0.4 across and 0.6 down.
    const Case cases[] {
        { "stored frame, mode 0",       placementSet (200, 100, 100, 50, 20, 10), 0, p (200, 300), p (40, 20) },
        { "stored frame, mode 2",       placementSet (200, 100, 100, 50, 20, 10), 2, p (200, 300), p (40, 20) },
        { "stored frame, mode 1",       placementSet (200, 100, 100, 50, 20, 10), 1, p (40, 30),   p (8, 6) },
        { "no frame, stretch",          placementSet (0, 0, 500, 500, 100, 100),  1, p (200, 300), p (40, 60) },
        { "no frame, cover",            placementSet (0, 0, 500, 500, 100, 100),  2, p (300, 300), p (60, 60) },
        { "no frame, contain",          placementSet (0, 0, 500, 500, 100, 100),  3, p (200, 200), p (40, 40) },
        { "no frame, contain centred",  placementSet (0, 0, 500, 500, 100, 100),  4, p (200, 300), p (40, 40) },
        { "no frame, other mode",       placementSet (0, 0, 500, 500, 100, 100),  7, p (500, 500), p (100, 100) },
        { "half a frame",               placementSet (200, 0, 500, 500, 100, 100), 0, p (500, 500), p (100, 100) },
        { "missing",                    KvPropertySet(),                          4, p (0, 100),   p (0, 0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto frame = p (400, 600);
        // Starts from a placement with other values in its fields, so anything load fails to
        // overwrite shows up below.
        auto placement = rectangle (1, 2, 3, 4, 1.0);
        placement.isSelected = true;
        placement.center.extra[0] = 5;
        placement.load (c.set, "placement", frame, c.mode);

        expectNear (placement.center, c.center);
        expectNear (placement.scale, c.scale);
        EXPECT_EQ (placement.orientation, 0.0);
        EXPECT_FALSE (placement.isSelected);
        EXPECT_EQ (placement.center.extra[0], 0.0f);
        expectNear (placement.corners[3], c.center.x + c.scale.x / 2, c.center.y + c.scale.y / 2);
    }
}

TEST (KvPlacement, RoundTripKeepsOrientationAndSelection)
{
    for (const double orientation : { 0.0, 0.5, -2.0, halfPi })
        for (const bool selected : { false, true })
        {
            auto placement = rectangle (123.5f, 77.25f, 40, 30, orientation);
            placement.isSelected = selected;

            KvPropertySet set;
            // Saving and loading use the same frame size, so no factor applies. The values pass
            // through text, hence the tolerances.
            placement.save (set, "p", KvPoint::at (640, 480), 0);
            KvPlacement loaded;
            loaded.load (set, "p", KvPoint::at (640, 480), 0);

            expectNear (loaded.center, placement.center);
            expectNear (loaded.scale, placement.scale);
            EXPECT_NEAR (loaded.orientation, orientation, 1.0e-5);
            EXPECT_EQ (loaded.isSelected, selected);
            expectNear (loaded.corners[1], placement.corners[1], 1.0e-2f);
        }
}

namespace
{
    struct FrameMove { const char* what; KvPlacement oldFrame, newFrame; };

    // In each move both sides of the frame grow by the same factor, 1, 2 or 1.5. A new entry has
    // to keep to that, because unequal factors shear a turned placement and the two ways of
    // carrying it then no longer agree.
    std::vector<FrameMove> frameMoves()
    {
        return {
            { "moved",              rectangle (100, 50, 200, 100), rectangle (300, 150, 200, 100) },
            { "scaled",             rectangle (100, 50, 200, 100), rectangle (300, 150, 400, 200) },
            { "rotated",            rectangle (100, 50, 200, 100), rectangle (100, 50, 200, 100, halfPi) },
            { "turned and scaled",  rectangle (100, 50, 200, 100, 0.3), rectangle (-40, 80, 300, 150, 1.1) },
        };
    }
}

TEST (KvPlacement, FollowsAFrame)
{
    auto placement = rectangle (150, 50, 20, 10);
    // The new frame comes first, the old one second. The centre lies 50 right of the old frame's
    // centre, and the frame doubles, so it ends 100 right of the new one: 300 + 100 = 400. The
    // size doubles to 40 x 20.
    placement.followQuad (rectangle (300, 150, 400, 200), rectangle (100, 50, 200, 100));
    expectNear (placement.center, 400, 150);
    expectNear (placement.scale, 40, 20);
    expectNear (placement.corners[0], 380, 140);

    for (const auto& move : frameMoves())
    {
        SCOPED_TRACE (move.what);
        auto follower = rectangle (130, 60, 30, 16, 0.2);
        // Must be read before followQuad, which overwrites the centre. The relative position in
        // the frame is what has to stay the same.
        const auto uv = move.oldFrame.mapFromQuad (follower.center);
        follower.followQuad (move.newFrame, move.oldFrame);

        expectNear (follower.center, move.newFrame.mapToQuad (uv.x, uv.y));
        EXPECT_NEAR (follower.orientation, 0.2 + move.newFrame.orientation - move.oldFrame.orientation, 1.0e-9);
        expectNear (follower.corners[0], cornerFromAxes (follower, -1, -1), 1.0e-2f);
    }
}

TEST (KvPlacement, RebuiltFromCarriedCornersMatchesFollowingTheFrame)
{
    // A wide and a tall placement take their orientation from different edges.
    for (const auto& start : { rectangle (130, 60, 40, 16, 0.2), rectangle (90, 40, 12, 50, -0.3) })
        for (const auto& move : frameMoves())
        {
            SCOPED_TRACE (move.what);
            auto followed = start;
            followed.followQuad (move.newFrame, move.oldFrame);

            auto rebuilt = start;
            placementFromSegments (rebuilt, move.newFrame, move.oldFrame);

            expectNear (rebuilt.center, followed.center, 1.0e-2f);
            expectNear (rebuilt.scale, followed.scale, 1.0e-2f);
            // Angles that differ by a full turn mean the same direction. remainder brings the
            // difference into the range from -pi to pi, so such a pair counts as equal.
            EXPECT_NEAR (std::remainder (rebuilt.orientation - followed.orientation, 2 * juce::MathConstants<double>::pi),
                         0.0, 1.0e-4);
            for (int i = 0; i < 4; ++i)
                expectNear (rebuilt.corners[i], followed.corners[i], 2.0e-2f);
        }
}

TEST (KvPlacement, RebuiltFromAShearedFrame)
{
    // Stretching a rotated placement along x shears it: size comes from edge distances.
    const auto oldFrame = rectangle (100, 100, 200, 200);
    const auto newFrame = rectangle (200, 100, 400, 200);
    auto placement = rectangle (100, 100, 40, 40, juce::MathConstants<double>::pi / 4);
    // The frame doubles in x only. The carried shape has sides of about 63.2 and an area of 113.1
    // x 56.6 / 2 = 3200, so opposite edges are 3200 / 63.2 = 50.6 apart, less than the length of a
    // side.
    placementFromSegments (placement, newFrame, oldFrame);

    expectNear (placement.center, 200, 100);
    // The carried square is a rhombus with diagonals 113.1 (x) and 56.6 (y): both edge distances are 50.6.
    expectNear (placement.scale, 50.596f, 50.596f, 0.05f);
}
