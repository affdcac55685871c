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
}
