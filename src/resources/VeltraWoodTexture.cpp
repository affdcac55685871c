#include "VeltraWoodTexture.h"

#include <cmath>

namespace
{
    float hashToUnit (int x, int y, int seed)
    {
        auto h = (std::uint32_t) x * 374761393u + (std::uint32_t) y * 668265263u + (std::uint32_t) seed * 982451653u;
        h = (h ^ (h >> 13)) * 1274126177u;
        h ^= h >> 16;
        return (float) (h & 0xffffff) / (float) 0xffffff;
    }

    float smooth (float t)     { return t * t * (3.0f - 2.0f * t); }

    float valueNoise (float x, float y, int seed)
    {
        const auto x0 = (int) std::floor (x), y0 = (int) std::floor (y);
        const auto fx = smooth (x - (float) x0), fy = smooth (y - (float) y0);
        const auto top = juce::jmap (fx, hashToUnit (x0, y0, seed), hashToUnit (x0 + 1, y0, seed));
        const auto bottom = juce::jmap (fx, hashToUnit (x0, y0 + 1, seed), hashToUnit (x0 + 1, y0 + 1, seed));
        return juce::jmap (fy, top, bottom);
    }

    float fractalNoise (float x, float y, int seed)
    {
        float sum = 0.0f, amplitude = 0.5f;
        for (int octave = 0; octave < 4; ++octave)
        {
            sum += valueNoise (x, y, seed + octave * 17) * amplitude;
            x *= 2.0f;
            y *= 2.0f;
            amplitude *= 0.5f;
        }
        return sum;
    }
}

juce::Result VeltraWoodTexture::parse (const juce::String& text, VeltraWoodTexture& recipe)
{
    for (auto line : juce::StringArray::fromLines (text))
    {
        line = line.upToFirstOccurrenceOf ("#", false, false).trim();
        if (line.isEmpty())
            continue;

        const auto key = line.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf ("=", false, false).trim();

        if (key == "light")             recipe.light = juce::Colour ((juce::uint32) (0xff000000u | (juce::uint32) value.getHexValue32()));
        else if (key == "dark")         recipe.dark = juce::Colour ((juce::uint32) (0xff000000u | (juce::uint32) value.getHexValue32()));
        else if (key == "rings")        recipe.rings = value.getFloatValue();
        else if (key == "waviness")     recipe.waviness = value.getFloatValue();
        else if (key == "grain")        recipe.grain = value.getFloatValue();
        else if (key == "sharpness")    recipe.sharpness = value.getFloatValue();
        else if (key == "seed")         recipe.seed = value.getIntValue();
        else return juce::Result::fail ("unknown wood setting \"" + key + "\"");
    }

    return juce::Result::ok();
}

juce::Image VeltraWoodTexture::render (int width, int height) const
{
    juce::Image image (juce::Image::RGB, width, height, false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    const auto size = (float) std::max (width, height);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto u = (float) x / size, v = (float) y / size;
            const auto bend = (fractalNoise (u * 1.5f, v * 6.0f, seed) - 0.5f) * waviness;
            const auto t = (v + bend) * rings + fractalNoise (u * 0.7f, v * 2.0f, seed + 101) * 0.6f;
            const auto band = std::pow (0.5f + 0.5f * std::sin (t * juce::MathConstants<float>::twoPi), sharpness);
            const auto streak = fractalNoise (u * 3.0f, v * 90.0f, seed + 211);
            const auto mix = juce::jlimit (0.0f, 1.0f, band * (1.0f - grain) + streak * grain * 1.4f - grain * 0.2f);
            data.setPixelColour (x, y, light.interpolatedWith (dark, mix));
        }
    }

    return image;
}
