/*
 * Draws millimetre or inch rulers, a grid and centre lines over the shown document image.
 * paintOver asks the view where the image lies and passes that rectangle to paint, which takes the
 * tick step from scaleFor and the visible tick indexes of both axes from tickRange. Grid, ticks
 * and labels are placed from the same integer indexes, so they stay in line. The painting order
 * matters: grid and centre lines, then the bands, then ticks and labels, then the corner, with
 * later parts covering earlier ones.
 */
#include "layers/view/VeltraRulers.h"

#include "layers/view/GenericAppDocument.h"

#include <cmath>
#include <cstdio>

namespace
{
    // The grid and centre lines are translucent so the picture shows through them; the bands and
    // the corner are opaque and hide what runs beneath.
    const juce::Colour gridColour = juce::Colour::fromRGBA (120, 140, 165, 52);
    const juce::Colour centreLineColour = juce::Colour::fromRGBA (60, 180, 255, 85);
    const juce::Colour bandColour (0xFF202024);
    const juce::Colour tickColour (0xFFAAAAAF);
    const juce::Colour cornerColour (0xFF383840);
    const juce::Colour unitLabelColour (0xFFD3D3D3);

    // A label box starts 2 pixels past its tick and ends 67 pixels from it, short of the next
    // major tick on the top ruler, which scaleFor puts about 70 or more away.
    constexpr int labelWidth = 65;
    constexpr int topLabelHeight = 17;
    constexpr float labelFontHeight = 10.0f;

    juce::String label (double value, int decimals)
    {
        char text[64];
        std::snprintf (text, sizeof (text), "%.*f", decimals, value);
        return text;
    }

    /** A left-ruler label drawn as the top ruler draws its labels, at the screen's pixel scale. */
    juce::Image flatLabel (const juce::String& text, float pixelScale)
    {
        // Cleared to transparent, so the band shows around the letters. A pixelScale of 2 gives
        // 130 by 34 pixels, while the transform lets the text keep its 65 by 17 layout.
        juce::Image flat (juce::Image::ARGB, juce::roundToInt ((float) labelWidth * pixelScale),
                          juce::roundToInt ((float) topLabelHeight * pixelScale), true);
        juce::Graphics g (flat);
        g.addTransform (juce::AffineTransform::scale (pixelScale));
        g.setColour (tickColour);
        g.setFont (juce::Font (labelFontHeight, juce::Font::plain));
        g.drawText (text, juce::Rectangle<float> (0.0f, 0.0f, (float) labelWidth, (float) topLabelHeight),
                    juce::Justification::centredLeft, false);
        return flat;
    }

    bool isMajor (juce::int64 index)
    {
        return index % VeltraRulers::minorStepsPerMajor == 0;
    }
}

// The document's width and height are divisors here, so they must be above zero, which paint
// checks first. The step comes from the horizontal scale alone and serves both rulers.
VeltraRulers::Scale VeltraRulers::scaleFor (float imageWidth, float imageHeight, const VeltraDocument& document)
{
    Scale s;
    s.unitsPerMm = document.displayUnitIsInches ? 1.0 / 25.4 : 1.0;
    s.pxPerUnitX = imageWidth / (document.widthMM * s.unitsPerMm);
    s.pxPerUnitY = imageHeight / (document.heightMM * s.unitsPerMm);

    // The major step is the first of 1, 2, 5 and 10 times a power of ten that spaces
    // labels at least about 70 pixels apart.
    const double raw = targetMajorSpacing / std::max (s.pxPerUnitX, 0.000001);
    // The largest power of ten not above raw. A 210 mm wide document shown 800 pixels wide has
    // 3.81 pixels per mm: raw is 18.4, base 10 and the step 20 mm, about 76 pixels.
    const double base = std::pow (10.0, std::floor (std::log10 (raw)));
    if (base >= raw)             s.step = base;
    else if (raw <= 2.0 * base)  s.step = 2.0 * base;
    else if (raw <= 5.0 * base)  s.step = 5.0 * base;
    else                         s.step = 10.0 * base;

    // Just enough decimals for the step: 20 gives -1.3, rounded up to -1 and limited to 0; 0.5
    // gives 0.3 and so 1; 0.02 gives 1.7 and so 2.
    s.decimals = juce::jlimit (0, 6, (int) std::ceil (-std::log10 (s.step)));
    s.minor = s.step / minorStepsPerMajor;
    return s;
}

VeltraRulers::TickRange VeltraRulers::tickRange (float imageStart, double pxPerUnit, double minor,
                                                 double lengthUnits, int viewLength)
{
    TickRange range;
    if (! (pxPerUnit > 0.0 && minor > 0.0))
        return range;

    // Starts at the band's inner edge or the image's start, whichever comes later, and stops at
    // the view's or the document's end. With the image at -200, 3.81 pixels per mm, a minor step
    // of 4 mm, a 210 mm length and a 600 pixel view, 14.6 to 52.5 becomes ticks 15 to 52.
    const double from = std::max ((thickness - imageStart) / pxPerUnit, 0.0) / minor;
    const double to = std::min ((viewLength - imageStart) / pxPerUnit, lengthUnits) / minor;
    // An infinite or NaN value must not reach the integer casts, whose result would be undefined.
    // The default range of 0 to -1 makes paint's loops run zero times.
    if (! std::isfinite (from) || ! std::isfinite (to) || std::ceil (from) > std::floor (to))
        return range;

    range.first = (juce::int64) std::ceil (from);
    range.last = (juce::int64) std::floor (to);
    return range;
}

void VeltraRulers::paint (juce::Graphics& g, juce::Rectangle<float> imageRect, juce::Rectangle<int> bounds,
                          const VeltraDocument& document)
{
    // Comparing with "not greater than" also turns away NaN, which a "less or equal" test would
    // let through.
    if (! document.showGridAndRulers || ! (imageRect.getWidth() > 0.0f) || ! (imageRect.getHeight() > 0.0f))
        return;
    if (! (document.widthMM > 0.0 && document.heightMM > 0.0 && std::isfinite (document.widthMM) && std::isfinite (document.heightMM)))
        return;

    const auto scale = scaleFor (imageRect.getWidth(), imageRect.getHeight(), document);
    if (! std::isfinite (scale.step) || ! (scale.step > 0.0))
        return;

    const double widthUnits = document.widthMM * scale.unitsPerMm;
    const double heightUnits = document.heightMM * scale.unitsPerMm;
    // Ticks and bands are measured from 0,0, so bounds has to start there, as the local bounds
    // from paintOver do.
    const auto across = tickRange (imageRect.getX(), scale.pxPerUnitX, scale.minor, widthUnits, bounds.getWidth());
    const auto down = tickRange (imageRect.getY(), scale.pxPerUnitY, scale.minor, heightUnits, bounds.getHeight());

    const auto xAt = [&] (juce::int64 i) { return (float) ((double) i * scale.minor * scale.pxPerUnitX + imageRect.getX()); };
    const auto yAt = [&] (juce::int64 i) { return (float) ((double) i * scale.minor * scale.pxPerUnitY + imageRect.getY()); };

    const float top = imageRect.getY(), bottom = imageRect.getBottom();
    const float left = imageRect.getX(), right = imageRect.getRight();

    {
        juce::Graphics::ScopedSaveState state (g);
        // Rounded outwards so that partly covered edge pixels stay inside the clip. The clip ends
        // with this block, because the bands below must reach beyond the image.
        const auto imageArea = juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (left), (int) std::floor (top),
                                                                         (int) std::ceil (right), (int) std::ceil (bottom));
        g.reduceClipRegion (bounds.getIntersection (imageArea));

        g.setColour (gridColour);
        for (auto i = across.first; i <= across.last; ++i)
            if (isMajor (i))
                g.fillRect (juce::Rectangle<float> ((float) juce::roundToInt (xAt (i)), top, 1.0f, bottom - top));
        for (auto i = down.first; i <= down.last; ++i)
            if (isMajor (i))
                g.fillRect (juce::Rectangle<float> (left, (float) juce::roundToInt (yAt (i)), right - left, 1.0f));

        g.setColour (centreLineColour);
        const float cx = (float) juce::roundToInt (left + imageRect.getWidth() / 2.0f);
        const float cy = (float) juce::roundToInt (top + imageRect.getHeight() / 2.0f);
        g.fillRect (juce::Rectangle<float> (cx, top, 1.0f, bottom - top));
        g.fillRect (juce::Rectangle<float> (left, cy, right - left, 1.0f));
    }

    g.setColour (bandColour);
    g.fillRect (0, 0, bounds.getWidth(), thickness);
    // A view no taller than the top band gets a height of 0 here instead of a negative one.
    g.fillRect (0, thickness, thickness, bounds.getHeight() < thickness + 1 ? 0 : bounds.getHeight() - thickness);

    g.setColour (tickColour);
    g.setFont (juce::Font (labelFontHeight, juce::Font::plain));
    // Held to at least 1, so flatLabel's image does not shrink below the label's own size.
    const float pixelScale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());

    for (auto i = across.first; i <= across.last; ++i)
    {
        const auto x = juce::roundToInt (xAt (i));
        const bool major = isMajor (i);
        const int from = major ? majorTickStart : minorTickStart;
        g.fillRect (x, from, 1, thickness - from);
        if (major)
            g.drawText (label ((double) i * scale.minor, scale.decimals),
                        juce::Rectangle<float> ((float) x + 2.0f, 1.0f, (float) labelWidth, (float) topLabelHeight),
                        juce::Justification::centredLeft, false);
    }

    for (auto i = down.first; i <= down.last; ++i)
    {
        const auto y = juce::roundToInt (yAt (i));
        const bool major = isMajor (i);
        const int from = major ? majorTickStart : minorTickStart;
        g.fillRect (from, y, thickness - from, 1);
        if (major)
        {
            // Labels of the left ruler read upwards, starting just above their tick. Drawn
            // flat as the top ruler's, then turned a quarter on whole pixels: text drawn
            // turned misses the pixel grid and looked smaller and fainter.
            const auto flat = flatLabel (label ((double) i * scale.minor, scale.decimals), pixelScale);
            juce::Graphics::ScopedSaveState state (g);
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            // The quarter turn maps x to -y, so the label's start ends up lowest. For a tick at y
            // 300 the box covers x 2 to 19 and y 233 to 298.
            g.drawImageTransformed (flat, juce::AffineTransform::scale (1.0f / pixelScale)
                                              .rotated (-juce::MathConstants<float>::halfPi)
                                              .translated (2.0f, (float) y - 2.0f));
        }
    }

    // Comes last because left labels can run into the corner: one for a tick at y 30 reaches from
    // y 28 up past the view's top edge.
    g.setColour (cornerColour);
    g.fillRect (0, 0, thickness, thickness);
    g.setColour (unitLabelColour);
    g.drawText (document.displayUnitIsInches ? "in" : "mm", juce::Rectangle<int> (0, 0, thickness, thickness),
                juce::Justification::centred, false);
}

void VeltraRulers::paintOver (GenericAppDocument& view, juce::Graphics& g, const VeltraDocument& document)
{
    const auto* image = view.getDocumentImage();
    if (image == nullptr)
        return;

    // Mapping both image corners through the view brings its current placement and zoom into the
    // rectangle, so paint needs no knowledge of either.
    const auto corner0 = view.imageToView (KvPoint::at (0.0f, 0.0f));
    const auto corner1 = view.imageToView (KvPoint::at ((float) image->getWidth(), (float) image->getHeight()));
    paint (g, { corner0.x, corner0.y, corner1.x - corner0.x, corner1.y - corner0.y }, view.getLocalBounds(), document);
}
