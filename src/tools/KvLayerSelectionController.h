#pragma once

class Layer;
class LayerChangedDelegate;

/**
    What the layer-spread placement tool asks of whoever owns the layer selection (the
    layers panel's controller): the tool selects layers through it and removes them
    through it, and is told of every change as its LayerChangedDelegate.
*/
class KvLayerSelectionController
{
public:
    virtual ~KvLayerSelectionController() = default;

    /** Selects the layer, adding to the selection when add is set; null selects none
        (add then keeps the selection). Delegates hear of it afterwards. */
    virtual void selectLayer (Layer* layer, bool add) = 0;

    /** Removes every selected layer but the background, as the panel's remove button does. */
    virtual void removeSelectedLayers() = 0;

    virtual void addLayerChangedDelegate (LayerChangedDelegate* delegate) = 0;
    virtual void removeLayerChangedDelegate (LayerChangedDelegate* delegate) = 0;
};
