#pragma once

#include "foundation/KvImageRgbaBytes.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** The formats a picture is saved in. */
enum class KvImageFormat
{
    jpeg,
    jpeg2000,
    png,
    tiff
};

/** How a picture is written: the format's own settings and the resolution. */
struct KvImageWriteProperties
{
    KvImageFormat format = KvImageFormat::jpeg;
    float quality = 0.8f;           // JPEG and JPEG 2000: 0 least .. 1 best
    int tiffCompression = 5;        // LZW
    double ppiX = 72.0, ppiY = 72.0;
    std::vector<std::uint8_t> exifPayload;  // JPEG: an APP1 "Exif" payload to carry (KvExifSegment); empty for none
};

/**
    Writes pictures to files: JPEG with its JFIF density, PNG with a pHYs chunk, TIFF with
    its resolution tags, JPEG 2000 without a resolution (the encoder has no field for it).
    The file is written beside the target and renamed over it, so a failed write leaves
    the old file as it was.

    JPEG keeps no transparency: callers flatten the picture first where it matters.
*/
namespace KvImageDestination
{
    /** Empty on success, otherwise the reason in the user's words. */
    juce::String write (const KvImageRgbaBytes& image, const juce::File& file, const KvImageWriteProperties& properties);

    /** The pixels of a picture in one of the formats, for writers that send bytes elsewhere. */
    bool encode (const KvImageRgbaBytes& image, const KvImageWriteProperties& properties, juce::MemoryBlock& bytes);
}
