#pragma once

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

/** The rules of Smart Select that its callers and tests rely on, in one place. */
namespace SmartSelectRules
{
    inline constexpr int minimumDetail = 512;
    inline constexpr int maximumDetail = 1600;
    inline constexpr int maxMaskSide = 2048;
    inline constexpr int minBoxPixels = 4;
    inline constexpr int minLabels = 5;

    inline int clampedDetail (int detail)    { return std::clamp (detail, minimumDetail, maximumDetail); }

    /** The first graph-cut label a subject score gives. */
    inline std::uint8_t labelForSubjectScore (int score)
    {
        if (score >= 200) return cv::GC_FGD;
        if (score >= 128) return cv::GC_PR_FGD;
        if (score >= 31)  return cv::GC_PR_BGD;
        return cv::GC_BGD;
    }

    /** A guess that marks almost nothing, or almost everything, says nothing about the subject. */
    inline bool acceptSubjectGuess (std::int64_t subjectPixels, std::int64_t gridPixels)
    {
        return subjectPixels >= std::max<std::int64_t> (minLabels, gridPixels / 200)
            && (double) subjectPixels < 0.98 * (double) gridPixels;
    }

    /** The side of the elliptic element that grows a smart stroke: odd, at least 3. */
    inline int dilationSide (float brush)
    {
        const int k = (int) std::lround (3.0f * brush) | 1;
        return k < 4 ? 3 : k;
    }

    /** The side of a selection mask for an image side, scaled so that the long side is at
        most maxMaskSide; halves round to even, as everywhere a mask is made. */
    inline int maskSide (int side, int longSide)
    {
        const double s = std::min (1.0, (double) maxMaskSide / (double) std::max (1, longSide));
        return std::max (1, (int) std::lrint ((double) side * s));
    }
}
