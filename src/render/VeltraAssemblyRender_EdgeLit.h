#pragma once

#include "render/VeltraEdgeLitScene.h"

#include <vector>

namespace VeltraAssemblyRender
{
    /**
        The photo of an edge-lit sign: the panels standing one behind the other, each glowing
        in the LED colour where its artwork is, on the LED base (or a dark stand) and a dark
        table that mirrors the glow. The picture is size wide (64 ... 8192) and two thirds as
        tall. Null when there are no layers or the outline has no area.
    */
    juce::Image edgeLitPhoto (const VeltraEdgeLitScene& scene, int size);

    enum class CoverageMode { fill, rim };

    /**
        The coverage (0 ... 1) of a path drawn through a transform into a width x height
        picture, row after row: filled, or its outline stroked max (0.45 m, 1.2) pixels wide.
        Gives the pixel rectangle outside which every value is 0.
    */
    juce::Rectangle<int> panelCoverage (std::vector<float>& coverage, int width, int height, const juce::Path& path,
                                        const juce::AffineTransform& transform, CoverageMode mode, double m);

    /** Where edgeLitPhoto puts things: the picture, the base (or stand) E x F mm, the scale m in
        pixels per mm, the table line yT, the panels' bottom yB and each panel, rearmost first. */
    struct EdgeLitLayout
    {
        struct Panel
        {
            juce::AffineTransform transform;
            double scale = 0.0;
            double brightness = 0.0;
        };

        int width = 0, height = 0;
        bool hasBase = false;
        double E = 0.0, F = 0.0, m = 0.0, yT = 0.0, yB = 0.0, cx = 0.0;
        std::vector<Panel> panels;
    };

    /** The layout of a scene's photo at a requested size; no panels when there is no photo. */
    EdgeLitLayout edgeLitLayout (const VeltraEdgeLitScene& scene, int size);
}
