/*
 * Measures the colour of each labelled region in the full image and then groups the regions into a
 * limited palette. computeRegionStatistics makes two passes over the pixels, one for the
 * alpha-weighted Lab means and one for the real pixel closest to each mean. assignRegionColors
 * takes those statistics, clusters the region means by weight and gives each cluster the pixel
 * colour of one of its regions. Errors travel in the result: a failed first step is passed on by
 * the second.
 */
#include "vectorize/RegionStatistics.h"

#include "vectorize/NearestCentre.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <limits>

namespace
{
    // The zero defaults matter, as assignRegionColors starts its sums from them.
    struct Lab
    {
        double l = 0.0, a = 0.0, b = 0.0;
    };

    double squaredDistance (const Lab& x, const Lab& y)
    {
        auto dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
        return dl * dl + da * da + db * db;
    }

    /** One image row converted to OpenCV's 8-bit Lab, so the whole image is never copied. */
    class LabRow
    {
    public:
        // Replaces the row held before, so at answers for the latest converted row. Both buffers
        // are kept between rows of the same width.
        void convert (const cv::Mat& image, int row)
        {
            cv::cvtColor (image.row (row), rgb, cv::COLOR_RGBA2RGB);
            cv::cvtColor (rgb, lab, cv::COLOR_RGB2Lab);
        }

        Lab at (int column) const
        {
            auto& p = lab.at<cv::Vec3b> (0, column);
            return { p[0] * 100.0 / 255.0, p[1] - 128.0, p[2] - 128.0 };
        }

    private:
        cv::Mat rgb, lab;
    };

    // The label grid may be coarser than the image but not finer. Limiting count to the number of
    // label cells also bounds the partitions that get allocated.
    bool isWellFormed (const cv::Mat& image, const cv::Mat& labels, juce::int32 count)
    {
        if (image.empty() || image.dims != 2 || image.type() != CV_8UC4)
            return false;

        if (labels.empty() || labels.dims != 2 || labels.type() != CV_32SC1)
            return false;

        if (labels.cols > image.cols || labels.rows > image.rows)
            return false;

        return count >= 0 && (juce::int64) count <= (juce::int64) labels.total();
    }

    Lab meanOf (const RegionStatistics::Partition& p)           { return { p.meanL, p.meanA, p.meanB }; }
    Lab representativeOf (const RegionStatistics::Partition& p) { return { p.representativeL, p.representativeA, p.representativeB }; }

    bool isFiniteLab (const Lab& c)
    {
        // One sum covers all three channels: squares cannot cancel, so a NaN or infinity in any of
        // them shows. Values so large that their square overflows are refused as well.
        return std::isfinite (c.l * c.l + c.a * c.a + c.b * c.b);
    }

    /** One pass over the image, row by row: visit (region, pixel, Lab) for every pixel
        that has a region and is not fully transparent. */
    template <typename Visit>
    void forEachLabelledPixel (const cv::Mat& image, const cv::Mat& labels, Visit&& visit)
    {
        // Maps pixel centres to label columns in whole numbers, once for all rows. With 4 pixels
        // over 2 columns the results are 0, 0, 1, 1. As 2x + 1 stays below twice the image width,
        // the last column is not overrun.
        std::vector<int> labelColumn ((size_t) image.cols);

        for (int x = 0; x < image.cols; ++x)
            labelColumn[(size_t) x] = (int) ((2 * (juce::int64) x + 1) * labels.cols / (2 * (juce::int64) image.cols));

        LabRow lab;

        for (int y = 0; y < image.rows; ++y)
        {
            lab.convert (image, y);
            auto* pixels = image.ptr<cv::Vec4b> (y);
            auto* regionRow = labels.ptr<juce::int32> ((int) ((2 * (juce::int64) y + 1) * labels.rows / (2 * (juce::int64) image.rows)));

            for (int x = 0; x < image.cols; ++x)
            {
                auto region = regionRow[labelColumn[(size_t) x]];

                if (region >= 0 && pixels[x][3] != 0)
                    visit (region, pixels[x], lab.at (x));
            }
        }
    }
}

RegionStatistics computeRegionStatistics (const cv::Mat& image, const cv::Mat& labels, juce::int32 count)
{
    RegionStatistics result;

    if (! isWellFormed (image, labels, count))
    {
        result.error = "Invalid source image, labels or partition count.";
        return result;
    }

    // Every label is checked before any is used, because the passes below index partitions with it
    // directly.
    for (int y = 0; y < labels.rows; ++y)
    {
        auto* row = labels.ptr<juce::int32> (y);

        for (int x = 0; x < labels.cols; ++x)
        {
            if (row[x] < -1 || row[x] >= count)
            {
                result.error = "Region labels are outside the declared range.";
                return result;
            }
        }
    }

    result.partitions.resize ((size_t) count);

    forEachLabelledPixel (image, labels, [&] (int region, const cv::Vec4b& pixel, const Lab& c)
    {
        // Opacity from 0 to 1 is the pixel's weight. Until the next loop divides them, the mean
        // fields hold weighted sums.
        auto t = pixel[3] / 255.0;
        auto& p = result.partitions[(size_t) region];
        p.weight += t;
        p.meanL += c.l * t;
        p.meanA += c.a * t;
        p.meanB += c.b * t;
    });

    for (auto& p : result.partitions)
    {
        // A region that no visible pixel falls into keeps weight 0, and assignRegionColors leaves
        // it without a colour.
        if (p.weight > 0.0)
        {
            p.meanL /= p.weight;
            p.meanA /= p.weight;
            p.meanB /= p.weight;
        }
    }

    std::vector<double> bestDistance ((size_t) count, std::numeric_limits<double>::max());

    // Needs its own pass, since the distance to a mean can be measured only once that mean is
    // final.
    forEachLabelledPixel (image, labels, [&] (int region, const cv::Vec4b& pixel, const Lab& c)
    {
        auto& p = result.partitions[(size_t) region];
        auto d = squaredDistance (c, meanOf (p));

        // Strictly closer only, so the first pixel in row order wins a tie.
        if (d < bestDistance[(size_t) region])
        {
            bestDistance[(size_t) region] = d;
            p.representativeRed   = pixel[0];
            p.representativeGreen = pixel[1];
            p.representativeBlue  = pixel[2];
            p.representativeL = c.l;
            p.representativeA = c.a;
            p.representativeB = c.b;
        }
    });

    return result;
}

// Clusters the populated regions with weighted k-means, seeded from the heaviest one. May return
// fewer colours than asked for; partitionColour holds a palette index per region, or -1 for one
// without weight.
RegionPalette assignRegionColors (const RegionStatistics& statistics, juce::int32 colourCount)
{
    constexpr int maxRounds = 12;
    constexpr double minSeedDistance = 0.000001;

    RegionPalette palette;

    if (statistics.error.isNotEmpty())
    {
        palette.error = statistics.error;
        return palette;
    }

    if (colourCount < 1 || colourCount > 256)
    {
        palette.error = "Color count must be between 1 and 256.";
        return palette;
    }

    auto& regions = statistics.partitions;
    palette.partitionColour.assign (regions.size(), -1);

    // A NaN would make the distance comparisons below meaningless, so one bad region rejects the
    // whole input.
    for (auto& p : regions)
    {
        if (! std::isfinite (p.weight) || p.weight < 0.0 || ! isFiniteLab (meanOf (p)) || ! isFiniteLab (representativeOf (p)))
        {
            palette.error = "Region statistics must be finite with nonnegative weights.";
            palette.partitionColour.clear();
            return palette;
        }
    }

    std::vector<int> populated;

    for (int i = 0; i < (int) regions.size(); ++i)
        if (regions[(size_t) i].weight != 0.0)
            populated.push_back (i);

    if (populated.empty())
        return palette;

    auto heaviest = populated.front();

    // Strictly heavier only, so the lowest index wins a tie and the result is repeatable.
    for (auto i : populated)
        if (regions[(size_t) i].weight > regions[(size_t) heaviest].weight)
            heaviest = i;

    std::vector<Lab> centres { meanOf (regions[(size_t) heaviest]) };
    std::vector<double> nearestSoFar (populated.size(), std::numeric_limits<double>::max());

    // Each further seed is the region mean farthest from the centres chosen so far; weight plays
    // no part in this choice.
    while ((int) centres.size() < colourCount)
    {
        int farthest = -1;
        double farthestDistance = 0.0;

        for (size_t k = 0; k < populated.size(); ++k)
        {
            auto& d = nearestSoFar[k];
            d = std::min (d, squaredDistance (meanOf (regions[(size_t) populated[k]]), centres.back()));

            if (farthest < 0 || d > farthestDistance)
            {
                farthest = (int) k;
                farthestDistance = d;
            }
        }

        // The remaining means coincide with a centre. Three regions of the same colour give one
        // centre even when eight are wanted.
        if (farthestDistance <= minSeedDistance)
            break;

        centres.push_back (meanOf (regions[(size_t) populated[(size_t) farthest]]));
    }

    // Starts at -1, which is no centre's index, so the first assignAll reports a change and the
    // loop computes centres at least once.
    std::vector<int> assignment (populated.size(), -1);

    auto assignAll = [&]
    {
        bool changed = false;

        for (size_t k = 0; k < populated.size(); ++k)
        {
            auto c = nearestCentre (meanOf (regions[(size_t) populated[k]]), centres, squaredDistance);
            changed = changed || c != assignment[k];
            assignment[k] = c;
        }

        return changed;
    };

    for (int round = 0; round < maxRounds; ++round)
    {
        if (! assignAll())
            break;

        std::vector<Lab> sums (centres.size());
        std::vector<double> weights (centres.size(), 0.0);

        for (size_t k = 0; k < populated.size(); ++k)
        {
            auto& p = regions[(size_t) populated[k]];
            auto c = (size_t) assignment[k];
            sums[c].l += p.meanL * p.weight;
            sums[c].a += p.meanA * p.weight;
            sums[c].b += p.meanB * p.weight;
            weights[c] += p.weight;
        }

        // A cluster left without regions keeps its old centre, so the indices in assignment stay
        // valid.
        for (size_t c = 0; c < centres.size(); ++c)
            if (weights[c] > 0.0)
                centres[c] = { sums[c].l / weights[c], sums[c].a / weights[c], sums[c].b / weights[c] };
    }

    // When the loop ends by its round limit, the centres have moved since the last assignment;
    // this brings the two back in step.
    assignAll();

    // Each cluster is named by its most typical region's own pixel, never by an average.
    std::vector<int> typical (centres.size(), -1);
    std::vector<double> typicalDistance (centres.size(), std::numeric_limits<double>::max());

    for (size_t k = 0; k < populated.size(); ++k)
    {
        auto c = (size_t) assignment[k];
        auto d = squaredDistance (representativeOf (regions[(size_t) populated[k]]), centres[c]);

        // The second test takes a cluster's first region whatever its distance, so each cluster
        // with members has a typical one.
        if (d < typicalDistance[c] || typical[c] < 0)
        {
            typicalDistance[c] = d;
            typical[c] = populated[k];
        }
    }

    std::vector<int> paletteIndex (centres.size(), -1);

    for (size_t c = 0; c < centres.size(); ++c)
    {
        if (typical[c] < 0)
            continue;

        auto& p = regions[(size_t) typical[c]];
        RegionPalette::Colour colour { p.representativeRed, p.representativeGreen, p.representativeBlue };

        // Different clusters can end up with the same pixel colour; they then share one entry, and
        // the palette holds no duplicates.
        for (size_t e = 0; e < palette.colours.size(); ++e)
        {
            auto& existing = palette.colours[e];

            if (existing.red == colour.red && existing.green == colour.green && existing.blue == colour.blue)
                paletteIndex[c] = (int) e;
        }

        if (paletteIndex[c] < 0)
        {
            paletteIndex[c] = (int) palette.colours.size();
            palette.colours.push_back (colour);
        }
    }

    // Each index read here is valid: a cluster that owns a region has a typical one and so
    // received a palette entry above.
    for (size_t k = 0; k < populated.size(); ++k)
        palette.partitionColour[(size_t) populated[k]] = paletteIndex[(size_t) assignment[k]];

    return palette;
}
