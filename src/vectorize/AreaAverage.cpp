/*
 * Shrinks a picture by area averaging: OpenCV matrices are laid over the pixels of the
 * premultiplied source and of the new image, so the resize writes its means straight into the
 * result.
 */
#include "vectorize/AreaAverage.h"

#include <opencv2/imgproc.hpp>

namespace AreaAverage
{
juce::Image shrink (const juce::Image& image, int width, int height)
{
    if (! image.isValid() || (width == image.getWidth() && height == image.getHeight()))
        return image;

    jassert (width > 0 && height > 0 && width <= image.getWidth() && height <= image.getHeight());

    // Premultiplied pixels, so a see-through pixel adds no colour to the mean.
    const auto source = image.convertedToFormat (juce::Image::ARGB);
    juce::Image result (juce::Image::ARGB, width, height, false);

    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    jassert (in.pixelStride == 4 && out.pixelStride == 4);

    const cv::Mat from (source.getHeight(), source.getWidth(), CV_8UC4, in.data, (size_t) in.lineStride);
    cv::Mat to (height, width, CV_8UC4, out.data, (size_t) out.lineStride);
    // The target already has the requested size and type, so OpenCV keeps its buffer; a
    // reallocation would leave result unfilled.
    cv::resize (from, to, to.size(), 0.0, 0.0, cv::INTER_AREA);
    jassert (to.data == out.data);

    return result;
}
}
