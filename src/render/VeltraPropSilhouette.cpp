/*
 * Builds a garment shape and paints a texture for it, with the print on the chest. The points of
 * the outline and the neckline are fractions of one unit S, which unitFor derives from the print
 * size. drawPropSilhouette paints cloth, then picture, then seam into an image of E pixels per
 * millimetre, and the returned fill shrinks that image by 1/E so that it lies on the millimetre
 * outline again.
 */
#include "render/VeltraPropSilhouette.h"

#include <cmath>

namespace
{
    constexpr double maxTexturePixels = 4000.0;
    constexpr double maxPixelsPerMM = 6.0;
    constexpr double neckX0 = 0.4, neckX1 = 0.76, axisX = 0.58, neckDip = 0.19;
    constexpr double printTop = 0.24;

    juce::Path neckline (double S)
    {
        juce::Path p;
        p.startNewSubPath ((float) (neckX0 * S), 0.0f);
        p.quadraticTo ((float) (axisX * S), (float) (neckDip * S), (float) (neckX1 * S), 0.0f);
        return p;
    }

    float f (double v) { return (float) v; }
}

double VeltraPropSilhouette::unitFor (double printWidth, double printHeight)
{
    // NaN or infinity becomes 0 here, so the largest of the three falls back to the 1.0 floor. A
    // 230 x 155 mm print gives 230 / 0.46 = 500 against 155 / 0.62 = 250, so S is 500.
    const auto safe = [] (double v) { return std::isfinite (v) ? v : 0.0; };
    return std::max ({ 1.0, safe (printWidth) / 0.46, safe (printHeight) / 0.62 });
}

juce::Path VeltraPropSilhouette::outline (double S)
{
    // The neckline ends at its right side, so the points carry on from there round to the left
    // shoulder, and closing the path leads back to its start.
    juce::Path p = neckline (S);
    p.lineTo (f (0.98 * S), f (0.06 * S));
    p.lineTo (f (1.16 * S), f (0.31 * S));
    p.lineTo (f (1.03 * S), f (0.43 * S));
    p.lineTo (f (0.94 * S), f (0.35 * S));
    p.quadraticTo (f (0.93 * S), f (0.8 * S), f (0.95 * S), f (1.25 * S));
    p.lineTo (f (0.21 * S), f (1.25 * S));
    p.quadraticTo (f (0.23 * S), f (0.8 * S), f (0.22 * S), f (0.35 * S));
    p.lineTo (f (0.13 * S), f (0.43 * S));
    p.lineTo (0.0f, f (0.31 * S));
    p.lineTo (f (0.18 * S), f (0.06 * S));
    p.closeSubPath();
    return p;
}

VeltraShapeFill drawPropSilhouette (const juce::Image& picture, juce::Colour fabric, double printWidth, double printHeight)
{
    const double S = VeltraPropSilhouette::unitFor (printWidth, printHeight);
    const auto shape = VeltraPropSilhouette::outline (S);
    const auto b = shape.getBounds().toDouble();
    // The longer side stays within 4000 pixels: at S = 1000 the garment is 1250 mm high, giving
    // 3.2 pixels per millimetre.
    const double E = std::min (maxTexturePixels / std::max ({ b.getWidth(), b.getHeight(), 1.0 }), maxPixelsPerMM);

    const int iw = std::max (1, (int) std::ceil (b.getRight() * E));
    const int ih = std::max (1, (int) std::ceil (b.getBottom() * E));
    // The pixels start uncleared; the opaque fill below sets them all.
    juce::Image image (juce::Image::ARGB, iw, ih, false);
    const auto cloth = fabric.withAlpha ((juce::uint8) 255);

    {
        juce::Graphics g (image);
        g.fillAll (cloth);

        if (picture.isValid() && printWidth > 0.0 && printHeight > 0.0 && std::isfinite (printWidth) && std::isfinite (printHeight))
        {
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImageTransformed (picture,
                                    juce::AffineTransform::scale ((float) (printWidth / picture.getWidth()),
                                                                  (float) (printHeight / picture.getHeight()))
                                        .translated ((float) (axisX * S - 0.5 * printWidth), (float) (printTop * S))
                                        .scaled ((float) E));
        }

        const auto darker = [] (juce::uint8 c) { return (juce::uint8) (int) (c / 1.08); };
        g.setColour (juce::Colour (darker (cloth.getRed()), darker (cloth.getGreen()), darker (cloth.getBlue()), cloth.getAlpha()));
        // The transform scales the path before it is stroked, so the width must already be in
        // pixels.
        g.strokePath (neckline (S),
                      juce::PathStrokeType ((float) (0.025 * S * E), juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
                      juce::AffineTransform::scale ((float) E));
    }

    VeltraShapeFill result;
    result.outline = shape;
    result.fill = juce::FillType (image, juce::AffineTransform::scale ((float) (1.0 / E)));
    return result;
}
