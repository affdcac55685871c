/*
 * Checks how layers authored for a card of another shape are fitted to the 297 x 210 mm card of
 * the project that opens them. The fixture saves a plain project, rewrites the stored settings of
 * each layer so that it claims a reference size of its own aspect, and writes the result as a
 * second file. The tests record the item placements, open that file in a new component and compare
 * the placements again. Recording has to come before opening, because afterwards the layers hold
 * the fitted values.
 */
#include "app/ProjectTestSupport.h"

#include "design/VeltraDesignItemGeometry.h"
#include "layers/LayerManager.h"

// Each group lists indices into the input, and the groups stand in the order of their first
// member. 1.5 and 1.50001 differ by about 0.000007 of their size and join; 1.0001 lies on the
// limit against 1.0 and still joins, while 1.00010001 starts a group of its own. Members need not
// be neighbours, and an empty input gives no groups.
TEST (CardFitGroups, AspectsWithinARelativeTenThousandthFitTogether)
{
    struct Case { std::vector<double> aspects; std::vector<std::vector<int>> groups; };

    const Case cases[] = {
        { {}, {} },
        { { 1.5, 1.50001, 1.0 }, { { 0, 1 }, { 2 } } },
        { { 1.0, 1.5, 1.0001, 1.5 }, { { 0, 2 }, { 1, 3 } } },
        { { 1.0, 1.00010001 }, { { 0 }, { 1 } } },   // just past the tolerance
    };

    for (const auto& c : cases)
        EXPECT_EQ (VeltraStudioAppComponent::groupByAspect (c.aspects), c.groups);
}

class CardFit : public ProjectTest
{
protected:
    /** A project on 297 x 210 mm whose layers were authored for cards of other shapes. */
    juce::File projectAuthoredFor (const std::vector<std::pair<double, bool>>& aspectsAndBackground)
    {
        newProject();
        // The stack has to be empty here, so that the first pair ends up under the key
        // EffectDictionary1, the second under EffectDictionary2 and so on.
        app->getLayerManager().removeAllLayers (false, true);

        for (const auto& [aspect, background] : aspectsAndBackground)
        {
            // The aspect plays no part yet: the layers are made for the project's own card, and
            // only the rewritten settings below give them another one.
            auto& layer = background ? addBackgroundWithCutouts() : addDesignLayer (3);
            juce::ignoreUnused (aspect);
        }

        // Saving through the app first means that every setting not rewritten below is one the
        // real writer produced.
        const auto plain = folder.getChildFile ("plain.vxp");
        EXPECT_TRUE (app->writeProjectFile (plain));
        auto payload = payloadOf (plain);

        // Rewrite each layer as authored for its card: reference size aspect x 1000, fixed sheet.
        for (size_t i = 0; i < aspectsAndBackground.size(); ++i)
        {
            const auto key = "EffectDictionary" + juce::String ((int) i + 1);
            KvPropertySet settings;
            settings.restoreFromXml (*KvPropertySet::parseXmlText (payload.getValue (key)));
            const auto aspect = aspectsAndBackground[i].first;
            // An aspect of 1.5 gives a reference card of 1500 x 1000 with the sheet centred at
            // 750, 500 and scaled to 1500 x 1000, so the sheet covers its whole card.
            settings.setValue ("ReferenceWidth", VeltraDesignKeysText (1000.0 * aspect));
            settings.setValue ("ReferenceHeight", "1000");
            settings.setValue ("centerX", VeltraDesignKeysText (500.0 * aspect));
            settings.setValue ("centerY", "500");
            settings.setValue ("scaleX", VeltraDesignKeysText (1000.0 * aspect));
            settings.setValue ("scaleY", "1000");
            settings.removeValue ("VeltraMovableSheet");
            payload.setValue (key, settings.createXml().get());
        }

        const auto file = folder.getChildFile ("authored.vxp");
        writeContainer (file, payload);
        return file;
    }

    // Six decimals keep close aspects apart: 1.50001 is stored as 1500.010000, not rounded to the
    // 1500 of its neighbour.
    static juce::String VeltraDesignKeysText (double value) { return juce::String (value, 6); }

    VeltraEffect& addBackgroundWithCutouts()
    {
        // The layer gets its manager, callback and working image before it is inserted.
        auto* layer = new VeltraEffect (VeltraEffect::kindBackground);
        layer->setLayerManager (&app->getLayerManager());
        layer->setLayerCallback (app.get());
        layer->releaseRenderResults (app->workingImage(), false);
        app->getLayerManager().insertLayer (layer);

        for (int i = 0; i < 3; ++i)
        {
            auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, 297.0, 210.0);
            // The centres are 0.2, 0.5 and 0.8 with a width of 0.1, so the three cutouts do not
            // overlap.
            item.placement.center.x = 0.2f + 0.3f * (float) i;
            item.placement.center.y = 0.5f;
            item.placement.scale.x = 0.1f;
            item.placement.scale.y = 0.2f;
            // The corners are derived from centre and scale, so they must be computed after both
            // are set.
            item.placement.recomputeCorners();
            layer->getCutoutItems().push_back (item);
        }

        return *layer;
    }

    // Flattens each item to centre and scale, four floats in item order. The tests compare these
    // lists exactly, without a tolerance, so "fitted alike" means bit-equal values.
    static std::vector<float> placementsOf (const std::vector<VeltraDesignItem>& items)
    {
        std::vector<float> values;

        for (const auto& item : items)
            values.insert (values.end(), { item.placement.center.x, item.placement.center.y,
                                           item.placement.scale.x, item.placement.scale.y });

        return values;
    }
};

TEST_F (CardFit, LoadedDesignsAreFittedOnceAtTheFirstSave)
{
    // The project's card has an aspect of 297 / 210, about 1.414, so none of the three layers
    // matches it and each must move. The first two fall into one group, the third stands alone.
    const auto file = projectAuthoredFor ({ { 1.5, false }, { 1.50001, false }, { 1.0, false } });

    std::vector<std::vector<float>> authored;
    for (auto* layer : designLayers())
        authored.push_back (placementsOf (layer->designFromLayer().items));

    makeComponent();
    app->openProject (file);
    ASSERT_NE (app->canvasImage(), nullptr) << warningTexts();
    ASSERT_EQ (designLayers().size(), 3u);

    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE (placementsOf (designLayers()[i]->designFromLayer().items), authored[i]) << "layer " << i << " was fitted";

    // The two layers of one card shape were fitted alike.
    EXPECT_EQ (placementsOf (designLayers()[0]->designFromLayer().items),
               placementsOf (designLayers()[1]->designFromLayer().items));

    // Opening takes the first snapshot, which runs the fit: nothing stays pending.
    for (auto* layer : designLayers())
        EXPECT_EQ (layer->getPendingCardFit(), 0.0);

    // A project opened again without its first snapshot keeps them pending until the save.
    const auto saved = folder.getChildFile ("saved.vxp");
    ASSERT_TRUE (app->writeProjectFile (saved));
    // The first payload must be read before the second save, which writes over the same file.
    const auto first = payloadOf (saved);
    ASSERT_TRUE (app->writeProjectFile (saved));
    EXPECT_EQ (payloadOf (saved).getValue ("EffectDictionary1"), first.getValue ("EffectDictionary1"))
        << "a second save fits nothing again";
}

TEST_F (CardFit, EveryBackgroundLayerOfAGroupIsFitted)
{
    const auto file = projectAuthoredFor ({ { 2.0, true }, { 2.0, true }, { 2.0, false } });

    std::vector<std::vector<float>> authored;
    for (auto* layer : designLayers())
        authored.push_back (placementsOf (layer->getCutoutItems()));

    makeComponent();
    KvPropertySet payload = payloadOf (file);
    app->openProject (file);
    ASSERT_EQ (designLayers().size(), 3u) << warningTexts();

    // designLayers() returns Backgrounds as well as design layers, here in the order of the
    // authored pairs.
    const auto layers = designLayers();
    ASSERT_TRUE (layers[0]->isBackground());
    ASSERT_TRUE (layers[1]->isBackground());
    EXPECT_NE (placementsOf (layers[0]->getCutoutItems()), authored[0]) << "the first Background was fitted too";
    EXPECT_NE (placementsOf (layers[1]->getCutoutItems()), authored[1]);
    EXPECT_EQ (placementsOf (layers[0]->getCutoutItems()), placementsOf (layers[1]->getCutoutItems()));
}
