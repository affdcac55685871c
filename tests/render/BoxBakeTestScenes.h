#pragma once

#include "render/VeltraAssemblyRender_Photographer.h"
#include "render/VeltraAssemblyRender_BoxSteps.h"

#include "render/RenderTestScenes.h"

#include <cmath>
#include <memory>

/**
    Box scenes for the bake's tests and benchmark: prepared as the application prepares
    them, then given coarser panels (few texels) and lights set by hand, so that a test
    knows every light in the scene.
*/
namespace BoxBakeTestScenes
{
    using Vector = VeltraRenderVector;
    using namespace VeltraAssemblyRender;
    using RenderTestScenes::rectangle;

    /**
        A 30 x 20 mm box: a back panel, a sheet with a window, a front sheet with a window
        and, when asked for, four walls from the back panel to the front.
    */
    inline std::vector<VeltraAssemblyPart> smallBox (bool walls)
    {
        using RenderTestScenes::part;
        const juce::FillType wood (juce::Colour (0xffc8a070)), blue (juce::Colour (0xff4070b0));
        juce::Path window;
        window.addEllipse (8, 5, 14, 10);

        std::vector<VeltraAssemblyPart> parts {
            part (0, rectangle (0, 0, 30, 20), wood, 0, 3),
            part (0, RenderTestScenes::withOpenings (rectangle (0, 0, 30, 20), window), blue, 20, 23),
            part (0, RenderTestScenes::withOpenings (rectangle (0, 0, 30, 20), rectangle (5, 4, 20, 12)), wood, 35, 38),
        };

        if (walls)
        {
            parts.push_back (part (1, rectangle (0, -3, 30, 3), wood, 3, 38));
            parts.push_back (part (1, rectangle (0, 20, 30, 3), wood, 3, 38));
            parts.push_back (part (1, rectangle (-3, 0, 3, 20), wood, 3, 38));
            parts.push_back (part (1, rectangle (30, 0, 3, 20), wood, 3, 38));
        }

        return parts;
    }

    /** Rebuilds every panel over the same face with the given cell, masks of sheets redrawn. */
    inline void coarsenPanels (Photographer& scene, double cell, double tableCell)
    {
        for (auto& panel : scene.panels)
        {
            const auto c = panel.table ? tableCell : cell;
            panel.columns = std::max (2, (int) std::ceil (panel.columns * panel.cell / c));
            panel.rows = std::max (2, (int) std::ceil (panel.rows * panel.cell / c));
            panel.cell = c;
            const auto texels = (size_t) panel.columns * (size_t) panel.rows;
            panel.mask.assign (texels, 1);

            for (auto& buffer : panel.buffers)
                buffer.assign (texels * 3, 0.0f);
        }

        for (const auto& layer : scene.layers)
            if (! layer.hasEdge && layer.laidFlat == 0 && layer.raster != nullptr)
                for (int slot = 0; slot < 2; ++slot)
                    if (layer.panels[slot] >= 0)
                        maskPanelByRaster (scene.panels[(size_t) layer.panels[slot]], *layer.raster);

        markShownTexels (scene);
    }

    inline SquareLight lampAbove (Vector centre, double half, Vector radiance)
    {
        SquareLight lamp;
        lamp.centre = centre;
        lamp.halfU = { half, 0, 0 };
        lamp.halfV = { 0, 0, half };
        lamp.normal = { 0, 1, 0 };
        lamp.radiance = radiance;
        lamp.area = 4 * half * half;
        return lamp;
    }

    /** A light under the top wall at depth z, shining down, main or not. */
    inline AreaLight stripUnderTop (double x, double z, double length, bool main)
    {
        AreaLight light;
        light.centre = { x, 1.2, z };
        light.normal = { 0, 1, 0 };
        light.axisU = { 1, 0, 0 };
        light.axisV = { 0, 0, 1 };
        light.sizeU = length;
        light.sizeV = 3;
        light.exponent = 1;
        light.power = main ? 1.0 : 0.4;
        light.main = main;
        return light;
    }

    /**
        The small box prepared for a preview at the given cells, with a room lamp above,
        one inner light, a sky, and (with walls) three main LED lights under the top wall
        of the back light space plus one glow candidate under it at the front.
    */
    inline std::shared_ptr<Prepared> smallBakeScene (bool walls, double cell = 4.0, double tableCell = 20.0,
                                                     std::vector<VeltraAssemblyPart> parts = {})
    {
        if (parts.empty())
            parts = smallBox (walls);

        auto prepared = prepareBox (parts, VeltraBoxScene(), 200, 2, true);

        if (prepared == nullptr)
            return prepared;

        auto& scene = *prepared->boxScene;
        coarsenPanels (scene, cell, tableCell);
        prepareRasters (distinctRasters (scene.layers));

        for (auto& layer : scene.layers)
            layer.tint = layer.raster != nullptr ? layer.raster->meanColour : Vector { 0.5, 0.4, 0.3 };

        scene.ledLights.clear();
        scene.ledRuns.clear();
        scene.glowCandidates.clear();
        scene.ledColour = {};
        scene.skyRadiance = { 0.05, 0.05, 0.06 };
        scene.roomLight = lampAbove ({ 15, -400, 120 }, 60, { 0.02, 0.02, 0.02 });
        scene.innerLights[0] = lampAbove ({ 15, -400, 40 }, 60, { 0.02, 0.02, 0.02 });
        scene.innerLightCount = 1;

        if (walls)
        {
            scene.ledColour = { 1.0, 0.7, 0.4 };

            for (int i = 0; i < 3; ++i)
                scene.ledLights.push_back (stripUnderTop (5.0 + 10.0 * i, 11.5, 10.0, true));

            auto glow = stripUnderTop (15, 30, 20, false);
            glow.power = 50.0;
            scene.glowCandidates.push_back (glow);
        }

        return prepared;
    }
}
