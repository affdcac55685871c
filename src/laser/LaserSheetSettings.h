#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/** One operation on a sheet. Numbers stay as the user typed them and are parsed only
    when checked or planned. */
struct LaserOperationSettings
{
    enum Mode
    {
        cut = 1,
        lineEngrave = 2,
        fillEngrave = 3
    };

    juce::String item;              // design item id; empty means the sheet outline
    juce::int32 mode = cut;
    bool enabled = true;
    bool engraveOnly = true;
    bool allArtwork = false;
    juce::String speed;             // mm/min
    juce::String power;             // percent
    juce::String passes { "1" };
    juce::String interval { "0.1" };  // mm between fill scanlines

    bool operator== (const LaserOperationSettings& other) const;
    bool operator!= (const LaserOperationSettings& other) const  { return ! operator== (other); }
};

/** The laser settings of one sheet. */
struct LaserSheetSettings
{
    juce::String id;                // the sheet's artwork id
    juce::String scalePercent { "100" };
    bool enabled = true;
    bool simple = false;            // two operations: the cut, then the engraving
    bool engraveWithCut = false;
    bool autoScale = false;
    std::vector<LaserOperationSettings> operations;

    bool operator== (const LaserSheetSettings& other) const;
    bool operator!= (const LaserSheetSettings& other) const  { return ! operator== (other); }
};
