#pragma once

#include "design/VeltraDesignItem.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The small tests and joins the lasso tools and the merges share, in sheet millimetres. */
namespace VeltraDesignEditorLasso
{
    /** A visible item with an outline: what capture and merging consider. */
    bool isArtworkItem (const VeltraDesignItem& item);

    /** Both boxes have an area and each starts before the other ends, on both axes. */
    bool overlaps (const juce::Rectangle<float>& a, const juce::Rectangle<float>& b);

    /** Not empty, with a width and a height. */
    bool hasExtent (const juce::Path& path);

    /** The box around the item's placed corners. */
    juce::Rectangle<float> placedBox (const VeltraDesignItem& item, double widthMM, double heightMM);

    /** The union of one or more paths, without a cancel test. */
    juce::Path unite (const std::vector<juce::Path>& paths);

    /** One layer's outline in a stack: it adds material or cuts it away. */
    struct StackedPiece
    {
        juce::Path path;
        bool cut = false;
    };

    /**
        What a stack of pieces (bottom first) over a base leaves: the base and every adding
        piece, each less the cuts above it. Equal to adding and cutting one piece after the
        other, but each piece meets only the cuts near it and everything is joined once, so
        the work grows with the pieces rather than with their square.
    */
    juce::Path stackedMaterial (const std::vector<StackedPiece>& pieces, const juce::Path& base);
}
