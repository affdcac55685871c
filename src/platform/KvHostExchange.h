#pragma once

#include "foundation/KvImageAlphaByte.h"
#include "foundation/KvImageRgbaBytes.h"

#include <juce_core/juce_core.h>

/**
    The files through which a host photo application and this application hand a
    picture back and forth. Everything read from them is untrusted.
*/
namespace KvHostExchange
{
    /** The application name written first into a returned picture. */
    extern const char* const applicationName;

    /** The host's picture layout, from the header of its exchange picture. */
    struct HostImageHeader
    {
        enum Mode { grey8 = 1, rgb8 = 3, grey16 = 10, rgb16 = 11 };

        juce::int16 mode = rgb8;
        juce::int16 firstPlane = 0, lastPlane = 2;
        juce::int32 bytesPerRow = 0;
        juce::int16 top = 0, left = 0, bottom = 0, right = 0;

        int channels() const noexcept       { return lastPlane - firstPlane + 1; }
        int width() const noexcept          { return right - left; }
        int height() const noexcept         { return bottom - top; }
        int bytesPerPixel() const noexcept;
    };

    /** True for a header whose mode, channel count, size and row length make sense and
        whose buffer may be allocated. */
    bool isValid (const HostImageHeader& header);

    /** An int32 of the length + 1, the bytes, then a zero byte. */
    bool writeExchangeString (juce::OutputStream& out, const juce::String& text);

    /** An int32 of the length, then the bytes. */
    bool writeExchangeBlob (juce::OutputStream& out, const void* data, size_t size);

    /** The layer settings as XML text, written as an exchange string. */
    bool writeExchangeActionData (juce::OutputStream& out, const juce::String& settingsXml);

    /** The completion flag file: one int32 of 32. */
    bool writeCompletionFlag (const juce::File& file);

    /**
        The picture in the host's layout: rows of bytesPerRow, colour over black where
        the layout has no alpha, 16-bit values as v / 255 x 32768, little-endian. An
        unknown layout leaves the buffer zero. A 5-channel layout takes the inverted
        host mask as its fifth value, or 0 where there is no mask.
    */
    juce::MemoryBlock packHostPixels (const KvImageRgbaBytes& render, const HostImageHeader& header,
                                      KvImageAlphaByte* hostMask);

    /** A picture path handed over by a host: it must be an existing regular file, no
        symbolic link anywhere on the way, with one of the given extensions. */
    bool isAcceptedHostPicture (const juce::File& file, const juce::StringArray& extensions);
}
