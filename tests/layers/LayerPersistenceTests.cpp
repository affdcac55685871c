/*
 * Checks that a layer stack survives being saved to a KvPropertySet and loaded again, and how
 * loading copes with damaged input. The three-layer stack of Fixture is written by saveDocument or
 * saveSelectedLayers and read back into a second Fixture by loadDocument, which replaces the
 * layers above the source, or by addLayersFromDocument, which appends. Results are compared by
 * layer name, by count or by the text from describeTree. Damage tests alter a freshly saved set,
 * so what is lost can be traced to that change. Class names are looked up on loading, so the test
 * layers are registered first.
 */
#include "LayerTestSupport.h"

#include "layers/LayerRegistry.h"

#include <gtest/gtest.h>

#include "support/VeltraFuzzReplay.h"
#include "support/VeltraTestSupport.h"

// Declared here because the seed test hands its address to offerFuzzSeed together with the saved
// bytes.
int veltraFuzzLayersDocument (const std::uint8_t*, std::size_t);

namespace
{
    /** A name outside ASCII, which the XML form writes as character references. */
    const juce::String accentedName = juce::CharPointer_UTF8 ("S1 caf\xc3\xa9");

    /** One layer and its sub-layers, every stored setting spelled out. */
    juce::String describeTree (const Layer& top)
    {
        juce::StringArray lines;

        // The two casts add the fields of the test classes where they apply, so two stacks
        // differing just in colour or kind get different texts.
        auto describeLayer = [] (const Layer& layer)
        {
            auto text = layer.getClassName() + " '" + layer.getLayerName() + "'"
                      + " shown=" + juce::String ((int) layer.areSubLayersShown())
                      + " opacity=" + juce::String (layer.getOpacity(), 3)
                      + " visible=" + juce::String ((int) layer.isVisible())
                      + " mode=" + juce::String (layer.getCompositeMode())
                      + " selected=" + juce::String ((int) layer.isSelected());

            if (auto* paint = dynamic_cast<const PaintTestLayer*> (&layer))
                text << " colour=" << juce::String::toHexString ((juce::int64) paint->colour);

            if (auto* sub = dynamic_cast<const KindTestSubLayer*> (&layer))
                text << " kind=" << sub->kind;

            return text;
        };

        lines.add (describeLayer (top));

        // One level of sub-layers, indented; sub-layers of sub-layers would not show up in a
        // comparison.
        for (auto* sub : top.getSubLayers())
            lines.add ("  " + describeLayer (*sub));

        return lines.joinIntoString ("\n");
    }

    /** What a stack looks like, for comparing a stack before and after a round trip. */
    juce::String describe (const LayerManager& manager)
    {
        juce::StringArray trees;

        // The source layer at index 0 is included, so a load that disturbed it would show in the
        // text.
        for (auto* layer : manager.getLayers())
            trees.add (describeTree (*layer));

        return trees.joinIntoString ("\n");
    }

    struct Fixture
    {
        Fixture()
        {
            // Stored class names are resolved while loading, so registration comes before anything
            // is loaded through the manager. It runs again for each Fixture, so repeated
            // registration has to be harmless.
            LayerTest::registerTestLayers();
            manager = LayerTest::makeManager (*picture, &callback);
        }

        PaintTestLayer* addPaint (const char* name, std::uint32_t colour)
        {
            auto* layer = new PaintTestLayer();
            layer->setLayerName (name);
            layer->colour = colour;
            manager->addLayer (layer);
            return layer;
        }

        /** [source, A (sub-layers S0, S1), Fixed, C] with every setting away from its default. */
        void buildThreeLayers()
        {
            auto* a = addPaint ("A", 0xff102030u);
            a->setOpacity (0.5f);
            a->setCompositeMode (11);
            a->setSubLayersShown (false);

            // S0 becomes sub-layer 0 and S1 sub-layer 1, the numbers found in keys such as
            // SubLayerClassName1Sub1. The name of S0 contains XML markup characters, so it
            // survives just when the writer escapes them.
            auto* s0 = new KindTestSubLayer (Layer::subLayerAfter);
            s0->setLayerName ("S0 & <friends>");
            s0->setVisible (false);
            auto* s1 = new KindTestSubLayer (Layer::subLayerBefore);
            s1->setLayerName (accentedName);
            s1->setOpacity (0.125f);
            a->addSubLayer (s0);
            a->addSubLayer (s1);

            auto* fixed = new IndependentTestLayer();
            fixed->setLayerName ("Fixed");
            fixed->setVisible (false);
            fixed->setCompositeMode (42);
            manager->addLayer (fixed);

            addPaint ("C", 0xff0000ffu);
        }

        LayerTest::HeldImage picture = LayerTest::makePicture (4, 4, 0xffffffffu);
        RecordingManagerCallback callback;
        FakeLayerCallback layerCallback;
        // Last member, so it is destroyed before the callbacks and the picture it refers to.
        std::unique_ptr<LayerManager> manager;
    };

    LayerIoOptions undoOptions()
    {
        LayerIoOptions options;
        options.undoSnapshot = true;
        return options;
    }

    /** The three-layer stack as saved in a form. */
    KvPropertySet savedThreeLayers (const LayerIoOptions& options)
    {
        // The set is returned after this stack is gone, so a later load cannot lean on live
        // layers.
        Fixture original;
        original.buildThreeLayers();
        KvPropertySet saved;
        original.manager->saveDocument (saved, options);
        return saved;
    }
}

TEST (LayerPersistence, FileAndUndoFormsRoundTripTheStack)
{
    struct Case
    {
        const char* name;
        bool undo;
    };

    const Case cases[] = { { "file form", false }, { "undo form", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture original;
        original.buildThreeLayers();
        auto* s1 = original.manager->getLayers()[1]->getSubLayers()[1];
        original.manager->selectLayer (s1, true);

        const auto options = c.undo ? undoOptions() : LayerIoOptions {};
        KvPropertySet saved;
        original.manager->saveDocument (saved, options);

        Fixture restored;
        // Gives the load something to throw away; if it stayed, the descriptions below would
        // differ.
        restored.addPaint ("to be replaced", 0u);
        restored.manager->loadDocument (saved, &restored.layerCallback, options, true);

        EXPECT_EQ (describe (*restored.manager), describe (*original.manager));
        EXPECT_EQ (restored.manager->getSelectedLayer()->getLayerName(), accentedName);
        // The last argument true of loadDocument asks for a render request, sent once for the
        // whole stack and not per layer.
        EXPECT_EQ (restored.callback.requests.size(), 1u);

        for (auto* layer : restored.manager->getLayers())
        {
            EXPECT_EQ (layer->getLayerManager(), restored.manager.get());

            // The source layer is not part of the stored set and is exempt from the callback
            // check.
            if (dynamic_cast<StaticImageLayer*> (layer) == nullptr)
                EXPECT_EQ (layer->getLayerCallback(), &restored.layerCallback);
        }

        EXPECT_EQ (restored.manager->getStaticImageLayer()->getSourceImage(), restored.picture.get());
    }
}

TEST (LayerPersistence, SavedKeysFollowTheStoredLayout)
{
    Fixture f;
    f.buildThreeLayers();
    auto* a = f.manager->getLayers()[1];
    f.manager->selectLayer (a->getSubLayers()[1], true);

    KvPropertySet saved;
    // Default options give the file form. Stored layer numbers start at 1, as 0 is the source,
    // which is left out of both LayerCount and the entries; sub-layer numbers start at 0.
    f.manager->saveDocument (saved, {});

    EXPECT_EQ (saved.getValue ("LayerCount"), "3");
    EXPECT_EQ (saved.getValue ("SelectedLayer"), "1");
    EXPECT_EQ (saved.getValue ("SelectedSubLayer"), "1");
    EXPECT_EQ (saved.getValue ("ClassName1"), "PaintTestLayer");
    EXPECT_EQ (saved.getValue ("ClassName2"), "IndependentTestLayer");
    EXPECT_EQ (saved.getValue ("SubLayerCount1"), "2");
    EXPECT_EQ (saved.getValue ("SubLayerCount2"), "0");
    EXPECT_EQ (saved.getValue ("SubLayerClassName1Sub1"), "KindTestSubLayer");
    // In the file form a dictionary is XML text on one line inside a plain string value, so no
    // nested property sets exist.
    EXPECT_TRUE (saved.getValue ("EffectDictionary1").startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plist><dict>"));
    EXPECT_FALSE (saved.getValue ("EffectDictionary1").containsChar ('\n'));
    EXPECT_TRUE (saved.getValue ("SubLayerEffectDictionary1Sub1").startsWith ("<?xml"));
    // Keys just outside the stored range: the source at 0, a third sub-layer and a fourth layer.
    EXPECT_FALSE (saved.containsKey ("ClassName0"));
    EXPECT_FALSE (saved.containsKey ("SubLayerClassName1Sub2"));
    EXPECT_FALSE (saved.containsKey ("ClassName4"));
    EXPECT_TRUE (saved.getPropertySetNames().isEmpty());

    auto dictionary = saved.getXmlValue ("EffectDictionary1");
    ASSERT_NE (dictionary, nullptr);
    KvPropertySet settings;
    settings.restoreFromXml (*dictionary);
    EXPECT_EQ (settings.getValue ("compositeMode"), "11");
    EXPECT_EQ (settings.getValue ("layerOpacity"), "0.5");
}

TEST (LayerPersistence, UndoFormNestsTopLevelDictionariesButNotSubLayers)
{
    Fixture f;
    f.buildThreeLayers();

    KvPropertySet saved;
    f.manager->saveDocument (saved, undoOptions());

    const juce::StringArray expectedNames { "EffectDictionary1", "EffectDictionary2", "EffectDictionary3" };
    EXPECT_EQ (saved.getPropertySetNames(), expectedNames);
    // Each dictionary is stored in one form or the other; here the string value is gone because
    // the nested set took its place. Sub-layer dictionaries stay XML text in both forms.
    EXPECT_FALSE (saved.containsKey ("EffectDictionary1"));
    EXPECT_EQ (saved.getPropertySet ("EffectDictionary2").getValue ("compositeMode"), "42");
    EXPECT_TRUE (saved.getValue ("SubLayerEffectDictionary1Sub0").startsWith ("<?xml"));
    // With nothing selected the numbers are 0 and -1, which a load takes as a request to select
    // the top layer.
    EXPECT_EQ (saved.getValue ("SelectedLayer"), "0");
    EXPECT_EQ (saved.getValue ("SelectedSubLayer"), "-1");
}

TEST (LayerPersistence, LoadSelection)
{
    struct Case
    {
        const char* name;
        const char* selectedLayer;      // null when the key is absent
        const char* selectedSubLayer;
        const char* expected;
    };

    // Number 2 is Fixed, and 1 with sub-layer 0 is S0. Sub-layer 5 of A does not exist, so A
    // itself is taken; 0, 9 or no number at all fall back to C, the topmost.
    const Case cases[] = {
        { "stored top-level layer", "2", "-1", "Fixed" },
        { "stored sub-layer", "1", "0", "S0 & <friends>" },
        { "sub-layer index past the list selects the layer", "1", "5", "A" },
        { "nothing stored selects the top", nullptr, nullptr, "C" },
        { "zero selects the top", "0", "-1", "C" },
        { "past the stack selects the top", "9", "-1", "C" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto saved = savedThreeLayers ({});
        // savedThreeLayers stores both numbers, so they are removed first; a null in the case then
        // really means an absent key.
        saved.removeValue ("SelectedLayer");
        saved.removeValue ("SelectedSubLayer");

        if (c.selectedLayer != nullptr)
            saved.setString ("SelectedLayer", c.selectedLayer);

        if (c.selectedSubLayer != nullptr)
            saved.setString ("SelectedSubLayer", c.selectedSubLayer);

        Fixture restored;
        restored.manager->loadDocument (saved, nullptr, {}, false);
        auto* selection = restored.manager->getSelectedLayer();
        ASSERT_NE (selection, nullptr);
        EXPECT_EQ (selection->getLayerName(), c.expected);

        // Counts over both levels: selecting a sub-layer must not leave its parent or another
        // layer selected.
        int selectedCount = 0;
        for (auto* layer : restored.manager->getLayers())
        {
            selectedCount += layer->isSelected() ? 1 : 0;

            for (auto* sub : layer->getSubLayers())
                selectedCount += sub->isSelected() ? 1 : 0;
        }

        EXPECT_EQ (selectedCount, 1);
        EXPECT_TRUE (restored.callback.requests.empty());
    }
}

TEST (LayerPersistence, LoadOptionsReachTheLayersWithManagerAndCallbackInPlace)
{
    auto saved = savedThreeLayers (undoOptions());

    Fixture restored;
    restored.manager->loadDocument (saved, &restored.layerCallback, undoOptions(), false);
    auto* a = dynamic_cast<PaintTestLayer*> (restored.manager->getLayers()[1]);
    ASSERT_NE (a, nullptr);
    // The layer noted these while it was loading, so the manager and callback must be in place
    // before its settings are read; setting them afterwards would fail here.
    EXPECT_TRUE (a->lastLoadOptions.undoSnapshot);
    EXPECT_EQ (a->callbackSeenOnLoad, &restored.layerCallback);
    EXPECT_EQ (a->managerSeenOnLoad, restored.manager.get());
}

TEST (LayerPersistence, PresetFormWritesSelectedLayersFromZeroAndAppendsThem)
{
    Fixture original;
    original.buildThreeLayers();
    auto layers = original.manager->getLayers();
    layers[1]->setSelected (true);
    layers[3]->setSelected (true);
    // Selected sub-layers are not written as entries of their own; A brings both of its sub-layers
    // along and LayerCount stays 2.
    layers[1]->getSubLayers()[0]->setSelected (true);

    KvPropertySet preset;
    original.manager->saveSelectedLayers (preset, true);

    EXPECT_EQ (preset.getValue ("LayerCount"), "2");
    // The preset form numbers from 0 and closes gaps: A at stack index 1 becomes 0 and C at 3
    // becomes 1.
    EXPECT_EQ (preset.getValue ("ClassName0"), "PaintTestLayer");
    EXPECT_EQ (preset.getValue ("ClassName1"), "PaintTestLayer");
    EXPECT_EQ (preset.getValue ("SubLayerCount0"), "2");
    EXPECT_EQ (preset.getValue ("SubLayerCount1"), "0");
    EXPECT_TRUE (preset.containsKey ("SubLayerEffectDictionary0Sub1"));
    EXPECT_FALSE (preset.containsKey ("ClassName2"));
    EXPECT_FALSE (preset.containsKey ("SelectedLayer"));
    EXPECT_FALSE (preset.containsKey ("SelectedSubLayer"));
    EXPECT_TRUE (preset.getPropertySetNames().isEmpty());

    Fixture target;
    target.addPaint ("existing", 0xff00ff00u);
    EXPECT_TRUE (target.manager->addLayersFromDocument (preset, &target.layerCallback, true));

    auto restored = target.manager->getLayers();
    // Source, existing, A and C: the new layers go on top in their stored order and the uppermost
    // one is selected.
    ASSERT_EQ (restored.size(), 4u);
    EXPECT_EQ (restored[1]->getLayerName(), "existing");
    EXPECT_EQ (restored[2]->getLayerName(), "A");
    EXPECT_EQ (restored[3]->getLayerName(), "C");
    ASSERT_EQ (restored[2]->getSubLayers().size(), 2u);
    EXPECT_EQ (restored[2]->getSubLayers()[1]->getLayerName(), accentedName);
    EXPECT_EQ (target.manager->getSelectedLayer(), restored[3]);
    EXPECT_FALSE (restored[1]->isSelected());
    EXPECT_EQ (target.callback.requests.size(), 1u);

    auto* a = dynamic_cast<PaintTestLayer*> (restored[2]);
    ASSERT_NE (a, nullptr);
    EXPECT_FALSE (a->lastLoadOptions.presetFile);

    // Apart from the selection the appended layers are the ones written.
    original.manager->selectLayer (nullptr, true);
    target.manager->selectLayer (nullptr, true);
    EXPECT_EQ (describeTree (*restored[2]), describeTree (*layers[1]));
    EXPECT_EQ (describeTree (*restored[3]), describeTree (*layers[3]));
    EXPECT_EQ (a->callbackSeenOnLoad, &target.layerCallback);
}

TEST (LayerPersistence, AWholeStackAppendsEveryLayer)
{
    // An effect preset in the layer presets folder is appended: its layers are stored from 1.
    Fixture original;
    original.buildThreeLayers();
    KvPropertySet stack;
    original.manager->saveDocument (stack, LayerIoOptions());
    ASSERT_FALSE (stack.containsKey ("ClassName0"));

    Fixture target;
    target.addPaint ("existing", 0xff00ff00u);
    EXPECT_TRUE (target.manager->addLayersFromDocument (stack, &target.layerCallback, false));

    const auto written = original.manager->getLayers();
    const auto restored = target.manager->getLayers();
    // Source and existing, plus the three stored layers: 2 + 4 - 1 = 5. Written layer i therefore
    // ends up at i + 1.
    ASSERT_EQ (restored.size(), 2u + written.size() - 1u);

    for (size_t i = 1; i < written.size(); ++i)
        EXPECT_EQ (restored[i + 1]->getLayerName(), written[i]->getLayerName()) << i;
}

TEST (LayerPersistence, PresetLimitRefusesTheWholePreset)
{
    struct Case
    {
        int limit;
        bool expected;
    };

    // One layer exists; the preset brings two.
    const Case cases[] = { { -1, true }, { 3, true }, { 2, false }, { 0, false } };

    Fixture original;
    original.buildThreeLayers();
    original.manager->getLayers()[1]->setSelected (true);
    original.manager->getLayers()[2]->setSelected (true);
    KvPropertySet preset;
    original.manager->saveSelectedLayers (preset, false);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.limit);
        // Has to be alive while the preset is added, since the limit is read from it.
        FakeLayerHost host;
        host.layerLimit = c.limit;

        Fixture target;
        target.addPaint ("existing", 0u);
        // The check is on the sum, 1 + 2 = 3: limit 3 admits the preset, while limit 2 refuses it
        // whole although one more layer would fit. A limit of -1 acts as no limit.
        EXPECT_EQ (target.manager->addLayersFromDocument (preset, nullptr, false), c.expected);
        EXPECT_EQ (target.manager->getNumLayers(), c.expected ? 4 : 2);
    }
}

TEST (LayerPersistence, AddLayersWithoutCountSelectsTheExistingTop)
{
    Fixture target;
    auto* existing = target.addPaint ("existing", 0u);
    KvPropertySet empty;

    // Without LayerCount nothing is added, yet the call succeeds and selects the top layer above
    // the source; with just the source there is none to select.
    EXPECT_TRUE (target.manager->addLayersFromDocument (empty, nullptr, false));
    EXPECT_EQ (target.manager->getNumLayers(), 2);
    EXPECT_TRUE (existing->isSelected());

    Fixture bare;
    EXPECT_TRUE (bare.manager->addLayersFromDocument (empty, nullptr, false));
    EXPECT_EQ (bare.manager->getSelectedLayer(), nullptr);
}

TEST (LayerPersistence, AddLayersKeepsALayerWhoseDictionaryIsUnreadable)
{
    KvPropertySet preset;
    preset.setInt ("LayerCount", 2);
    preset.setString ("ClassName0", "PaintTestLayer");
    preset.setString ("EffectDictionary0", "not xml at all");
    preset.setInt ("SubLayerCount0", 1);
    preset.setString ("SubLayerClassName0Sub0", "KindTestSubLayer");
    preset.setString ("SubLayerEffectDictionary0Sub0", "<plist><dict/></plist>");
    preset.setString ("ClassName1", "NoSuchLayer");

    Fixture target;
    // Entry 0 is kept with default settings although its dictionary cannot be read, but its
    // sub-layer entry is not loaded either, well formed as it is. Entry 1 is dropped for its
    // unknown class. loadDocument is stricter and drops a layer with an unreadable dictionary.
    EXPECT_TRUE (target.manager->addLayersFromDocument (preset, nullptr, false));
    auto layers = target.manager->getLayers();
    ASSERT_EQ (layers.size(), 2u);
    EXPECT_EQ (layers[1]->getClassName(), "PaintTestLayer");
    EXPECT_EQ (layers[1]->getLayerName(), "");
    EXPECT_TRUE (layers[1]->getSubLayers().empty());
}

TEST (LayerPersistence, UndoFormWithAMissingNestedSetLoadsDefaults)
{
    auto saved = savedThreeLayers (undoOptions());

    // Rebuild the set without the nested dictionary of layer 1.
    KvPropertySet damaged;
    // Copies the plain values, which include the sub-layer dictionaries; the nested sets are added
    // one by one so that number 1 can be left out.
    damaged.getAllProperties().addArray (saved.getAllProperties());
    damaged.addPropertySet (saved.getPropertySet ("EffectDictionary2"), "EffectDictionary2");
    damaged.addPropertySet (saved.getPropertySet ("EffectDictionary3"), "EffectDictionary3");

    Fixture restored;
    restored.manager->loadDocument (damaged, nullptr, undoOptions(), false);
    auto layers = restored.manager->getLayers();
    ASSERT_EQ (layers.size(), 4u);
    // Name, opacity and mode are defaults, but both sub-layers load because their entries are
    // separate from the missing set. Fixed keeps its place at index 2.
    EXPECT_EQ (layers[1]->getLayerName(), "");
    EXPECT_FLOAT_EQ (layers[1]->getOpacity(), 1.0f);
    EXPECT_EQ (layers[1]->getCompositeMode(), 0);
    EXPECT_EQ (layers[1]->getSubLayers().size(), 2u);
    EXPECT_EQ (layers[2]->getLayerName(), "Fixed");
}

TEST (LayerPersistence, CorruptDocumentsLoadWhatCanBeReadWithoutCrashing)
{
    struct Case
    {
        const char* name;
        std::function<void (KvPropertySet&)> damage;
        const char* expectedOrder;      // layer names from index 1 up
        int expectedSubLayersOfA;       // -1 when A is not loaded
    };

    // Damage to a class name or dictionary costs the one layer, and the layers above close the
    // gap. Damage to a sub-layer entry costs that sub-layer alone, so A drops from 2 to 1. A count
    // is an upper bound: 50 still gives the three layers present, 2 gives A and Fixed, and
    // negative, missing or non-numeric counts load none.
    const Case cases[] = {
        { "intact", [] (KvPropertySet&) {}, "A,Fixed,C", 2 },
        { "unknown class name drops that layer",
          [] (KvPropertySet& s) { s.setString ("ClassName2", "Mystery"); }, "A,C", 2 },
        { "class name in the wrong case is unknown",
          [] (KvPropertySet& s) { s.setString ("ClassName1", "painttestlayer"); }, "Fixed,C", -1 },
        { "dictionary that is not XML drops the layer and closes the gap",
          [] (KvPropertySet& s) { s.setString ("EffectDictionary2", "<plist><dict>"); }, "A,C", 2 },
        { "missing dictionary drops the layer",
          [] (KvPropertySet& s) { s.removeValue ("EffectDictionary1"); }, "Fixed,C", -1 },
        { "count larger than the entries present",
          [] (KvPropertySet& s) { s.setInt ("LayerCount", 50); }, "A,Fixed,C", 2 },
        { "huge count",
          [] (KvPropertySet& s) { s.setInt ("LayerCount", 2147483647); }, "A,Fixed,C", 2 },
        { "negative count",
          [] (KvPropertySet& s) { s.setInt ("LayerCount", -3); }, "", -1 },
        { "count that is not a number",
          [] (KvPropertySet& s) { s.setString ("LayerCount", "lots"); }, "", -1 },
        { "missing count",
          [] (KvPropertySet& s) { s.removeValue ("LayerCount"); }, "", -1 },
        { "smaller count loads the lower layers",
          [] (KvPropertySet& s) { s.setInt ("LayerCount", 2); }, "A,Fixed", 2 },
        { "missing sub-layer entry is skipped",
          [] (KvPropertySet& s) { s.removeValue ("SubLayerEffectDictionary1Sub0"); }, "A,Fixed,C", 1 },
        { "sub-layer dictionary that is not XML is skipped",
          [] (KvPropertySet& s) { s.setString ("SubLayerEffectDictionary1Sub1", "&&&"); }, "A,Fixed,C", 1 },
        { "sub-layer of a class that is not a sub-layer is skipped",
          [] (KvPropertySet& s) { s.setString ("SubLayerClassName1Sub0", "PaintTestLayer"); }, "A,Fixed,C", 1 },
        { "unknown sub-layer class is skipped",
          [] (KvPropertySet& s) { s.setString ("SubLayerClassName1Sub1", "Mystery"); }, "A,Fixed,C", 1 },
        { "huge sub-layer count",
          [] (KvPropertySet& s) { s.setInt ("SubLayerCount1", 2000000000); }, "A,Fixed,C", 2 },
        { "negative sub-layer count",
          [] (KvPropertySet& s) { s.setInt ("SubLayerCount1", -1); }, "A,Fixed,C", 0 },
        { "deeply nested dictionary is refused",
          [] (KvPropertySet& s)
          {
              // Well-formed XML, 5000 elements deep, so the refusal is due to the depth alone; C
              // is lost and the layers below it stay.
              s.setString ("EffectDictionary3", juce::String::repeatedString ("<a>", 5000)
                                                    + juce::String::repeatedString ("</a>", 5000));
          },
          "A,Fixed", 2 },
        { "dictionary with a foreign root still loads",
          [] (KvPropertySet& s) { s.setString ("EffectDictionary3", "<x><y><key>layerName</key><string>Z</string></y></x>"); },
          "A,Fixed,Z", 2 },
        { "selection far out of range",
          [] (KvPropertySet& s) { s.setInt ("SelectedLayer", -2147483647 - 1); s.setInt ("SelectedSubLayer", 2147483647); },
          "A,Fixed,C", 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto saved = savedThreeLayers ({});
        c.damage (saved);

        Fixture restored;
        // Present in none of the expected orders: the old layers go even when the stored set
        // yields nothing.
        restored.addPaint ("old", 0u);
        restored.manager->loadDocument (saved, nullptr, {}, true);

        juce::StringArray names;
        // -1 tells a missing A apart from an A that loaded with 0 sub-layers, as in the negative
        // sub-layer count case.
        int subLayersOfA = -1;

        for (auto* layer : restored.manager->getLayers())
        {
            if (dynamic_cast<StaticImageLayer*> (layer) != nullptr)
                continue;

            names.add (layer->getLayerName());

            if (layer->getLayerName() == "A")
                subLayersOfA = (int) layer->getSubLayers().size();
        }

        EXPECT_EQ (names.joinIntoString (","), c.expectedOrder);
        EXPECT_EQ (subLayersOfA, c.expectedSubLayersOfA);
        EXPECT_NE (restored.manager->getStaticImageLayer(), nullptr);
        // Both sides are true or both false: nothing is selected exactly when the source is the
        // one layer left.
        EXPECT_EQ (restored.manager->getSelectedLayer() == nullptr, restored.manager->getNumLayers() == 1);

        // Whatever was read renders.
        EXPECT_NE (restored.manager->render (nullptr, false, false), nullptr);
    }
}

TEST (LayerPersistence, CorruptPresetsAddWhatCanBeRead)
{
    struct Case
    {
        const char* name;
        std::function<void (KvPropertySet&)> damage;
        int expectedAdded;
    };

    // Presets number from 0, so damaging ClassName0 loses A and adds C alone. A count of -7 adds
    // nothing and the call still returns true.
    const Case cases[] = {
        { "intact", [] (KvPropertySet&) {}, 2 },
        { "huge count", [] (KvPropertySet& s) { s.setInt ("LayerCount", 2147483647); }, 2 },
        { "negative count", [] (KvPropertySet& s) { s.setInt ("LayerCount", -7); }, 0 },
        { "unknown class", [] (KvPropertySet& s) { s.setString ("ClassName0", "Mystery"); }, 1 },
        { "huge sub-layer count", [] (KvPropertySet& s) { s.setInt ("SubLayerCount0", 2147483647); }, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture original;
        original.buildThreeLayers();
        original.manager->getLayers()[1]->setSelected (true);
        original.manager->getLayers()[3]->setSelected (true);
        KvPropertySet preset;
        original.manager->saveSelectedLayers (preset, true);
        c.damage (preset);

        Fixture target;
        EXPECT_TRUE (target.manager->addLayersFromDocument (preset, nullptr, false));
        EXPECT_EQ (target.manager->getNumLayers() - 1, c.expectedAdded);
    }
}

TEST (LayerPersistence, StoredCountsAreCappedWhateverTheFileClaims)
{
    struct Case
    {
        const char* name;
        int layerIndex;         // stored index of the one layer entry
        int subLayerIndex;      // stored index of its one sub-layer entry
        int expectedLayers;
        int expectedSubLayers;
    };

    // Layers are numbered from 1, so the number equal to maxStoredLayers is still read; sub-layers
    // are numbered from 0, so their last one is maxStoredSubLayers - 1. One further in either case
    // is ignored.
    const Case cases[] = {
        { "last layer and sub-layer inside the caps", LayerManager::maxStoredLayers, LayerManager::maxStoredSubLayers - 1, 1, 1 },
        { "sub-layer beyond its cap", 1, LayerManager::maxStoredSubLayers, 1, 0 },
        { "layer beyond its cap", LayerManager::maxStoredLayers + 1, 0, 0, 0 },
    };

    const auto emptyDictionary = "<plist><dict/></plist>";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto index = juce::String (c.layerIndex);
        const auto suffix = index + "Sub" + juce::String (c.subLayerIndex);

        KvPropertySet stored;
        // The set claims a million layers but holds one entry, at layerIndex; the empty numbers
        // before it are skipped.
        stored.setInt ("LayerCount", 1000000);
        stored.setString ("ClassName" + index, "PaintTestLayer");
        stored.setString ("EffectDictionary" + index, emptyDictionary);
        stored.setInt ("SubLayerCount" + index, 1000000);
        stored.setString ("SubLayerClassName" + suffix, "KindTestSubLayer");
        stored.setString ("SubLayerEffectDictionary" + suffix, emptyDictionary);

        Fixture restored;
        restored.manager->loadDocument (stored, nullptr, {}, false);
        ASSERT_EQ (restored.manager->getNumLayers() - 1, c.expectedLayers);

        // Whatever its stored number, the loaded layer sits at index 1; without it that index
        // would be out of range.
        if (c.expectedLayers > 0)
            EXPECT_EQ ((int) restored.manager->getLayers()[1]->getSubLayers().size(), c.expectedSubLayers);
    }
}

TEST (LayerPersistence, LoadSubLayerReadsOneEntryIntoAParent)
{
    LayerTest::registerTestLayers();
    LayerManager manager;
    FakeLayerCallback callback;
    PaintTestLayer parent;
    parent.setLayerManager (&manager);
    parent.setLayerCallback (&callback);

    KvPropertySet source;
    source.setString ("SubLayerClassName4Sub2", "KindTestSubLayer");
    source.setString ("SubLayerEffectDictionary4Sub2",
                      "<plist><dict><key>layerName</key><string>deep</string><key>kind</key><string>1</string></dict></plist>");

    // The suffix is appended to both key prefixes, so "4Sub2" picks one entry without a layer
    // count or a layer 4. The sub-layer joins the parent and ends up with the same manager and
    // callback.
    auto* sub = manager.loadSubLayer (source, "4Sub2", &parent, {});
    ASSERT_NE (sub, nullptr);
    EXPECT_EQ (sub->getLayerName(), "deep");
    EXPECT_EQ (sub->subLayerKind(), Layer::subLayerBefore);
    EXPECT_EQ (sub->getParent(), &parent);
    EXPECT_EQ (sub->getLayerCallback(), &callback);
    EXPECT_EQ (sub->getLayerManager(), &manager);

    // A missing entry or a null parent gives nullptr, and the parent keeps its one sub-layer.
    EXPECT_EQ (manager.loadSubLayer (source, "4Sub3", &parent, {}), nullptr);
    EXPECT_EQ (manager.loadSubLayer (source, "4Sub2", nullptr, {}), nullptr);
    EXPECT_EQ (parent.getSubLayers().size(), 1u);
}

TEST (LayerPersistence, FuzzSeedsAreSavedStacks)
{
    for (const bool compressed : { false, true })
    {
        const auto saved = savedThreeLayers (LayerIoOptions());
        juce::MemoryOutputStream bytes;
        if (compressed)
            saved.writeToStreamCompressed (bytes);
        else
            saved.writeToStream (bytes);

        // The stored bytes load into the same stack as the set they came from.
        KvPropertySet read;
        // True makes the stream copy the data, which is needed because getMemoryBlock returns a
        // temporary that ends with this statement.
        juce::MemoryInputStream in (bytes.getMemoryBlock(), true);
        ASSERT_TRUE (read.readFromStream (in));
        Fixture restored;
        restored.manager->loadDocument (read, &restored.layerCallback, LayerIoOptions(), false);
        EXPECT_EQ (restored.manager->getNumLayers(), 4);

        VeltraTest::offerFuzzSeed ("layers_document", veltraFuzzLayersDocument,
                                   compressed ? "three-layers-compressed.bin" : "three-layers.bin",
                                   bytes.getMemoryBlock());
    }
}

TEST (LayerPersistence, DamagedDictionariesAreFoundBeforeAnythingLoads)
{
    // Builds balanced elements one inside the other, so text of the wrong depth is otherwise sound
    // XML.
    const auto nested = [] (int depth)
    {
        juce::String text;
        for (int i = 0; i < depth; ++i)
            text << "<a>";
        for (int i = 0; i < depth; ++i)
            text << "</a>";
        return text;
    };

    auto* picture = new KvImageRgbaBytes (2, 2);
    KvPropertySet withPicture;
    withPicture.addImage (picture, "p");
    // Drops the test's own reference; the set has to hold one itself, as the cases below still
    // write the picture out.
    picture->release();

    KvPropertySet::ReadLimits noPictures;
    // A zero allowance makes the same 2 x 2 picture that passes under the default limits count as
    // damage.
    noPictures.pictureBytes = 0;

    struct Case
    {
        const char* name;
        std::function<void (KvPropertySet&)> damage;
        KvPropertySet::ReadLimits limits;
        bool damaged;
    };

    // Damage means text that is present, within the count and cannot be read. A missing dictionary
    // is not damage, and neither is broken text under number 9, since LayerCount is 3. The depth
    // limit is inclusive: maxXmlDepth passes and one more fails.
    const Case cases[] = {
        { "intact", [] (KvPropertySet&) {}, {}, false },
        { "missing dictionary", [] (KvPropertySet& s) { s.removeValue ("EffectDictionary1"); }, {}, false },
        { "dictionary past the count", [] (KvPropertySet& s) { s.setString ("EffectDictionary9", "<plist>"); }, {}, false },
        { "cut short", [] (KvPropertySet& s) { s.setString ("EffectDictionary2", s.getValue ("EffectDictionary2").dropLastCharacters (9)); }, {}, true },
        { "sub-layer dictionary cut short",
          [] (KvPropertySet& s) { s.setString ("SubLayerEffectDictionary1Sub1", s.getValue ("SubLayerEffectDictionary1Sub1").dropLastCharacters (9)); }, {}, true },
        { "nesting at the limit", [&] (KvPropertySet& s) { s.setString ("EffectDictionary3", nested (KvPropertySet::maxXmlDepth)); }, {}, false },
        { "nesting one past", [&] (KvPropertySet& s) { s.setString ("EffectDictionary3", nested (KvPropertySet::maxXmlDepth + 1)); }, {}, true },
        { "picture within the allocation limit", [&] (KvPropertySet& s) { s.setValue ("EffectDictionary1", withPicture.createXml().get()); }, {}, false },
        { "picture past the allocation limit",
          [&] (KvPropertySet& s) { s.setValue ("EffectDictionary1", withPicture.createXml().get()); }, noPictures, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture f;
        f.buildThreeLayers();
        KvPropertySet saved;
        f.manager->saveDocument (saved, {});
        c.damage (saved);

        // Works on the stored set alone: no manager or layer is needed, so it can be asked before
        // a load changes anything.
        EXPECT_EQ (LayerManager::hasDamagedDictionary (saved, c.limits), c.damaged);
    }
}

TEST (LayerPersistence, ValuesOutsideTheirRangesAreClampedAndSaidOnceARead)
{
    auto saved = savedThreeLayers ({});

    // Every stored layer's opacity out of its range, as a damaged preset holds them.
    const char* const hostile[] = { "nan", "1e308", "-1e308" };
    // Stored numbers run from 1, so layer 1 gets nan, layer 2 the large positive value and layer 3
    // the large negative one.
    for (int i = 1; i <= 3; ++i)
    {
        const auto key = "EffectDictionary" + juce::String (i);
        KvPropertySet settings;
        // Each dictionary is parsed, changed in one value and written back, so the rest of its
        // settings stays sound.
        const auto xml = KvPropertySet::parseXmlText (saved.getValue (key));
        ASSERT_NE (xml, nullptr);
        settings.restoreFromXml (*xml);
        settings.setString ("layerOpacity", hostile[i - 1]);
        saved.setValue (key, settings.createXml().get());
    }

    {
        Fixture f;
        VeltraTest::LogCapture log;
        f.manager->loadDocument (saved, &f.layerCallback, {}, false);

        // A value of nan would fail both comparisons, so the check also proves that it was
        // replaced.
        for (auto* layer : f.manager->getLayers())
            EXPECT_TRUE (layer->getOpacity() >= 0.0f && layer->getOpacity() <= 1.0f) << layer->getLayerName();

        // Three clamped values make one line, which names the first setting. The append path below
        // reports the same three but calls the source a preset.
        EXPECT_EQ (log.taken(), juce::StringArray ("Clamped 3 values outside their ranges in the layers of a document (first: layerOpacity)"));
    }
    {
        Fixture f;
        VeltraTest::LogCapture log;
        f.manager->addLayersFromDocument (saved, &f.layerCallback, false);
        EXPECT_EQ (log.taken(), juce::StringArray ("Clamped 3 values outside their ranges in the layers of a preset (first: layerOpacity)"));
    }
    {
        // A sound stack says nothing.
        Fixture f;
        VeltraTest::LogCapture log;
        // The saving inside this call also runs while the log is captured, so neither saving nor
        // loading may log anything.
        f.manager->loadDocument (savedThreeLayers ({}), &f.layerCallback, {}, false);
        EXPECT_TRUE (log.taken().isEmpty()) << log.taken().joinIntoString ("\n");
    }
}
