/*
 * Holds small helpers for rectangles, numbers, text and timing. Only the timing part keeps state:
 * markTotalStart() stores the wall-clock time in one process-wide mark, a later call replaces it,
 * and logTotalTime() passes it to totalTimeLine() for formatting.
 */
#include "foundation/KvUtilities.h"
#include "foundation/KvPixelRectClamp.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace
{
    std::atomic<juce::int64> totalTimeMark { 0 };
}

bool isNullRect (const KvPixelRect& rect) noexcept
{
    return KvPixelRectClamp::isNullRect (rect);
}

void clampRectToBounds (KvPixelRect& rect, const KvPixelRect& bounds) noexcept
{
    // Must come first: the unset rectangle's reversed edges would otherwise clamp to left =
    // bounds.right and right = bounds.left.
    if (isNullRect (rect))
    {
        rect = bounds;
        return;
    }

    // Bounds must be ordered. With bounds 0 to 100, edges 150 and 180 both become 100.
    rect.left   = std::min (std::max (rect.left, bounds.left), bounds.right);
    rect.right  = std::max (std::min (rect.right, bounds.right), bounds.left);
    rect.top    = std::min (std::max (rect.top, bounds.top), bounds.bottom);
    rect.bottom = std::max (std::min (rect.bottom, bounds.bottom), bounds.top);
}

int maxInt (int a, int b) noexcept          { return a > b ? a : b; }
int minInt (int a, int b) noexcept          { return a < b ? a : b; }
float minFloat (float a, float b) noexcept  { return a < b ? a : b; }
float maxFloat (float a, float b) noexcept  { return a > b ? a : b; }

juce::String classNameFromTypeName (const juce::String& typeName)
{
    // The length prefix has as many digits as the name's own length needs.
    const auto length = typeName.length();
    // Ten characters are 1 digit plus a 9-letter name, 101 are 2 plus 99. Three digits suffice for
    // names up to 999 characters.
    const int digits = length <= 10 ? 1 : (length <= 101 ? 2 : 3);
    return typeName.substring (digits);
}

juce::String countText (juce::int64 count, const juce::String& one, const juce::String& many)
{
    return juce::String (count) + " " + (count == 1 ? one : many);
}

void markTotalStart()
{
    totalTimeMark = juce::Time::currentTimeMillis();
}

juce::String totalTimeLine (juce::int64 markMillis, juce::int64 nowMillis, const juce::String& label)
{
    char seconds[64];
    // 1500 milliseconds print as 1.500000.
    std::snprintf (seconds, sizeof (seconds), "%f", (double) (nowMillis - markMillis) / 1000.0);
    return "Total: " + juce::String (seconds) + " " + label;
}

void logTotalTime (const juce::String& label)
{
    const auto line = totalTimeLine (totalTimeMark, juce::Time::currentTimeMillis(), label);
    std::fprintf (stderr, "%s\n", line.toRawUTF8());
}
