#pragma once

#include "layers/Layer.h"

/** A layer that can live inside another layer. */
class SubLayer : public Layer
{
public:
    using Layer::Layer;

    /** The parent's placement moved from oldPlacement to newPlacement; the sub-layer follows. */
    virtual void applyGroupPlacementChange (const KvPlacement& newPlacement, const KvPlacement& oldPlacement) = 0;
};
