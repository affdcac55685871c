/*
 * Smooths a flat grid of labels by majority vote and packs one label's pixels into a bitmap. The
 * vote makes one pass per class, keeps each pixel's best count and class so far, and replaces the
 * labels only after the last pass.
 */
#include "vectorize/LabelGrid.h"

#include <opencv2/imgproc.hpp>

namespace LabelGrid
{
    bool applyMajorityFilter (std::vector<juce::int32>& labels, int width, int height,
                              int colourCount, int radius, const std::function<bool()>& cancel)
    {
        const auto window = 2 * radius + 1;
        cv::Mat bestCount (height, width, CV_32FC1, cv::Scalar (-1.0f));
        std::vector<juce::int32> bestClass (labels.size(), -1);
        cv::Mat marks (height, width, CV_32FC1), counts;

        // One box filter per class is far cheaper than a histogram per pixel.
        for (int c = -1; c < colourCount; ++c)
        {
            if (cancel())
                return false;

            // A newly allocated matrix is continuous, so one index runs through marks and labels
            // alike.
            auto* mark = marks.ptr<float>();

            for (size_t i = 0; i < labels.size(); ++i)
                mark[i] = labels[i] == c ? 1.0f : 0.0f;

            // Without normalising, the filter yields counts: up to 9 for radius 1.
            cv::boxFilter (marks, counts, CV_32F, cv::Size (window, window), cv::Point (-1, -1), false, cv::BORDER_REPLICATE);

            auto* count = counts.ptr<float>();
            auto* best = bestCount.ptr<float>();

            for (size_t i = 0; i < labels.size(); ++i)
            {
                // Strictly greater, so in a 4 to 4 tie the class tried earlier stays.
                if (count[i] > best[i])
                {
                    best[i] = count[i];
                    bestClass[i] = c;
                }
            }
        }

        labels = std::move (bestClass);
        return true;
    }

    void packBitmap (const std::vector<juce::int32>& labels, int width, int height,
                     juce::int32 label, std::vector<std::uint64_t>& words)
    {
        const auto perRow = wordsPerRow (width);
        words.assign ((size_t) perRow * (size_t) height, 0);

        for (int y = 0; y < height; ++y)
        {
            // Pixel 65 sets bit 62 of its row's second word; padding bits stay 0.
            auto* row = words.data() + (size_t) y * (size_t) perRow;
            auto* source = labels.data() + (size_t) y * (size_t) width;

            for (int x = 0; x < width; ++x)
                if (source[x] == label)
                    row[x / 64] |= std::uint64_t (1) << (63 - (x % 64));
        }
    }
}
