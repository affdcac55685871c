/*
 * Checks how the design layers of a layer manager become laser sheet sources, and how edits still
 * waiting on a layer are finished. A shared helper adds layers, bottom first, against a document
 * of 300 by 200 mm. The first test inspects the list of sources, the second the pending state
 * around finishPendingChanges. Both install the design services before a design is built.
 */
#include "laser/VeltraLaserSheetSources.h"

#include "design/layer/DesignLayerTestSupport.h"
#include "design/layer/VeltraEffect.h"
#include "geometry/VeltraDesignSheet.h"
#include "layers/LayerCallback.h"
#include "layers/LayerManager.h"
#include "layers/StaticImageLayer.h"
#include "foundation/KvImageRgbaBytes.h"

#include <gtest/gtest.h>

namespace
{
    struct Document : public LayerCallback
    {
        KvImageRgbaBytes* workingImage() override   { return &working; }
        juce::Point<double> canvasSizeMM() override { return { 300.0, 200.0 }; }

        KvImageRgbaBytes working { 600, 400 };
    };

    // Returns a plain pointer that the tests go on using after the manager has been given the
    // layer. The item count matters only for kindDesign, so text layers pass 0.
    VeltraEffect* addLayer (LayerManager& manager, Document& document, int kind, const juce::String& name, int items)
    {
        auto* layer = new VeltraEffect (kind);
        layer->setLayerCallback (&document);
        layer->releaseRenderResults (document.workingImage(), false);
        layer->setLayerName (name);
        if (kind == VeltraEffect::kindDesign)
        {
            auto design = DesignLayerTest::makeDesign (items);
            layer->applyDesign (design, VeltraSheetGeometry::buildDesignSheet (design, {}, true), true);
        }
        manager.addLayer (layer);
        return layer;
    }
}

TEST (VeltraLaserSheetSources, OneSourcePerDesignLayerTopmostFirst)
{
    VeltraSheetGeometry::installDesignServices();
    Document document;
    LayerManager manager;
    manager.addLayer (new StaticImageLayer());
    addLayer (manager, document, VeltraEffect::kindDesign, "Bottom", 1);
    addLayer (manager, document, VeltraEffect::kindText, "Words", 0);
    auto* top = addLayer (manager, document, VeltraEffect::kindDesign, "Top", 3);
    // A hidden layer must still be listed, with its visible flag false.
    top->setVisible (false);

    const auto sources = VeltraLaserSheetSources::fromLayers (manager);
    // Four layers went in; the static image and the text layer give no source.
    ASSERT_EQ (sources.size(), 2u);
    EXPECT_EQ (sources[0].name, "Top");
    EXPECT_FALSE (sources[0].visible);
    EXPECT_EQ (sources[0].artworkId, top->getArtworkId());
    EXPECT_EQ (sources[0].design.items.size(), 3u);
    EXPECT_EQ (sources[0].sheet.components, top->getSheetResult().components);
    EXPECT_EQ (sources[1].name, "Bottom");
    EXPECT_TRUE (sources[1].visible);
    EXPECT_NE (sources[0].artworkId, sources[1].artworkId);
    for (const auto& source : sources)
    {
        EXPECT_GT (source.widthMM, 0.0);
        EXPECT_GT (source.heightMM, 0.0);
        EXPECT_FALSE (source.sheet.material.isEmpty());
    }

    // Nothing was committed as a pending edit in this test, so there is nothing to finish.
    EXPECT_FALSE (VeltraLaserSheetSources::finishPendingChanges (manager));
    EXPECT_TRUE (VeltraLaserSheetSources::fromLayers (LayerManager()).empty());
}

TEST (VeltraLaserSheetSources, FinishingTakesThePendingEditOfEveryLayer)
{
    VeltraSheetGeometry::installDesignServices();
    Document document;
    LayerManager manager;
    manager.addLayer (new StaticImageLayer());
    auto* bottom = addLayer (manager, document, VeltraEffect::kindDesign, "Bottom", 1);
    addLayer (manager, document, VeltraEffect::kindDesign, "Middle", 1);
    auto* top = addLayer (manager, document, VeltraEffect::kindText, "Top", 0);

    // The edits sit at both ends of the stack, one on a design and one on a text layer, with an
    // untouched layer between. Finishing only the first one found would fail the checks below.
    bottom->commitChange (false, false);
    top->commitChange (false, false);

    EXPECT_TRUE (VeltraLaserSheetSources::finishPendingChanges (manager));
    for (auto* layer : { bottom, top })
    {
        EXPECT_FALSE (layer->isChangePending()) << layer->getLayerName();
        EXPECT_FALSE (layer->isTimerRunning (VeltraEffect::deferredChangeTimerId)) << layer->getLayerName();
    }

    // A second call finds nothing left, so the earlier true did report finished work.
    EXPECT_FALSE (VeltraLaserSheetSources::finishPendingChanges (manager));
}
