#pragma once

#include "app/VeltraStudioAppComponent.h"
#include "design/layer/DesignLayerTestSupport.h"
#include "design/layer/VeltraEffect.h"
#include "editor/VeltraDesignEditor.h"
#include "geometry/VeltraDesignSheet.h"
#include "layers/LayerManager.h"

namespace AppWindowTest
{
    struct OpenedSheetEditor
    {
        VeltraEffect* layer = nullptr;
        VeltraDesignEditor* editor = nullptr;
    };

    /** Adds a Design layer of two items, its sheet built, to the open project. */
    inline VeltraEffect* addDesignLayerOfTwoItems (VeltraStudioAppComponent& main)
    {
        auto* layer = new VeltraEffect (VeltraEffect::kindDesign);
        layer->setLayerManager (&main.getLayerManager());
        layer->setLayerCallback (&main);
        main.getLayerManager().addLayer (layer);
        layer->releaseRenderResults (main.workingImage(), false);
        auto design = DesignLayerTest::makeDesign (2);
        design.fullSheet = false;
        layer->applyDesign (design, VeltraSheetGeometry::buildDesignSheet (design, {}, true), true);
        return layer;
    }

    /** Adds a Design layer of two items and opens it in the Sheet Editor, as the layer row's
        editor button does. */
    inline OpenedSheetEditor openSheetEditorOnNewLayer (VeltraStudioAppComponent& main)
    {
        auto* layer = addDesignLayerOfTwoItems (main);
        main.showDesignEditor (layer);
        return { layer, main.getDesignEditor (false) };
    }
}
