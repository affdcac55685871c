#pragma once

#include <juce_graphics/juce_graphics.h>

struct VeltraDesign;

/**
    The material surface of a design's sheet as the export draws it: the sheet's surface
    (wood, tint and relief, or its flat colour) in sheet millimetres with the design's
    flips, mapped by the transform.
*/
juce::FillType sheetSurfaceFill (const VeltraDesign& design, const juce::AffineTransform& sheetToTarget);
