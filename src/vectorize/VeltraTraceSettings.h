#pragma once

#include <juce_core/juce_core.h>

class KvPropertySet;

/** How an image is to be traced into coloured pieces. A plain value: copy it freely. */
struct VeltraTraceSettings
{
    juce::int32 mode = 0;                   // 0 colour, 1 grey tones, 2 black and white
    juce::int32 colors = 5;                 // palette colours or grey tones
    juce::int32 threshold = 128;            // luminance threshold of black and white
    juce::int32 detail = 1024;              // longest side of the working grid
    juce::int32 speckles = 8;               // small-piece removal, in working pixels
    juce::int32 smoothing = 100;            // corner smoothing in hundredths
    juce::int32 simplification = 20;        // curve simplification in hundredths
    juce::int32 regionSimplification = 50;  // region merging strength in percent
    bool removeLightest = false;
    bool invert = false;
    bool shapeCleanup = false;

    /** Writes the eleven "Trace..." keys; nothing else is written or removed. */
    void saveToPropertySet (KvPropertySet& set) const;

    /** Reads the eleven keys, taking the default for a missing key and clamping
        every integer into its range. */
    void loadFromPropertySet (const KvPropertySet& set);

    static constexpr juce::int32 minMode = 0, maxMode = 2;
    static constexpr juce::int32 minColors = 2, maxColors = 12;
    static constexpr juce::int32 minThreshold = 0, maxThreshold = 255;
    static constexpr juce::int32 minDetail = 256, maxDetail = 1600;
    static constexpr juce::int32 minSpeckles = 0, maxSpeckles = 2000;
    static constexpr juce::int32 minSmoothing = 0, maxSmoothing = 133;
    static constexpr juce::int32 minSimplification = 0, maxSimplification = 100;
    static constexpr juce::int32 minRegionSimplification = 0, maxRegionSimplification = 100;
};
