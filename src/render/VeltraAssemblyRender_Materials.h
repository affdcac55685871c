#pragma once

#include "render/VeltraAssemblyRender_BoxRays.h"

namespace VeltraAssemblyRender
{
    /** The linear RGB share of light the surface a ray met reflects. */
    VeltraRenderVector surfaceAlbedo (const Photographer& scene, const SceneHit& hit) noexcept;

    /**
        The box scene's table at (x, z): planks along x cut from the table's wood picture,
        each with its own brightness, dark gaps between them and at their ends; in the
        workbench room a worn top with scratches, stains and specks.
    */
    VeltraRenderVector tableAlbedo (const Photographer& scene, double x, double z) noexcept;

    /** The workbench room's painted back wall at the scene point (x, y). */
    VeltraRenderVector workshopWallAlbedo (const Photographer& scene, double x, double y) noexcept;

    /** A dressing triangle's material at barycentric (u, v): paper plain, wood with a two-scale grain. */
    VeltraRenderVector meshTriangleColour (const MeshTriangle& triangle, double u, double v) noexcept;

    /**
        A side face of a layer at p with normal n, both in the layer's own frame: a wall's
        long faces show its edge picture, every other side the mottled cut edge, darkest
        next to the faces.
    */
    VeltraRenderVector layerSideAlbedo (const PreparedLayer& layer, VeltraRenderVector p, VeltraRenderVector n,
                                        const float* srgbToLinear) noexcept;
}
