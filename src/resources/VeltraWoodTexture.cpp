/*
 * Reads a wood recipe into a VeltraWoodTexture and paints it pixel by pixel, mixing two colours by
 * a sine wave bent with noise plus fine noise streaks.
 */
#include "VeltraWoodTexture.h"
#include "VeltraNoise.h"
#include "VeltraRecipe.h"

#include <cmath>

juce::Result VeltraWoodTexture::parse (const juce::String& text, VeltraWoodTexture& wood)
{
    VeltraRecipe recipe;
    // A new setting needs its name here as well as a getter below. On failure wood is left
    // untouched.
    const auto parsed = recipe.parse (text, { "light", "dark", "rings", "waviness", "grain", "sharpness", "seed" });
    if (parsed.failed())
        return parsed;

    wood.light = recipe.getColour ("light", wood.light);
    wood.dark = recipe.getColour ("dark", wood.dark);
    wood.rings = recipe.getFloat ("rings", wood.rings);
    wood.waviness = recipe.getFloat ("waviness", wood.waviness);
    wood.grain = recipe.getFloat ("grain", wood.grain);
    wood.sharpness = recipe.getFloat ("sharpness", wood.sharpness);
    wood.seed = recipe.getInt ("seed", wood.seed);
    return juce::Result::ok();
}

juce::Image VeltraWoodTexture::render (int width, int height) const
{
    juce::Image image (juce::Image::RGB, width, height, false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    // Both axes are divided by the longer side to keep the pattern's proportions: at 512 by 256, v
    // only reaches 0.5 and half the rings show.
    const auto size = (float) std::max (width, height);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto u = (float) x / size, v = (float) y / size;
            const auto bend = (VeltraNoise::fractal (u * 1.5f, v * 6.0f, seed) - 0.5f) * waviness;
            const auto t = (v + bend) * rings + VeltraNoise::fractal (u * 0.7f, v * 2.0f, seed + 101) * 0.6f;
            // The power narrows the peaks: with sharpness 3, a wave value of 0.5 drops to 0.125.
            const auto band = std::pow (0.5f + 0.5f * std::sin (t * juce::MathConstants<float>::twoPi), sharpness);
            const auto streak = VeltraNoise::fractal (u * 3.0f, v * 90.0f, seed + 211);
            // With grain 0.3, band 1 and streak 0.5 this gives 0.7 + 0.21 - 0.06 = 0.85, mostly
            // dark.
            const auto mix = juce::jlimit (0.0f, 1.0f, band * (1.0f - grain) + streak * grain * 1.4f - grain * 0.2f);
            data.setPixelColour (x, y, light.interpolatedWith (dark, mix));
        }
    }

    return image;
}
