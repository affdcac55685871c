#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/**
    A piece of leftover material lying on the table beside the box: a flat offcut when
    it has a thickness, a curling sheet of paper when it has none.
*/
struct VeltraLeftoverPiece
{
    /** Document coordinates, millimetres. */
    juce::Path outline;
    juce::Colour colour;
    juce::FillType fill;
    double thickness = 0.0;
};

/**
    What the box picture shows around the assembled box: the room, the view, the lights
    inside the box and what lies on the table. A plain value that moves as a whole; a
    caller resets one by move-assigning a default record into it.
*/
struct VeltraBoxScene
{
    /** A depth range between parts of the box that holds lights, and how far they keep from the walls. */
    struct Gap
    {
        double from = 0.0, to = 0.0, inset = 0.0;

        bool operator== (const Gap& other) const noexcept
        {
            return from == other.from && to == other.to && inset == other.inset;
        }
    };

    int brightRoom = 0;
    int angledView = 1;
    /** 0 studio table, 1 workbench, 2 leftover wood. */
    int backdrop = 0;
    int seed = 0;
    std::vector<VeltraLeftoverPiece> leftovers;
    /** 1 pucks, otherwise a smooth strip. */
    int lightStyle = 0;
    /** 0 above, 1 below, 2 all round. */
    int lightFrom = 0;
    /** The first gap is the main light space. */
    std::vector<Gap> lightGaps;
    double layerLightStrength = 1.0;
    double lightBrightness = 1.0;
    /** Where the table-glow lights sit; empty means the first light gap. */
    std::vector<Gap> glowGaps;
    double lightSpread = 0.5;
    double tableGlow = 1.0;
    double tableShadowSoftness = 0.3;
    double tableShadowStrength = 0.5;
    double shadowSoftness = 0.7;
    double shadowStrength = 1.0;
    double shadowDistance = 0.3;
    double tableReflection = 0.6;
    /** The table's wood picture; null for a plain table. */
    juce::Image tableWood;
};
