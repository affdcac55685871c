#pragma once

#include "vectorize/RegionSimplification.h"
#include "vectorize/RegionStatistics.h"
#include "vectorize/VeltraTraceResult.h"
#include "vectorize/VeltraTraceSettings.h"
#include "vectorize/VeltraTraceSuggestion.h"

#include <functional>
#include <memory>

/** Turns pictures into coloured vector pieces, and proposes how to trace them. */
class VeltraVectorizer
{
public:
    /** The colour analysis of one image, kept between traces that differ only in
        colour count, background, speckles, smoothing or curve simplification. */
    struct Analysis
    {
        juce::Image image;                   // matched by identity, not by content
        juce::int32 detail = 0;
        juce::int32 regionSimplification = 0;
        double blurSigma = 0.0;
        bool grayscale = false;
        cv::Mat rgba;                        // 8-bit RGBA on the working grid
        RegionSimplification simplification;
        RegionStatistics statistics;
    };

    using CancelCallback = std::function<bool()>;

    /** Traces the image. Never throws for bad input or cancellation: the result carries the
        user's message or the cancelled mark. The cache, when given, is read and refreshed. */
    static VeltraTraceResult trace (const juce::Image& image, const VeltraTraceSettings& settings,
                                    const CancelCallback& cancel, std::shared_ptr<Analysis>* analysisCache);

    /** Proposes settings for the image, starting from the current ones. Never fails. */
    static VeltraTraceSuggestion suggestSettings (const juce::Image& image, const VeltraTraceSettings& current);

private:
    VeltraVectorizer() = delete;
};
