#pragma once

#include "export/VeltraBoxPictureOptions.h"
#include "export/VeltraExportView.h"
#include "render/VeltraAssemblyPart.h"
#include "render/VeltraBoxScene.h"

#include <vector>

/**
    The parts of the papercut lightbox picture: the project's paper layers (the Background
    first) on foam in a shadow-box frame. Fills the scene the renderer reads (room, view,
    lights in the foam gaps, paper leftovers and the table's wood). Empty when there is no
    layer to frame; the scene then holds only its option fields.
*/
std::vector<VeltraAssemblyPart> papercutBoxParts (const VeltraExportView& view, const VeltraBoxPictureOptions& options,
                                                  VeltraBoxScene& scene);
