#pragma once

#include "design/VeltraDesign.h"
#include "design/VeltraSheetResult.h"
#include "design/VeltraTextDesign.h"

/**
    Operations that move, mirror and resize a whole design, and the design made from a text
    sheet.
*/
namespace VeltraDesignGeometry
{
    /** Sheet sizes outside this range are ignored by resize (millimetres). */
    constexpr double minSheetSide = 1.0;
    constexpr double maxSheetSide = 10000.0;

    /**
        Moves every item, bridge and opening: a point p goes to (p - origin) x scale + origin
        + offset, all in sheet fractions; item sizes are multiplied by scale.
    */
    void transform (VeltraDesign& design, juce::Point<float> scale, juce::Point<float> origin,
                    juce::Point<float> offset);

    /**
        Mirrors the design left to right (horizontal) or top to bottom, with its sheet result
        and its boundary. Flipping twice in the same direction restores the design.
    */
    void flip (VeltraDesign& design, bool horizontal, VeltraSheetResult& result);

    /**
        Gives the sheet a new size. Items, bridges and openings stretch with it (they are in
        sheet fractions); borders and the bridge width follow the smaller axis ratio. Sizes
        outside 1..10000 mm and the same size change nothing.
    */
    void resize (VeltraDesign& design, double newWidthMM, double newHeightMM,
                 VeltraSheetResult* result = nullptr);

    /** A design made from a text sheet: one Text item, then one Shape item per opening. */
    VeltraDesign designFromTextSheet (const VeltraTextDesign& textDesign, juce::Colour colour,
                                      double widthMM, double heightMM);
}
