#pragma once

#include "foundation/KvImageAlphaByte.h"
#include "foundation/KvImageRgbaBytes.h"

#include <opencv2/dnn.hpp>

#include <juce_core/juce_core.h>

/** The model file for a name without extension (".onnx" is added): the file chosen in the
    preferences, else the name in the support folder, else beside the program. Only a
    regular file of a sane size counts; an empty file when there is none. */
juce::File findModelFile (const char* name);

/** Fills the mask (the image's size) with the subject score of every pixel, 0 where the
    network is least sure and 255 where it is most sure. False, mask untouched, when the
    model is missing or fails. One network is kept for the process; calls from several
    threads run one at a time. */
bool autoSegmentSubject (KvImageRgbaBytes* image, KvImageAlphaByte* mask, const char* modelName);

/** The steps of autoSegmentSubject, for the fuzzer and the tests. Both throw cv::Exception
    where OpenCV does. */
namespace SubjectModel
{
    inline constexpr int inputSide = 320;

    /** A network read from model bytes and set to run on the processor; empty when the
        bytes hold none. */
    cv::dnn::Net readNetwork (const void* bytes, size_t size);

    /** Runs the network on the image and writes the normalised score map into the mask
        (the image's size). False, mask untouched, when the output is no usable map. */
    bool predict (cv::dnn::Net& network, const KvImageRgbaBytes& image, KvImageAlphaByte& mask);

    /** How many times a model file has been read since the process started. */
    int fileReadCount();
}
