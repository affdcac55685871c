#pragma once

#include <juce_graphics/juce_graphics.h>

struct VeltraDesign;

/**
    The material surface of a design's sheet as the export draws it: its wood picture
    stretched over the sheet rectangle (in sheet millimetres, with the design's flips),
    mapped by the transform, or its flat colour.
*/
juce::FillType sheetSurfaceFill (const VeltraDesign& design, const juce::AffineTransform& sheetToTarget);
