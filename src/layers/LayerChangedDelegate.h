#pragma once

class Layer;

/**
    Hears that a layers panel changed its layers or its selection. The placement tools
    of the main window listen to its panel this way, to rebuild what they show.
*/
class LayerChangedDelegate
{
public:
    virtual ~LayerChangedDelegate() = default;

    /** The layer the change concerns, or null when it concerns none or several. */
    virtual void layerChanged (Layer* layer) = 0;
};
