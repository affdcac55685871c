#pragma once

#include <juce_core/juce_core.h>
#include <opencv2/core.hpp>

#include <vector>

/** Opacity weight, mean Lab colour and representative pixel of every region. */
struct RegionStatistics
{
    struct Partition
    {
        double weight = 0.0;
        double meanL = 0.0, meanA = 0.0, meanB = 0.0;
        juce::uint8 representativeRed = 0, representativeGreen = 0, representativeBlue = 0;
        double representativeL = 0.0, representativeA = 0.0, representativeB = 0.0;
    };

    std::vector<Partition> partitions;
    juce::String error;
};

/** A palette of colours that really occur in the image, and each region's entry in it. */
struct RegionPalette
{
    struct Colour
    {
        juce::uint8 red = 0, green = 0, blue = 0;
    };

    std::vector<Colour> colours;
    std::vector<juce::int32> partitionColour;  // -1 for a region without opaque pixels
    juce::String error;
};

/** Measures the regions of an 8-bit RGBA image (red first). The label grid may be
    coarser than the image: each pixel takes the label cell under its centre. */
RegionStatistics computeRegionStatistics (const cv::Mat& image, const cv::Mat& labels, juce::int32 count);

/** Clusters the regions by weighted k-means in Lab into at most colourCount colours. */
RegionPalette assignRegionColors (const RegionStatistics& statistics, juce::int32 colourCount);
