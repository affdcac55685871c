/*
 * Pins the plain behaviour of the design records without any loading or saving: their defaults,
 * which fields equality looks at, how copies behave and what clearing the cache removes. Two
 * tables split the design's fields into those that make designs differ and those that do not. Each
 * row changes one field on a copy of a common original, so a failure names the field at fault. A
 * field added to a record belongs in one of these tables.
 */
#include "design/VeltraDesign.h"
#include "design/VeltraSheetResult.h"

#include <gtest/gtest.h>
#include <functional>
#include <limits>

namespace
{
    // Two squares of different size make unequal paths, which is how the boundary and outline rows
    // get a real difference.
    juce::Path square (float size)
    {
        juce::Path path;
        path.addRectangle (0.0f, 0.0f, size, size);
        return path;
    }

    // Sets the ends and leaves the width at 1 and the automatic flag off, so the rows that later
    // change those two really alter something.
    VeltraSheetBridge bridge (float x1, float y1, float x2, float y2)
    {
        VeltraSheetBridge b;
        b.x1 = x1; b.y1 = y1; b.x2 = x2; b.y2 = y2;
        return b;
    }

    /** A design with something in every compared field, so each change below is a real one. */
    VeltraDesign busyDesign()
    {
        VeltraDesign design;
        design.textSheet.bridges = { bridge (0.1f, 0.2f, 0.3f, 0.4f) };
        design.textSheet.setAsideBridges = { bridge (0.5f, 0.5f, 0.6f, 0.6f) };
        // Two items are needed: one row removes the last and another renames the second. Their ids
        // are fresh on each call, so two designs made by this function are not equal to each
        // other.
        design.items.resize (2);
        design.items[1].kind = VeltraDesignItem::kindShape;
        design.boundary = square (100.0f);
        return design;
    }

    // One row of a table: a label printed on failure and the edit to make on a copy.
    struct Change
    {
        const char* what;
        std::function<void (VeltraDesign&)> apply;
    };
}

// These are the values of records nobody has filled in. For an item they differ from what loading
// an empty property set gives, so the two sets of defaults have to be kept apart.
TEST (VeltraDesignRecords, DefaultsAreThoseOfANewSheet)
{
    VeltraDesign design;
    EXPECT_EQ (design.widthMM, 297.0);
    EXPECT_EQ (design.heightMM, 210.0);
    EXPECT_TRUE (design.fullSheet);
    EXPECT_EQ (design.colour.getARGB(), 0xffad824eu);
    EXPECT_EQ (design.meanBrightness, 382.5);
    EXPECT_TRUE (design.items.empty());
    EXPECT_TRUE (design.textSheet.sheet);
    EXPECT_TRUE (design.textSheet.autoSupports);
    EXPECT_EQ (design.textSheet.borderLeftMM, 4.0);
    EXPECT_EQ (design.textSheet.bridgeMM, 1.5);
    EXPECT_EQ (design.textSheet.lineSpacing, 1.15);

    VeltraDesignItem item;
    EXPECT_EQ (item.kind, (int) VeltraDesignItem::kindText);
    EXPECT_EQ (item.name, "Text");
    EXPECT_EQ (item.shape, 2);
    // A new item sits at the origin at full scale; the loader instead places an item without
    // stored numbers at 0.5 with a height of 0.3.
    EXPECT_EQ (item.placement.center.x, 0.0f);
    EXPECT_EQ (item.placement.scale.x, 1.0f);
    EXPECT_EQ (item.placement.scale.y, 1.0f);
    EXPECT_EQ (item.openingWidth, 0.65f);
    EXPECT_EQ (item.text.style, 1);

    VeltraSheetBridge b;
    EXPECT_EQ (b.width, 1.0f);
    EXPECT_FALSE (b.automatic);
}

// An id is a UUID in lower-case hex without hyphens, which makes 32 characters. Since equality
// includes it, two items made separately are unequal even if all else agrees.
TEST (VeltraDesignRecords, ItemIdsAreFreshVersionFourUuids)
{
    VeltraDesignItem a, b;
    EXPECT_NE (a.id, b.id);

    for (auto& id : { a.id, b.id })
    {
        EXPECT_EQ (id.length(), 32);
        EXPECT_TRUE (id.containsOnly ("0123456789abcdef")) << id;
        // The thirteenth digit of a UUID holds its version, and 4 marks one made from random
        // numbers.
        EXPECT_EQ (id[12], '4') << id;
    }
}

// If equality forgot one of these fields, code that compares designs to find changes would miss an
// edit to it.
TEST (VeltraDesignRecords, EveryComparedFieldMakesDesignsDiffer)
{
    // Besides single values the rows cover list lengths and the contents of entries, so comparing
    // just the counts of items or bridges would not pass.
    const Change changes[] =
    {
        { "width",              [] (VeltraDesign& d) { d.widthMM = 296.5; } },
        { "height",             [] (VeltraDesign& d) { d.heightMM = 211.0; } },
        { "full sheet",         [] (VeltraDesign& d) { d.fullSheet = false; } },
        { "wood name",          [] (VeltraDesign& d) { d.woodName = "Oak"; } },
        { "colour",             [] (VeltraDesign& d) { d.colour = juce::Colours::red; } },
        { "item count",         [] (VeltraDesign& d) { d.items.pop_back(); } },
        { "paper flip x",       [] (VeltraDesign& d) { d.paperFlipX = true; } },
        { "paper flip y",       [] (VeltraDesign& d) { d.paperFlipY = true; } },
        { "use wood",           [] (VeltraDesign& d) { d.useWood = true; } },
        { "grain",              [] (VeltraDesign& d) { d.grainHorizontal = true; } },
        { "seed",               [] (VeltraDesign& d) { d.surfaceSeed = 3; } },
        { "surface strength",   [] (VeltraDesign& d) { d.surfaceStrength = 0.5f; } },
        { "tint",               [] (VeltraDesign& d) { d.tintStrength = 0.25f; } },
        { "auto supports",      [] (VeltraDesign& d) { d.textSheet.autoSupports = false; } },
        { "support pattern",    [] (VeltraDesign& d) { d.textSheet.supportPattern = 22; } },
        { "border left",        [] (VeltraDesign& d) { d.textSheet.borderLeftMM = 3.0; } },
        { "border top",         [] (VeltraDesign& d) { d.textSheet.borderTopMM = 3.0; } },
        { "border right",       [] (VeltraDesign& d) { d.textSheet.borderRightMM = 3.0; } },
        { "border bottom",      [] (VeltraDesign& d) { d.textSheet.borderBottomMM = 3.0; } },
        { "bridge width",       [] (VeltraDesign& d) { d.textSheet.bridgeMM = 2.0; } },
        { "bridge count",       [] (VeltraDesign& d) { d.textSheet.bridges.push_back ({}); } },
        { "set-aside count",    [] (VeltraDesign& d) { d.textSheet.setAsideBridges.clear(); } },
        { "boundary",           [] (VeltraDesign& d) { d.boundary = square (99.0f); } },
        { "an item",            [] (VeltraDesign& d) { d.items[1].name = "Star"; } },
        { "bridge end",         [] (VeltraDesign& d) { d.textSheet.bridges[0].y2 = 0.45f; } },
        { "bridge automatic",   [] (VeltraDesign& d) { d.textSheet.bridges[0].automatic = true; } },
        { "bridge width factor",[] (VeltraDesign& d) { d.textSheet.bridges[0].width = 0.5f; } },
        { "set-aside bridge",   [] (VeltraDesign& d) { d.textSheet.setAsideBridges[0].x1 = 0.0f; } },
    };

    // One original is made and then copied. Calling busyDesign again for each row would give new
    // item ids, and the copies would be unequal before the change was made.
    const auto original = busyDesign();

    for (auto& change : changes)
    {
        auto copy = original;
        // Checked before the edit, so the difference found afterwards can come from this one
        // change alone.
        EXPECT_TRUE (copy == original) << change.what;
        change.apply (copy);
        EXPECT_FALSE (copy == original) << change.what;
        // The operator != is tested as well, because it could disagree with == if the two were
        // written separately.
        EXPECT_TRUE (copy != original) << change.what;
    }
}

// These fields may change without the design counting as edited: images and cached surface data,
// and a few sheet settings.
TEST (VeltraDesignRecords, SettingsOutsideEqualityKeepDesignsEqual)
{
    const Change changes[] =
    {
        { "openings",       [] (VeltraDesign& d) { d.textSheet.openings.push_back ({ true, 0.1f, 0.1f, 0.2f, 0.2f }); } },
        { "line spacing",   [] (VeltraDesign& d) { d.textSheet.lineSpacing = 2.0; } },
        { "sheet flag",     [] (VeltraDesign& d) { d.textSheet.sheet = false; } },
        { "cutout",         [] (VeltraDesign& d) { d.textSheet.cutout = true; } },
        { "unit scale",     [] (VeltraDesign& d) { d.textSheet.unitScale = 0.5; } },
        { "wood image",     [] (VeltraDesign& d) { d.woodImage = juce::Image (juce::Image::ARGB, 4, 4, true); } },
        { "surface cache",  [] (VeltraDesign& d) { d.surfaceKey = "key"; d.tileSize = { 1, 2, 3, 4 }; d.meanBrightness = 1.0; } },
    };

    const auto original = busyDesign();

    for (auto& change : changes)
    {
        auto copy = original;
        change.apply (copy);
        EXPECT_TRUE (copy == original) << change.what;
    }
}

// Numbers are compared by value, and NaN is unequal to itself, so a design that holds one differs
// even from itself. A shortcut that treats the same object as equal would break this. The loaders
// replace NaN with defaults, which keeps loaded records comparable.
TEST (VeltraDesignRecords, NotANumberNeverCompares)
{
    VeltraDesign design;
    design.widthMM = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE (design == design);

    VeltraDesignItem item;
    item.placement.orientation = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE (item == item);
}

// The same check for the item's fields. Text settings and placement are held in nested records, so
// their comparison has to reach into those too.
TEST (VeltraDesignRecords, EveryComparedItemFieldMakesItemsDiffer)
{
    struct ItemChange
    {
        const char* what;
        std::function<void (VeltraDesignItem&)> apply;
    };

    const ItemChange changes[] =
    {
        { "id",             [] (VeltraDesignItem& i) { i.id = VeltraDesignItem::newId(); } },
        { "name",           [] (VeltraDesignItem& i) { i.name = "Other"; } },
        { "kind",           [] (VeltraDesignItem& i) { i.kind = VeltraDesignItem::kindClipArt; } },
        { "subtract",       [] (VeltraDesignItem& i) { i.subtract = true; } },
        { "engrave layer",  [] (VeltraDesignItem& i) { i.engraveLayer = true; } },
        { "visible",        [] (VeltraDesignItem& i) { i.visible = false; } },
        { "flip x",         [] (VeltraDesignItem& i) { i.flipX = true; } },
        { "flip y",         [] (VeltraDesignItem& i) { i.flipY = true; } },
        { "lock aspect",    [] (VeltraDesignItem& i) { i.lockAspect = false; } },
        { "silhouette",     [] (VeltraDesignItem& i) { i.silhouette = true; } },
        { "generated",      [] (VeltraDesignItem& i) { i.generated = VeltraDesignItem::hiddenMaterial; } },
        { "shape asset",    [] (VeltraDesignItem& i) { i.shapeAsset = "heart"; } },
        { "shape",          [] (VeltraDesignItem& i) { i.shape = 99; } },
        { "outline",        [] (VeltraDesignItem& i) { i.outline = square (1.0f); } },
        { "engrave",        [] (VeltraDesignItem& i) { i.engrave = square (0.5f); } },
        { "frame",          [] (VeltraDesignItem& i) { i.frameEnabled = true; } },
        { "separate size",  [] (VeltraDesignItem& i) { i.separateOpeningSize = true; } },
        { "opening width",  [] (VeltraDesignItem& i) { i.openingWidth = 0.5f; } },
        { "opening height", [] (VeltraDesignItem& i) { i.openingHeight = 0.5f; } },
        { "offset x",       [] (VeltraDesignItem& i) { i.openingOffsetX = 0.1f; } },
        { "offset y",       [] (VeltraDesignItem& i) { i.openingOffsetY = 0.1f; } },
        { "roundness",      [] (VeltraDesignItem& i) { i.cornerRoundness = 0.2f; } },
        { "centre x",       [] (VeltraDesignItem& i) { i.placement.center.x = 0.3f; } },
        { "centre y",       [] (VeltraDesignItem& i) { i.placement.center.y = 0.3f; } },
        { "size x",         [] (VeltraDesignItem& i) { i.placement.scale.x = 0.3f; } },
        { "size y",         [] (VeltraDesignItem& i) { i.placement.scale.y = 0.3f; } },
        { "orientation",    [] (VeltraDesignItem& i) { i.placement.orientation = 0.1; } },
        { "text",           [] (VeltraDesignItem& i) { i.text.text = "Hello"; } },
        { "font",           [] (VeltraDesignItem& i) { i.text.fontName = "Serif"; } },
        { "style",          [] (VeltraDesignItem& i) { i.text.style = 3; } },
        { "alignment",      [] (VeltraDesignItem& i) { i.text.alignment = 0; } },
        { "tracking",       [] (VeltraDesignItem& i) { i.text.tracking = 0.1f; } },
        { "line pitch",     [] (VeltraDesignItem& i) { i.text.sheet.lineSpacing = 1.5; } },
    };

    // Copying keeps the id, so a copy starts out equal; two items made one after the other would
    // not.
    const VeltraDesignItem original;

    for (auto& change : changes)
    {
        auto copy = original;
        EXPECT_TRUE (copy == original) << change.what;
        change.apply (copy);
        EXPECT_FALSE (copy == original) << change.what;
    }

    // The silhouette outline and the remembered outline text are left out of equality, so an item
    // stays equal to its copy whether or not they have been filled in.
    auto cached = original;
    cached.silhouetteOutline = square (1.0f);
    cached.outlineText = "cache";
    EXPECT_TRUE (cached == original);
}

// Copying must be deep for items, paths and lists, since an edit to one design must not show up in
// another that was copied from it.
TEST (VeltraDesignRecords, CopiesOfAFullDesignAreIndependent)
{
    VeltraDesign source;
    // Uses the largest number of items, and the names below tell them apart, so a copy that lost
    // or reordered items would be unequal.
    source.items.resize (VeltraDesign::maxItems);

    for (size_t i = 0; i < source.items.size(); ++i)
        source.items[i].name = "Item " + juce::String ((int) i);

    auto copy = source;
    ASSERT_EQ (copy.items.size(), (size_t) VeltraDesign::maxItems);
    EXPECT_TRUE (copy == source);

    // The edits reach three levels: a string in an item, a path in an item and a list in the
    // sheet. Sharing at any of them would show in the source.
    copy.items[0].name = "Changed";
    copy.items[0].outline = square (1.0f);
    copy.textSheet.bridges.push_back ({});

    EXPECT_EQ (source.items[0].name, "Item 0");
    EXPECT_TRUE (source.items[0].outline.isEmpty());
    EXPECT_TRUE (source.textSheet.bridges.empty());

    // From here on only the new design is read, because a moved-from object has no contents to
    // rely on.
    auto moved = std::move (copy);
    EXPECT_EQ (moved.items[0].name, "Changed");
}

// Clearing drops the prepared images together with the keys and the tile size that describe them.
// If a key outlived its image, a later check of the key could take the missing image for a current
// one.
TEST (VeltraDesignRecords, ClearingTheSurfaceCacheKeepsTheBrightness)
{
    juce::Image texture (juce::Image::ARGB, 2, 2, true);
    VeltraDesign design;
    // The images must be valid beforehand, or finding them invalid after the call would prove
    // nothing. They can share one texture because a juce::Image is a handle, and clearing one
    // handle leaves the others alone.
    design.surfaceImage = design.surfaceWoodSource = design.reliefImage = texture;
    design.tileSource = design.tileImage = design.rotationSource = design.rotatedWood = texture;
    design.brightnessSource = texture;
    design.meanBrightness = 100.0;
    design.reliefKey = design.surfaceKey = "key";
    design.tileSize = { 4, 5, 6, 7 };

    design.clearSurfaceCache();

    for (auto* image : { &design.surfaceImage, &design.surfaceWoodSource, &design.reliefImage, &design.tileSource,
                         &design.tileImage, &design.rotationSource, &design.rotatedWood })
        EXPECT_FALSE (image->isValid());

    EXPECT_TRUE (design.reliefKey.isEmpty());
    EXPECT_TRUE (design.surfaceKey.isEmpty());
    EXPECT_EQ (design.tileSize, (std::array<juce::int32, 4> {}));
    // The brightness and the image it was measured from are kept as a pair. Comparing images with
    // == asks whether they share the same pixel data, so this shows that the handle itself was
    // kept.
    EXPECT_TRUE (design.brightnessSource == texture);
    EXPECT_EQ (design.meanBrightness, 100.0);
}

// A new result already says it is resolved, with empty paths, zero counts and no messages. A
// failure therefore has to be recorded explicitly, since an untouched result reads as success.
TEST (VeltraDesignRecords, ADefaultSheetResultIsAnEmptySuccess)
{
    VeltraSheetResult result;
    EXPECT_TRUE (result.resolved);

    for (auto* path : { &result.material, &result.materialEngrave, &result.overlay1, &result.overlay2, &result.loosePieces })
        EXPECT_TRUE (path->isEmpty());

    EXPECT_TRUE (result.solvedBridges.empty());
    EXPECT_EQ (result.components, 0);
    EXPECT_EQ (result.supports, 0);
    EXPECT_EQ (result.internalSupports, 0);
    EXPECT_TRUE (result.error.isEmpty());
    EXPECT_TRUE (result.warning.isEmpty());
}
