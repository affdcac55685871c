/*
 * Prepares data for exchange with a host program: length-prefixed strings and blobs, a completion
 * flag file, and a render repacked into the host's pixel layout; it also decides which picture
 * paths are accepted. A header gives that layout as mode, channels and bytes per row, and
 * packHostPixels has isValid check it before using it for any size or offset. The writers report a
 * failed write as false, and no state is kept between calls.
 */
#include "platform/KvHostExchange.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace KvHostExchange
{
namespace
{
    // A host picture is at most the largest picture we store.
    constexpr juce::int64 maxBufferBytes = (juce::int64) 1 << 31;
    constexpr std::int32_t completionValue = 32;

    // Maps 0..255 to 0..32768, not 65535: 128 becomes 16448 and 255 becomes 32768, which still
    // fits 16 unsigned bits.
    std::uint16_t to16 (int v) noexcept
    {
        return (std::uint16_t) (v * 32768 / 255);
    }

    // Low byte first: 255 is stored as 0x00, 0x80.
    void put16 (std::uint8_t* target, int v) noexcept
    {
        const auto value = to16 (v);
        target[0] = (std::uint8_t) (value & 0xff);
        target[1] = (std::uint8_t) (value >> 8);
    }
}

const char* const applicationName = "Quor Veltra Studio";

int HostImageHeader::bytesPerPixel() const noexcept
{
    const int bytesPerValue = (mode == grey16 || mode == rgb16) ? 2 : 1;
    return channels() * bytesPerValue;
}

bool isValid (const HostImageHeader& header)
{
    const bool knownMode = header.mode == HostImageHeader::grey8 || header.mode == HostImageHeader::rgb8
                            || header.mode == HostImageHeader::grey16 || header.mode == HostImageHeader::rgb16;
    const auto channels = header.channels();
    if (! knownMode || channels < 1 || channels > 5)
        return false;
    if (header.width() <= 0 || header.height() <= 0 || header.width() > KvImageRgbaBytes::maxStoredSide
         || header.height() > KvImageRgbaBytes::maxStoredSide)
        return false;
    // Rows may be padded but not too short: 1000 pixels of 3 bytes need at least 3000. The
    // products are taken in 64 bits so they cannot wrap before the comparison.
    if ((juce::int64) header.bytesPerRow < (juce::int64) header.width() * header.bytesPerPixel())
        return false;
    return (juce::int64) header.bytesPerRow * header.height() <= maxBufferBytes;
}

bool writeExchangeString (juce::OutputStream& out, const juce::String& text)
{
    const auto size = text.getNumBytesAsUTF8();
    // The length counts the closing zero: "abc" is written as 4, three letters and a 0, and an
    // empty text as 1 and a 0.
    return out.writeInt ((int) size + 1) && out.write (text.toRawUTF8(), size) && out.writeByte (0);
}

bool writeExchangeBlob (juce::OutputStream& out, const void* data, size_t size)
{
    // The size is checked before anything is written, so an oversized blob leaves the stream
    // untouched. Unlike a string, a blob gets no closing zero.
    return size <= (size_t) std::numeric_limits<int>::max() && out.writeInt ((int) size) && out.write (data, size);
}

bool writeExchangeActionData (juce::OutputStream& out, const juce::String& settingsXml)
{
    return writeExchangeString (out, settingsXml);
}

bool writeCompletionFlag (const juce::File& file)
{
    juce::MemoryOutputStream bytes;
    bytes.writeInt (completionValue);
    return file.replaceWithData (bytes.getData(), bytes.getDataSize());
}

juce::MemoryBlock packHostPixels (const KvImageRgbaBytes& render, const HostImageHeader& header, KvImageAlphaByte* hostMask)
{
    if (! isValid (header))
        return {};

    const auto height = render.getHeight();
    // Zero-filled, so row padding and pixels that are not written stay 0. The render's height sets
    // the number of rows, and its width is cut to the pixels a row can hold.
    juce::MemoryBlock buffer ((size_t) height * (size_t) header.bytesPerRow, true);
    const auto channels = header.channels();
    const auto perPixel = header.bytesPerPixel();
    const auto width = std::min (render.getWidth(), header.bytesPerRow / perPixel);

    // Inverts the caller's mask in place, 255 becoming 0, so the caller gets it back changed and a
    // second call with the same mask would turn it round again.
    if (channels == 5 && hostMask != nullptr)
        for (int y = 0; y < hostMask->getHeight(); ++y)
            for (int x = 0; x < hostMask->getWidth(); ++x)
                hostMask->rowPointer (y)[x] = (std::uint8_t) (255 - hostMask->rowPointer (y)[x]);

    auto maskAt = [hostMask] (int x, int y) -> int
    {
        // Pixels beyond a smaller mask get the same 0 as when there is no mask.
        if (hostMask == nullptr || x >= hostMask->getWidth() || y >= hostMask->getHeight())
            return 0;
        return hostMask->rowPointer (y)[x];
    };

    for (int y = 0; y < height; ++y)
    {
        const auto* source = render.rowPointer (y);
        auto* row = static_cast<std::uint8_t*> (buffer.getData()) + (size_t) y * (size_t) header.bytesPerRow;
        for (int x = 0; x < width; ++x)
        {
            // The stored order is alpha, red, green, blue. Layouts 11 and 33 use the values laid
            // over black: red 200 at alpha 128 gives 100.
            const int a = source[x * 4], r = source[x * 4 + 1], g = source[x * 4 + 2], b = source[x * 4 + 3];
            const int rb = r * a / 255, gb = g * a / 255, bb = b * a / 255;   // over black
            auto* p = row + x * perPixel;
            // Mode and channel count form one key: 113 is mode 11 with 3 channels. The count is at
            // most 5, so keys cannot collide; a pair without a case leaves its pixels zero.
            switch (header.mode * 10 + channels)
            {
                case 11:  p[0] = (std::uint8_t) ((rb + gb + bb) / 3); break;
                case 12:  p[0] = (std::uint8_t) ((r + g + b) / 3); p[1] = (std::uint8_t) a; break;
                case 33:  p[0] = (std::uint8_t) rb; p[1] = (std::uint8_t) gb; p[2] = (std::uint8_t) bb; break;
                case 34:  p[0] = (std::uint8_t) r; p[1] = (std::uint8_t) g; p[2] = (std::uint8_t) b; p[3] = (std::uint8_t) a; break;
                case 35:  p[0] = (std::uint8_t) r; p[1] = (std::uint8_t) g; p[2] = (std::uint8_t) b; p[3] = (std::uint8_t) a;
                          p[4] = (std::uint8_t) maskAt (x, y); break;
                case 101: put16 (p, (r + g + b) / 3); break;
                case 102: put16 (p, (r + g + b) / 3); put16 (p + 2, a); break;
                case 113: put16 (p, r); put16 (p + 2, g); put16 (p + 4, b); break;
                case 114: put16 (p, r); put16 (p + 2, g); put16 (p + 4, b); put16 (p + 6, a); break;
                case 115: put16 (p, r); put16 (p + 2, g); put16 (p + 4, b); put16 (p + 6, a); put16 (p + 8, maskAt (x, y)); break;
                default:  break;
            }
        }
    }
    return buffer;
}

bool isAcceptedHostPicture (const juce::File& file, const juce::StringArray& extensions)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;

    bool knownExtension = false;
    // The list holds extensions without their dot, and case is ignored.
    for (auto& extension : extensions)
        knownExtension = knownExtension || file.getFileExtension().equalsIgnoreCase ("." + extension);
    if (! knownExtension)
        return false;

    // A link anywhere on the way makes the canonical path differ from the one given.
    char resolved[PATH_MAX];
    // realpath also fails for a path that does not exist, so a missing file is refused here.
    if (realpath (path.toRawUTF8(), resolved) == nullptr || juce::String::fromUTF8 (resolved) != path)
        return false;

    struct stat status {};
    // Folders, devices and pipes are refused as well; only a regular file passes.
    return lstat (resolved, &status) == 0 && S_ISREG (status.st_mode);
}
}
