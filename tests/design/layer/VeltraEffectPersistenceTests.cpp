/*
 * Round-trip tests for the settings of VeltraEffect layers: a layer or a whole stack is saved to a
 * KvPropertySet, loaded into a fresh layer or manager, and then compared by its getters or by
 * saving it once more. LayerIoOptions picks the form under test (plain file, undo snapshot,
 * preset, preset preview or layer copy), and the forms differ in what they write and in what a
 * load recomputes. Other tests edit single keys between save and load to reach clamping, damaged
 * data and sets in the legacy form. The fixture's callback supplies the document size and the
 * store for undo pictures, so a layer has to be given it before a load that depends on either.
 */
#include <gtest/gtest.h>

#include "design/layer/DesignLayerTestSupport.h"
#include "design/VeltraDesignItemGeometry.h"
#include "design/VeltraPathText.h"
#include "geometry/VeltraDesignSheet.h"
#include "vectorize/VeltraTraceResult.h"

namespace
{
    using namespace DesignLayerTest;

    // The piece count is kept apart from the vector, so it has to be changed together with the
    // pushes.
    VeltraTraceResult twoPieceTrace()
    {
        VeltraTraceResult trace;
        trace.width = 200;
        trace.height = 100;
        trace.pieces.push_back ({ rectangle (10, 10, 40, 30), juce::Colours::red });
        trace.pieces.push_back ({ rectangle (100, 50, 60, 40), juce::Colours::blue });
        trace.pieceCount = 2;
        return trace;
    }

    /** A stack with one layer of each kind, each with settings away from the defaults. */
    void fillStack (LayerManager& manager, FakeDesignCallback& callback)
    {
        // The order of the layers matters to the tests, which fetch some of them from the loaded
        // manager by position.
        auto* background = new VeltraEffect (VeltraEffect::kindBackground);
        // The defaults are enabled, 1, 1.5, 1.0 and 0.3. Each value here differs from them, so a
        // setting lost on the way cannot be hidden by its default.
        background->setShadow (false, 2, 0.5, 2.0, 0.75);
        background->getCutoutItems().push_back (
            VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, 297.0, 210.0));

        auto* vector = new VeltraEffect (VeltraEffect::kindVector);
        vector->setArtworkPath (rectangle (0, 0, 3, 4));
        // The four bytes all differ, so channels swapped by a load would show in the comparison.
        vector->setFillColour (0x80402010u);

        auto* text = new VeltraEffect (VeltraEffect::kindText);
        text->setArtworkText ("Two\nLines");
        text->setFontStyle (3);
        text->setTextAlignment (2);
        text->setLetterSpacing (0.12f);
        // This comes after the text setters so that the outline that gets saved is laid out with
        // the text, style, alignment and spacing chosen above.
        text->rebuildTextOutline();

        auto* clipArt = new VeltraEffect (VeltraEffect::kindClipArt);
        // The picture is not square and (5, 2) is its last pixel. A load that swapped width and
        // height would not find that pixel where the test reads it.
        KvImageRgbaBytes picture (6, 3);
        picture.fill (0xff0000ffu);
        clipArt->setLayerCallback (&callback);
        clipArt->sourceImageChosen (&picture);

        auto* image = new VeltraEffect (VeltraEffect::kindVector);
        image->applyTraceResult (twoPieceTrace(), {}, "Logo");

        for (auto* layer : std::initializer_list<VeltraEffect*> { background, vector, text, clipArt, image })
        {
            layer->setLayerCallback (&callback);
            layer->releaseRenderResults (callback.workingImage(), false);
            manager.addLayer (layer);
        }

        // The Design goes in last because the tests find it with getLayers().back(). release()
        // gives the pointer up, as nothing here deletes a layer once the manager has it.
        manager.addLayer (makeDesignLayer (callback, 2).release());
    }

    /** Each layer's and sub-layer's settings, saved with the options. */
    std::vector<juce::StringPairArray> stackSettings (const LayerManager& manager, const LayerIoOptions& options)
    {
        // The stack is flattened into one list: each layer is followed by its own sub-layers, so
        // the Design with two sub-layers adds three entries. Comparing two lists index by index
        // therefore also checks the order of the layers.
        std::vector<juce::StringPairArray> all;

        for (auto* layer : manager.getLayers())
        {
            // A manager can hold layers of other classes, and their settings are not the subject
            // here.
            if (dynamic_cast<const VeltraEffect*> (layer) == nullptr)
                continue;

            all.push_back (entriesOf (savedSettings (*layer, options)));

            for (auto* sub : layer->getSubLayers())
                all.push_back (entriesOf (savedSettings (*sub, options)));
        }

        return all;
    }

    // Compares two managers by what they would save, not by their getters, so a setting counts as
    // restored when it is written again with the same text.
    void expectSameStacks (const LayerManager& original, const LayerManager& loaded, const LayerIoOptions& options)
    {
        const auto before = stackSettings (original, options);
        const auto after = stackSettings (loaded, options);
        // The loop indexes both lists by the same i, so it must not run when the lengths differ. A
        // failure here leaves only this helper; the calling test goes on with its next line.
        ASSERT_EQ (before.size(), after.size());

        for (size_t i = 0; i < before.size(); ++i)
        {
            SCOPED_TRACE ("layer entry " + std::to_string (i));
            // The loop below visits only the keys of the original. Comparing the counts catches a
            // key that the loaded layer writes in addition, and a lost key whose text was empty,
            // which would otherwise compare equal.
            EXPECT_EQ (before[i].size(), after[i].size());

            for (const auto& key : before[i].getAllKeys())
                EXPECT_EQ (before[i][key], after[i][key]) << key;
        }
    }

    // GoogleTest builds a new fixture for each test, so document size and stored pictures do not
    // carry over from one to the next. The layers keep a pointer to the callback; as a member of
    // the fixture it outlives the managers and layers that are local to a test body.
    struct Persistence : public ::testing::Test
    {
        Persistence()
        {
            // This runs once per test within the same process, so the registration has to bear
            // being repeated.
            registerLayerClasses();
            callback.setDocumentSize (600, 400);
        }

        FakeDesignCallback callback;
    };
}

// Saves one stack twice, as a file and as an undo snapshot, and loads each into its own new
// manager. The comparison uses the same options as the save, since the two forms do not write the
// same keys for a source picture.
TEST_F (Persistence, EveryKindComesBackEqualInTheFileAndUndoForms)
{
    auto original = makeManager();
    fillStack (*original, callback);

    struct Case
    {
        const char* name;
        LayerIoOptions options;
    };

    // An undo snapshot is told from a file by this flag alone; the other options stay at their
    // defaults.
    LayerIoOptions undo;
    undo.undoSnapshot = true;
    const Case cases[] = { { "file", {} }, { "undo", undo } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new set for each case keeps keys of the file form from being read in the undo case.
        KvPropertySet document;
        original->saveDocument (document, c.options);

        auto loaded = makeManager();
        loaded->loadDocument (document, &callback, c.options, false);
        ASSERT_EQ (loaded->getNumLayers(), original->getNumLayers());

        expectSameStacks (*original, *loaded, c.options);

        // The Design was added last, so it is the last one after loading too. The checks below
        // look at the live state, which the comparison of saved texts does not reach.
        auto* design = dynamic_cast<VeltraEffect*> (loaded->getLayers().back());
        ASSERT_NE (design, nullptr);
        EXPECT_EQ (design->getKind(), VeltraEffect::kindDesign);
        EXPECT_EQ (design->getSubLayers().size(), 2u);
        EXPECT_FALSE (design->getSheetResult().material.isEmpty());
        EXPECT_EQ (design->getPendingCardFit(), 0.0);

        // The clip art is the fourth layer that fillStack adds, so index 4 counts one layer that
        // the manager holds before the stack. Adding or moving a layer in fillStack shifts this
        // number.
        auto* clipArt = dynamic_cast<VeltraEffect*> (loaded->getLayers()[4]);
        ASSERT_NE (clipArt, nullptr);
        ASSERT_NE (clipArt->getSourceImageBytes(), nullptr);
        EXPECT_EQ (clipArt->getSourceImageBytes()->getPixel (5, 2), 0xff0000ffu);
    }
}

// Takes the same stack through the route for selected layers: select, save the selection, then add
// it to a manager that already exists, instead of loading a whole document.
TEST_F (Persistence, EveryKindComesBackEqualInThePresetForm)
{
    auto original = makeManager();
    fillStack (*original, callback);

    // Only the VeltraEffect layers are selected, so only they reach the preset. The equal layer
    // counts below hold because the new manager brings the remaining layer itself.
    for (auto* layer : original->getLayers())
        if (dynamic_cast<VeltraEffect*> (layer) != nullptr)
            original->selectLayer (layer, false);

    KvPropertySet preset;
    original->saveSelectedLayers (preset, false);

    auto loaded = makeManager();
    ASSERT_TRUE (loaded->addLayersFromDocument (preset, &callback, false));
    ASSERT_EQ (loaded->getNumLayers(), original->getNumLayers());
    expectSameStacks (*original, *loaded, {});
}

// Checks a relative order, not exact positions: other keys may stand between the listed ones as
// long as the sequence is kept.
TEST_F (Persistence, KeysAreWrittenInTheirOrder)
{
    auto layer = makeDesignLayer (callback, 1);
    // The picture is given so that the last key of the list, the image data, is written at all.
    KvImageRgbaBytes picture (2, 2);
    layer->sourceImageChosen (&picture);

    const auto set = savedSettings (*layer);
    const auto keys = const_cast<KvPropertySet&> (set).getAllProperties().getAllKeys();

    const char* order[] = { "layerName", "VeltraLayerVersion", "VeltraArtworkID", "VeltraShape", "VeltraSVG",
                            "TraceMode", "DesignWidthMM", "VeltraMovableSheet", "DesignBuildOnLoad",
                            "DesignMaterial", "DesignMaterialEngrave", "DesignBoundary", "DesignComponents",
                            "DesignSupports", "DesignError", "DesignWarning", "VeltraTraceSourceName",
                            "VeltraFont", "VeltraFontStyle", "VeltraTextAlignment", "VeltraLetterSpacing",
                            "VeltraTextOutline", "VeltraTextOutlineBinary", "VeltraLayerKind", "ArtworkPath",
                            "ArtworkText", "FillColor.r", "ReferenceWidth", "ReferenceHeight", "imageSize.x",
                            "scaleX", "centerX", "orientation", "isCurrentlyLocked", "isFreeFormAspect",
                            "VeltraSourceImage_data" };

    // indexOf gives -1 for an absent key, and -1 > -1 is false, so even a missing first key fails.
    // After a miss the search starts over from -1, so one lost key does not make the following
    // ones fail as well.
    int previous = -1;

    for (auto* key : order)
    {
        const auto position = keys.indexOf (key);
        EXPECT_GT (position, previous) << key;
        previous = position;
    }

    EXPECT_EQ (set.getIntValue ("VeltraLayerVersion"), 2);
    EXPECT_TRUE (set.getBoolValue ("VeltraMovableSheet"));

    // Only the Background writes the shadow and cutout keys; only a Design its sheet.
    EXPECT_FALSE (set.containsKey ("VeltraShadowEnabled"));
    EXPECT_FALSE (set.containsKey ("VeltraCutoutItemCount"));

    // This Background has no cutout items, yet the count key must be there.
    VeltraEffect background (VeltraEffect::kindBackground);
    const auto backgroundSet = savedSettings (background);
    EXPECT_TRUE (backgroundSet.containsKey ("VeltraShadowOpacity"));
    EXPECT_TRUE (backgroundSet.containsKey ("VeltraCutoutItemCount"));
    EXPECT_TRUE (backgroundSet.containsKey ("DesignColor"));
    EXPECT_FALSE (backgroundSet.containsKey ("VeltraMovableSheet"));
    EXPECT_FALSE (backgroundSet.containsKey ("VeltraSourceImage_data"));
}

// Each case loads a set with at most one key, so every other setting takes its value for an absent
// key and the check sees the effect of that one text.
TEST_F (Persistence, OutOfRangeValuesAreClampedAndMapped)
{
    struct Case
    {
        const char* key;
        const char* value;
        // The check is a function because the cases read different getters with different types.
        std::function<void (const VeltraEffect&)> check;
    };

    // Numbers are mostly pulled to the nearest limit: softness 7.2 gives 2.5, letter spacing -0.06
    // gives -0.05, font style 4 gives 3. Shadow direction is mapped instead, so 3 becomes 1 and
    // not 2. Text that is no number gives the default, as opacity "nan" gives 0.3. The path with
    // 1e999, which exceeds the range of a double, loads as an empty path, and an infinite centre
    // becomes 0. The row without a key stands for a set that names no kind, which loads as a
    // Vector.
    const Case cases[] = {
        { "VeltraLayerKind", "9", [] (const VeltraEffect& l) { EXPECT_EQ (l.getKind(), VeltraEffect::kindDesignItem); } },
        { "VeltraLayerKind", "6", [] (const VeltraEffect& l) { EXPECT_EQ (l.getKind(), VeltraEffect::kindDesignItem); } },
        { "VeltraLayerKind", "-3", [] (const VeltraEffect& l) { EXPECT_EQ (l.getKind(), VeltraEffect::kindBackground); } },
        { "VeltraLayerKind", "0", [] (const VeltraEffect& l) { EXPECT_EQ (l.getKind(), VeltraEffect::kindBackground); } },
        { nullptr, nullptr, [] (const VeltraEffect& l) { EXPECT_EQ (l.getKind(), VeltraEffect::kindVector); } },
        { "VeltraShadowDirection", "0", [] (const VeltraEffect& l) { EXPECT_EQ (l.getShadowDirection(), 1); } },
        { "VeltraShadowDirection", "3", [] (const VeltraEffect& l) { EXPECT_EQ (l.getShadowDirection(), 1); } },
        { "VeltraShadowDirection", "2", [] (const VeltraEffect& l) { EXPECT_EQ (l.getShadowDirection(), 2); } },
        { "VeltraShadowSoftnessMM", "7.2", [] (const VeltraEffect& l) { EXPECT_EQ (l.getShadowSoftnessMM(), 2.5); } },
        { "VeltraShadowSoftnessMM", "2.5", [] (const VeltraEffect& l) { EXPECT_EQ (l.getShadowSoftnessMM(), 2.5); } },
        { "VeltraShadowSoftnessMM", "-0.1", [] (const VeltraEffect& l) { EXPECT_EQ (l.getShadowSoftnessMM(), 0.0); } },
        { "VeltraShadowDistanceMM", "2.6", [] (const VeltraEffect& l) { EXPECT_EQ (l.getShadowDistanceMM(), 2.5); } },
        { "VeltraShadowOpacity", "-1", [] (const VeltraEffect& l) { EXPECT_EQ (l.getShadowOpacity(), 0.0); } },
        { "VeltraShadowOpacity", "1.01", [] (const VeltraEffect& l) { EXPECT_EQ (l.getShadowOpacity(), 1.0); } },
        { "VeltraShadowOpacity", "nan", [] (const VeltraEffect& l) { EXPECT_EQ (l.getShadowOpacity(), 0.3); } },
        { "VeltraLetterSpacing", "0.5", [] (const VeltraEffect& l) { EXPECT_FLOAT_EQ (l.getLetterSpacing(), 0.3f); } },
        { "VeltraLetterSpacing", "0.3", [] (const VeltraEffect& l) { EXPECT_FLOAT_EQ (l.getLetterSpacing(), 0.3f); } },
        { "VeltraLetterSpacing", "-0.06", [] (const VeltraEffect& l) { EXPECT_FLOAT_EQ (l.getLetterSpacing(), -0.05f); } },
        { "VeltraLetterSpacing", "junk", [] (const VeltraEffect& l) { EXPECT_FLOAT_EQ (l.getLetterSpacing(), 0.0f); } },
        { "VeltraFontStyle", "4", [] (const VeltraEffect& l) { EXPECT_EQ (l.getFontStyle(), 3); } },
        { "VeltraFontStyle", "-1", [] (const VeltraEffect& l) { EXPECT_EQ (l.getFontStyle(), 0); } },
        { "VeltraTextAlignment", "3", [] (const VeltraEffect& l) { EXPECT_EQ (l.getTextAlignment(), 2); } },
        { "ReferenceWidth", "0.2", [] (const VeltraEffect& l) { EXPECT_EQ (l.getReferenceSize().x, 1.0f); } },
        { "ArtworkPath", "m 0 0 l 1e999 0 z", [] (const VeltraEffect& l) { EXPECT_TRUE (l.getArtworkPath().isEmpty()); } },
        { "centerX", "inf", [] (const VeltraEffect& l) { EXPECT_EQ (l.getPlacement().center.x, 0.0f); } },
    };

    for (const auto& c : cases)
    {
        // The row without a key has null pointers, which are replaced here before they are joined
        // into the trace text.
        SCOPED_TRACE (juce::String (c.key != nullptr ? c.key : "(none)") + " = " + (c.value != nullptr ? c.value : ""));
        KvPropertySet set;

        if (c.key != nullptr)
            set.setValue (c.key, c.value);

        // The layer starts as a Text layer, a kind that no row expects, so each expected kind has
        // to come from the load and not from the constructor.
        VeltraEffect layer (VeltraEffect::kindText);
        layer.loadSettings (set, {});
        c.check (layer);
    }
}

// A Design does not write the shadow keys, so loading its own set back has to replace the shadow
// set here with the defaults. Starting from other values shows that absent keys reset a setting
// and do not leave it as it was.
TEST_F (Persistence, ADesignLoadedWithoutShadowKeysGetsTheDefaults)
{
    auto layer = makeDesignLayer (callback, 1);
    layer->setShadow (false, 2, 0.1, 0.2, 0.9);

    auto set = savedSettings (*layer);
    layer->loadSettings (set, {});

    EXPECT_TRUE (layer->isShadowEnabled());
    EXPECT_EQ (layer->getShadowDirection(), 1);
    EXPECT_EQ (layer->getShadowSoftnessMM(), 1.5);
    EXPECT_EQ (layer->getShadowDistanceMM(), 1.0);
    EXPECT_EQ (layer->getShadowOpacity(), 0.3);
}

// The limit of 256 items applies on loading, not on saving: 300 items are all counted in the set,
// and the load keeps those numbered 0 to 255.
TEST_F (Persistence, CutoutItemsAreCappedAndDamagedOnesSkipped)
{
    VeltraEffect background (VeltraEffect::kindBackground);

    for (int i = 0; i < 300; ++i)
    {
        auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, 297.0, 210.0);
        item.name = "Cutout " + juce::String (i);
        background.getCutoutItems().push_back (item);
    }

    auto set = savedSettings (background);
    EXPECT_EQ (set.getIntValue ("VeltraCutoutItemCount"), 300);
    // Each item is a complete XML document of its own, held on a single line of text in its own
    // numbered key.
    EXPECT_TRUE (set.getValue ("VeltraCutoutItem0").startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (set.getValue ("VeltraCutoutItem0").containsChar ('\n'));

    // This generation belongs to another layer. The load has to give the loaded layer a number
    // above it, so merely counting up from that layer's own start would not be enough.
    const auto generation = background.getCutoutGeneration();
    VeltraEffect loaded (VeltraEffect::kindVector);
    loaded.loadSettings (set, {});
    ASSERT_EQ (loaded.getCutoutItems().size(), 256u);
    EXPECT_EQ (loaded.getCutoutItems()[255].name, "Cutout 255");
    EXPECT_EQ (loaded.getCutoutItems()[7].id, background.getCutoutItems()[7].id);
    EXPECT_GT (loaded.getCutoutGeneration(), generation);

    // One that is not XML is skipped; the rest keep their order.
    set.setValue ("VeltraCutoutItemCount", "3");
    // Item 1 lies between two good ones, so the result shows that a damaged item neither ends the
    // reading nor leaves a gap: items 0 and 2 end up at indices 0 and 1.
    set.setValue ("VeltraCutoutItem1", "not <xml");
    // The layer still holds 256 items from the first load. Getting 2 afterwards, and not 258,
    // shows that a load replaces the list.
    loaded.loadSettings (set, {});
    ASSERT_EQ (loaded.getCutoutItems().size(), 2u);
    EXPECT_EQ (loaded.getCutoutItems()[0].name, "Cutout 0");
    EXPECT_EQ (loaded.getCutoutItems()[1].name, "Cutout 2");

    // A negative count reads as no items, although the item keys are still in the set, and the two
    // items from the previous load are dropped.
    set.setValue ("VeltraCutoutItemCount", "-5");
    loaded.loadSettings (set, {});
    EXPECT_TRUE (loaded.getCutoutItems().empty());
}

// The outline is stored twice, as a string and in a binary form. The two are made to disagree
// here, so the bounds of the loaded outline tell which one was read.
TEST_F (Persistence, TheBinaryTextOutlineWinsUnlessItIsDamaged)
{
    VeltraEffect text (VeltraEffect::kindText);
    auto set = savedSettings (text);
    const auto outline = text.getTextOutline();
    ASSERT_FALSE (outline.isEmpty());

    // The string form alone is read when the binary form is damaged.
    juce::Path other = rectangle (1, 2, 3, 4);
    // Only the string form is changed; the binary form still holds the outline laid out by the
    // layer.
    set.setValue ("VeltraTextOutline", other.toString());

    struct Case
    {
        const char* binary;
        // True when the outline of the binary key is expected, false when the load has to fall
        // back to the string key.
        bool binaryWins;
    };

    // The null row leaves the saved binary form in place. "AAAA" is well-formed base64, so it
    // shows that passing the decoder is not enough and the decoded data has to be a usable outline
    // too.
    const Case cases[] = { { nullptr, true }, { "", false }, { "!!not base64!!", false }, { "AAAA", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.binary != nullptr ? c.binary : "(as saved)");
        // Each case changes a copy, so a damaged binary value does not remain for the next one.
        auto copy = set;

        if (c.binary != nullptr)
            copy.setValue ("VeltraTextOutlineBinary", c.binary);

        VeltraEffect loaded (VeltraEffect::kindVector);
        loaded.loadSettings (copy, {});
        EXPECT_EQ (loaded.getTextOutline().getBounds(), c.binaryWins ? outline.getBounds() : other.getBounds());

        // The next save carries the outline that was read, in both forms.
        const auto resaved = savedSettings (loaded);
        VeltraEffect again (VeltraEffect::kindVector);
        again.loadSettings (resaved, {});
        EXPECT_EQ (again.getTextOutline().getBounds(), loaded.getTextOutline().getBounds());
    }

    // Without the outline key a Text layer lays its text out again.
    set.removeValue ("VeltraTextOutline");
    set.setValue ("ArtworkText", "Rebuilt");
    VeltraEffect rebuilt (VeltraEffect::kindVector);
    rebuilt.loadSettings (set, {});
    EXPECT_EQ (rebuilt.getKind(), VeltraEffect::kindText);
    EXPECT_FALSE (rebuilt.getTextOutline().isEmpty());
}

// In the preset form such a Design is saved without its geometry and with a flag that asks for a
// build. The test follows that flag through saving, loading, saving again and the build that
// clears it.
TEST_F (Persistence, APresetOfADesignWithoutAutomaticSupportsIsRebuiltOnLoad)
{
    auto design = makeDesign (2);
    design.textSheet.autoSupports = false;

    auto layer = std::make_unique<VeltraEffect> (VeltraEffect::kindDesign);
    layer->setLayerCallback (&callback);
    layer->releaseRenderResults (callback.workingImage(), false);
    // This sheet is kept as the reference: the rebuild after loading has to arrive at the same
    // components and the same size.
    auto built = VeltraSheetGeometry::buildDesignSheet (design, {}, true);
    ASSERT_TRUE (layer->applyDesign (design, built, true));

    LayerIoOptions preset;
    preset.presetFile = true;
    const auto set = savedSettings (*layer, preset);

    EXPECT_TRUE (set.getBoolValue ("DesignBuildOnLoad"));
    EXPECT_EQ (set.getValue ("DesignMaterial"), juce::String());
    EXPECT_EQ (set.getValue ("DesignMaterialEngrave"), juce::String());
    EXPECT_EQ (set.getValue ("ArtworkPath"), juce::String());
    // getValue gives an empty text for an absent key as well, so this check is what shows that the
    // key is written, with nothing in it.
    EXPECT_TRUE (set.containsKey ("DesignMaterial"));

    // The plain file form keeps the geometry.
    EXPECT_FALSE (savedSettings (*layer).getBoolValue ("DesignBuildOnLoad"));
    EXPECT_NE (savedSettings (*layer).getValue ("DesignMaterial"), juce::String());

    auto manager = makeManager();
    KvPropertySet document;
    // saveSelectedLayers takes only selected layers, so without this the document would have no
    // layer to load.
    layer->setSelected (true);
    auto* held = layer.release();
    manager->addLayer (held);
    // With true the save leaves the geometry out, as the checks on the loaded layer show.
    manager->saveSelectedLayers (document, true);

    auto loadedManager = makeManager();
    ASSERT_TRUE (loadedManager->addLayersFromDocument (document, &callback, false));
    auto* loaded = dynamic_cast<VeltraEffect*> (loadedManager->getLayers().back());
    ASSERT_NE (loaded, nullptr);
    EXPECT_TRUE (loaded->needsBuildOnLoad());
    EXPECT_TRUE (loaded->getSheetResult().material.isEmpty());
    EXPECT_TRUE (loaded->getArtworkPath().isEmpty());
    // The sub-layers come back with the load itself and do not wait for the build.
    ASSERT_EQ (loaded->getSubLayers().size(), 2u);

    // Saved again before it was built, it still asks for the build.
    EXPECT_TRUE (savedSettings (*loaded).getBoolValue ("DesignBuildOnLoad"));

    // The first call does the build and clears the request, so the second one further down finds
    // nothing to do and returns false.
    EXPECT_TRUE (loaded->rebuildDesignSheet());
    EXPECT_FALSE (loaded->needsBuildOnLoad());
    EXPECT_EQ (loaded->getSheetResult().components, built.components);
    EXPECT_NEAR (loaded->getSheetResult().material.getBounds().getWidth(), built.material.getBounds().getWidth(), 1.0e-3f);
    // The artwork path has the shape of the material at 1/297 of its size: a right edge at 148.5
    // in the material lies at 0.5 in the path. The tolerance is smaller than the one above because
    // the numbers are.
    EXPECT_NEAR (loaded->getArtworkPath().getBounds().getRight(), built.material.getBounds().getRight() / 297.0f, 1.0e-4f);
    EXPECT_FALSE (loaded->rebuildDesignSheet());
    EXPECT_FALSE (savedSettings (*loaded).getBoolValue ("DesignBuildOnLoad"));
}

// A copy takes over kind and content but must not share what identifies the original: artwork ids,
// item ids and surface seed are all made anew, for the layer and for its sub-layers.
TEST_F (Persistence, ACopyGetsNewIdentitiesAndNoCardFit)
{
    callback.setDocumentSize (4000, 2000);
    auto design = makeDesignLayer (callback, 2);

    // The target starts as another kind, so the kind checked below has to come from copyFrom.
    auto copy = std::make_unique<VeltraEffect> (VeltraEffect::kindVector);
    copy->copyFrom (design.get());

    EXPECT_EQ (copy->getKind(), VeltraEffect::kindDesign);
    EXPECT_NE (copy->getArtworkId(), design->getArtworkId());
    EXPECT_NE (copy->getDesign().surfaceSeed, design->getDesign().surfaceSeed);
    EXPECT_EQ (copy->getPendingCardFit(), 0.0);
    ASSERT_EQ (copy->getSubLayers().size(), design->getSubLayers().size());

    // The sub-layers are compared pair by pair. An equal name at the same index shows that the
    // order was kept, while both ids have to differ.
    for (size_t i = 0; i < copy->getSubLayers().size(); ++i)
    {
        auto* copied = dynamic_cast<VeltraEffect*> (copy->getSubLayers()[i]);
        auto* original = dynamic_cast<VeltraEffect*> (design->getSubLayers()[i]);
        ASSERT_NE (copied, nullptr);
        EXPECT_NE (copied->getDesignItem().id, original->getDesignItem().id);
        EXPECT_NE (copied->getArtworkId(), original->getArtworkId());
        EXPECT_EQ (copied->getDesignItem().name, original->getDesignItem().name);
    }

    // Cutout items of a copied Background get new ids too.
    VeltraEffect background (VeltraEffect::kindBackground);
    background.getCutoutItems().push_back (VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, 297.0, 210.0));
    VeltraEffect backgroundCopy (VeltraEffect::kindBackground);
    backgroundCopy.copyFrom (&background);
    ASSERT_EQ (backgroundCopy.getCutoutItems().size(), 1u);
    EXPECT_NE (backgroundCopy.getCutoutItems()[0].id, background.getCutoutItems()[0].id);
    EXPECT_NE (backgroundCopy.getDesign().surfaceSeed, background.getDesign().surfaceSeed);
}

// A set without tint, grain and seed keys gets these values from a hash of its artwork id, so the
// same id gives the same look on every load.
TEST_F (Persistence, LegacyMaterialValuesDeriveFromTheArtworkId)
{
    const juce::String artworkId = "00112233445566778899aabbccddeeff";
    const auto h = VeltraEffect::legacyHash (artworkId);

    KvPropertySet legacy;
    legacy.setValue ("VeltraLayerKind", "0");
    legacy.setValue ("VeltraArtworkID", artworkId);
    legacy.setValue ("DesignWidthMM", "297");

    // The two layers start as different kinds and have to agree, so the derived values depend on
    // the set and not on the state before the load.
    VeltraEffect first (VeltraEffect::kindVector);
    first.loadSettings (legacy, {});
    VeltraEffect second (VeltraEffect::kindBackground);
    second.loadSettings (legacy, {});

    for (auto* layer : { &first, &second })
    {
        // Each value uses other bits of the hash. Bit 9 gives the grain direction. For the tint,
        // the remainder of 36 is 0 to 35, so the strength lies between 0.35 and 0.70; a remainder
        // of 10, for example, gives 45 / 100 = 0.45.
        EXPECT_EQ (layer->getDesign().grainHorizontal, ((h >> 9) & 1u) != 0);
        EXPECT_FLOAT_EQ (layer->getDesign().tintStrength, (float) ((double) ((h >> 17) % 36u + 35u) / 100.0));
        EXPECT_EQ (layer->getDesign().surfaceSeed, VeltraEffect::seedFromHash (h));
        EXPECT_TRUE (layer->hasLegacySeed());
    }

    // Stored values win over the derived ones.
    legacy.setValue ("DesignTintStrength", "0");
    legacy.setValue ("DesignGrainHorizontal", "0");
    legacy.setValue ("DesignSurfaceSeed", "17");
    VeltraEffect modern (VeltraEffect::kindBackground);
    modern.loadSettings (legacy, {});
    EXPECT_EQ (modern.getDesign().tintStrength, 0.0f);
    EXPECT_FALSE (modern.getDesign().grainHorizontal);
    EXPECT_EQ (modern.getDesign().surfaceSeed, 17);
    EXPECT_FALSE (modern.hasLegacySeed());
}

// The seed that a load derives for a Background is provisional. The first save within a manager
// replaces it with one that also depends on the artwork id of the Design in the same document.
TEST_F (Persistence, ALegacyBackgroundSeedIsSettledWithTheDesignsOfItsDocument)
{
    // Both layers are in the manager before the save, because the Background reaches the Design
    // through it.
    auto manager = makeManager();
    auto* background = new VeltraEffect (VeltraEffect::kindBackground);
    manager->addLayer (background);
    auto* design = makeDesignLayer (callback, 0).release();
    manager->addLayer (design);

    KvPropertySet legacy;
    legacy.setValue ("VeltraLayerKind", "0");
    legacy.setValue ("VeltraArtworkID", "abc");
    background->loadSettings (legacy, {});
    ASSERT_TRUE (background->hasLegacySeed());

    // Saving changes the layer here: it settles the seed and clears the flag, which is why the
    // flag is checked before and after this line.
    const auto saved = savedSettings (*background);
    EXPECT_FALSE (background->hasLegacySeed());
    // The hashed text is the Background's id, a colon and the Design's id, so the same Background
    // gets another seed next to another Design.
    const auto expected = VeltraEffect::seedFromHash (VeltraEffect::legacyHash ("abc:" + design->getArtworkId()));
    EXPECT_EQ (background->getDesign().surfaceSeed, expected);
    EXPECT_EQ (saved.getIntValue ("DesignSurfaceSeed"), expected);

    // Without a manager nothing is derived and the flag stays.
    VeltraEffect alone (VeltraEffect::kindBackground);
    alone.loadSettings (legacy, {});
    const auto seed = alone.getDesign().surfaceSeed;
    // The returned set is not needed; the call is made for the effect that a save could have on
    // the layer.
    savedSettings (alone);
    EXPECT_TRUE (alone.hasLegacySeed());
    EXPECT_EQ (alone.getDesign().surfaceSeed, seed);
}

// The sets are saved for a canvas of 3000 x 2000 and loaded into a document of 4000 x 2000. The
// test separates two effects: the placement is refitted under every option set, while the pending
// card fit is recorded only by a plain load of a sheet that covers its canvas.
TEST_F (Persistence, APlainLoadRecordsTheCardFitAndRefitsThePlacement)
{
    callback.setDocumentSize (4000, 2000);

    // Starts from a full Design set and overwrites only the placement, so the loader meets the
    // other keys as a save writes them.
    auto makeSet = [] (bool movable, float centreX, float width)
    {
        VeltraEffect source (VeltraEffect::kindDesign);
        auto set = savedSettings (source);
        set.setValue ("ReferenceWidth", "3000");
        set.setValue ("ReferenceHeight", "2000");
        set.setValue ("centerX", juce::String (centreX));
        set.setValue ("centerY", "1000");
        set.setValue ("scaleX", juce::String (width));
        set.setValue ("scaleY", "2000");
        set.setValue ("orientation", "0");

        // A set without this key stands for a fixed sheet, so the key has to be removed, not set
        // to false.
        if (! movable)
            set.removeValue ("VeltraMovableSheet");

        return set;
    };

    struct Case
    {
        const char* name;
        bool movable;
        float centreX, width;
        LayerIoOptions options;
        // 1.5 equals the saved width over the saved height, 3000 / 2000. 0 means that no fit is
        // pending.
        double expectedFit;
    };

    LayerIoOptions undo, preview, copy;
    undo.undoSnapshot = true;
    preview.presetPreview = true;
    copy.layerCopy = true;

    // Covering allows 0.5 % of the canvas width, which is 15 of 3000. Centre 1514 and width 2986
    // are each 14 off and still cover; centre 1520 is 20 off, so that sheet counts as placed by
    // hand. The last three rows repeat the fixed sheet of the first one with one option each, so
    // the missing fit is due to that option.
    const Case cases[] = {
        { "fixed sheet", false, 700.0f, 900.0f, {}, 1.5 },
        { "movable, covering", true, 1500.0f, 3000.0f, {}, 1.5 },
        { "movable, covering within 0.5 %", true, 1514.0f, 2986.0f, {}, 1.5 },
        { "movable, placed", true, 1520.0f, 3000.0f, {}, 0.0 },
        { "undo", false, 700.0f, 900.0f, undo, 0.0 },
        { "preset preview", false, 700.0f, 900.0f, preview, 0.0 },
        { "copy", false, 700.0f, 900.0f, copy, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VeltraEffect layer (VeltraEffect::kindDesign);
        // The callback has to be set before the load, which takes the new document size from it.
        layer.setLayerCallback (&callback);
        layer.loadSettings (makeSet (c.movable, c.centreX, c.width), c.options);

        EXPECT_DOUBLE_EQ (layer.getPendingCardFit(), c.expectedFit);
        // The reference size becomes that of the document in every case, including those that
        // record no fit.
        EXPECT_EQ (layer.getReferenceSize(), juce::Point<float> (4000.0f, 2000.0f));
        EXPECT_TRUE (layer.isPlacementSnapshotValid());

        if (! c.movable)
        {
            // A fixed sheet covers the whole canvas, whatever its saved placement.
            EXPECT_FLOAT_EQ (layer.getPlacement().center.x, 2000.0f);
            EXPECT_FLOAT_EQ (layer.getPlacement().scale.x, 4000.0f);
            EXPECT_FLOAT_EQ (layer.getPlacement().scale.y, 2000.0f);
        }
        else
        {
            // A movable sheet keeps its place relative to the canvas, so it is scaled by 4000 /
            // 3000: a centre at 1500 moves to 2000 and a width of 3000 becomes 4000.
            EXPECT_NEAR (layer.getPlacement().center.x, c.centreX * 4000.0f / 3000.0f, 0.01f);
            EXPECT_NEAR (layer.getPlacement().scale.x, c.width * 4000.0f / 3000.0f, 0.01f);
        }
    }

    // A Background records the fit only when it has cutout items.
    VeltraEffect background (VeltraEffect::kindBackground);
    auto backgroundSet = savedSettings (background);
    backgroundSet.setValue ("ReferenceWidth", "3000");
    backgroundSet.setValue ("ReferenceHeight", "2000");
    VeltraEffect plain (VeltraEffect::kindBackground);
    plain.setLayerCallback (&callback);
    plain.loadSettings (backgroundSet, {});
    EXPECT_EQ (plain.getPendingCardFit(), 0.0);

    background.getCutoutItems().push_back (VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, 297.0, 210.0));
    backgroundSet = savedSettings (background);
    backgroundSet.setValue ("ReferenceWidth", "3000");
    backgroundSet.setValue ("ReferenceHeight", "2000");
    // The same layer is loaded again, now from a set with a cutout item, so the item is the only
    // difference that can bring the fit.
    plain.loadSettings (backgroundSet, {});
    EXPECT_DOUBLE_EQ (plain.getPendingCardFit(), 1.5);

    // Without a document picture nothing is refitted and no fit is recorded.
    VeltraEffect detached (VeltraEffect::kindDesign);
    // The fixed sheet still covers its canvas, but that is now the saved one: the width becomes
    // 3000 and not the saved 900.
    detached.loadSettings (makeSet (false, 700.0f, 900.0f), {});
    EXPECT_EQ (detached.getPendingCardFit(), 0.0);
    EXPECT_EQ (detached.getReferenceSize(), juce::Point<float> (3000.0f, 2000.0f));
    EXPECT_FLOAT_EQ (detached.getPlacement().scale.x, 3000.0f);
}

// In an undo snapshot the picture is replaced by an id, and the picture itself goes into the store
// of the callback. The test checks the sharing, the way back, and the cases where the store or the
// id is not there.
TEST_F (Persistence, UndoSnapshotsShareOneCopyOfTheSourcePicture)
{
    VeltraEffect layer (VeltraEffect::kindClipArt);
    layer.setLayerCallback (&callback);
    KvImageRgbaBytes picture (5, 4);
    picture.fill (0xff00ff00u);
    layer.sourceImageChosen (&picture);

    LayerIoOptions undo;
    undo.undoSnapshot = true;

    const auto first = savedSettings (layer, undo);
    const auto second = savedSettings (layer, undo);
    // Two snapshots of the same picture leave one entry in the store, so repeated undo steps do
    // not add further copies of it.
    EXPECT_EQ (callback.assets.size(), 1u);
    EXPECT_EQ (first.getValue ("VeltraSourceAsset"), layer.getSourceAssetId());
    EXPECT_FALSE (second.containsKey ("VeltraSourceImage_data"));

    VeltraEffect restored (VeltraEffect::kindVector);
    // The snapshot holds only the id, so the restoring layer needs the callback to get at the
    // picture.
    restored.setLayerCallback (&callback);
    restored.loadSettings (second, undo);
    ASSERT_NE (restored.getSourceImageBytes(), nullptr);
    EXPECT_EQ (restored.getSourceImageBytes()->getPixel (4, 3), 0xff00ff00u);
    EXPECT_EQ (restored.getSourceAssetId(), layer.getSourceAssetId());

    // An id the store does not hold leaves no picture.
    auto unknown = second;
    // The layer still has the picture of the previous load, which has to go when the new id leads
    // nowhere, so that the layer does not show a picture its settings do not name.
    unknown.setValue ("VeltraSourceAsset", "veltra-source:gone");
    restored.loadSettings (unknown, undo);
    EXPECT_EQ (restored.getSourceImageBytes(), nullptr);

    // Without an undo store the snapshot carries the picture itself.
    VeltraEffect standalone (VeltraEffect::kindClipArt);
    standalone.sourceImageChosen (&picture);
    const auto own = savedSettings (standalone, undo);
    EXPECT_TRUE (own.containsKey ("VeltraSourceImage_data"));
    EXPECT_FALSE (own.containsKey ("VeltraSourceAsset"));

    // Image groups keep no source picture.
    VeltraEffect group (VeltraEffect::kindImage);
    // The set names clip art, and the loaded kind replaces the one given to the constructor.
    group.loadSettings (own, {});
    EXPECT_EQ (group.getKind(), VeltraEffect::kindClipArt);
    auto asImage = own;
    // 4 is the kind of an image group. The set still contains the image data, so the load has to
    // pass over it because of the kind, and drop the picture that the layer held.
    asImage.setValue ("VeltraLayerKind", "4");
    group.loadSettings (asImage, {});
    EXPECT_EQ (group.getSourceImageBytes(), nullptr);
}

TEST_F (Persistence, SvgTextIsKeptAsItWasRead)
{
    VeltraEffect layer (VeltraEffect::kindClipArt);
    // The text has angle brackets and quotes, which an escaping or reformatting on the way would
    // alter. It is compared as a string, not as a drawing.
    layer.setSvgText ("<svg><path d='M0 0L1 1'/></svg>");
    const auto set = savedSettings (layer);

    VeltraEffect loaded (VeltraEffect::kindVector);
    loaded.loadSettings (set, {});
    EXPECT_EQ (loaded.getSvgText(), layer.getSvgText());
    EXPECT_EQ (savedSettings (loaded).getValue ("VeltraSVG"), layer.getSvgText());
}

// In sets of this form a wood sheet could have a paper tint. The load turns that tint colour into
// the fill colour and the sheet colour, ahead of the white fill stored in the same set.
TEST_F (Persistence, AnOldTintedWoodSheetTakesItsTintAsFillColour)
{
    // A wood loader that finds every name.
    VeltraEffect::setWoodLoader ([] (VeltraDesign& design, const juce::String& name)
    {
        design.woodName = name;
        design.woodImage = juce::Image (juce::Image::ARGB, 4, 4, true);
        return true;
    });

    KvPropertySet old;
    old.setValue ("VeltraLayerKind", "0");
    old.setValue ("VeltraArtworkID", "feed");
    old.setValue ("DesignWood", "white_oak_t");
    old.setValue ("DesignUseWood", "1");
    old.setValue ("DesignPaperTintStrength", "0.5");
    old.setValue ("DesignPaperTintColor", "ff204060");
    old.setColour ("FillColor", 0xffffffffu);

    VeltraEffect background (VeltraEffect::kindVector);
    background.loadSettings (old, {});
    // The loader is shared by all layers, so it is taken out again before the checks. This way no
    // later test meets it, even if a check that ends the test is added below.
    VeltraEffect::setWoodLoader ({});

    EXPECT_TRUE (background.getDesign().useWood);
    EXPECT_EQ (background.getDesign().woodName, "white_oak_t");
    // The fill colour is held as a pixel word and not as a juce::Colour, so the expected colour is
    // converted before the comparison.
    EXPECT_EQ (background.getFillColour(), VeltraEffect::pixelWordFromColour (juce::Colour (0xff204060)));
    EXPECT_EQ (background.getDesign().colour, juce::Colour (0xff204060));

    // With wood in use the tint is not derived from the artwork id.
    EXPECT_FLOAT_EQ (background.getDesign().tintStrength, 0.5f);

    // The Background writes its fill colour as the sheet colour.
    background.setFillColour (VeltraEffect::pixelWordFromColour (juce::Colour (0xff0a0b0c)));
    EXPECT_EQ (savedSettings (background).getValue ("DesignColor"), "ff0a0b0c");
}

TEST_F (Persistence, TextFormsMadeAheadNeverStandForAnotherSheet)
{
    // Two sheets of different shapes; the layer is saved after each order of applying them
    // and making their text forms ahead, and must write what a layer that never made them
    // ahead writes.
    auto small = makeDesign (1), large = makeDesign (3);
    const auto smallSheet = VeltraSheetGeometry::buildDesignSheet (small, {}, true);
    const auto largeSheet = VeltraSheetGeometry::buildDesignSheet (large, {}, true);
    // If the two sheets were equal, a text kept from the wrong one would go unnoticed and the
    // cases below would prove nothing.
    ASSERT_NE (smallSheet.material, largeSheet.material);

    // A step applies one of the two sheets and then, if asked, makes the text forms ahead.
    struct Step { bool large, prepare; };
    struct Case { const char* what; std::vector<Step> steps; };
    // In the second and fourth case the text is made for one sheet and another is applied
    // afterwards without making it again. A kept text that was not discarded would then write the
    // first sheet's shape, smaller or larger than the one now shown.
    const Case cases[] = {
        { "made ahead for the sheet shown", { { false, true } } },
        { "made ahead, then another sheet applied", { { false, true }, { true, false } } },
        { "made ahead for both sheets in turn", { { false, true }, { true, true } } },
        { "made ahead for the larger sheet, then the smaller one applied", { { true, true }, { false, false } } },
    };

    const char* const keys[] = { "DesignMaterial", "DesignMaterialEngrave", "ArtworkPath", "DesignComponents" };

    for (const auto& c : cases)
    {
        auto made = std::make_unique<VeltraEffect> (VeltraEffect::kindDesign);
        auto plain = std::make_unique<VeltraEffect> (VeltraEffect::kindDesign);

        for (auto* layer : { made.get(), plain.get() })
        {
            layer->setLayerCallback (&callback);
            layer->releaseRenderResults (callback.workingImage(), false);
        }

        for (const auto& step : c.steps)
        {
            // Both layers get the same sheets in the same order, so making the forms ahead is the
            // only difference between them.
            const auto& design = step.large ? large : small;
            const auto& sheet = step.large ? largeSheet : smallSheet;
            ASSERT_TRUE (made->applyDesign (design, sheet, true)) << c.what;
            ASSERT_TRUE (plain->applyDesign (design, sheet, true)) << c.what;

            if (step.prepare)
                made->prepareTextForms();
        }

        const auto fromMade = savedSettings (*made), fromPlain = savedSettings (*plain);

        for (const auto* key : keys)
            EXPECT_EQ (fromMade.getValue (key), fromPlain.getValue (key)) << c.what << ": " << key;

        // Comparing with the plain layer would miss an error that both share, so the text is also
        // checked against the shape that the layer holds now.
        EXPECT_EQ (fromMade.getValue ("DesignMaterial"), pathToText (made->getSheetResult().material)) << c.what;
        EXPECT_EQ (fromMade.getValue ("ArtworkPath"), made->getArtworkPath().toString()) << c.what;
    }
}
