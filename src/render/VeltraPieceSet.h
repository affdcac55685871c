#pragma once

#include "render/VeltraShapeFill.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The cut pieces of one material, as the flat-lay picture lays them out on a table. */
struct VeltraPieceSet
{
    /** The material's name, as the picture's file name shows it. */
    juce::String title;
    std::vector<VeltraShapeFill> pieces;
    double thickness = 3.0;
    /** The wood the table's planks are made of; null for a plain brown wood. */
    juce::Image tablePicture;
    /** 0 wooden table before a wall, 1 the same with a dark mat, 2 plain light table, 3 painted landscape. */
    int tableStyle = 0;
    /** 0 relief from the print with a slight sheen, 1 smooth with a sharp sheen, 2 woven. */
    int surfaceKind = 0;
    /** When not fully transparent, every cut edge shows this colour, flat. */
    juce::Colour pieceColour { 0x00000000 };
    /** Picture margin as a share of the view; 0 or less takes the table style's own. */
    double margin = 0.0;
    /** Varies the painted landscape. */
    int seed = 0;
};
