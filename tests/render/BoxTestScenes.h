#pragma once

#include "render/VeltraAssemblyPart.h"
#include "render/VeltraBoxScene.h"

#include "RenderTestScenes.h"

#include <vector>

/** Assembled boxes built by hand for the box scene's tests and benchmarks. */
namespace BoxTestScenes
{
    inline VeltraAssemblyPart slab (int kind, const juce::Path& outline, double front, double back,
                                    juce::Colour colour = juce::Colour (0xffc89b6a))
    {
        VeltraAssemblyPart p;
        p.kind = kind;
        p.outline = outline;
        p.fill = juce::FillType (colour);
        p.front = front;
        p.back = back;
        return p;
    }

    /** A closed box w x h with walls t thick: a back panel, then sheets with a window each, stacked from
        the light space on, with a spacer gap between them; the four walls last. */
    inline std::vector<VeltraAssemblyPart> box (double w, double h, int sheets, double t = 3.0,
                                                double lightSpace = 20.0, double spacer = 3.0, bool walls = true)
    {
        using RenderTestScenes::rectangle;
        std::vector<VeltraAssemblyPart> parts;
        parts.push_back (slab (0, rectangle (t, t, w - 2 * t, h - 2 * t), 0.0, t, juce::Colours::white));

        auto z = t + lightSpace;

        for (int i = 0; i < sheets; ++i)
        {
            auto sheet = rectangle (t, t, w - 2 * t, h - 2 * t);
            sheet.setUsingNonZeroWinding (false);
            const auto inset = (0.15 + 0.02 * (i % 10)) * std::min (w, h);
            sheet.addEllipse ((float) inset + (float) t, (float) inset + (float) t,
                              (float) (w - 2 * inset - 2 * t), (float) (h - 2 * inset - 2 * t));
            parts.push_back (slab (0, sheet, z, z + t, juce::Colour (0xffd0a070).withRotatedHue (0.03f * (float) i)));
            z += t + spacer;
        }

        const auto depth = z;

        if (walls)
        {
            parts.push_back (slab (1, rectangle (0, 0, w, t), 0.0, depth));
            parts.push_back (slab (1, rectangle (0, h - t, w, t), 0.0, depth));
            parts.push_back (slab (1, rectangle (0, t, t, h - 2 * t), 0.0, depth));
            parts.push_back (slab (1, rectangle (w - t, t, t, h - 2 * t), 0.0, depth));
        }

        return parts;
    }

    /** A lit scene: the main light space in front of the back panel. */
    inline VeltraBoxScene litScene (double t = 3.0, double lightSpace = 20.0)
    {
        VeltraBoxScene scene;
        scene.lightGaps = { { t, t + lightSpace, 0.0 } };
        scene.glowGaps = scene.lightGaps;
        return scene;
    }

    inline VeltraLeftoverPiece leftover (const juce::Path& outline, double thickness,
                                         juce::Colour colour = juce::Colour (0xffb08050))
    {
        VeltraLeftoverPiece piece;
        piece.outline = outline;
        piece.colour = colour;
        piece.fill = juce::FillType (colour);
        piece.thickness = thickness;
        return piece;
    }
}
