// The merged picture of a layered document: the image-data section at the end of the
// file, which every writer fills with the flattened composite. Layers are skipped.

#include "foundation/KvImageDecoders.h"

namespace KvImageDecoders
{
namespace
{
    constexpr int iccResourceId = 1039;

    /** Reads big-endian fields and never moves past the end. */
    class Reader
    {
    public:
        // The bytes are borrowed, not copied, so they must outlive the reader and each pointer
        // that read hands out.
        Reader (const std::uint8_t* bytes, size_t length) : data (bytes), size (length) {}

        bool read (size_t count, const std::uint8_t*& out)
        {
            // Since position never exceeds size, the subtraction cannot wrap, whereas position +
            // count could for a huge count. A refused read leaves both position and out unchanged.
            if (count > size - position)
                return false;
            out = data + position;
            position += count;
            return true;
        }

        bool u16 (std::uint32_t& value)
        {
            const std::uint8_t* b = nullptr;
            if (! read (2, b))
                return false;
            value = (std::uint32_t) (b[0] << 8 | b[1]);
            return true;
        }

        bool u32 (std::uint32_t& value)
        {
            const std::uint8_t* b = nullptr;
            if (! read (4, b))
                return false;
            // Each high byte is widened to unsigned before its shift, because a byte of 0x80 or
            // more shifted by 24 would overflow an int.
            value = (std::uint32_t) b[0] << 24 | (std::uint32_t) b[1] << 16 | (std::uint32_t) b[2] << 8 | b[3];
            return true;
        }

        bool skip (size_t count)
        {
            const std::uint8_t* ignored = nullptr;
            return read (count, ignored);
        }

        size_t remaining() const noexcept   { return size - position; }

    private:
        const std::uint8_t* data;
        size_t size;
        size_t position = 0;
    };

    /** Image resources: blocks of "8BIM", id, padded Pascal name, size, padded data. */
    void readResources (const std::uint8_t* bytes, size_t length, juce::MemoryBlock& profile)
    {
        // Damage in here only ends the scan: a profile found before it is kept, and decodePsd goes
        // on with the picture.
        Reader resources (bytes, length);
        // Twelve bytes is the smallest block: 4 for the signature, 2 for the id, 2 for an empty
        // padded name and 4 for the size.
        while (resources.remaining() >= 12)
        {
            const std::uint8_t* signature = nullptr;
            std::uint32_t id = 0, size = 0;
            const std::uint8_t* nameLength = nullptr;
            if (! resources.read (4, signature) || std::memcmp (signature, "8BIM", 4) != 0
                 || ! resources.u16 (id) || ! resources.read (1, nameLength))
                return;
            // The length byte and the name together take an even number of bytes, and the length
            // byte is already read. A length of 0 leaves 1 byte to skip, 3 leaves 3, and 4 leaves
            // 5.
            const size_t namePadded = (size_t) ((*nameLength + 2) & ~1) - 1;
            const std::uint8_t* content = nullptr;
            if (! resources.skip (namePadded) || ! resources.u32 (size) || ! resources.read (size, content))
                return;
            // If the id occurs twice, the later block replaces the earlier profile.
            if ((int) id == iccResourceId)
                profile.replaceAll (content, size);
            // The size field does not count the padding byte, so an odd block needs one more step
            // to reach the next signature.
            if ((size & 1) != 0 && ! resources.skip (1))
                return;
        }
    }

    /** One row of PackBits into exactly rowBytes bytes; false when the row is damaged. */
    bool unpackBits (const std::uint8_t* source, size_t length, std::uint8_t* target, size_t rowBytes)
    {
        // Example for a row of 5 bytes: FE 07 01 09 0A gives 07 07 07 from the header -2, then 09
        // 0A from the header 1.
        size_t in = 0, out = 0;
        while (in < length && out < rowBytes)
        {
            const auto header = (std::int8_t) source[in++];
            if (header >= 0)
            {
                const size_t count = (size_t) header + 1;
                // Both sides are checked before copying, so a run can neither read past the packed
                // bytes nor write past the row.
                if (count > length - in || count > rowBytes - out)
                    return false;
                std::memcpy (target + out, source + in, count);
                in += count;
                out += count;
            }
            else if (header != -128)
            {
                // Headers -1 to -127 repeat the next byte 2 to 128 times; -128 falls through both
                // branches and produces nothing.
                const size_t count = (size_t) (1 - header);
                if (in >= length || count > rowBytes - out)
                    return false;
                std::memset (target + out, source[in++], count);
                out += count;
            }
        }
        // Input that ends early leaves the row short and fails here, while packed bytes left over
        // after a full row are ignored.
        return out == rowBytes;
    }
}

bool decodePsd (const void* bytes, size_t length, Decoded& result)
{
    // The sections have to be read in file order, as each one's start is known only from the
    // length before it. When false is returned, result may already hold the profile and a partly
    // filled picture.
    Reader file (static_cast<const std::uint8_t*> (bytes), length);
    const std::uint8_t* signature = nullptr;
    std::uint32_t version = 0, channels = 0, height = 0, width = 0, depth = 0, mode = 0;
    if (! file.read (4, signature) || std::memcmp (signature, "8BPS", 4) != 0
         || ! file.u16 (version) || version != 1 || ! file.skip (6)
         || ! file.u16 (channels) || ! file.u32 (height) || ! file.u32 (width)
         || ! file.u16 (depth) || ! file.u16 (mode))
        return false;

    constexpr std::uint32_t greyMode = 1, rgbMode = 3;
    // An unsupported mode also gets 1 here, but the next test refuses it before the number is
    // used.
    const std::uint32_t colourChannels = mode == rgbMode ? 3 : 1;
    if ((mode != greyMode && mode != rgbMode) || (depth != 8 && depth != 16)
         || channels < colourChannels || channels > 56)
        return false;

    std::uint32_t sectionLength = 0;
    const std::uint8_t* section = nullptr;
    if (! file.u32 (sectionLength) || ! file.skip (sectionLength))              // colour mode data
        return false;
    if (! file.u32 (sectionLength) || ! file.read (sectionLength, section))     // image resources
        return false;
    // The profile is copied out of the section, so it does not depend on the input bytes
    // afterwards.
    readResources (section, sectionLength, result.iccProfile);
    if (! file.u32 (sectionLength) || ! file.skip (sectionLength))              // layers and masks
        return false;

    std::uint32_t compression = 0;
    if (! file.u16 (compression) || compression > 1 || ! allocate (result, (int) width, (int) height))
        return false;

    // Colour channels and, when there is one more, the transparency of the composite.
    const bool hasAlpha = channels > colourChannels;
    // RGB with 5 channels uses 4: indices 0 to 2 are colour, 3 is alpha, and the fifth is never
    // unpacked.
    const auto usedChannels = colourChannels + (hasAlpha ? 1 : 0);
    const size_t bytesPerSample = depth / 8;
    const size_t rowBytes = (size_t) width * bytesPerSample;

    std::vector<std::uint32_t> packedLengths;
    if (compression == 1)
    {
        // The table of row lengths precedes all packed rows and covers every channel, so the
        // lengths of unused channels must be read too. With 5 channels of 100 rows it has 500
        // entries, or 1000 bytes.
        packedLengths.resize ((size_t) channels * height);
        for (auto& rowLength : packedLengths)
            if (! file.u16 (rowLength))
                return false;
    }

    std::vector<std::uint8_t> row (rowBytes);
    auto* pixels = result.image->getPixels();
    // Byte 0 of each pixel is alpha, and without an alpha channel the loop below writes only bytes
    // 1 to 3, so opacity is set beforehand.
    if (! hasAlpha)
        for (size_t i = 0; i < (size_t) width * height; ++i)
            pixels[i * 4] = 255;

    // Samples are stored one whole channel after another, so each pass fills a single byte
    // position across the picture.
    for (std::uint32_t channel = 0; channel < usedChannels; ++channel)
    {
        // Colour channels land in red, green, blue; grey fills all three; the extra one is alpha.
        const bool isAlpha = channel == colourChannels;
        for (std::uint32_t y = 0; y < height; ++y)
        {
            const std::uint8_t* source = nullptr;
            if (compression == 0)
            {
                // An uncompressed row is used directly from the input; only packed rows go through
                // the row buffer.
                if (! file.read (rowBytes, source))
                    return false;
            }
            else
            {
                // Lengths are ordered by channel, then by row: with a height of 100, row 5 of
                // channel 2 is entry 205.
                const auto packed = packedLengths[(size_t) channel * height + y];
                const std::uint8_t* packedRow = nullptr;
                if (! file.read (packed, packedRow) || ! unpackBits (packedRow, packed, row.data(), rowBytes))
                    return false;
                source = row.data();
            }

            auto* target = result.image->rowPointer ((int) y);
            for (std::uint32_t x = 0; x < width; ++x)
            {
                const auto value = source[x * bytesPerSample];   // the high byte of 16-bit samples
                auto* pixel = target + x * 4;
                if (isAlpha)
                    pixel[0] = value;
                else if (colourChannels == 1)
                    pixel[1] = pixel[2] = pixel[3] = value;
                else
                    pixel[1 + channel] = value;
            }
        }
    }
    return true;
}
}
