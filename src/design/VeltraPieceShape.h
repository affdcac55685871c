#pragma once

#include "foundation/KvPlacement.h"

#include <juce_graphics/juce_graphics.h>

class Layer;

/** One coloured piece of a design layer. */
struct VeltraPieceShape
{
    Layer* source = nullptr;        // the sub-layer the piece came from; not owned
    KvPlacement placement;          // on the canvas
    juce::Path outline;
    juce::Colour colour;
    juce::int32 visible = 1;        // the source layer was visible
    float opacity = 1.0f;           // the source layer's opacity
};
