#include "app/VeltraStudioAppComponent.h"

#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "tools/KvLayerFunStuffPlacementTool.h"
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

    /**
        The layer selection as the placement tool reaches it, kept on the layer stack
        itself until the layers panel's controller takes this place: it selects and
        removes layers, refreshes the effect panel and tells the delegates.
    */
    class StackSelection final : public KvLayerSelectionController
    {
    public:
        explicit StackSelection (VeltraStudioAppComponent& ownerToUse) : owner (ownerToUse) {}

        void selectLayer (Layer* layer, bool add) override
        {
            auto& stack = owner.getLayerManager();

            if (layer == nullptr)
            {
                if (! add)
                    stack.selectLayer (nullptr, true);
            }
            else if (add && layer->isSelected())
            {
                // Command on a selected layer takes it out, as in the panel.
                stack.deselectLayers (layer, false);
            }
            else
            {
                stack.selectLayer (layer, ! add);
            }

            selectionChanged();
        }

        void removeSelectedLayers() override
        {
            auto& stack = owner.getLayerManager();
            bool removed = false;

            for (auto* layer : stack.getSelectedLayers())
                if (layer != nullptr && ! layer->isBackground() && stack.findLayer (layer) > 0)
                {
                    stack.deleteLayer (layer);
                    removed = true;
                }

            if (! removed)
                return;

            owner.renderRequested (false, nullptr);
            owner.cacheUndo();
            selectionChanged();
        }

        void addLayerChangedDelegate (LayerChangedDelegate* delegate) override
        {
            if (delegate != nullptr && std::find (delegates.begin(), delegates.end(), delegate) == delegates.end())
                delegates.push_back (delegate);
        }

        void removeLayerChangedDelegate (LayerChangedDelegate* delegate) override
        {
            delegates.erase (std::remove (delegates.begin(), delegates.end(), delegate), delegates.end());
        }

    private:
        void selectionChanged()
        {
            owner.showLayerControls (owner.getLayerManager().getSelectedLayer());

            for (auto* delegate : std::vector<LayerChangedDelegate*> (delegates))
                delegate->layerChanged (nullptr);
        }

        VeltraStudioAppComponent& owner;
        std::vector<LayerChangedDelegate*> delegates;
    };

    /** The main window's placement tool, holding the selection it works through. */
    class MainPlacementTool final : public KvLayerFunStuffPlacementTool
    {
    public:
        explicit MainPlacementTool (VeltraStudioAppComponent& owner)
            : KvLayerFunStuffPlacementTool ("placementTool", placementFace (0), placementFace (1), placementFace (2)),
              selection (owner)
        {
            layerManager = &owner.getLayerManager();
            layerCallback = &owner;
            layersController = &selection;
            highlightHover = true;
            liveUpdates = true;
            selection.addLayerChangedDelegate (this);
        }

        ~MainPlacementTool() override
        {
            selection.removeLayerChangedDelegate (this);
            layersController = nullptr;
        }

    private:
        StackSelection selection;
    };
}

std::unique_ptr<KvTool> VeltraStudioAppComponent::createPlacementTool()
{
    return std::make_unique<MainPlacementTool> (*this);
}
