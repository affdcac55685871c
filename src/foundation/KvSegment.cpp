/*
 * Stores two-point segments in a property set, tests whether they meet and measures distances
 * between them. The meeting test works on clamped integers, so its side signs are exact, while
 * distances use floats. segmentDistance asks intersect first and otherwise compares the four
 * distances from an end of one segment to the other segment.
 */
#include "foundation/KvSegment.h"
#include "foundation/KvPropertySet.h"

#include <cmath>
#include <cstdint>

namespace
{
    // Far beyond any canvas; keeps every product below in range and the conversion defined.
    constexpr double coordinateLimit = 16777216.0;

    // NaN becomes 0 and infinities become the limit; the cast drops the fraction towards zero, so
    // 2.9 gives 2 and -2.9 gives -2.
    std::int64_t toInteger (float value) noexcept
    {
        if (! (value == value))
            return 0;

        return (std::int64_t) std::fmax (-coordinateLimit, std::fmin ((double) value, coordinateLimit));
    }

    int signOf (std::int64_t value) noexcept   { return (value > 0) - (value < 0); }

    /** The quotient rounded to the nearest integer: half the denominator is added with
        the sign of the numerator before the truncating division. */
    std::int64_t nearestQuotient (__int128 numerator, std::int64_t denominator) noexcept
    {
        // Halves round away from zero: 7 / 2 becomes (7 + 1) / 2 = 4, and -7 / 2 becomes -4.
        const __int128 offset = (denominator < 0 ? -denominator : denominator) / 2;
        return (std::int64_t) ((numerator < 0 ? numerator - offset : numerator + offset) / denominator);
    }

    float pointToSegment (const KvPoint& p, const KvPoint& a, const KvPoint& b)
    {
        const auto abx = b.x - a.x, aby = b.y - a.y;
        const auto lengthSquared = abx * abx + aby * aby;

        // A segment of no length would divide by zero below.
        if (lengthSquared == 0.0f)
            return pointDistance (p, a);

        // t is where p projects onto the line, 0 at a and 1 at b. For p (3, 4), a (0, 0), b (10,
        // 0) it is 30 / 100 = 0.3, so the nearest point is (3, 0) and the distance 4.
        const auto t = ((p.x - a.x) * abx + (p.y - a.y) * aby) / lengthSquared;

        if (t < 0.0f)  return pointDistance (p, a);
        if (t > 1.0f)  return pointDistance (p, b);

        return pointDistance (p, KvPoint::at (a.x + t * abx, a.y + t * aby));
    }

    // The order must match the number arrays in save() and load().
    const char* const pointKeys[] { "mPt1.x", "mPt1.y", "mPt2.x", "mPt2.y" };
}

void KvSegment::save (KvPropertySet& set, const juce::String& key) const
{
    KvPropertySet values;
    const float numbers[] { mPt1.x, mPt1.y, mPt2.x, mPt2.y };

    for (int i = 0; i < 4; ++i)
        values.setDouble (pointKeys[i], numbers[i]);

    const auto element = values.createXml();
    set.setValue (key, element.get());
}

void KvSegment::load (const KvPropertySet& set, const juce::String& key)
{
    const auto element = set.getXmlValue (key);

    if (element == nullptr)
        return;

    KvPropertySet values;
    values.restoreFromXml (*element);
    float* const numbers[] { &mPt1.x, &mPt1.y, &mPt2.x, &mPt2.y };

    // Once XML is found, a missing coordinate becomes 0 instead of keeping its old value.
    for (int i = 0; i < 4; ++i)
        *numbers[i] = (float) values.getDoubleValue (pointKeys[i], 0.0);
}

bool KvSegment::intersect (const KvSegment& other, KvPoint& crossing) const
{
    const auto x1 = toInteger (mPt1.x), y1 = toInteger (mPt1.y), x2 = toInteger (mPt2.x), y2 = toInteger (mPt2.y);
    const auto x3 = toInteger (other.mPt1.x), y3 = toInteger (other.mPt1.y);
    const auto x4 = toInteger (other.mPt2.x), y4 = toInteger (other.mPt2.y);

    // a1 * x + b1 * y + c1 is 0 on this segment's line and its sign tells the side. For (0, 0)-(4,
    // 4) against (0, 4)-(4, 0), r3 is -16 and r4 is 16: opposite sides.
    const auto a1 = y2 - y1, b1 = x1 - x2, c1 = x2 * y1 - x1 * y2;
    const auto r3 = a1 * x3 + b1 * y3 + c1, r4 = a1 * x4 + b1 * y4 + c1;

    if (r3 != 0 && r4 != 0 && signOf (r3) == signOf (r4))
        return false;

    const auto a2 = y4 - y3, b2 = x3 - x4, c2 = x4 * y3 - x3 * y4;
    const auto r1 = a2 * x1 + b2 * y1 + c2, r2 = a2 * x2 + b2 * y2 + c2;

    if (r1 != 0 && r2 != 0 && signOf (r1) == signOf (r2))
        return false;

    const auto denominator = a1 * b2 - a2 * b1;

    if (denominator == 0)
        return false;

    // With coordinates up to 2^24 these products can reach 2^74, too large for 64 bits.
    const auto x = nearestQuotient ((__int128) b1 * c2 - (__int128) b2 * c1, denominator);
    const auto y = nearestQuotient ((__int128) a2 * c1 - (__int128) a1 * c2, denominator);
    crossing = KvPoint::at ((float) x, (float) y);
    return true;
}

float pointDistance (const KvPoint& a, const KvPoint& b)
{
    return std::hypot (a.x - b.x, a.y - b.y);
}

float segmentDistance (const KvSegment& a, const KvSegment& b)
{
    KvPoint crossing;

    if (a.intersect (b, crossing))
        return 0.0f;

    // Segments that do not meet are closest at an end of one of them, so four checks suffice.
    auto distance = 65535.0f;
    distance = std::min (distance, pointToSegment (a.mPt1, b.mPt1, b.mPt2));
    distance = std::min (distance, pointToSegment (a.mPt2, b.mPt1, b.mPt2));
    distance = std::min (distance, pointToSegment (b.mPt1, a.mPt1, a.mPt2));
    distance = std::min (distance, pointToSegment (b.mPt2, a.mPt1, a.mPt2));
    return distance;
}

void segmentMidpointTransform (KvPoint& midpoint, const KvPoint& a, const KvPoint& b)
{
    midpoint = KvPoint::at ((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f);
}
