/*
 * Builds the layers panel, giving it the layer manager and this component as callback, and finds
 * it again by casting layerContainer, which yields null without a layout or for another panel
 * type.
 */
#include "app/GenericAppComponent.h"

#include "inspector/LayerController.h"
#include "layers/LayerControllerDelegate.h"
#include "layers/LayerManager.h"

KvComponent* GenericAppComponent::createLayersPanel()
{
    auto* panel = new LayerController();
    panel->setLayerManager (layerManager.get());
    panel->setLayerCallback (this);
    panel->setDelegate (dynamic_cast<LayerControllerDelegate*> (this));
    panel->layerLimit = getMaximumLayerCount();
    return panel;
}

LayerController* GenericAppComponent::getLayersPanel() const noexcept
{
    return dynamic_cast<LayerController*> (layerContainer);
}
