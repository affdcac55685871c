#pragma once

#include "laser/VeltraLaserSheetSource.h"

#include <vector>

class LayerManager;

/** The sheets the laser is offered: one per design layer of the stack. */
namespace VeltraLaserSheetSources
{
    /** Lets every design layer finish its deferred change; true when any was pending,
        so the caller takes one undo snapshot. */
    bool finishPendingChanges (const LayerManager& layers);

    /** One source per Design layer, from the top of the stack down to the layer above
        the source picture: the topmost sheet first. */
    std::vector<VeltraLaserSheetSource> fromLayers (const LayerManager& layers);
}
