/*
 * Turns elapsed time into a position on a numbered easing curve. easeValue first settles unknown
 * kinds and durations that are not above zero, then scales t to the whole duration and to half of
 * it, and the switch evaluates one formula. Nothing is remembered between calls, so times may be
 * asked for in any order.
 */
#include "widgets/animation/KvEasing.h"

#include <cmath>

// The curves are computed in single precision with these exact constants so that
// animations land on the same pixels wherever they run.
namespace
{
    constexpr float halfPi = 1.5707964f;
    constexpr float pi = 3.1415927f;
    constexpr float twoPi = 6.2831855f;
    constexpr float backOvershoot = 1.70158f;
    constexpr float backSlope = 2.70158f;              // overshoot + 1
    constexpr float backOvershootInOut = 2.5949094f;   // overshoot x 1.525
    constexpr float backSlopeInOut = 3.5949094f;

    // Bounce-out curve for x from 0 to 1: four parabolas of equal steepness that meet at height 1,
    // near x = 4/11, 8/11 and 10/11. At 8/11 the second arc gives 7.5625 x (2/11)^2 + 0.75 = 0.25
    // + 0.75 = 1, and the third starts from the same height.
    float bounce (float x)
    {
        if (x < 0.36363637f)
            return 7.5625f * x * x;
        if (x < 0.72727275f)
        {
            const float d = x - 0.54545456f;
            return 7.5625f * d * d + 0.75f;
        }
        if ((double) x < 0.9090909090909091)
        {
            const float d = x - 0.8181818f;
            return 7.5625f * d * d + 0.9375f;
        }
        const float d = x - 0.95454544f;
        return 7.5625f * d * d + 0.984375f;
    }

    /** 2^exponent x change, the power taken in double precision, the product in single. */
    float scaledPower (float exponent, float change)
    {
        return (float) (std::exp2 ((double) exponent) * (double) change);
    }
}

float easeValue (int kind, float t, float begin, float change, float duration)
{
    if (kind < 0 || kind >= KvEaseKind::count)
        return 0.0f;
    // Written as a negation so that a NaN duration ends here too, as zero does, before anything is
    // divided by it.
    if (! (duration > 0.0f))
        return begin + change;

    // Over the movement h runs from 0 to 1 and e from 0 to 2, so curves that use e change halves
    // at e = 1. t is not clamped: the circular curves need it within 0 to duration to keep their
    // roots real.
    const float h = t / duration;
    const float e = t / (duration * 0.5f);

    switch (kind)
    {
        case 0:  return begin + (change - change * std::cos (h * halfPi));
        case 1:  return change * std::sin (h * halfPi) + begin;
        case 2:  return (change * -0.5f) * (std::cos (t * pi / duration) - 1.0f) + begin;

        case 3:  return change * h * h + begin;
        case 4:  return begin - (h - 2.0f) * (change * h);
        case 5:
            if (e < 1.0f)
                return (change * 0.5f) * e * e + begin;
            return (change * -0.5f) * ((e - 1.0f) * (e - 3.0f) - 1.0f) + begin;

        case 6:  return begin - change * (std::sqrt (1.0f - h * h) - 1.0f);
        case 7:  return change * std::sqrt (1.0f - (h - 1.0f) * (h - 1.0f)) + begin;
        case 8:
            if (e < 1.0f)
                return (change * -0.5f) * (std::sqrt (1.0f - e * e) - 1.0f) + begin;
            return (change * 0.5f) * (std::sqrt (1.0f - (e - 2.0f) * (e - 2.0f)) + 1.0f) + begin;

        // Backs away before moving forward: at h = 0.5 the factor is 0.25 x (1.35079 - 1.70158),
        // about -0.088, so the value lies behind begin.
        case 9:  return (change * h * h) * (backSlope * h - backOvershoot) + begin;
        case 10:
        {
            const float g = h - 1.0f;
            return change * ((backSlope * g + backOvershoot) * g * g + 1.0f) + begin;
        }
        case 11:
        {
            if (e < 1.0f)
                return (change * 0.5f) * ((backSlopeInOut * e - backOvershootInOut) * e * e) + begin;
            const float f = e - 2.0f;
            return (change * 0.5f) * ((backSlopeInOut * f + backOvershootInOut) * f * f + 2.0f) + begin;
        }

        case 12:
        {
            // Returned directly because the formula does not quite reach begin: at t = 0 it leaves
            // 2^-10 x -0.5, about -0.0005 of change.
            if (t == 0.0f)  return begin;
            if (h == 1.0f)  return begin + change;
            const float p = 0.3f * duration;
            const float g = h - 1.0f;
            return std::sin ((g * duration - 0.25f * p) * -twoPi / p) * scaledPower (10.0f * g, change) + begin;
        }
        case 13:
        {
            if (t == 0.0f)  return begin;
            if (h == 1.0f)  return begin + change;
            const float p = 0.3f * duration;
            const float s = std::sin ((h * duration - 0.25f * p) * twoPi / p);
            return (float) ((double) begin + (std::exp2 (-10.0 * (double) h) * (double) change * (double) s + (double) change));
        }
        case 14:
        {
            if (t == 0.0f)  return begin;
            if (e == 2.0f)  return begin + change;
            const float p = 0.3f * 1.5f * duration;
            const float g = e - 1.0f;
            const float s = std::sin ((duration * g - 0.25f * p) * twoPi / p);
            // At the middle g is 0 and s is -1, so both branches give half of change and the
            // halves join.
            if (e < 1.0f)
                return s * scaledPower (10.0f * g, change) * -0.5f + begin;
            return s * scaledPower (-10.0f * g, change) * 0.5f + change + begin;
        }

        // Bounce-out run backwards in time and subtracted from change, which puts the small
        // bounces first.
        case 15: return begin + (change - change * bounce ((duration - t) / duration));
        case 16: return change * bounce (h) + begin;
        case 17:
            if (t < duration * 0.5f)
                return (change - change * bounce ((duration - 2.0f * t) / duration)) * 0.5f + begin;
            return change * bounce ((2.0f * t - duration) / duration) * 0.5f + change * 0.5f + begin;

        default: return 0.0f;
    }
}
