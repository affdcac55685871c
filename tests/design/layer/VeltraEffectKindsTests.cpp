/*
 * Checks what a layer of each kind looks like when built, and how its text outline, placement,
 * source picture and sub-layers react to calls from outside. Most tests build a layer, put it into
 * a known state through its setters, make one call and read the result back. Placement tests first
 * hand the layer a document picture, because that sets the reference size later pictures are
 * measured against. Where commits matter, a fake callback counts the undo requests.
 */
#include <gtest/gtest.h>

#include "design/layer/DesignLayerTestSupport.h"
#include "design/VeltraDesignItemGeometry.h"

namespace
{
    // The length test also rejects an empty string, which containsOnly alone would accept.
    // Upper-case digits and dashes fail as well.
    bool isLowerHex32 (const juce::String& text)
    {
        return text.length() == 32 && text.containsOnly ("0123456789abcdef");
    }
}

TEST (VeltraEffectKinds, EachKindStartsWithItsNameShapeColourAndPlacementList)
{
    struct Case
    {
        int kind;
        const char* name;
        int shape;
        juce::uint32 fill;
        size_t placementItems;
        bool background;
        bool tabStyle;
    };

    // Shifts bind tighter than the bitwise or, so this is 0x4e82adff, with 78 in the highest byte
    // and 255 in the lowest.
    const juce::uint32 brown = 255u | 173u << 8 | 130u << 16 | 78u << 24;

    // Rows are filled by position, so a new field in Case must take the same place in each row.
    const Case cases[] = {
        { VeltraEffect::kindBackground, "Background", 1, 0xffffffffu, 0, true, true },
        { VeltraEffect::kindVector, "Vector", 1, brown, 1, false, false },
        { VeltraEffect::kindText, "Text", 1, brown, 1, false, false },
        { VeltraEffect::kindClipArt, "Clip Art", 5, brown, 1, false, false },
        { VeltraEffect::kindImage, "Image", 1, brown, 1, false, false },
        { VeltraEffect::kindDesign, "Design", 1, brown, 1, false, false },
        { VeltraEffect::kindDesignItem, "Design Item", 1, brown, 0, false, false },
    };

    for (const auto& c : cases)
    {
        // Adds the kind's name to any failure below, as the checks are shared by all rows.
        SCOPED_TRACE (c.name);
        VeltraEffect layer (c.kind);

        EXPECT_EQ (layer.getName(), juce::String (c.name));
        EXPECT_EQ (layer.getEffectName(), juce::String (c.name));
        EXPECT_EQ (layer.getLayerName(), juce::String (c.name));
        EXPECT_EQ (layer.getShapeId(), c.shape);
        EXPECT_EQ (layer.getFillColour(), c.fill);
        EXPECT_EQ (layer.placementItems().size(), c.placementItems);
        EXPECT_EQ (layer.isBackground(), c.background);
        EXPECT_EQ (layer.tabStyleFlag(), c.tabStyle);
        EXPECT_EQ (layer.getTabCount(), 1);
        // Compares the bounding boxes of the two paths, not their points.
        EXPECT_TRUE (layer.getArtworkPath().getBounds()
                         == VeltraDesignItemGeometry::builtinShapePath (c.shape).getBounds());
        // The design kind is the one exception here, although it does take design items through
        // acceptsAfterSubLayer.
        EXPECT_EQ (layer.acceptsPanelSubLayers(), c.kind != VeltraEffect::kindDesign);
        EXPECT_FALSE (layer.showsSubLayerKindLabel());
    }

    // An id outside the table gets the vector name rather than an empty one.
    EXPECT_EQ (VeltraEffect::kindName (7), "Vector");
    EXPECT_EQ (VeltraEffect::kindName (-1), "Vector");
}

TEST (VeltraEffectKinds, ConstructionGivesTheTableDefaults)
{
    // Two layers of one kind show which values are shared defaults and which, like the ids, are
    // made anew for each layer.
    VeltraEffect first (VeltraEffect::kindVector);
    VeltraEffect second (VeltraEffect::kindVector);

    EXPECT_EQ (first.getArtworkText(), "Veltra");
    EXPECT_TRUE (isLowerHex32 (first.getArtworkId())) << first.getArtworkId();
    EXPECT_NE (first.getArtworkId(), second.getArtworkId());
    EXPECT_TRUE (first.getSourceAssetId().startsWith ("veltra-source:"));
    // The text after the colon has the same form as the artwork id: 32 lower-case hex digits.
    EXPECT_TRUE (isLowerHex32 (first.getSourceAssetId().fromFirstOccurrenceOf (":", false, false)));
    EXPECT_NE (first.getSourceAssetId(), second.getSourceAssetId());

    EXPECT_EQ (first.getFontName(), VeltraEffect::defaultFontName());
    EXPECT_TRUE (first.getFontName().isNotEmpty());
    EXPECT_EQ (first.getFontStyle(), 1);
    EXPECT_EQ (first.getTextAlignment(), 1);
    EXPECT_EQ (first.getLetterSpacing(), 0.0f);
    // The default text is set for a vector layer too, but no outline is built from it.
    EXPECT_TRUE (first.getTextOutline().isEmpty());

    EXPECT_TRUE (first.isShadowEnabled());
    EXPECT_EQ (first.getShadowDirection(), 1);
    EXPECT_EQ (first.getShadowSoftnessMM(), 1.5);
    EXPECT_EQ (first.getShadowDistanceMM(), 1.0);
    // 0.3 has no exact binary form, so this equality holds only while the value is kept as a
    // double. A float would widen to a slightly different number. The same goes for the line
    // spacing of 1.15 below.
    EXPECT_EQ (first.getShadowOpacity(), 0.3);

    const auto& sheet = first.getTextSheet();
    EXPECT_TRUE (sheet.sheet);
    EXPECT_FALSE (sheet.cutout);
    EXPECT_TRUE (sheet.autoSupports);
    EXPECT_EQ (sheet.borderLeftMM, 4.0);
    EXPECT_EQ (sheet.bridgeMM, 1.5);
    EXPECT_EQ (sheet.lineSpacing, 1.15);

    EXPECT_EQ (first.getTraceSettings().colors, 5);
    EXPECT_EQ (first.getTraceSettings().detail, 1024);
    EXPECT_EQ (first.getDesign().widthMM, 297.0);
    // 1 x 1 is the reference size until a document picture arrives, and the placement snapshot is
    // not valid before then.
    EXPECT_EQ (first.getReferenceSize(), juce::Point<float> (1.0f, 1.0f));
    EXPECT_FALSE (first.isPlacementSnapshotValid());
    EXPECT_FALSE (first.lifetimeToken().expired());

    // Tint strengths are (0..35 + 35) / 100.
    for (int i = 0; i < 20; ++i)
    {
        // The strength varies from layer to layer, so several are built to sample the range.
        VeltraEffect layer (VeltraEffect::kindBackground);
        const auto tint = layer.getDesign().tintStrength;
        EXPECT_GE (tint, 0.35f);
        EXPECT_LE (tint, 0.70f + 1.0e-6f);
        // Strengths are whole hundredths: a draw of 22 gives (22 + 35) / 100 = 0.57. The tolerance
        // absorbs float rounding when multiplying back by 100.
        EXPECT_NEAR (tint * 100.0f, std::round (tint * 100.0f), 1.0e-3f);
    }
}

TEST (VeltraEffectKinds, TheLifetimeTokenEndsWithTheLayer)
{
    // Declared outside the block so it can be read after the layer is destroyed. Being weak, it
    // does not keep the shared value alive itself.
    std::weak_ptr<int> token;

    {
        VeltraEffect layer (VeltraEffect::kindText);
        token = layer.lifetimeToken();
        EXPECT_FALSE (token.expired());
    }

    EXPECT_TRUE (token.expired());
}

TEST (VeltraEffectKinds, TextLayersLayTheirTextOutInTheLayoutBox)
{
    VeltraEffect text (VeltraEffect::kindText);
    // No rebuild is called here, so the outline must come from the constructor.
    ASSERT_FALSE (text.getTextOutline().isEmpty());

    // Without the text sheet the text is fitted into 1000 x 300 and aligned.
    auto alignedBounds = [] (int alignment)
    {
        // A fresh layer for each alignment keeps one result from affecting the next. The rebuild
        // comes last, so that it sees the sheet switch, the text and the alignment together.
        VeltraEffect layer (VeltraEffect::kindText);
        layer.getTextSheet().sheet = false;
        layer.setArtworkText ("Hi");
        layer.setTextAlignment (alignment);
        layer.rebuildTextOutline();
        return layer.getTextOutline().getBounds();
    };

    const auto left = alignedBounds (0);
    const auto centred = alignedBounds (1);
    const auto right = alignedBounds (2);

    ASSERT_FALSE (left.isEmpty());
    // A short text leaves free width in the box, so left and right alignment end up clearly apart.
    // The centred one should sit near the middle of 1000 x 300, which is (500, 150), with some
    // room for the shapes of the glyphs.
    EXPECT_LT (left.getX(), 100.0f);
    EXPECT_GT (right.getRight(), 900.0f);
    EXPECT_NEAR (centred.getCentreX(), 500.0f, 30.0f);
    EXPECT_NEAR (centred.getCentreY(), 150.0f, 40.0f);

    for (auto bounds : { left, centred, right })
    {
        // One unit of slack on each side of the box allows for rounding.
        EXPECT_GE (bounds.getX(), -1.0f);
        EXPECT_LE (bounds.getRight(), 1001.0f);
        EXPECT_GE (bounds.getY(), -1.0f);
        EXPECT_LE (bounds.getBottom(), 301.0f);
    }

    // A long text is squeezed onto at most three lines of the box.
    VeltraEffect longText (VeltraEffect::kindText);
    longText.getTextSheet().sheet = false;
    longText.setArtworkText ("A very long line of text that needs more than one line to fit the box at all");
    longText.rebuildTextOutline();
    const auto bounds = longText.getTextOutline().getBounds();
    EXPECT_LE (bounds.getRight(), 1001.0f);
    EXPECT_LE (bounds.getBottom(), 301.0f);
}

TEST (VeltraEffectKinds, LegacyHashFollowsTheStoredFormula)
{
    // Each step multiplies the hash by 101 and adds the next character, starting from 0. So "ab"
    // gives 97 * 101 + 98 = 9895.
    EXPECT_EQ (VeltraEffect::legacyHash (""), 0u);
    EXPECT_EQ (VeltraEffect::legacyHash ("a"), 97u);
    EXPECT_EQ (VeltraEffect::legacyHash ("ab"), 101u * 97u + 98u);

    // Wrapping 64-bit arithmetic over code points, not bytes.
    juce::uint64 expected = 0;
    // The accented letter is two bytes but one code point, so hashing bytes would give another
    // result. The text is long enough to overflow 64 bits, where unsigned arithmetic wraps. The
    // dash also ends the last hex escape; a hex digit right after it would be read as part of the
    // escape.
    const juce::String text = juce::String::fromUTF8 ("caf\xc3\xa9-0123456789abcdef0123456789abcdef");

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        expected = expected * 101u + (juce::uint64) p.getAndAdvance();

    EXPECT_EQ (VeltraEffect::legacyHash (text), expected);

    const juce::uint64 h = 0x0123456789abcdefull;
    // The seed is the low half of the hash xor its high half, here 0x88888888.
    EXPECT_EQ ((juce::uint32) VeltraEffect::seedFromHash (h), (juce::uint32) (0x89abcdefu ^ 0x01234567u));
}

TEST (VeltraEffectKinds, FirstDocumentPictureSetsThePlacementPerKind)
{
    struct Case
    {
        int kind;
        float width, height;
    };

    // On a 400 x 200 document: s = 100.
    const Case cases[] = {
        { VeltraEffect::kindVector, 100.0f, 100.0f },
        { VeltraEffect::kindText, 100.0f, 30.0f },
        { VeltraEffect::kindDesign, 400.0f, 200.0f },
        { VeltraEffect::kindBackground, 100.0f, 100.0f },
    };

    FakeDesignCallback callback;
    callback.setDocumentSize (400, 200);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        VeltraEffect layer (c.kind);
        // Set before the first picture, to show that placing the layer keeps its orientation.
        layer.getPlacement().orientation = 0.25;
        // The first picture a layer sees here sets its reference size and centres it: half of 400
        // x 200 is (200, 100).
        layer.releaseRenderResults (callback.workingImage(), false);

        EXPECT_FLOAT_EQ (layer.getPlacement().center.x, 200.0f);
        EXPECT_FLOAT_EQ (layer.getPlacement().center.y, 100.0f);
        EXPECT_FLOAT_EQ (layer.getPlacement().scale.x, c.width);
        EXPECT_FLOAT_EQ (layer.getPlacement().scale.y, c.height);
        EXPECT_EQ (layer.getPlacement().orientation, 0.25);
        EXPECT_EQ (layer.getReferenceSize(), juce::Point<float> (400.0f, 200.0f));
        EXPECT_TRUE (layer.isPlacementSnapshotValid());

        // A later, larger picture refits the placement instead of starting over.
        callback.setDocumentSize (800, 400);
        // Both sides doubled, so the centre moves from 200 to 400 and the scale doubles with it.
        layer.releaseRenderResults (callback.workingImage(), false);
        EXPECT_FLOAT_EQ (layer.getPlacement().center.x, 400.0f);
        EXPECT_FLOAT_EQ (layer.getPlacement().scale.x, 2.0f * c.width);
        // The callback is shared by all cases, so the next one needs the first size back.
        callback.setDocumentSize (400, 200);
    }

    // Design items follow their sheet and are never placed on the document.
    VeltraEffect item (VeltraEffect::kindDesignItem);
    item.releaseRenderResults (callback.workingImage(), false);
    EXPECT_FALSE (item.isPlacementSnapshotValid());
    EXPECT_EQ (item.getReferenceSize(), juce::Point<float> (1.0f, 1.0f));
}

TEST (VeltraEffectKinds, ImageSwapRefitsAndRestoresThePlacement)
{
    auto small = KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (200, 100));
    auto large = KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (800, 400));

    VeltraEffect layer (VeltraEffect::kindVector);
    // Placed on 200 x 100, the layer is centred at x = 100 with a scale of 50, the values the end
    // of the swap must bring back.
    layer.releaseRenderResults (small.get(), false);
    // Switched on so that the check after the swap starts can see it being cleared.
    layer.setInteractiveTextSheet (true);

    // The new picture is four times as large: 100 becomes 400 for the centre and 50 becomes 200
    // for the scale.
    layer.imageSwapStarted (small.get(), large.get());
    EXPECT_FALSE (layer.isInteractiveTextSheet());
    EXPECT_EQ (layer.getReferenceSize(), juce::Point<float> (800.0f, 400.0f));
    EXPECT_FLOAT_EQ (layer.getPlacement().center.x, 400.0f);
    EXPECT_FLOAT_EQ (layer.getPlacement().scale.x, 200.0f);

    // Takes the pictures in the same order as the start call, yet refits towards the first one.
    layer.imageSwapEnded (small.get(), large.get());
    EXPECT_EQ (layer.getReferenceSize(), juce::Point<float> (200.0f, 100.0f));
    EXPECT_FLOAT_EQ (layer.getPlacement().center.x, 100.0f);
    EXPECT_FLOAT_EQ (layer.getPlacement().scale.x, 50.0f);
    EXPECT_FALSE (layer.isInImageSwap());
}

TEST (VeltraEffectKinds, PiecesFollowTheirGroupsPlacement)
{
    KvPlacement oldGroup;
    oldGroup.center = KvPoint::at (100.0f, 100.0f);
    oldGroup.scale = KvPoint::at (100.0f, 100.0f);
    // The corners depend on the centre, scale and orientation, so they are recomputed after those
    // fields are written directly.
    oldGroup.recomputeCorners();

    auto newGroup = oldGroup;
    newGroup.center = KvPoint::at (300.0f, 200.0f);
    newGroup.scale = KvPoint::at (200.0f, 50.0f);
    newGroup.orientation = 0.5;
    newGroup.recomputeCorners();

    VeltraEffect piece (VeltraEffect::kindVector);
    // The old group spans 50 to 150 on both axes, so (75 - 50) / 100 = 0.25 and (125 - 50) / 100 =
    // 0.75.
    piece.getPlacement().center = KvPoint::at (75.0f, 125.0f);   // (0.25, 0.75) of the old group
    piece.getPlacement().scale = KvPoint::at (20.0f, 10.0f);
    piece.getPlacement().recomputeCorners();
    piece.setArtworkCacheValid (true);

    // The new placement comes first and the old one second; swapping them would apply the inverse
    // change.
    piece.applyGroupPlacementChange (newGroup, oldGroup);

    // The piece keeps its relative position in the group. Without the turn that would be (250,
    // 212.5); the orientation of 0.5 then rotates it about the group's centre.
    const auto expected = newGroup.mapToQuad (0.25f, 0.75f);
    EXPECT_NEAR (piece.getPlacement().center.x, expected.x, 1.0e-3f);
    EXPECT_NEAR (piece.getPlacement().center.y, expected.y, 1.0e-3f);
    // Each axis follows the group's own ratio: 20 * 200 / 100 = 40 across and 10 * 50 / 100 = 5
    // down.
    EXPECT_FLOAT_EQ (piece.getPlacement().scale.x, 40.0f);
    EXPECT_FLOAT_EQ (piece.getPlacement().scale.y, 5.0f);
    EXPECT_DOUBLE_EQ (piece.getPlacement().orientation, 0.5);
    EXPECT_FALSE (piece.isArtworkCacheValid());
    EXPECT_TRUE (piece.needsRender());

    // A group of no size does not divide by zero.
    auto flat = oldGroup;
    // Used as the old placement below, where its scale is the divisor of the ratio.
    flat.scale = KvPoint::at (0.0f, 0.0f);
    flat.recomputeCorners();
    piece.applyGroupPlacementChange (oldGroup, flat);
    EXPECT_TRUE (std::isfinite (piece.getPlacement().scale.x));
    EXPECT_TRUE (std::isfinite (piece.getPlacement().scale.y));
}

TEST (VeltraEffectKinds, AChosenSourcePictureSetsTheAspectAndCommitsAtOnce)
{
    FakeDesignCallback callback;
    VeltraEffect layer (VeltraEffect::kindVector);
    layer.setLayerCallback (&callback);
    layer.getPlacement().scale = KvPoint::at (100.0f, 100.0f);
    // Gives the layer a stored SVG, which a null picture must leave alone and a real one must
    // clear.
    layer.setSvgText ("<svg/>");
    const auto firstAsset = layer.getSourceAssetId();

    layer.sourceImageChosen (nullptr);
    EXPECT_EQ (callback.undoRequests, 0);
    EXPECT_EQ (layer.getSvgText(), "<svg/>");

    KvImageRgbaBytes picture (40, 10);
    layer.sourceImageChosen (&picture);
    EXPECT_EQ (callback.undoRequests, 1);
    // The width stays at 100 and the height follows the picture: 100 * 10 / 40 = 25.
    EXPECT_FLOAT_EQ (layer.getPlacement().scale.y, 25.0f);
    ASSERT_NE (layer.getSourceImageBytes(), nullptr);
    // The layer holds its own copy, so the caller's picture may go out of scope.
    EXPECT_NE (layer.getSourceImageBytes(), &picture);
    EXPECT_EQ (layer.getSourceImageBytes()->getWidth(), 40);
    EXPECT_NE (layer.getSourceAssetId(), firstAsset);
    EXPECT_TRUE (layer.getSvgText().isEmpty());
    EXPECT_EQ (layer.getSourceImage().getWidth(), 40);

    // A picture without width keeps the placement's own aspect.
    KvImageRgbaBytes empty (0, 10);
    // Height over width would divide by zero here, so the scale stays at 25. The choice still
    // counts as a change and commits.
    layer.sourceImageChosen (&empty);
    EXPECT_FLOAT_EQ (layer.getPlacement().scale.y, 25.0f);
    EXPECT_TRUE (std::isfinite (layer.getPlacement().corners[3].y));
    EXPECT_EQ (callback.undoRequests, 2);

    // Removal clears both the stored bytes and the image made from them, and commits once more.
    layer.sourceImageRemoved();
    EXPECT_EQ (layer.getSourceImageBytes(), nullptr);
    EXPECT_FALSE (layer.getSourceImage().isValid());
    EXPECT_EQ (callback.undoRequests, 3);
}

TEST (VeltraEffectKinds, ResetPlacementStartsOverOnTheDocumentAndCommits)
{
    FakeDesignCallback callback;
    callback.setDocumentSize (400, 200);

    VeltraEffect layer (VeltraEffect::kindVector);
    layer.setLayerCallback (&callback);
    layer.releaseRenderResults (callback.workingImage(), false);
    // Moves everything away from the first placement, so the reset has values to undo. Only the
    // orientation is meant to survive it.
    layer.getPlacement().center = KvPoint::at (17.0f, 33.0f);
    layer.getPlacement().scale = KvPoint::at (5.0f, 7.0f);
    layer.getPlacement().orientation = 0.3;

    layer.resetPlacement();

    EXPECT_FLOAT_EQ (layer.getPlacement().center.x, 200.0f);
    EXPECT_FLOAT_EQ (layer.getPlacement().scale.x, 100.0f);
    EXPECT_EQ (layer.getPlacement().orientation, 0.3);
    EXPECT_EQ (callback.undoRequests, 1);
}

TEST (VeltraEffectKinds, PlacementChangesReportTheRightArea)
{
    VeltraEffect text (VeltraEffect::kindText);
    text.setArtworkCacheValid (true);
    KvPixelRect rect { 1, 2, 3, 4 };
    text.placementChanged (&rect, false);
    EXPECT_FALSE (text.isArtworkCacheValid());      // a text sheet redraws its whole sheet

    VeltraEffect vector (VeltraEffect::kindVector);
    vector.setArtworkCacheValid (true);
    vector.placementChanged (&rect, true);
    // The vector layer keeps its cached artwork and is only marked for rendering.
    EXPECT_TRUE (vector.isArtworkCacheValid());
    EXPECT_TRUE (vector.needsRender());
}

TEST (VeltraEffectKinds, GroupsHoldOneLevelOfTheirOwnPieces)
{
    VeltraEffect design (VeltraEffect::kindDesign);
    VeltraEffect image (VeltraEffect::kindImage);
    VeltraEffect item (VeltraEffect::kindDesignItem);
    VeltraEffect piece (VeltraEffect::kindVector);
    VeltraEffect text (VeltraEffect::kindText);

    // The accepted pairs are specific: a design takes design items, an image takes vector pieces,
    // and neither takes the other's. A text layer refuses the piece, and a null pointer is refused
    // too.
    EXPECT_TRUE (design.acceptsAfterSubLayer (&item));
    EXPECT_FALSE (design.acceptsAfterSubLayer (&piece));
    EXPECT_TRUE (image.acceptsAfterSubLayer (&piece));
    EXPECT_FALSE (image.acceptsAfterSubLayer (&item));
    EXPECT_FALSE (text.acceptsAfterSubLayer (&piece));
    EXPECT_FALSE (design.acceptsAfterSubLayer (nullptr));

    // A group inside a group would be more than the stored stack keeps.
    auto* inner = new VeltraEffect (VeltraEffect::kindDesign);
    image.addSubLayer (inner);
    // The standalone design above accepted this same item; being inside another group is what
    // makes this one refuse it.
    EXPECT_FALSE (inner->acceptsAfterSubLayer (&item));

    auto holding = std::make_unique<VeltraEffect> (VeltraEffect::kindVector);
    holding->addSubLayer (new VeltraEffect (VeltraEffect::kindVector));
    // A plain vector piece was accepted above, but one that already holds a sub-layer would bring
    // a second level with it.
    EXPECT_FALSE (image.acceptsAfterSubLayer (holding.get()));
}
