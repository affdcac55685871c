#pragma once

/** Told by the layers panel's controller whenever the layers or their selection change. */
class LayerChangedDelegate
{
public:
    virtual ~LayerChangedDelegate() = default;

    virtual void layerChanged() = 0;
};
