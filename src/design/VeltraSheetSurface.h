#pragma once

#include "design/VeltraDesign.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/*
    The picture of a sheet's material: its wood texture tiled at the cutter's pixel pitch, or
    its plain colour, tinted and given a fine seeded relief. Every step caches its result in
    the design, keyed by exactly what it depends on, so repainting an unchanged sheet is free.
*/

/** Surface and scaled-texture sizes in pixels; the texture sizes are 0 without wood. */
struct VeltraSurfaceSize
{
    int width = 1, height = 1;
    int textureWidth = 0, textureHeight = 0;

    bool operator== (const VeltraSurfaceSize& o) const noexcept
    {
        return width == o.width && height == o.height && textureWidth == o.textureWidth && textureHeight == o.textureHeight;
    }
};

/** Source pixels and weights of one output pixel of a resampling. */
struct VeltraResampleTaps
{
    std::vector<int> first;         // per output: index of its first tap; one more entry marks the end
    std::vector<int> index;         // source pixel, already wrapped into 0 .. n - 1
    std::vector<float> weight;
};

/** Sheet surface pitches and limits. */
namespace VeltraSurfaceConstants
{
    constexpr double woodPitchMM = 0.0975;
    constexpr double plainPitchMM = 0.15;
    constexpr double pixelLimit = 4000000.0;
    constexpr double reliefBaseCellMM = 0.15;
    constexpr double reliefModulationCellMM = 24.0;
    constexpr int reliefOctaves = 8;
}

/** Loads the texture of that name into the design; an empty name just switches wood off. */
bool loadSheetWood (VeltraDesign& design, const juce::String& woodName);

VeltraSurfaceSize surfaceRasterSize (const VeltraDesign& design);

/** The surface key of the design's current material settings. */
juce::String sheetSurfaceKey (const VeltraDesign& design);

/** The surface picture (ARGB), or a null image when a plain colour fill is all there is. */
juce::Image sheetSurfaceImage (VeltraDesign& design);

/** The fill that paints the sheet, given the transform from sheet millimetres to the target. */
juce::FillType renderSheetSurface (VeltraDesign& design, const juce::AffineTransform& sheetToTarget);

/** Fills a path in sheet millimetres with the sheet's material; the context's state is kept. */
void fillSheetSurface (VeltraDesign& design, juce::Graphics& g, const juce::Path& path,
                       const juce::AffineTransform& sheetToTarget);

/** The source scaled to fullWidth x fullHeight with wrap-around, of which the top-left
    cropWidth x cropHeight are computed. */
juce::Image tiledResample (VeltraDesign& design, const juce::Image& source, int fullWidth, int fullHeight,
                           int cropWidth, int cropHeight);

/** Taps for scaling n source pixels to m, for the first outputCount outputs. */
VeltraResampleTaps resampleTaps (int n, int m, int outputCount);

/** The texture turned a quarter clockwise when the grain runs horizontally, else the texture. */
juce::Image grainRotatedWood (VeltraDesign& design, const juce::Image& texture);

/** Mean of red + green + blue over the texture (0..765); 382.5 for none. */
double woodMeanBrightness (VeltraDesign& design, const juce::Image& texture);

/** The 8-bit relief of the sheet at width x height pixels: mean 128, deviation 36.7. */
juce::Image sheetReliefImage (VeltraDesign& design, int width, int height);

/** The relief's cache key. */
juce::String sheetReliefKey (const VeltraDesign& design, int width, int height);

/** One relief pass on a channel value v for relief value j at a strength (0..1). */
int reliefAdjusted (int v, int j, double strength) noexcept;
