/*
 * Tests the two steps that turn an image into a small palette. computeRegionStatistics takes an
 * RGBA image and a grid of region labels and gives each region a weight, a mean Lab colour and a
 * representative pixel colour; assignRegionColors then groups those regions into at most the
 * requested number of colours and gives each region an index into them. Errors travel as text
 * inside the results, so a failed first step can be handed straight to the second. The first group
 * of tests builds small images, while most of the second builds partitions by hand, so grouping is
 * checked apart from pixel work.
 */
#include "vectorize/RegionStatistics.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    struct LabColour { double l, a, b; };

    /** The Lab of one colour through the same 8-bit conversion the statistics use. */
    LabColour labOf (int r, int g, int b)
    {
        // The scalar is filled in red, green, blue order to match COLOR_RGB2Lab; swapping either
        // one alone would exchange red and blue. The 8-bit form stores L stretched to 0..255 and a
        // and b shifted by 128, which the return line undoes: white is stored as (255, 128, 128)
        // and comes back as (100, 0, 0).
        cv::Mat rgb (1, 1, CV_8UC3, cv::Scalar (r, g, b)), lab;
        cv::cvtColor (rgb, lab, cv::COLOR_RGB2Lab);
        auto p = lab.at<cv::Vec3b> (0, 0);
        return { p[0] * 100.0 / 255.0, p[1] - 128.0, p[2] - 128.0 };
    }

    // Fills the grid row by row. The list must hold exactly width * height values, because the
    // copy loop checks no bounds and a shorter list would leave cells uninitialised.
    cv::Mat labelGrid (int width, int height, std::initializer_list<int> values)
    {
        cv::Mat labels (height, width, CV_32SC1);
        // A freshly allocated Mat has no gaps between its rows, so one pointer can run through the
        // whole grid.
        auto* out = labels.ptr<int>();

        for (auto v : values)
            *out++ = v;

        return labels;
    }

    // The mean and the representative get the same Lab values, so a test that needs them to differ
    // must change one afterwards. The RGB bytes are not derived from the Lab values, which lets a
    // test give two distant Lab colours the same bytes.
    RegionStatistics::Partition partition (double weight, double l, double a, double b,
                                           juce::uint8 red, juce::uint8 green, juce::uint8 blue)
    {
        RegionStatistics::Partition p;
        p.weight = weight;
        p.meanL = p.representativeL = l;
        p.meanA = p.representativeA = a;
        p.meanB = p.representativeB = b;
        p.representativeRed = red;
        p.representativeGreen = green;
        p.representativeBlue = blue;
        return p;
    }
}

TEST (ComputeRegionStatistics, RefusesMalformedInput)
{
    const cv::Mat rgba (4, 4, CV_8UC4, cv::Scalar (10, 20, 30, 255));
    const cv::Mat labels (4, 4, CV_32SC1, cv::Scalar (0));

    // Each row spoils one thing and keeps the rest valid, so a failure points to a single check.
    // OpenCV takes rows before columns: (4, 5) is one column too wide and (5, 4) one row too tall.
    struct Case { const char* name; cv::Mat image; cv::Mat labels; int count; };
    const Case cases[] = {
        { "empty image",         cv::Mat(), labels, 1 },
        { "three channels",      cv::Mat (4, 4, CV_8UC3, cv::Scalar (1, 2, 3)), labels, 1 },
        { "16-bit image",        cv::Mat (4, 4, CV_16UC4, cv::Scalar (1, 2, 3, 4)), labels, 1 },
        { "empty labels",        rgba, cv::Mat(), 1 },
        { "float labels",        rgba, cv::Mat (4, 4, CV_32FC1, cv::Scalar (0)), 1 },
        { "labels wider",        rgba, cv::Mat (4, 5, CV_32SC1, cv::Scalar (0)), 1 },
        { "labels taller",       rgba, cv::Mat (5, 4, CV_32SC1, cv::Scalar (0)), 1 },
        { "negative count",      rgba, labels, -1 },
        { "count above cells",   rgba, labels, 17 },
    };

    for (auto& c : cases)
    {
        auto result = computeRegionStatistics (c.image, c.labels, c.count);
        EXPECT_EQ (juce::String ("Invalid source image, labels or partition count."), result.error) << c.name;
        EXPECT_TRUE (result.partitions.empty()) << c.name;
    }

    // The upper limit is inclusive: 4 * 4 = 16 cells allow 16 partitions, even though the labels
    // here use only number 0.
    EXPECT_TRUE (computeRegionStatistics (rgba, labels, 16).error.isEmpty());
}

TEST (ComputeRegionStatistics, RefusesLabelsOutsideTheCount)
{
    const cv::Mat rgba (2, 2, CV_8UC4, cv::Scalar (10, 20, 30, 255));

    struct Case { int badLabel; bool refused; };
    // With a count of 3 the usable labels are 0 to 2, and -1 marks a pixel that belongs to no
    // region. The values -2 and 3 sit just past either end.
    const Case cases[] = { { -2, true }, { 3, true }, { 7, true }, { -1, false }, { 2, false } };

    for (auto& c : cases)
    {
        auto result = computeRegionStatistics (rgba, labelGrid (2, 2, { 0, 1, 1, c.badLabel }), 3);

        if (c.refused)
        {
            EXPECT_EQ (juce::String ("Region labels are outside the declared range."), result.error) << c.badLabel;
            EXPECT_TRUE (result.partitions.empty());
        }
        else
        {
            EXPECT_TRUE (result.error.isEmpty()) << c.badLabel;
            // The result has one partition per declared number, not per label found: with -1 in
            // the last cell nothing uses label 2, yet three partitions come back.
            EXPECT_EQ (3u, result.partitions.size());
        }
    }
}

TEST (ComputeRegionStatistics, WeighsPixelsByAlpha)
{
    // Region 0: opaque red, half-transparent blue, a transparent green and an unlabelled yellow.
    cv::Mat rgba (1, 4, CV_8UC4);
    rgba.at<cv::Vec4b> (0, 0) = { 255, 0, 0, 255 };
    rgba.at<cv::Vec4b> (0, 1) = { 0, 0, 255, 128 };
    rgba.at<cv::Vec4b> (0, 2) = { 0, 255, 0, 0 };
    rgba.at<cv::Vec4b> (0, 3) = { 255, 255, 0, 255 };

    // Two partitions are declared but no cell carries label 1, so the second one shows what a
    // region without pixels looks like.
    auto result = computeRegionStatistics (rgba, labelGrid (4, 1, { 0, 0, 0, -1 }), 2);
    ASSERT_TRUE (result.error.isEmpty());
    ASSERT_EQ (2u, result.partitions.size());

    auto red = labOf (255, 0, 0), blue = labOf (0, 0, 255);
    // Alpha counts as a fraction of one pixel: 255 gives 1, 128 gives about 0.502 and 0 gives
    // nothing, so the weight is about 1.502. The mean then lies about a third of the way from red
    // to blue (0.502 / 1.502).
    const double half = 128.0 / 255.0, weight = 1.0 + half;
    auto& p = result.partitions[0];

    EXPECT_DOUBLE_EQ (weight, p.weight);
    EXPECT_NEAR ((red.l + blue.l * half) / weight, p.meanL, 1e-9);
    EXPECT_NEAR ((red.a + blue.a * half) / weight, p.meanA, 1e-9);
    EXPECT_NEAR ((red.b + blue.b * half) / weight, p.meanB, 1e-9);

    // The heavier red lies closer to the mean, so it represents the region.
    EXPECT_EQ (255, p.representativeRed);
    EXPECT_EQ (0, p.representativeGreen);
    EXPECT_EQ (0, p.representativeBlue);
    // The representative keeps the Lab of a real pixel, not the blended mean, so it must equal the
    // red value exactly.
    EXPECT_DOUBLE_EQ (red.l, p.representativeL);

    auto& empty = result.partitions[1];
    EXPECT_EQ (0.0, empty.weight);
    EXPECT_EQ (0.0, empty.meanL);
    EXPECT_EQ (0, empty.representativeRed);
}

TEST (ComputeRegionStatistics, CoarseLabelGridTakesTheCellUnderEachPixelCentre)
{
    // A 4 by 4 image over a 2 by 2 label grid: every quadrant lands in its own cell.
    const cv::Vec4b quadrant[4] = { { 200, 0, 0, 255 }, { 0, 200, 0, 255 }, { 0, 0, 200, 255 }, { 200, 200, 0, 255 } };
    cv::Mat rgba (4, 4, CV_8UC4);

    // The index expression numbers the quadrants row by row: pixel x = 3, y = 1 gives 0 * 2 + 1 =
    // 1, the top right one.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            rgba.at<cv::Vec4b> (y, x) = quadrant[(y / 2) * 2 + x / 2];

    // Labels smaller than the image are scaled up to it. The centre of column 1 falls at 1.5 * 2 /
    // 4 = 0.75, in cell 0, and that of column 2 at 1.25, in cell 1, so four opaque pixels land in
    // each cell.
    auto result = computeRegionStatistics (rgba, labelGrid (2, 2, { 0, 1, 2, 3 }), 4);
    ASSERT_TRUE (result.error.isEmpty());

    for (int i = 0; i < 4; ++i)
    {
        auto& p = result.partitions[(size_t) i];
        auto expected = labOf (quadrant[i][0], quadrant[i][1], quadrant[i][2]);
        EXPECT_DOUBLE_EQ (4.0, p.weight) << i;
        EXPECT_NEAR (expected.l, p.meanL, 1e-9) << i;
        EXPECT_EQ (quadrant[i][0], p.representativeRed) << i;
        EXPECT_EQ (quadrant[i][1], p.representativeGreen) << i;
        EXPECT_EQ (quadrant[i][2], p.representativeBlue) << i;
    }
}

TEST (ComputeRegionStatistics, TransparentImageGivesAnEmptyPalette)
{
    const cv::Mat rgba (3, 3, CV_8UC4, cv::Scalar (90, 90, 90, 0));
    auto statistics = computeRegionStatistics (rgba, cv::Mat (3, 3, CV_32SC1, cv::Scalar (0)), 1);
    ASSERT_TRUE (statistics.error.isEmpty());
    EXPECT_EQ (0.0, statistics.partitions[0].weight);

    // Having nothing to colour is not an error: the palette stays empty although five colours were
    // asked for, and the weightless region gets the index -1.
    auto palette = assignRegionColors (statistics, 5);
    EXPECT_TRUE (palette.error.isEmpty());
    EXPECT_TRUE (palette.colours.empty());
    ASSERT_EQ (1u, palette.partitionColour.size());
    EXPECT_EQ (-1, palette.partitionColour[0]);
}

TEST (AssignRegionColors, RefusesBadCountsAndStatistics)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    const juce::String countError ("Color count must be between 1 and 256.");
    const juce::String finiteError ("Region statistics must be finite with nonnegative weights.");

    auto good = partition (1.0, 50.0, 0.0, 0.0, 119, 119, 119);
    // Each of these lambdas copies the valid partition and changes one field, so a refusal can
    // only come from that field.
    auto withRepresentative = [good] (double l) { auto p = good; p.representativeL = l; return p; };
    auto withMean = [good] (double b) { auto p = good; p.meanB = b; return p; };
    auto withWeight = [good] (double w) { auto p = good; p.weight = w; return p; };

    struct Case { const char* name; std::vector<RegionStatistics::Partition> regions; int count; juce::String error; };
    // The value 1e200 is finite itself, but its square, 1e400, is beyond the range of a double, so
    // squared distances would become infinite. Negative zero compares equal to zero and therefore
    // passes as a weight without colour, leaving the good region to supply the one palette entry.
    const Case cases[] = {
        { "count 0",                { good }, 0, countError },
        { "count 257",              { good }, 257, countError },
        { "negative weight",        { good, withWeight (-0.5) }, 3, finiteError },
        { "weight not a number",    { withWeight (nan) }, 3, finiteError },
        { "infinite weight",        { withWeight (inf) }, 3, finiteError },
        { "infinite mean",          { withMean (inf) }, 3, finiteError },
        { "huge mean squares",      { withMean (1e200) }, 3, finiteError },
        { "representative is nan",  { withRepresentative (nan) }, 3, finiteError },
        { "negative zero passes",   { withWeight (-0.0), good }, 3, {} },
        { "count 256 passes",       { good }, 256, {} },
    };

    for (auto& c : cases)
    {
        RegionStatistics statistics;
        statistics.partitions = c.regions;
        auto palette = assignRegionColors (statistics, c.count);
        EXPECT_EQ (c.error, palette.error) << c.name;

        if (c.error.isNotEmpty())
            EXPECT_TRUE (palette.colours.empty()) << c.name;
        else
            EXPECT_EQ (1u, palette.colours.size()) << c.name;
    }

    // An error from the first step is passed on unchanged, so a caller may chain both calls and
    // look only at the last result.
    RegionStatistics failed;
    failed.error = "Region labels are outside the declared range.";
    auto palette = assignRegionColors (failed, 5);
    EXPECT_EQ (failed.error, palette.error);
    EXPECT_TRUE (palette.partitionColour.empty());
}

TEST (AssignRegionColors, PaletteColoursAndEntries)
{
    struct Case
    {
        const char* name;
        std::vector<RegionStatistics::Partition> regions;
        int count;
        std::vector<int> reds;  // the palette's red bytes, in order
        // One palette index per region, in region order, with -1 for a region of zero weight. In
        // the first case the region of weight 25 takes entry 0 and that of weight 10 takes entry
        // 1, which gives { 1, -1, 0 }.
        std::vector<juce::int32> entries;
    };

    const Case cases[] = {
        { "two flat colours, heavier first",
          { partition (10.0, 30.0, 40.0, 20.0, 180, 30, 40), partition (0.0, 0.0, 0.0, 0.0, 0, 0, 0), partition (25.0, 90.0, 0.0, 0.0, 230, 230, 230) },
          5, { 230, 180 }, { 1, -1, 0 } },
        { "clusters with one colour share an entry",
          { partition (5.0, 20.0, 0.0, 0.0, 50, 50, 50), partition (3.0, 80.0, 0.0, 0.0, 50, 50, 50) },
          2, { 50 }, { 0, 0 } },
        // Weighted mean L = (10 + 50 + 2 * 90) / 4 = 60, nearest to the region at 50.
        { "one colour is the representative nearest the weighted mean",
          { partition (1.0, 10.0, 0.0, 0.0, 20, 20, 20), partition (1.0, 50.0, 0.0, 0.0, 119, 119, 119), partition (2.0, 90.0, 0.0, 0.0, 226, 226, 226) },
          1, { 119 }, { 0, 0, 0 } },
        { "equal weights seed from the lowest index",
          { partition (2.0, 20.0, 0.0, 0.0, 40, 40, 40), partition (2.0, 80.0, 0.0, 0.0, 200, 200, 200) },
          2, { 40, 200 }, { 0, 1 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RegionStatistics statistics;
        statistics.partitions = c.regions;

        auto palette = assignRegionColors (statistics, c.count);
        ASSERT_TRUE (palette.error.isEmpty());
        ASSERT_EQ (c.reds.size(), palette.colours.size());

        for (size_t i = 0; i < c.reds.size(); ++i)
        {
            EXPECT_EQ (c.reds[i], palette.colours[i].red);
            // Finds the region behind a palette colour by its red byte. Every expected red must
            // therefore occur among the case's regions, since the result is dereferenced
            // unchecked, and regions that share a red must share green and blue too.
            auto& region = *std::find_if (c.regions.begin(), c.regions.end(), [&] (auto& r) { return r.representativeRed == c.reds[i]; });
            EXPECT_EQ (region.representativeGreen, palette.colours[i].green);
            EXPECT_EQ (region.representativeBlue, palette.colours[i].blue);
        }

        EXPECT_EQ (c.entries, palette.partitionColour);
    }
}

TEST (AssignRegionColors, GroupsNearbyRegionsIntoTheRequestedCount)
{
    // Three tight groups of regions: dark, mid, light. Asking for three keeps them apart.
    RegionStatistics statistics;
    const double ls[] = { 10.0, 12.0, 11.0, 50.0, 52.0, 90.0, 88.0 };

    // Weights rise from 1 to 7, so the last region, at L 88, is the heaviest. Doubling L gives
    // each region its own red byte, with 180 as the largest.
    for (int i = 0; i < 7; ++i)
        statistics.partitions.push_back (partition (1.0 + i, ls[i], 0.0, 0.0, (juce::uint8) (ls[i] * 2), 0, 0));

    auto palette = assignRegionColors (statistics, 3);
    ASSERT_TRUE (palette.error.isEmpty());
    ASSERT_EQ (3u, palette.colours.size());

    // The checks compare indices with each other because the test does not fix which of the two
    // lighter-weight groups comes second. All three inequalities are needed to prove the groups
    // distinct.
    auto& groups = palette.partitionColour;
    EXPECT_EQ (groups[0], groups[1]);
    EXPECT_EQ (groups[0], groups[2]);
    EXPECT_EQ (groups[3], groups[4]);
    EXPECT_EQ (groups[5], groups[6]);
    EXPECT_NE (groups[0], groups[3]);
    EXPECT_NE (groups[3], groups[5]);
    EXPECT_NE (groups[0], groups[5]);

    // The heaviest region (L 88) seeds the first centre.
    EXPECT_EQ (0, groups[6]);
}
