#pragma once

#include "vectorize/VeltraTraceResult.h"
#include "vectorize/VeltraTraceSettings.h"
#include "vectorize/wizard/SelectionState.h"

#include <memory>

/** One request of the vectorize wizard to its worker, all by value. */
struct PreviewJob
{
    juce::Image image;                  // null while a file is still to be loaded
    SelectionState selection;
    juce::String pendingFile;           // full path of a file to load; empty when image is set
    juce::String name;
    VeltraTraceSettings settings;
    juce::int32 generation = 0;
    bool smartSelect = false;
    bool freshSelection = false;
    juce::int32 suggestMode = 0;        // 0 none, 1 all settings, 2 threshold and invert only
};

/** What the worker hands back for one job. */
struct PreviewResult
{
    juce::Image image;                  // the job's image or the loaded file; null when loading failed
    juce::Rectangle<float> traceArea { 0.0f, 0.0f, 1.0f, 1.0f };
    juce::String name;
    std::shared_ptr<VeltraTraceResult> trace = std::make_shared<VeltraTraceResult>();
    juce::int32 generation = 0;
    SelectionState selection;
    bool smartSelect = false;
    bool selectionUpdated = false;
    juce::String smartError, smartNote;
    bool hasSuggestion = false;
    bool suggestionConfident = false;
    bool transparencyKnown = false, hasTransparency = false;
    VeltraTraceSettings settings;
    juce::String description;
};
