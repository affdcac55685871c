/*
 * Checks how a layer's settings travel to and from a property set, and how copyFrom carries them,
 * together with sub-layers, manager and callback, from one layer to another. Targets are usually
 * first given values that differ from the expected result, so a setting that is skipped shows up
 * as a leftover. The remaining tests cover the names a layer reports and its initial tab.
 */
#include "LayerTestSupport.h"

#include <gtest/gtest.h>

TEST (LayerSettings, SaveWritesTheFiveKeysInOrderWithTheirTextForms)
{
    Layer layer;
    // Each value differs from what an empty set loads, so a save that wrote defaults would be
    // caught. 0.25 is exact in binary, which keeps its text form short.
    layer.setLayerName ("Sky");
    layer.setSubLayersShown (false);
    layer.setOpacity (0.25f);
    layer.setVisible (false);
    layer.setCompositeMode (7);

    KvPropertySet set;
    layer.saveSettings (set, {});

    // StringArray equality compares position by position, so a reordered, extra or missing key
    // fails here.
    const auto& keys = set.getAllProperties().getAllKeys();
    const juce::StringArray expectedKeys { "layerName", "subLayersShown", "layerOpacity", "visible", "compositeMode" };
    EXPECT_EQ (keys, expectedKeys);
    EXPECT_EQ (set.getValue ("layerName"), "Sky");
    EXPECT_EQ (set.getValue ("subLayersShown"), "0");
    EXPECT_EQ (set.getValue ("layerOpacity"), "0.25");
    EXPECT_EQ (set.getValue ("visible"), "0");
    EXPECT_EQ (set.getValue ("compositeMode"), "7");
}

TEST (LayerSettings, LoadTakesStoredValuesAndDefaultsForMissingKeys)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> entries;
        const char* layerName;
        bool subLayersShown;
        float opacity;
        bool visible;
        int compositeMode;
    };

    // Opacity has three separate outcomes for odd input. Finite values are clamped to 0..1, so 1.5
    // gives 1 and -0.25 gives 0. "-1e999" overflows to minus infinity and takes the default 1, not
    // the lower bound 0. "half" reads as 0, so the layer becomes fully transparent instead of
    // taking the default. For visible, 2 counts as true. Composite mode has no clamp, so 42 stays
    // 42.
    const Case cases[] = {
        { "empty set gives every default", {}, "", true, 1.0f, true, 0 },
        { "visible 0 hides", { { "visible", "0" } }, "", true, 1.0f, false, 0 },
        { "visible 2 shows", { { "visible", "2" } }, "", true, 1.0f, true, 0 },
        { "opacity read as a number", { { "layerOpacity", "0.5" } }, "", true, 0.5f, true, 0 },
        { "opacity above 1 is clamped", { { "layerOpacity", "1.5" } }, "", true, 1.0f, true, 0 },
        { "negative opacity is clamped", { { "layerOpacity", "-0.25" } }, "", true, 0.0f, true, 0 },
        { "infinite opacity takes the default", { { "layerOpacity", "-1e999" } }, "", true, 1.0f, true, 0 },
        { "opacity that is not a number reads as 0", { { "layerOpacity", "half" } }, "", true, 0.0f, true, 0 },
        { "sub-layers hidden", { { "subLayersShown", "0" } }, "", false, 1.0f, true, 0 },
        { "composite mode out of range is kept", { { "compositeMode", "42" } }, "", true, 1.0f, true, 42 },
        { "all keys", { { "layerName", "Frame" }, { "subLayersShown", "1" }, { "layerOpacity", "0.75" },
                        { "visible", "1" }, { "compositeMode", "3" } },
          "Frame", true, 0.75f, true, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Start from non-default values: missing keys must not leave them behind.
        Layer layer;
        layer.setLayerName ("old");
        layer.setSubLayersShown (false);
        layer.setOpacity (0.1f);
        layer.setVisible (false);
        layer.setCompositeMode (9);
        // Cleared so that the final check proves the load itself asks for a new render, even when
        // the set is empty.
        layer.setNeedsRender (false);

        KvPropertySet set;
        for (const auto& entry : c.entries)
            set.setString (entry.first, entry.second);

        layer.loadSettings (set, {});

        EXPECT_EQ (layer.getLayerName(), c.layerName);
        EXPECT_EQ (layer.areSubLayersShown(), c.subLayersShown);
        EXPECT_FLOAT_EQ (layer.getOpacity(), c.opacity);
        EXPECT_EQ (layer.isVisible(), c.visible);
        EXPECT_EQ (layer.getCompositeMode(), c.compositeMode);
        EXPECT_TRUE (layer.needsRender());
    }
}

TEST (LayerSettings, CompositeModeOutOfRangeSurvivesARoundTrip)
{
    // An unknown mode must not be normalised on load or save, or opening and saving a document
    // would lose the stored number.
    KvPropertySet stored;
    stored.setInt ("compositeMode", 42);

    Layer layer;
    layer.loadSettings (stored, {});

    KvPropertySet saved;
    layer.saveSettings (saved, {});
    EXPECT_EQ (saved.getValue ("compositeMode"), "42");
}

TEST (LayerSettings, DisplayNameFallsBackToTheTypeName)
{
    PaintTestLayer layer;
    EXPECT_EQ (layer.getDisplayName(), "Paint");
    EXPECT_EQ (layer.getEffectName(), "Paint");

    // Once a layer name is set, it takes precedence over the type name.
    layer.setLayerName ("Clouds");
    EXPECT_EQ (layer.getDisplayName(), "Clouds");

    Layer plain;
    EXPECT_EQ (plain.getName(), "Layer");
}

TEST (LayerSettings, CopyFromTakesSettingsSubLayersManagerAndCallback)
{
    // Declared before the layers, so both are destroyed after the layers that hold pointers to
    // them.
    FakeLayerCallback callback;
    LayerManager manager;

    PaintTestLayer source;
    source.setLayerName ("Original");
    source.setOpacity (0.5f);
    source.setCompositeMode (4);
    source.colour = 0x11223344u;
    source.setLayerManager (&manager);
    source.setLayerCallback (&callback);

    // The after-kind sub-layer is added first on purpose: the copy must keep the order of
    // insertion, not sort by kind.
    auto* after = new KindTestSubLayer (Layer::subLayerAfter);
    after->setLayerName ("after");
    auto* before = new KindTestSubLayer (Layer::subLayerBefore);
    before->setLayerName ("before");
    source.addSubLayer (after);
    source.addSubLayer (before);

    PaintTestLayer copy;
    // This sub-layer must be gone after the copy, which is why two are expected below and not
    // three.
    copy.addSubLayer (new KindTestSubLayer());
    // Selection and the render flag are set opposite to the expected outcome: the copy ends up
    // unselected and in need of a render.
    copy.setSelected (true);
    copy.setNeedsRender (false);
    copy.copyFrom (&source);

    EXPECT_EQ (copy.getLayerName(), "Original");
    EXPECT_FLOAT_EQ (copy.getOpacity(), 0.5f);
    EXPECT_EQ (copy.getCompositeMode(), 4);
    EXPECT_EQ (copy.colour, 0x11223344u);
    // The settings arrive through a load flagged as a layer copy, which a layer can tell apart
    // from restoring an undo snapshot.
    EXPECT_TRUE (copy.lastLoadOptions.layerCopy);
    EXPECT_FALSE (copy.lastLoadOptions.undoSnapshot);
    EXPECT_FALSE (copy.isSelected());
    EXPECT_TRUE (copy.needsRender());
    EXPECT_EQ (copy.getLayerManager(), &manager);
    EXPECT_EQ (copy.getLayerCallback(), &callback);

    // Stops the test before the indexing below if the count is wrong.
    ASSERT_EQ (copy.getSubLayers().size(), 2u);
    EXPECT_EQ (copy.getSubLayers()[0]->getLayerName(), "after");
    EXPECT_EQ (copy.getSubLayers()[1]->getLayerName(), "before");
    EXPECT_EQ (copy.getSubLayers()[1]->subLayerKind(), Layer::subLayerBefore);

    // The sub-layers are clones: new objects whose parent is the copy, not the source, and which
    // share the manager.
    for (auto* sub : copy.getSubLayers())
    {
        EXPECT_NE (sub, after);
        EXPECT_NE (sub, before);
        EXPECT_EQ (sub->getParent(), &copy);
        EXPECT_EQ (sub->getLayerManager(), &manager);
    }

    // The source keeps its own sub-layers.
    EXPECT_EQ (source.getSubLayers()[0], after);
}

TEST (LayerSettings, CopyFromNullOrItselfChangesNothing)
{
    PaintTestLayer layer;
    layer.setLayerName ("Keep");
    layer.addSubLayer (new KindTestSubLayer());
    // Cleared so that a copy which should do nothing is caught if it still requests a render.
    layer.setNeedsRender (false);

    layer.copyFrom (nullptr);
    layer.copyFrom (&layer);

    EXPECT_EQ (layer.getLayerName(), "Keep");
    EXPECT_EQ (layer.getSubLayers().size(), 1u);
    EXPECT_FALSE (layer.needsRender());
}

TEST (LayerSettings, CopyFromOwnSubLayerIsRefused)
{
    PaintTestLayer parent;
    parent.setLayerName ("parent");
    auto* sub = new KindTestSubLayer();
    sub->setLayerName ("sub");
    auto* inner = new KindTestSubLayer();
    sub->addSubLayer (inner);
    parent.addSubLayer (sub);

    // Refused at any depth, here for a child and a grandchild. A copy replaces the target's
    // sub-layers, so it would remove the very source it is reading from.
    parent.copyFrom (sub);
    parent.copyFrom (inner);

    EXPECT_EQ (parent.getLayerName(), "parent");
    ASSERT_EQ (parent.getSubLayers().size(), 1u);
    EXPECT_EQ (parent.getSubLayers()[0], sub);

    // Copying from an ancestor is fine: the source's sub-layers are cloned.
    inner->copyFrom (&parent);
    EXPECT_EQ (inner->getLayerName(), "parent");
    // inner had no sub-layers and now has one, a clone of sub, even though inner itself sits
    // inside the original sub.
    ASSERT_EQ (inner->getSubLayers().size(), 1u);
    EXPECT_EQ (inner->getSubLayers()[0]->getLayerName(), "sub");
}

TEST (LayerSettings, ClassNameIsThePlainRuntimeClassName)
{
    PaintTestLayer paint;
    KindTestSubLayer sub;
    StaticImageLayer source;
    Layer plain;

    // The name follows the most derived type and carries no prefix or qualifier. The registry
    // looks prototypes up by names of this form, so a change here would also affect
    // createByClassName.
    EXPECT_EQ (paint.getClassName(), "PaintTestLayer");
    EXPECT_EQ (sub.getClassName(), "KindTestSubLayer");
    EXPECT_EQ (source.getClassName(), "StaticImageLayer");
    EXPECT_EQ (plain.getClassName(), "Layer");
}

TEST (LayerSettings, InitialTabComesFromTheLayerUnlessSet)
{
    Layer layer;
    // Without an explicit choice a plain Layer reports tab 0; a tab that has been set wins.
    EXPECT_EQ (layer.getInitialTab(), 0);

    layer.setInitialTab (2);
    EXPECT_EQ (layer.getInitialTab(), 2);
}
