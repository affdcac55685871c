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

    /** One Smart Select stroke of the user, in normalised image coordinates. */
    struct SmartStroke
    {
        std::vector<juce::Point<float>> points;   // none: the stroke is ignored
        float size = 0.02f;                       // brush diameter as a fraction of the image width
        bool keep = true;                         // subject (Smart Keep, Restore Brush) or background
        bool smart = true;                        // a hint grown into its object, not a cleanup brush
    };

    struct SmartSelectResult
    {
        juce::Image mask;                         // single channel over the whole image; null when none
        juce::String error;                       // why no selection was made
        juce::String note;                        // what the user may do next
        bool cancelled = false;
    };

    /** The working grid of one image, box and detail, kept between Smart Select calls so
        that a new stroke costs neither the resampling nor the subject network. */
    struct SmartAnalysis
    {
        juce::Image source;                       // matched by identity, not by content
        juce::Image working;                      // ARGB, the expanded box at working size
        juce::Image subject;                      // single channel, the accepted subject guess, or null
        int detail = 0;
        juce::Rectangle<float> box;               // the expanded box, normalised
        cv::Mat colours;                          // CV_8UC3 blue, green, red; see-through pixels white
    };

    /** Traces the image. Never throws for bad input or cancellation: the result carries the
        user's message or the cancelled mark. The cache, when given, is read and refreshed. */
    static VeltraTraceResult trace (const juce::Image& image, const VeltraTraceSettings& settings,
                                    const CancelCallback& cancel, std::shared_ptr<Analysis>* analysisCache);

    /** Selects the subject inside the box (normalised, clipped to the crop) from the box,
        the strokes, the subject network (when findSubject) and the previous mask, by graph
        cut on a grid of at most `detail` pixels a side. The same input always gives the same
        mask. Never throws for bad input or cancellation. The cache, when given, is read and
        refreshed; one cache must not be used by two calls at once. */
    static SmartSelectResult smartSelect (const juce::Image& image, juce::Rectangle<float> box,
                                          juce::Rectangle<float> crop, const juce::Image& previousMask,
                                          const std::vector<SmartStroke>& strokes, bool findSubject, int detail,
                                          const CancelCallback& cancel, std::shared_ptr<SmartAnalysis>* cache);

    /** Proposes settings for the image, starting from the current ones. Never fails. */
    static VeltraTraceSuggestion suggestSettings (const juce::Image& image, const VeltraTraceSettings& current);

private:
    VeltraVectorizer() = delete;
};
