#pragma once

#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvSmartPtr.h"

#include <juce_core/juce_core.h>

/** What a picture file said about itself, besides its pixels. */
struct KvImageFileInfo
{
    double ppiX = 72.0, ppiY = 72.0;    // 72 when the file does not say
    bool convertedFromProfile = false;  // an embedded colour profile was applied
};

/**
    Decodes a picture file into straight-alpha ARGB pixels: PNG, JPEG, TIFF and the
    merged picture of PSD by their content, camera raw (NEF, CR2) by the extension.
    Colours of an embedded ICC profile are converted to sRGB.

    Null when the file cannot be read. A file that is read but cannot be decoded, or
    declares a size beyond what may be allocated, gives an empty picture (0 x 0).
*/
KvRetained<KvImageRgbaBytes> loadImageFileRgba (const juce::File& file, KvImageFileInfo* info = nullptr);

/** Decodes picture bytes by their content as loadImageFileRgba does (PNG, JPEG, GIF's first
    frame, TIFF, PSD; an embedded profile converted to sRGB). An empty picture (0 x 0) when
    the bytes cannot be decoded or declare a size beyond what may be allocated. */
KvRetained<KvImageRgbaBytes> decodeImageBytesRgba (const juce::MemoryBlock& bytes, KvImageFileInfo* info = nullptr);

/**
    The pixel size a PNG, GIF or JPEG declares in its header, without decoding (a GIF's
    first image, a JPEG's first frame). A PNG wider or taller than 8192 reports 8193 for
    both sides. False when the bytes are none of the three or the header is damaged.
*/
bool readImageHeaderSize (const juce::MemoryBlock& bytes, int& width, int& height);

/**
    The pixel size a PNG, GIF, JPEG or TIFF file declares, read without decoding, so a
    caller can refuse a picture before its pixels are allocated: from the file's first
    megabyte, and for a TIFF from its first directory wherever it lies. False for other
    formats, a damaged header, or a JPEG whose frame header lies further in.
*/
bool readImageFileHeaderSize (const juce::File& file, juce::int64& width, juce::int64& height);

/** How reading a file's bytes ended. */
enum class KvFileBytes { read, unavailable, tooLarge };

/**
    Reads a regular file whole when it holds at most maxBytes. A FIFO, a device or a folder
    is unavailable, and never more than maxBytes + 1 bytes are read, whatever the file's
    size said when it was opened.
*/
KvFileBytes readRegularFileBytes (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes);

/** True for the camera raw extensions, whatever their case. */
bool isCameraRawFile (const juce::File& file);

/** The picture types the open dialog offers. */
extern const char* const imageFilePatterns;

/** The folder the picture chooser starts in: the one remembered under "LastDirectory"
    when it still exists, else none (the chooser then starts in the documents folder). */
juce::File imageChooserStartFolder (const juce::PropertySet& settings);

/** Remembers the folder of a chosen picture. */
void rememberChosenImageFolder (juce::PropertySet& settings, const juce::File& chosen);
