#pragma once

#include "render/VeltraAssemblyRender_Photographer.h"

namespace VeltraAssemblyRender
{
    /** What a ray of the box scene meets first. */
    struct SceneHit
    {
        static constexpr int nothing = -1, layerFace = 0, table = 1, backdrop = 2, triangle = 3;
        static constexpr double noHit = 1e30;

        double t = noHit;
        VeltraRenderVector point;
        /** Unit, in scene coordinates. */
        VeltraRenderVector normal;
        /** The layer met (kind layerFace), else null. */
        const PreparedLayer* layer = nullptr;
        int kind = nothing;
        /** A triangle's material (kind triangle only). */
        VeltraRenderVector colour;
        bool paper = false;
    };

    //==============================================================================
    /**
        Drops the triangles no ray could meet (no area, or a coordinate that is not a
        number), then arranges the rest in the box scene's hierarchy of bounding boxes,
        reordering the triangle list. Without triangles the hierarchy stays empty.
    */
    void buildMeshHierarchy (Photographer& mesh);

    /**
        Builds the subtree over triangles [first, first + count) by median splits along
        the centroids' widest axis, leaves of at most 4 triangles; returns its node's index.
    */
    int buildBvh (Photographer& mesh, int first, int count);

    /** Leaves of the hierarchy hold at most this many triangles. */
    constexpr int maxTrianglesPerLeaf = 4;

    /**
        Fills the scene's designRuns and propRuns from its layers; once every layer is in
        place, as the rays test the layers through them.
    */
    void indexLayerRuns (Photographer& scene);

    //==============================================================================
    /** Whether some layer lies on the segment from origin along the unit direction up to tmax. */
    bool layersOccluded (const Photographer& scene, VeltraRenderVector origin, VeltraRenderVector direction,
                         double tmax) noexcept;

    /**
        The ray against the mesh within 1e-4 < t < tmax. Without outputs (t null) it stops
        at the first triangle it accepts; with them it finds the nearest and writes its t,
        barycentric u, v and index. Masked triangles count only where their mask is opaque.
    */
    bool hitMesh (const Photographer& mesh, VeltraRenderVector origin, VeltraRenderVector direction, double tmax,
                  double* t = nullptr, double* u = nullptr, double* v = nullptr, int* triangle = nullptr) noexcept;

    /** The first thing a ray from origin along the unit direction meets in the box scene. */
    SceneHit castRay (const Photographer& scene, VeltraRenderVector origin, VeltraRenderVector direction) noexcept;

    /** Whether the segment is blocked by a layer or, once the mesh is shown, by a triangle. */
    bool segmentBlocked (const Photographer& scene, VeltraRenderVector origin, VeltraRenderVector direction,
                         double tmax) noexcept;
}
