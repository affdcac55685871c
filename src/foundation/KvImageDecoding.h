#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

/** The one way from outside bytes to a picture.

    The framework's PNG and JPEG loaders, built against the system's libpng and libjpeg,
    return from the libraries' fatal-error handlers, which the libraries do not allow: a
    damaged PNG (a bad checksum is enough) jumps into a dead stack frame and ends the
    program. PNG and JPEG are decoded here with the libraries' errors caught. The
    framework's GIF decoder indexes outside its tables on damaged data, so GIF is not
    read at all.
*/
namespace KvImageDecoding
{
    /** The widest or tallest picture decoded. */
    constexpr int maxSide = 32767;
    /** The most pixels a picture may have (1 GiB as ARGB). */
    constexpr long long maxPixels = 1LL << 28;

    /** The picture the bytes hold (ARGB, premultiplied, as the framework keeps it), or a
        null image when they are no PNG or JPEG, are damaged, or exceed the limits. */
    juce::Image imageFromUntrustedBytes (const void* data, size_t numBytes);
}
