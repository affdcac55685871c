#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

/** What a trace produced: coloured outlines in working-grid pixels, a message for
    the user, or the mark that the trace was cancelled. A plain value. */
struct VeltraTraceResult
{
    /** One coloured outline; holes are even-odd sub-paths of the same path. */
    struct Piece
    {
        juce::Path path;
        juce::Colour colour;
    };

    std::vector<Piece> pieces;
    juce::int32 width = 0;
    juce::int32 height = 0;
    juce::int32 pieceCount = 0;
    juce::String error;
    bool cancelled = false;

    VeltraTraceResult() = default;
    VeltraTraceResult (const VeltraTraceResult&) = default;
    VeltraTraceResult (VeltraTraceResult&&) = default;
    VeltraTraceResult& operator= (const VeltraTraceResult&) = default;
    VeltraTraceResult& operator= (VeltraTraceResult&&) = default;
    ~VeltraTraceResult();

    /** True when the trace finished with at least one piece and no message. */
    bool hasPieces() const;

    /** Every piece's path as the even-odd sub-paths of one path, in piece order. */
    juce::Path piecesAsOnePath() const;

    /** Moves the pieces to the grid origin and shrinks the grid to the area they cover. */
    void cropToPieces();
};

/** Counts the flattened points and the contours of the given outlines. Returns false
    when the cancel callback stopped it; the counts then hold what was counted. */
bool countOutlineComplexity (const juce::Path* const* paths, int count,
                             int& pointCount, int& contourCount,
                             const std::function<bool()>& cancel);
