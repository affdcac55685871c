#pragma once

#include "geometry/VeltraSheetGeometry.h"
#include "foundation/KvParallelFor.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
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
            for (auto j = i; j > 0 && before (entries[j], entries[j - 1]); --j)
                std::swap (entries[j], entries[j - 1]);
    }

    /**
        toleranceSort of a list it sorted before, but for the entry at `changed` (changed in
        place, or added last): gives what sorting the whole list gives. The steps before that
        entry would move nothing, and once a later step moves nothing, neither do the rest,
        since every pair after it is as the earlier sort left it.
    */
    template <typename Entry, typename Before>
    void toleranceResort (std::vector<Entry>& entries, Before&& before, size_t changed)
    {
        for (auto i = std::max<size_t> (changed, 1); i < entries.size(); ++i)
        {
            auto j = i;

            for (; j > 0 && before (entries[j], entries[j - 1]); --j)
                std::swap (entries[j], entries[j - 1]);

            if (j == i && i > changed)
                return;
        }
    }

    /**
        Works out items 0 .. count - 1 on every core, perThread items a thread per batch, and
        hands each result to take (index, result) in index order, as if the items had been
        worked out one after the other. cancel is asked on the calling thread before each
        batch (work runs without one); an item that threw rethrows when its turn comes, after
        every earlier item has been taken.
    */
    template <typename Result, typename Work, typename Take>
    void inOrderOnEveryCore (size_t count, size_t perThread, const CancelCallback& cancel, Work&& work, Take&& take)
    {
        const auto batchSize = (size_t) std::max (1, parallelThreadCount (std::numeric_limits<int>::max())) * perThread;
        std::vector<Result> results;
        std::vector<std::exception_ptr> failures;

        for (size_t start = 0; start < count; start += batchSize)
        {
            throwIfCancelled (cancel);
            const auto size = std::min (batchSize, count - start);
            results.assign (size, Result());
            failures.assign (size, nullptr);

            parallelFor ((int) size, [&] (int index)
            {
                try
                {
                    results[(size_t) index] = work (start + (size_t) index);
                }
                catch (...)
                {
                    failures[(size_t) index] = std::current_exception();
                }
            });

            for (size_t i = 0; i < size; ++i)
            {
                if (failures[i] != nullptr)
                    std::rethrow_exception (failures[i]);

                take (start + i, results[i]);
            }
        }
    }

    /** Whether p.getDistanceFrom (q) < r, bit for bit: the distance is never below either
        coordinate's difference, so a point that far along one axis needs no root, and the
        float distance lies within a few units in its last place of the true one, so only a
        point within two millionths of r from the circle needs it worked out. */
    inline bool closerThan (juce::Point<float> p, juce::Point<float> q, float r) noexcept
    {
        const float dx = p.x - q.x, dy = p.y - q.y;

        if (! (std::abs (dx) < r && std::abs (dy) < r))
            return false;

        const double squared = (double) dx * (double) dx + (double) dy * (double) dy;
        const double limit = (double) r * (double) r;

        if (squared < limit * (1.0 - 4e-6))
            return true;

        if (squared > limit * (1.0 + 4e-6))
            return false;

        return p.getDistanceFrom (q) < r;
    }
}
