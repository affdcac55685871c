#pragma once

#include <juce_core/juce_core.h>
#include <opencv2/core.hpp>

#include <vector>

/** An image cut into flat regions of similar colour on a grid of at most 1024 pixels a side. */
struct RegionSimplification
{
    struct Region
    {
        juce::int32 pixelCount = 0;
        float meanL = 0.0f, meanA = 0.0f, meanB = 0.0f;
    };

    cv::Mat workingImage;   // 8-bit RGB, transparent cells filled from their neighbours
    cv::Mat labels;         // int32 region index per cell, -1 where transparent
    cv::Mat nearestRegion;  // int32 region reached first from every cell; empty without regions
    std::vector<Region> regions;
    juce::String error;
};

/** Where one index of a grid lands on a grid of another size. */
struct SampleCoordinate
{
    juce::int32 nearest = 0;
    float position = 0.0f;
};

/** Cuts an 8-bit RGBA image (red first) into regions. Strength and edge preservation run from 0 to 1. */
RegionSimplification simplifyRegions (const cv::Mat& image, float strength, float edgePreservation);

/** Fits at most 64 Lab colour centres to the opaque cells of a Lab image (three floats per cell;
    opaque is a byte mask of the same size). */
std::vector<cv::Vec3f> quantizeLabColours (const cv::Mat& lab, const cv::Mat& opaque);

SampleCoordinate mapSampleCoordinate (juce::int32 index, juce::int32 sourceSize, juce::int32 destinationSize);

/** The region under one trace-grid pixel, given as its RGBA bytes; -1 for none. */
juce::int32 lookupRegion (const RegionSimplification& simplification, const juce::uint8* pixel,
                          SampleCoordinate column, SampleCoordinate row, bool gridsDiffer);
