/*
 * Runs the tracing engine, then replaces the path of each piece with its resolved rings, polling
 * for cancellation before each one.
 */
#include "design/layer/VeltraTracedOutlines.h"

#include "geometry/VeltraSimpleRings.h"

#include <stdexcept>

namespace VeltraTracedOutlines
{
VeltraTraceResult trace (const juce::Image& image, const VeltraTraceSettings& settings,
                         const VeltraVectorizer::CancelCallback& cancel,
                         std::shared_ptr<VeltraVectorizer::Analysis>* analysisCache)
{
    auto result = VeltraVectorizer::trace (image, settings, cancel, analysisCache);

    for (auto& piece : result.pieces)
    {
        if (cancel())
        {
            result.pieces.clear();
            result.pieceCount = 0;
            result.error = {};
            result.cancelled = true;
            return result;
        }

        try
        {
            piece.path = VeltraSimpleRings::resolve (piece.path);
        }
        catch (const std::runtime_error& e)
        {
            // Pieces before the failing one are already resolved and later ones are not, so the
            // whole set is dropped rather than returned as a mixture.
            result.pieces.clear();
            result.pieceCount = 0;
            result.error = e.what();
            return result;
        }
    }

    return result;
}
}
