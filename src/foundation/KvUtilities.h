#pragma once

#include "foundation/KvPixelRect.h"

#include <juce_core/juce_core.h>

/** The rectangle that stands for "no rectangle yet": every edge outside any canvas. */
constexpr KvPixelRect unsetPixelRect { 50000.0f, 50000.0f, -50000.0f, -50000.0f };

/** True for the unset rectangle and for (0, 0, 0, 0): both mean a missing rectangle. */
bool isNullRect (const KvPixelRect& rect) noexcept;

/** Clamps a rectangle to the bounds; a missing rectangle becomes the bounds. A rectangle
    wholly outside collapses onto the nearest edge. */
void clampRectToBounds (KvPixelRect& rect, const KvPixelRect& bounds) noexcept;

int maxInt (int a, int b) noexcept;
int minInt (int a, int b) noexcept;
/** a when a < b, else b: a not-a-number on either side gives b. */
float minFloat (float a, float b) noexcept;
/** a when a > b, else b: a not-a-number on either side gives b. */
float maxFloat (float a, float b) noexcept;

/** The plain class name in a run-time type name of a class at namespace scope
    ("16StaticImageLayer" gives "StaticImageLayer"). */
juce::String classNameFromTypeName (const juce::String& typeName);

/** A count with its noun as people say it: "1 line", "0 lines", "12 lines". */
juce::String countText (juce::int64 count, const juce::String& one, const juce::String& many);

/** Sets the process-wide total-time mark to now. */
void markTotalStart();
/** Writes "Total: <seconds since the mark> <label>" to stderr; before any mark the
    seconds count from 1 January 1970. */
void logTotalTime (const juce::String& label);
/** The line logTotalTime writes, for a mark and a time of day in milliseconds. */
juce::String totalTimeLine (juce::int64 markMillis, juce::int64 nowMillis, const juce::String& label);
