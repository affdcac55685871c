#pragma once

#include "geometry/VeltraSheetGeometry.h"

#include <algorithm>
#include <vector>

/** Small measurements the support solvers share. */
namespace VeltraSheetGeometry
{
    /** The box {x, y, width, height} of every point of the polygons; empty polygons give {0, 0, 0, 0}. */
    juce::Rectangle<double> boxOf (const PathsD& polygons) noexcept;

    /**
        The squared distance between two boxes: per axis the larger of the two one-sided gaps
        (0 where they overlap), then x² + y².
    */
    double boxGapSquared (const juce::Rectangle<double>& a, const juce::Rectangle<double>& b) noexcept;

    /** True when the boxes share at least a point (touching counts). */
    bool boxesMeet (const juce::Rectangle<double>& a, const juce::Rectangle<double>& b) noexcept;

    /** The area of a piece, holes subtracted: |sum of signed polygon areas|. */
    double netArea (const PathsD& polygons) noexcept;

    /**
        Sorts stably with a "before" test that may compare with a tolerance and so need not be
        a strict weak order, which std::sort requires. Each entry moves ahead only past the
        entries it is strictly before, so equal-looking entries keep their order.
    */
    template <typename Entry, typename Before>
    void toleranceSort (std::vector<Entry>& entries, Before&& before)
    {
        for (size_t i = 1; i < entries.size(); ++i)
        {
            auto j = i;

            while (j > 0 && before (entries[j], entries[j - 1]))
            {
                std::swap (entries[j], entries[j - 1]);
                --j;
            }
        }
    }
}
