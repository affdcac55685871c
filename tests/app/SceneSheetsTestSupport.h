#pragma once

#include "app/ProjectTestSupport.h"
#include "geometry/StrongTestSupport.h"
#include "layers/LayerManager.h"

using StrongTestSupport::LogCapture;
using StrongTestSupport::ScopedVariable;

/** Scene commands over a blank A4 project whose design layers tests add. */
class SceneSheetsTest : public ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        newProject();
    }

    /** A design layer of the shape items put on top of the stack and selected, so the next goes above it. */
    VeltraEffect& addSheet (int itemCount)
    {
        auto& layer = addDesignLayer (itemCount);
        app->getLayerManager().selectLayer (&layer, true);
        return layer;
    }

    /** Design layers of kind Design, bottom to top. */
    std::vector<VeltraEffect*> sheets() const
    {
        std::vector<VeltraEffect*> found;

        for (auto* effect : designLayers())
            if (effect->getKind() == VeltraEffect::kindDesign)
                found.push_back (effect);

        return found;
    }

    /** Places the layer over a share of the canvas: x from left to right (fractions), full height. */
    void placeAcross (VeltraEffect& layer, float left, float right)
    {
        const auto size = layer.getReferenceSize();
        auto& placement = layer.getPlacement();
        placement.center = KvPoint::at (size.x * (left + right) * 0.5f, size.y * 0.5f);
        placement.scale = KvPoint::at (size.x * (right - left), size.y);
        placement.orientation = 0.0;
        placement.recomputeCorners();
    }

    /** Makes the layer's first item so large that every boolean operation of its build fails. */
    static void breakGeometry (VeltraEffect& layer)
    {
        for (auto* sub : layer.getSubLayers())
        {
            if (auto* item = dynamic_cast<VeltraEffect*> (sub))
            {
                item->getDesignItem().placement.scale = KvPoint::at (1.0e28f, 1.0e28f);
                item->getDesignItem().placement.recomputeCorners();
                return;
            }
        }
    }

    /** Exactly one warning box was shown, with this title and text. */
    void expectOnlyWarning (const juce::String& title, const juce::String& message) const
    {
        ASSERT_EQ (dialogs->warnings.size(), 1u) << warningTexts();
        EXPECT_EQ (dialogs->warnings[0].title, title);
        EXPECT_EQ (dialogs->warnings[0].message, message);
    }

    int undoPosition() const    { return app->getUndoStore().getCurrentPosition(); }
};
