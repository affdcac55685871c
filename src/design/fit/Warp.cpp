/*
 * Builds a density over the distance from the centre, sums it into a table and reads positions
 * from that. The constructor does the heavy computing; map then interpolates in the table and
 * slope evaluates the density directly. Both work on the distance from 0.5, so the two halves
 * mirror each other.
 */
#include "design/fit/Warp.h"

#include <juce_core/juce_core.h>
#include <cmath>

namespace
{
    constexpr float piFloat = 3.1415927f;
    constexpr float narrowestBand = 0.08f, widestBand = 0.5f;

    /** The width of the ring over which the density falls back to k before the edge band. */
    constexpr float shoulder = 0.12f;

    float validScale (float scale) noexcept
    {
        return scale > 0.0f && scale <= 1.0f ? scale : 1.0f;
    }

    float validBand (float bandWidth) noexcept
    {
        return std::isfinite (bandWidth) ? juce::jlimit (narrowestBand, widestBand, bandWidth) : narrowestBand;
    }
}

// Order matters here: gain needs scale and band, and table needs gain. The declarations in the
// class decide that order, so they must not be rearranged.
Warp::Warp (float k, float bandWidth)
    : scale (validScale (k)),
      band (validBand (bandWidth)),
      gain (computeGain()),
      table (computeTable())
{
}

float Warp::profile (float t) const noexcept
{
    t = juce::jmin (t, 1.0f);
    const auto c = 1.0f - band - shoulder;

    if (t <= c)
        return t;

    // A half cosine brings the density from c down to 0 without a jump at either end.
    if (t < 1.0f - band)
        return c / 2.0f * (1.0f + std::cos (piFloat * (t - c) / shoulder));

    return 0.0f;
}

float Warp::computeGain() const noexcept
{
    double sum = 0.0;

    for (int i = 0; i < tableSteps; ++i)
        sum += profile (((float) i + 0.5f) / (float) tableSteps);

    const auto mean = sum / tableSteps;
    // Makes gain * profile + 1 average 1 / scale, so the slope averages 1. For scale 0.8 the
    // numerator is 0.25.
    return (float) ((1.0 / scale - 1.0) / mean);
}

std::vector<float> Warp::computeTable() const
{
    std::vector<float> entries ((size_t) tableSteps + 1, 0.0f);
    double running = 0.0;

    for (int j = 0; j < tableSteps; ++j)
    {
        running += scale * (gain * profile (((float) j + 0.5f) / (float) tableSteps) + 1.0f) / (double) tableSteps;
        entries[(size_t) j + 1] = (float) running;
    }

    // Dividing by the last entry removes rounding drift, so the table ends at 1 and meets the
    // straight run beyond the card without a step.
    const auto last = entries.back();

    for (auto& entry : entries)
        entry /= last;

    return entries;
}

float Warp::map (float x) const noexcept
{
    const auto u = 2.0f * std::abs (x - 0.5f);
    float f;

    if (u < 1.0f)
    {
        const auto p = u * (float) tableSteps;
        const auto i = juce::jmin ((int) p, tableSteps - 1);
        f = table[(size_t) i] + (p - (float) i) * (table[(size_t) i + 1] - table[(size_t) i]);
    }
    else
    {
        // Beyond the card the map runs straight on, so overhanging items keep their size.
        f = 1.0f + (u - 1.0f) * scale;
    }

    return x >= 0.5f ? 0.5f + f / 2.0f : 0.5f - f / 2.0f;
}

float Warp::slope (float x) const noexcept
{
    const auto u = 2.0f * std::abs (x - 0.5f);
    return scale * (gain * profile (juce::jmin (u, 1.0f)) + 1.0f);
}
