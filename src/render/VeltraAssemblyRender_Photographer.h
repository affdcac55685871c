#pragma once

#include "render/VeltraAssemblyRender.h"
#include "render/VeltraBoxScene.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace VeltraAssemblyRender
{
    /**
        A flat grid of texels on one face of the box scene that light is baked into.
        Texel (i, j) has its centre at origin + axisU (i + 0.5) cell + axisV (j + 0.5) cell.
    */
    struct LightPanel
    {
        VeltraRenderVector origin;
        VeltraRenderVector axisU, axisV;
        /** The side of the face that receives and shows light. */
        VeltraRenderVector normal;
        double cell = 1.0;
        int columns = 2, rows = 2;
        bool table = false;
        /** columns x rows entries, row after row; 1 where the texel lies on material. */
        std::vector<std::uint8_t> mask;
        /**
            R, G, B per texel, filled by the bake: direct light, the bounced light the
            photograph reads, and the gathering passes' working buffer.
        */
        std::array<std::vector<float>, 3> buffers;
        /**
            1 where the camera may see the texel, straight or mirrored in the table; empty
            when every texel counts as seen. The last gathering pass gathers only these in
            full: the photograph reads the others only through its own rare bounce rays.
        */
        std::vector<std::uint8_t> shown;
    };

    /** A flat rectangle that emits on one side; a sample (a, b) in 0 ... 1 lies at centre + U sizeU (a - 0.5) + V sizeV (b - 0.5). */
    struct AreaLight
    {
        VeltraRenderVector centre;
        VeltraRenderVector normal;
        VeltraRenderVector axisU, axisV;
        double sizeU = 0.0, sizeV = 0.0;
        /** The power of the emitter's cosine; 1 is an even emitter. */
        double exponent = 1.0;
        double power = 1.0;
        /** Set on the lights of the main light space. */
        bool main = false;
        /** The geometric factor the power was normalised with. */
        double reference = 1.0;
    };

    /** A square lamp; its half axes are already scaled by the lamp's half size. */
    struct SquareLight
    {
        VeltraRenderVector centre;
        VeltraRenderVector halfU, halfV;
        VeltraRenderVector normal;
        VeltraRenderVector radiance;
        double area = 1.0;
    };

    /** One LED strip: its lights in ledLights. */
    struct LedRun
    {
        int first = 0, count = 0;
    };

    /** A triangle of the table dressing: wood shavings and chips, curled paper and snippets. */
    struct MeshTriangle
    {
        VeltraRenderVector vertex;
        /** The other two corners minus the first. */
        VeltraRenderVector edge1, edge2;
        VeltraRenderVector normals[3];
        /** Wood grain coordinate per corner; zero for paper. */
        float grain[3] = {};
        /** Linear RGB. */
        float colour[3] = {};
        bool paper = false;
        /** Index into meshMasks, -1 for none. */
        int mask = -1;
        /** (u, v) per corner in the mask's pixels; zero without a mask. */
        float maskCoordinates[3][2] = {};
    };

    /** The outline of one curled paper piece at its own resolution: alpha, rows top to bottom. */
    struct MeshMask
    {
        int width = 0, height = 0;
        std::vector<std::uint8_t> alpha;
    };

    /** A node of the mesh's box hierarchy; node 0 is the root. */
    struct BvhNode
    {
        double minX = 0.0, minY = 0.0, minZ = 0.0, maxX = 0.0, maxY = 0.0, maxZ = 0.0;
        /** Child node indices; -1 in a leaf. */
        int left = -1, right = -1;
        /** A leaf's run of triangles; 0 and 0 in an inner node. */
        int first = 0, count = 0;
    };

    /**
        The box scene: the assembled box on a table in a room, with its lights, light-map
        panels, table dressing and camera. Lengths are millimetres of the design; x right,
        y down (up is -y), z from the back of the box towards the camera.
    */
    struct Photographer
    {
        /** The selected parts, then the flat leftover pieces. */
        std::vector<PreparedLayer> layers;
        std::vector<LightPanel> panels;
        int tablePanel = -1;
        /** Layers from this index on are leftover pieces, guarded by propBounds. */
        int firstPropLayer = -1;
        /** minX, minY, minZ, maxX, maxY, maxZ of the flat leftover pieces. */
        double propBounds[6] = {};
        /** Boxes over the layers before firstPropLayer and over those from it on; made by indexLayerRuns. */
        LayerRuns designRuns, propRuns;
        const float* srgbToLinear = nullptr;
        /** Most distances of the scene are multiples of this unit. */
        double sceneUnit = 1.0;
        double tableY = 0.0;
        /** The room's back wall. */
        double backdropZ = 0.0;
        VeltraRenderVector backdropColour;
        VeltraRenderVector skyRadiance;
        int tableTextureWidth = 0, tableTextureHeight = 0;
        /** Linear RGB, 3 floats per pixel, rows top to bottom. */
        std::vector<float> tableTexture;
        bool workbench = false;
        bool meshVisible = false;
        /** The part of the back wall the camera sees; workbench only. */
        double backdropCentreX = 0.0, backdropHalfWidth = 1.0, backdropHeight = 1.0;
        double tableRoughness = 0.06;
        std::vector<MeshMask> meshMasks;
        std::vector<MeshTriangle> triangles;
        std::vector<BvhNode> bvhNodes;
        /** The union of the selected parts' outline bounds; partsMaxZ is their largest back, at least 0. */
        double partsMinX = 0.0, partsMinY = 0.0, partsMaxX = 0.0, partsMaxY = 0.0, partsMaxZ = 0.0;
        std::vector<AreaLight> ledLights;
        std::vector<LedRun> ledRuns;
        VeltraRenderVector ledColour;
        /** Set by the bake. */
        double ledScale = 0.0;
        SquareLight roomLight;
        std::array<SquareLight, 16> innerLights {};
        int innerLightCount = 1;
        double falloffExponent = 2.0;
        double cosineExponent = 1.0;
        double brightnessTarget = 1.0;
        /** Chosen by the bake from glowCandidates. */
        AreaLight glowLight { {}, {}, {}, {}, 0.0, 0.0, 1.0, 1.0, true, 1.0 };
        bool glowChosen = false;
        /** The lights that throw the box's glow onto the table. */
        std::vector<AreaLight> glowCandidates;
        double tableReflection = 1.0;
        double innerSpread = 1.0;
        double shadowStrength = 1.0;
        double tableShadowStrength = 0.0;
        VeltraRenderVector eye, forward, right, up;
        double tanHalfWidth = 1.0, tanHalfHeight = 1.0;
        double aperture = 0.0;
        double focusDistance = 1.0;
        double exposure = 1.0;
        /** The light buffer's size. */
        int imageWidth = 0, imageHeight = 0;
        /** Samples per pixel along each axis of the photograph. */
        int samplesPerAxis = 8;
        /** Rays per texel of the bake's final gathering pass. */
        int bakeSamples = 96;

        /**
            Stores the light of the LEDs, the table glow, the room and four bounces between
            the layers in the panels' buffers; fills ledScale, glowLight and glowChosen.
            The same scene always bakes to the same buffers, on any number of threads.
            progress, when given, hears the gathering rows as one pass.
        */
        void bake (VeltraRenderProgress* progress = nullptr);
    };

    //==============================================================================
    /**
        The box scene: the assembled parts standing on a table in a room, with the lights,
        camera and table dressing the scene asks for. pixelSize is the picture's longer
        side, samples the photograph's samples per axis; preview halves the bake's work.
        Null when no part has an outline and a depth.
    */
    std::shared_ptr<Prepared> prepareBox (const std::vector<VeltraAssemblyPart>& parts, const VeltraBoxScene& scene,
                                          int pixelSize, int samples, bool preview);

    /** Appends a panel of at least 2 x 2 cells covering width x height, every texel solid; returns its index. */
    int addLightPanel (Photographer& photographer, VeltraRenderVector origin, VeltraRenderVector axisU,
                       VeltraRenderVector axisV, VeltraRenderVector normal, double cell, double width, double height);

    /** The raster's coverage at pixel coordinates, bilinear, 0 ... 1, pixel centres at +0.5, 0 outside. */
    double coverageAt (const Raster& raster, double px, double py) noexcept;

    /**
        Splits an LED strip of the given length from origin along direction into lights
        (style 1 pucks, otherwise a smooth strip) and records them as one run.
    */
    void appendLedRun (int style, Photographer& photographer, VeltraRenderVector origin, VeltraRenderVector direction,
                       VeltraRenderVector normal, double length, double breadth);

    /** Appends a wood triangle of the dressing: no mask, not paper. */
    void appendMeshTriangle (Photographer& photographer,
                             VeltraRenderVector v0, VeltraRenderVector v1, VeltraRenderVector v2,
                             VeltraRenderVector n0, VeltraRenderVector n1, VeltraRenderVector n2,
                             float f0, float f1, float f2, VeltraRenderVector colour);

    /** Where a shaving or chip may lie on the table, and how high it piles there. */
    struct TableSpot
    {
        bool found = false;
        /** On the table top: y is tableY. */
        VeltraRenderVector spot;
        double pile = 0.0;
    };

    /**
        Up to 14 tries for a spot of the given radius the camera sees, off the box; a share
        of the tries lands anywhere, the rest in the two heaps. Advances the dressing's state.
    */
    TableSpot pickTableSpot (double radius, double uniformShare, bool allowFront, std::uint32_t& state,
                             const Photographer& photographer);
}
