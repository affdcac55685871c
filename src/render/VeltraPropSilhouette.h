#pragma once

#include "render/VeltraShapeFill.h"

/**
    A garment cut from fabric of the given colour (always opaque) with the picture printed on
    its chest, w x h mm, and a darker seam along the neckline: the prop an image transfer is
    pictured on. The garment's size follows the print, which never takes more than 46 % of it
    across or 62 % of it down. A null picture gives plain fabric.
*/
VeltraShapeFill drawPropSilhouette (const juce::Image& picture, juce::Colour fabric, double printWidth, double printHeight);

namespace VeltraPropSilhouette
{
    /** The garment's unit in millimetres for a print of w x h mm. */
    double unitFor (double printWidth, double printHeight);

    /** The garment's outline for a unit S. */
    juce::Path outline (double S);
}
