/*
 * Guesses trace settings for a picture. suggestSettings shrinks the picture, lets countPixels
 * gather its tallies in one pass, and then works from those tallies. A single-coloured shape on
 * transparency is settled first as black and white; otherwise threshold and invert are chosen from
 * the transparency or the border, and the mode from the shares of colourful and mid-tone pixels,
 * with colour tested before greyscale. Fields that no branch writes keep the caller's current
 * values.
 */
#include "vectorize/VeltraVectorizer.h"

#include "vectorize/VeltraLuma.h"

#include <array>

namespace
{
    constexpr int analysisSide = 256;
    constexpr int opaqueAlpha = 128;
    constexpr int solidAlpha = 200;
    constexpr int colourfulChroma = 40;
    constexpr int borderLightLuma = 200;
    constexpr int borderDarkLuma = 56;
    constexpr int shapeColourSpread = 48 * 48;

    struct Counts
    {
        int transparent = 0, opaque = 0, midTones = 0, colourful = 0;
        int border = 0, borderLight = 0, borderDark = 0;
        std::array<int, 256> luma {};
        std::array<int, 512> cells {};
        std::vector<juce::Colour> solid;
    };

    // A pixel with alpha under 128 counts as transparent and nothing else, so the histograms, the
    // border counts and the solid list describe opaque pixels only, and transparent plus opaque
    // equals the picture's area.
    Counts countPixels (const juce::Image& image)
    {
        Counts n;
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        const auto width = image.getWidth(), height = image.getHeight();

        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                auto c = data.getPixelColour (x, y);

                if (c.getAlpha() < opaqueAlpha)
                {
                    ++n.transparent;
                    continue;
                }

                int r = c.getRed(), g = c.getGreen(), b = c.getBlue();
                auto luma = VeltraLuma::rounded (r, g, b);
                auto chroma = juce::jmax (r, g, b) - juce::jmin (r, g, b);

                ++n.opaque;
                ++n.luma[(size_t) luma];
                // Eight steps of 32 per channel make 512 cells; red 255, green 0, blue 40 lands in
                // 7 * 64 + 0 + 1 = 449.
                ++n.cells[(size_t) ((r / 32) * 64 + (g / 32) * 8 + b / 32)];

                if (luma >= 64 && luma <= 191)     ++n.midTones;
                if (chroma > colourfulChroma)      ++n.colourful;
                // Edge pixels with alpha 128 to 199 count as opaque but stay out of this list, so
                // they cannot pull the mean shape colour.
                if (c.getAlpha() >= solidAlpha)    n.solid.push_back (c);

                if (x == 0 || y == 0 || x == width - 1 || y == height - 1)
                {
                    ++n.border;

                    // A light border must also be nearly neutral, while a dark one is judged by
                    // luma alone: a pure yellow edge counts as neither.
                    if (luma >= borderLightLuma && chroma <= colourfulChroma)
                        ++n.borderLight;
                    else if (luma < borderDarkLuma)
                        ++n.borderDark;
                }
            }
        }

        return n;
    }

    /** The mean of the solid colours when nearly all of them lie close to it: one shape colour. */
    bool findShapeColour (const std::vector<juce::Colour>& solid, juce::Colour& mean)
    {
        if (solid.empty())
            return false;

        double r = 0.0, g = 0.0, b = 0.0;

        for (auto& c : solid)
        {
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
        }

        auto count = (double) solid.size();
        r /= count; g /= count; b /= count;

        size_t near = 0;

        for (auto& c : solid)
        {
            auto dr = c.getRed() - r, dg = c.getGreen() - g, db = c.getBlue() - b;

            if (dr * dr + dg * dg + db * db <= shapeColourSpread)
                ++near;
        }

        auto toByte = [] (double v) { return (juce::uint8) juce::jlimit (0.0, 255.0, VeltraLuma::roundHalfEven (v)); };
        mean = juce::Colour (toByte (r), toByte (g), toByte (b));
        return (double) near >= 0.96 * count;
    }

    // Picks the split that maximises the between-class variance and returns the first level of the
    // upper class. Where several splits tie, it takes their middle: with pixels at 50 and 200
    // only, the splits 50 to 199 score the same and the result is 249 / 2 + 1 = 125. A histogram
    // with one level or none has no split and gives 128.
    int otsuThreshold (const std::array<int, 256>& histogram)
    {
        double total = 0.0, totalSum = 0.0;

        for (int i = 0; i < 256; ++i)
        {
            total += histogram[(size_t) i];
            totalSum += (double) i * histogram[(size_t) i];
        }

        double below = 0.0, belowSum = 0.0, best = 0.0;
        int first = -1, last = -1;

        for (int t = 0; t < 255; ++t)
        {
            below += histogram[(size_t) t];
            belowSum += (double) t * histogram[(size_t) t];

            if (below == 0.0)
                continue;

            if (below == total)
                break;

            auto above = total - below;
            auto difference = belowSum / below - (totalSum - belowSum) / above;
            auto value = below * above * difference * difference;

            // The tolerance of one part in a billion keeps rounding noise from breaking up a
            // plateau of equal scores.
            if (first < 0 || value > best * 1.000000001)
            {
                best = value;
                first = last = t;
            }
            else if (value >= best * 0.999999999)
            {
                last = t;
            }
        }

        return first < 0 ? 128 : (first + last) / 2 + 1;
    }

    int countGreyPeaks (const std::array<int, 256>& histogram, int opaque)
    {
        std::array<int, 16> bins {};

        for (int i = 0; i < 256; ++i)
            bins[(size_t) (i / 16)] += histogram[(size_t) i];

        int peaks = 0;

        for (int i = 0; i < 16; ++i)
        {
            auto count = bins[(size_t) i];
            auto notBelowLeft  = i == 0  || count >= bins[(size_t) (i - 1)];
            auto notBelowRight = i == 15 || count >= bins[(size_t) (i + 1)];

            // The 3% share rounds down to 0 under 34 opaque pixels, so an empty bin has to be
            // ruled out separately. Two equal neighbouring bins can both count as peaks.
            if (count > 0 && count >= 3 * opaque / 100 && notBelowLeft && notBelowRight)
                ++peaks;
        }

        return peaks;
    }
}

VeltraTraceSuggestion VeltraVectorizer::suggestSettings (const juce::Image& image, const VeltraTraceSettings& current)
{
    VeltraTraceSuggestion suggestion;
    suggestion.settings = current;

    if (! image.isValid())
        return suggestion;

    const auto scale = juce::jmin (1.0, (double) analysisSide / juce::jmax (image.getWidth(), image.getHeight()));
    const auto width  = juce::jmax (1, (int) VeltraLuma::roundHalfEven (image.getWidth() * scale));
    const auto height = juce::jmax (1, (int) VeltraLuma::roundHalfEven (image.getHeight() * scale));
    auto n = countPixels (image.rescaled (width, height, juce::Graphics::lowResamplingQuality));

    if (n.opaque == 0)
        return suggestion;

    auto& s = suggestion.settings;
    // On pictures under 50 pixels the 2% share rounds down to nothing; a share of nothing is no transparency.
    suggestion.hasTransparency = n.transparent > 0 && n.transparent >= (width * height) / 50;

    juce::Colour shape;

    if (suggestion.hasTransparency && findShapeColour (n.solid, shape))
    {
        auto lightness = VeltraLuma::exact (shape.getRed(), shape.getGreen(), shape.getBlue());

        // Halfway between the shape and the opposite extreme, whichever side the shape is on.
        s.mode = 2;
        s.removeLightest = false;
        s.invert = lightness >= 128.0;
        // A dark shape of lightness 45 gets (45 + 255) / 2 = 150 without invert; a light one of
        // 200 gets 100 with invert.
        s.threshold = juce::jlimit (1, 255, (int) VeltraLuma::roundHalfEven (s.invert ? lightness / 2.0 : (lightness + 255.0) / 2.0));
        suggestion.confident = true;
        suggestion.description = "Black & White (one-color shape on a transparent background)";
        return suggestion;
    }

    bool borderLight = false, uniformBorder = false;

    if (suggestion.hasTransparency)
    {
        int light = 0;

        for (int i = 128; i < 256; ++i)
            light += n.luma[(size_t) i];

        // uniformBorder stays false on this path, so a transparent picture that ends as black and
        // white below is not marked confident.
        s.threshold = 128;
        s.invert = light > n.opaque / 2.0;
    }
    else
    {
        s.threshold = juce::jlimit (1, 255, otsuThreshold (n.luma));
        s.invert = n.borderDark > n.borderLight;

        if (n.border > 0)
        {
            // The share is taken of the opaque border pixels. A fully opaque 256 x 256 picture has
            // 1020 of them, so 867 must be light or dark.
            auto limit = n.border * 85 / 100;
            borderLight = n.borderLight >= limit;
            uniformBorder = n.borderDark >= limit || n.borderLight >= limit;
        }
    }

    const auto colourfulRatio = (double) n.colourful / n.opaque;
    const auto midToneRatio = (double) n.midTones / n.opaque;

    if (colourfulRatio >= 0.03)
    {
        int dominantCells = 0, dominantPixels = 0;

        // Only cells that hold pixels: under 50 opaque pixels the 2% share rounds down to 0.
        for (auto count : n.cells)
        {
            if (count > 0 && count >= n.opaque / 50)
            {
                ++dominantCells;
                dominantPixels += count;
            }
        }

        s.mode = 0;
        // With 10000 opaque pixels a cell needs 200 to be dominant. Three such cells holding 9000
        // pixels give 3 colours; if the dominant cells hold under 6000 together, their number says
        // little about the picture and 6 is used.
        s.colors = dominantPixels < 6 * n.opaque / 10 ? 6 : juce::jlimit (2, 8, dominantCells);
        s.removeLightest = borderLight;
        suggestion.description = "Color, " + juce::String (s.colors) + " colors";
    }
    else if (midToneRatio >= 0.08)
    {
        s.mode = 1;
        s.colors = juce::jlimit (2, 6, countGreyPeaks (n.luma, n.opaque));
        s.removeLightest = borderLight;
        suggestion.description = "Grayscale, " + juce::String (s.colors) + " tones";
    }
    else
    {
        s.mode = 2;
        // A mid-tone share from 6% up to 8% still gives black and white, but without confidence.
        suggestion.confident = midToneRatio < 0.06 && uniformBorder;
        suggestion.description = "Black & White";
    }

    return suggestion;
}
