/*
 * Reads a paper recipe and draws it at any size. parse fills the fields and then checks them, and
 * render prints the pattern first and shades the finished pixels with noise afterwards, so the
 * fibres run over the print as well. Sizes follow the longer side of the image, so the look stays
 * the same at other resolutions.
 */
#include "VeltraPaperTexture.h"
#include "VeltraNoise.h"
#include "VeltraRecipe.h"

juce::Result VeltraPaperTexture::parse (const juce::String& text, VeltraPaperTexture& paper)
{
    VeltraRecipe recipe;
    const auto parsed = recipe.parse (text, { "base", "accent", "pattern", "spacing", "fibres", "seed" });
    if (parsed.failed())
        return parsed;

    paper.base = recipe.getColour ("base", paper.base);
    paper.accent = recipe.getColour ("accent", paper.accent);
    paper.pattern = recipe.getText ("pattern", paper.pattern);
    paper.spacing = recipe.getFloat ("spacing", paper.spacing);
    paper.fibres = recipe.getFloat ("fibres", paper.fibres);
    paper.seed = recipe.getInt ("seed", paper.seed);

    // The fields are already overwritten when these checks run, so after a failure the record must
    // not be taken as unchanged.
    if (! juce::StringArray { "plain", "dots", "stripes", "grid" }.contains (paper.pattern))
        return juce::Result::fail ("unknown paper pattern \"" + paper.pattern + "\"");
    // The drawing loops step by this pitch, and a step of zero would never end.
    if (paper.spacing < 4.0f)
        return juce::Result::fail ("paper pattern spacing below 4 pixels");

    return juce::Result::ok();
}

juce::Image VeltraPaperTexture::render (int width, int height) const
{
    juce::Image image (juce::Image::RGB, width, height, false);
    // A sheet 1024 pixels long has scale 2, so a spacing of 48 becomes a pitch of 96 pixels.
    const auto scale = (float) std::max (width, height) / 512.0f;
    {
        juce::Graphics g (image);
        g.fillAll (base);
        g.setColour (accent);

        const auto pitch = spacing * scale;
        if (pattern == "dots")
        {
            for (float y = pitch * 0.5f; y < (float) height; y += pitch)
                for (float x = pitch * 0.5f; x < (float) width; x += pitch)
                    g.fillEllipse (x - pitch * 0.18f, y - pitch * 0.18f, pitch * 0.36f, pitch * 0.36f);
        }
        else if (pattern == "stripes")
        {
            for (float x = 0.0f; x < (float) width; x += pitch)
                g.fillRect (x, 0.0f, pitch * 0.5f, (float) height);
        }
        else if (pattern == "grid")
        {
            // Runs to the longer side to serve both directions; lines beyond the shorter side fall
            // outside the image.
            for (float p = 0.0f; p < (float) std::max (width, height); p += pitch)
            {
                g.fillRect (p, 0.0f, 1.5f * scale, (float) height);
                g.fillRect (0.0f, p, (float) width, 1.5f * scale);
            }
        }
    }

    // Fibres: long soft streaks and fine speckles over the printed sheet.
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto u = (float) x / (scale * 512.0f), v = (float) y / (scale * 512.0f);
            // The noise changes five times faster across than down, which stretches it into
            // upright streaks. Subtracting 0.5 centres it, so fibres lighten as well as darken.
            const auto streaks = VeltraNoise::fractal (u * 40.0f, v * 8.0f, seed) - 0.5f;
            const auto speckle = VeltraNoise::value (u * 300.0f, v * 300.0f, seed + 7) > 0.97f ? -0.15f : 0.0f;
            // With fibres at 0.06 the streaks shift the shade by at most 0.06 either way, and a
            // speckle takes off another 0.15.
            const auto shade = juce::jlimit (-1.0f, 1.0f, streaks * 2.0f * fibres + speckle);
            const auto colour = data.getPixelColour (x, y);
            data.setPixelColour (x, y, shade >= 0 ? colour.brighter (shade) : colour.darker (-shade));
        }
    }

    return image;
}
