#pragma once

#include "render/VeltraAssemblyRender_Photographer.h"

/*
    The steps of prepareBox, each in the file of its concern; they share the sizes that
    the preparation measures first.
*/
namespace VeltraAssemblyRender
{
    /** One room of the box scene: lamp, sky and back wall. */
    struct RoomPreset
    {
        /** Towards the lamp; not unit length. */
        VeltraRenderVector direction;
        double size, lamp, sky, exposure;
        VeltraRenderVector lampColour, skyColour, wallColour;
    };

    /** Dark studio, bright studio, dark workbench, bright workbench. */
    const RoomPreset& roomPreset (int index) noexcept;

    /** The lamp's light on a level surface of the dark studio, which the table glow is measured against. */
    constexpr double darkStudioLevelLight = 0.24077763890477066;

    /** What the preparation measures before it builds anything. */
    struct BoxSizes
    {
        /** The usable parts, in list order. */
        std::vector<const VeltraAssemblyPart*> parts;
        juce::Rectangle<float> bounds;
        /** The union of the walls' outlines and their thickness (the smallest short side). */
        bool hasWalls = false;
        juce::Rectangle<float> wallBounds;
        double wallThickness = 0.0;
        double maxBack = 0.0;
        int pixelSize = 64;
        bool preview = false;
        /** Raster pixels per mm, and the side of a panel cell in mm. */
        double rasterResolution = 2.0;
        double cell = 1.0;
        /** How much coarser than the scene unit asks the picture's size makes every texel. */
        double texelCoarsening = 1.0;
        /** The camera's target and distance, which the room lights use. */
        VeltraRenderVector target;
        double distance = 1.0;
        /** The camera's yaw and pitch in radians. */
        double yaw = 0.0, pitch = 0.0;
        int preset = 0;
    };

    /** The usable parts and their measures; false when nothing can be shown. */
    bool measureBoxParts (const std::vector<VeltraAssemblyPart>& parts, BoxSizes& sizes);

    void addBoxLayers (Photographer& photographer, const BoxSizes& sizes);
    /** Clears the mask of a panel laid over the raster's corner wherever the texel centre's coverage is below one half. */
    void maskPanelByRaster (LightPanel& panel, const Raster& raster);
    void addTablePanel (Photographer& photographer, const BoxSizes& sizes);
    void fillTableTexture (Photographer& photographer, const juce::Image& wood);
    void addBoxLights (Photographer& photographer, const VeltraBoxScene& scene, const BoxSizes& sizes);
    void applySceneSettings (Photographer& photographer, const VeltraBoxScene& scene);
    void aimBoxCamera (Photographer& photographer, const VeltraBoxScene& scene, BoxSizes& sizes);
    void addRoomLights (Photographer& photographer, const VeltraBoxScene& scene, const BoxSizes& sizes);

    /**
        Fills every panel's shown texels from the aimed camera: a layer's panel when it faces
        the lens or its mirror image under the table, the table's texels whose neighbourhood
        lies in the picture.
    */
    void markShownTexels (Photographer& photographer);

    /** Where one piece of the table dressing was put, and the margin it kept from the box. */
    struct DressingSpot
    {
        enum Kind { offcut, shaving, chip, paper, snippet };

        Kind kind = offcut;
        double x = 0.0, z = 0.0;
        double margin = 0.0;
    };

    /** Flat offcuts, the workbench (wall, shavings, chips), curled paper and snippets; records each spot when asked. */
    void dressTable (Photographer& photographer, const VeltraBoxScene& scene, const BoxSizes& sizes,
                     std::vector<DressingSpot>* spots);

    /** prepareBox, also telling where each piece of the table dressing went. */
    std::shared_ptr<Prepared> prepareBox (const std::vector<VeltraAssemblyPart>& parts, const VeltraBoxScene& scene,
                                          int pixelSize, int samples, bool preview, std::vector<DressingSpot>* spots);
}
