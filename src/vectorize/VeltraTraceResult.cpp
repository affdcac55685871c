/*
 * Joins, crops and measures the outlines a trace left behind. Cropping changes the pieces and the
 * grid size together, so bounds or a joined path taken before it no longer match afterwards.
 */
#include "vectorize/VeltraTraceResult.h"

#include <cmath>

VeltraTraceResult::~VeltraTraceResult()
{
    error = {};

    while (! pieces.empty())
        pieces.pop_back();
}

// The test looks at the pieces themselves, so pieceCount has no say in the answer.
bool VeltraTraceResult::hasPieces() const
{
    return error.isEmpty() && ! cancelled && ! pieces.empty();
}

juce::Path VeltraTraceResult::piecesAsOnePath() const
{
    juce::Path path;
    // Even-odd filling keeps the holes open, but an area covered by two pieces would turn empty
    // too.
    path.setUsingNonZeroWinding (false);

    for (const auto& piece : pieces)
        path.addPath (piece.path);

    return path;
}

void VeltraTraceResult::cropToPieces()
{
    juce::Rectangle<float> covered;
    bool any = false;

    for (auto& piece : pieces)
    {
        auto bounds = piece.path.getBounds();

        // A flat or empty piece does not widen the area, yet it is shifted with the others below.
        if (bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
            continue;

        covered = any ? covered.getUnion (bounds) : bounds;
        any = true;
    }

    if (! any)
        return;

    // Rounding outwards keeps the edges inside: 10.3 to 50.2 becomes 10 to 51, so 41 wide. An edge
    // at -0.4 gives left = -1, which the clamps bring back to 0.
    auto left   = (int) std::floor (covered.getX());
    auto top    = (int) std::floor (covered.getY());
    auto right  = (int) std::ceil (covered.getX() + covered.getWidth());
    auto bottom = (int) std::ceil (covered.getY() + covered.getHeight());

    auto newWidth  = juce::jmin (right, width) - juce::jmax (left, 0);
    auto newHeight = juce::jmin (bottom, height) - juce::jmax (top, 0);

    if (newWidth <= 0 || newHeight <= 0)
        return;

    if (left <= 0 && top <= 0 && newWidth == width && newHeight == height)
        return;

    auto shift = juce::AffineTransform::translation ((float) -juce::jmax (left, 0),
                                                     (float) -juce::jmax (top, 0));

    for (auto& piece : pieces)
        piece.path.applyTransform (shift);

    width = newWidth;
    height = newHeight;
}

bool countOutlineComplexity (const juce::Path* const* paths, int count,
                             int& pointCount, int& contourCount,
                             const std::function<bool()>& cancel)
{
    pointCount = 0;
    contourCount = 0;

    if (count <= 0)
        return true;

    auto area = paths[0]->getBounds();

    for (int i = 1; i < count; ++i)
    {
        auto bounds = paths[i]->getBounds();

        if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
            area = bounds;
        else if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
            area = area.getUnion (bounds);
    }

    // The tolerance follows the longer side, so the count hardly depends on scale: 800 units allow
    // 0.4.
    const auto tolerance = juce::jmax (0.0001f, 0.0005f * juce::jmax (area.getWidth(), area.getHeight()));

    for (int i = 0; i < count; ++i)
    {
        juce::PathFlatteningIterator it (*paths[i], juce::AffineTransform(), tolerance);

        while (it.next())
        {
            // Polling per segment would cost more than the flattening itself.
            if (pointCount % 1024 == 0 && cancel())
                return false;

            ++pointCount;

            // The index restarts with each sub-path, so 0 marks the first segment of a contour.
            if (it.subPathIndex == 0)
                ++contourCount;
        }
    }

    return true;
}
