#include "app/VeltraStudioAppComponent.h"

#include "inspector/LayerController.h"

#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "tools/VeltraPlacementTool.h"
#include "widgets/activity/VeltraActivity.h"
#include "tools/KvLayerSelectionController.h"

#include <algorithm>

namespace
{
    /** The tool's face: a pointer over a dashed box, grey, white when hovered, turquoise when active. */
    juce::Image placementFace (int state)
    {
        juce::Image image (juce::Image::ARGB, 48, 48, true);
        juce::Graphics g (image);
        const auto colour = state == 2 ? juce::Colour (79, 195, 212) : state == 1 ? juce::Colours::white : juce::Colour (170, 170, 170);
        g.setColour (colour);

        juce::Path box;
        box.addRectangle (8.0f, 8.0f, 26.0f, 26.0f);
        juce::Path dashed;
        const float dashes[] = { 4.0f, 3.0f };
        juce::PathStrokeType (2.0f).createDashedStroke (dashed, box, dashes, 2);
        g.fillPath (dashed);

        juce::Path pointer;
        pointer.startNewSubPath (22.0f, 20.0f);
        pointer.lineTo (40.0f, 34.0f);
        pointer.lineTo (31.0f, 35.0f);
        pointer.lineTo (36.0f, 44.0f);
        pointer.lineTo (32.0f, 45.5f);
        pointer.lineTo (27.5f, 37.0f);
        pointer.lineTo (22.0f, 42.0f);
        pointer.closeSubPath();
        g.fillPath (pointer);
        return image;
    }

    /** The main window's placement tool: it selects and removes layers through the layers
        panel and follows the panel's changes. It lets go of the panel when the panel goes
        first, as it does when the window's layout is taken down. */
    class MainPlacementTool final : public VeltraPlacementTool,
                                    private juce::ComponentListener
    {
    public:
        explicit MainPlacementTool (VeltraStudioAppComponent& owner)
            : VeltraPlacementTool ("placementTool", placementFace (0), placementFace (1), placementFace (2)),
              panel (owner.getLayersPanel())
        {
            layerManager = &owner.getLayerManager();
            layerCallback = &owner;
            highlightHover = true;
            liveUpdates = true;
            flushPendingEdits = [&owner] { owner.flushPendingEditsToUndo(); };

            // The sheet builds of a release wait behind the spinner, with its Cancel, rather than freeze the window.
            runBuilds = [this, &owner] (const juce::String& title, std::function<void()> builds)
            {
                owner.stopWarmingSheets();
                VeltraActivity::run (title, std::move (builds), owner, 300, [this] { cancelBuilds = true; });
            };

            if (panel != nullptr)
            {
                layersController = panel.getComponent();
                panel->addLayerChangedDelegate (this);
                panel->addComponentListener (this);
            }
        }

        ~MainPlacementTool() override
        {
            if (panel != nullptr)
            {
                panel->removeLayerChangedDelegate (this);
                panel->removeComponentListener (this);
            }

            layersController = nullptr;
        }

    private:
        void componentBeingDeleted (juce::Component&) override
        {
            layersController = nullptr;
            panel = nullptr;
        }

        juce::Component::SafePointer<LayerController> panel;
    };
}

std::unique_ptr<KvTool> VeltraStudioAppComponent::createPlacementTool()
{
    return std::make_unique<MainPlacementTool> (*this);
}
