#pragma once

#include "vectorize/VeltraVectorizer.h"

/**
    Tracing for outlines that are cut: the tracing engine sits beside the polygon
    engine, not above it, so the two meet here.
*/
namespace VeltraTracedOutlines
{
    /**
        VeltraVectorizer::trace, then every ring of every piece made simple
        (VeltraSimpleRings::resolve), so that each piece fills the same area with rings
        that can be cut. Never throws for bad input or cancellation: as the trace, the
        result carries the user's message or the cancelled mark.
    */
    VeltraTraceResult trace (const juce::Image& image, const VeltraTraceSettings& settings,
                             const VeltraVectorizer::CancelCallback& cancel,
                             std::shared_ptr<VeltraVectorizer::Analysis>* analysisCache);
}
