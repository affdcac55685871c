#include "app/VeltraStudioAppComponent.h"

#include "inspector/LayerController.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "widgets/popups/KvPopoverComboBox.h"

void VeltraStudioAppComponent::layerSelected (Layer* layer)
{
    // A click on the row already selected keeps the controls as they are.
    if (! showsControlsOf (layer))
        showLayerControls (layer);
}

void VeltraStudioAppComponent::fillAddLayerPopover (KvPopoverComboBox* popover)
{
    if (popover != nullptr)
        fillAddLayerMenu (*popover);
}

void VeltraStudioAppComponent::addLayerChosen (KvPopoverComboBox*, int index)
{
    const auto& categories = getCategories();

    if (workingImage() == nullptr || categories.empty() || index < 0 || index >= (int) categories.front().effects.size())
        return;

    // A new design is made in the Sheet Editor; Apply adds it as a layer.
    if (index == 0)
    {
        if (! isNewProjectWizardShowing())
            showDesignEditor (nullptr);

        return;
    }

    auto* layer = makeEffectLayer (*categories.front().effects[(size_t) index]).release();

    if (auto* panel = getLayersPanel())
    {
        // The panel lists it above the selection, selects it and takes the undo snapshot.
        panel->addLayer (layer, -1);
    }
    else
    {
        layerManager->insertLayer (layer);
        layerManager->selectLayer (layer, true);
        showLayerControls (layer);
        cacheUndo();
    }

    layer->setNeedsRender (true);
    layerManager->invalidateFrom (layer, true);
}

void VeltraStudioAppComponent::resetLayersToDefaults()
{
    if (workingImage() == nullptr)
        return;

    // Pending edits go into their own step first, so the reset can be undone to them.
    flushPendingEditsToUndo();
    showLayerControls (nullptr);
    setCurrentTool (nullptr);
    layerManager->selectLayer (nullptr, true);
    layerManager->removeAllLayers (false, true);
    addDefaultLayer();

    if (auto* panel = getLayersPanel())
        panel->updateComponent();

    layerManager->invalidateAll();
    layerManager->requestRender (nullptr);
    cacheUndo();
}
