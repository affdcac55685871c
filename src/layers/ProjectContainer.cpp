/*
 * Writes and reads the project container and makes the thumbnail stored at its end. For saving,
 * makeThumbnailPicture() turns a render into a square picture, encodeThumbnail() turns that into
 * JPEG bytes, and write() places them behind the payload. The position and length of the thumbnail
 * are known only then, so the header is written twice. Reading goes through readHeader(), which
 * leaves the stream at the first payload byte.
 */
#include "layers/ProjectContainer.h"

#include "foundation/KvCompositing.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvImageScaling.h"
#include "foundation/KvPropertySet.h"

namespace ProjectContainer
{
    namespace
    {
        constexpr std::uint32_t opaqueGrey = 0x7f7f7fffu;    // alpha 255, red, green, blue 127

        std::int32_t readField (juce::InputStream& input)
        {
            // A partial read gives 0 as well, so a cut-off header never yields a half-filled
            // number.
            char bytes[4] = {};
            if (input.read (bytes, 4) != 4)
                return 0;

            return (std::int32_t) juce::ByteOrder::littleEndianInt (bytes);
        }

        /** The framework's encoder leaves the JFIF density at 1:1 without a unit;
            the thumbnail is marked as 72 pixels per inch in place. */
        void setJfifDensity (juce::MemoryBlock& jpeg, int pixelsPerInch)
        {
            auto* b = static_cast<std::uint8_t*> (jpeg.getData());

            // The writes below reach byte 17, hence the 18 bytes. The five bytes compared include
            // the zero that ends "JFIF"; any other data stays untouched.
            if (jpeg.getSize() < 18 || b[0] != 0xff || b[1] != 0xd8 || b[2] != 0xff || b[3] != 0xe0
                 || std::memcmp (b + 6, "JFIF", 5) != 0)
                return;

            // Unit 1 means dots per inch. Both densities are stored high byte first, so 72 becomes
            // the bytes 0 and 72.
            b[13] = 1;
            b[14] = b[16] = (std::uint8_t) (pixelsPerInch >> 8);
            b[15] = b[17] = (std::uint8_t) (pixelsPerInch & 0xff);
        }
    }

    Header readHeader (juce::InputStream& input)
    {
        Header header;
        header.magic = (std::uint32_t) readField (input);
        header.thumbnailOffset = readField (input);
        header.thumbnailLength = readField (input);
        return header;
    }

    Header readHeader (const juce::File& file)
    {
        juce::FileInputStream input (file);

        if (! input.openedOk())
            return {};

        return readHeader (input);
    }

    bool isWellFormed (const Header& header, juce::int64 fileSize) noexcept
    {
        // An offset of at least 13 means at least one payload byte. The sum is taken in 64 bits
        // because two large fields would overflow 32; offset 1000 and length 500 need a file of
        // exactly 1500 bytes.
        return header.magic == magic
            && header.thumbnailOffset >= headerSize + 1
            && header.thumbnailLength >= 1
            && fileSize == (juce::int64) header.thumbnailOffset + (juce::int64) header.thumbnailLength;
    }

    bool write (const juce::File& file, const KvPropertySet& payload, const juce::MemoryBlock& thumbnailJpeg,
                PayloadForm form)
    {
        // An existing file has to go first, since FileOutputStream would append to it and the
        // header would not be at byte 0.
        if (file.exists() ? ! file.deleteFile() : ! file.create().wasOk())
            return false;

        juce::FileOutputStream output (file, writeBufferSize);

        if (! output.openedOk())
            return false;

        // The two zeros hold the places of offset and length until both are known.
        auto ok = output.writeInt ((int) magic) && output.writeInt (0) && output.writeInt (0);

        if (form == PayloadForm::compressed)
            payload.writeToStreamCompressed (output);
        else
            payload.writeToStream (output);

        const auto thumbnailOffset = output.getPosition();
        ok = ok && output.write (thumbnailJpeg.getData(), thumbnailJpeg.getSize());
        const auto end = output.getPosition();

        if (thumbnailOffset > std::numeric_limits<std::int32_t>::max()
             || end - thumbnailOffset > std::numeric_limits<std::int32_t>::max())
            return false;

        // Byte 4 is the first one after the magic.
        ok = ok && output.setPosition (4)
                && output.writeInt ((int) thumbnailOffset)
                && output.writeInt ((int) (end - thumbnailOffset));
        // Flushing comes before the status check, so that a failure to write buffered bytes is
        // noticed too.
        output.flush();

        return ok && output.getStatus().wasOk();
    }

    ReadResult readPayload (const juce::File& file, KvPropertySet& payload)
    {
        juce::FileInputStream input (file);

        if (! input.openedOk() || readHeader (input).magic != magic)
            return ReadResult::notAContainer;

        return payload.readFromStream (input) ? ReadResult::complete : ReadResult::damaged;
    }

    //==============================================================================
    KvRetained<KvImageRgbaBytes> makeThumbnailPicture (const KvImageRgbaBytes& render)
    {
        auto grey = KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (thumbnailSide, thumbnailSide));
        grey->fill (opaqueGrey);

        if (render.getWidth() <= 0 || render.getHeight() <= 0)
            return grey;

        // The shorter side is scaled to 400 and the longer one overhangs. A render of 800 x 400
        // has aspect 2, so it becomes 800 wide with left at -200, and 200 columns are lost at each
        // end.
        const auto aspect = (double) render.getWidth() / (double) render.getHeight();
        const auto scaledWidth = aspect > 1.0 ? thumbnailSide * aspect : (double) thumbnailSide;
        const auto scaledHeight = aspect > 1.0 ? (double) thumbnailSide : thumbnailSide / aspect;
        const auto left = (float) ((thumbnailSide - scaledWidth) / 2.0);
        const auto top = (float) ((thumbnailSide - scaledHeight) / 2.0);

        KvImageRgbaBytes scaled (thumbnailSide, thumbnailSide);
        scaled.fill (0x000000ffu);
        KvImageScaling::copyScaled (scaled, render,
                                    KvPixelRect::wholeImage (render.getWidth(), render.getHeight()),
                                    { left, top, left + (float) scaledWidth - 1.0f, top + (float) scaledHeight - 1.0f },
                                    KvImageScaling::boxAverage);

        compositeNormal (*grey, scaled);
        return grey;
    }

    juce::MemoryBlock encodeThumbnail (const KvImageRgbaBytes& picture)
    {
        juce::MemoryBlock jpeg;
        juce::JPEGImageFormat format;
        format.setQuality ((float) thumbnailQuality / 100.0f);

        {
            // The stream trims the block to the bytes written when it is destroyed, so it must be
            // gone before the block's size is used.
            juce::MemoryOutputStream out (jpeg, false);

            if (! format.writeImageToStream (picture.toImage(), out))
                return {};
        }

        setJfifDensity (jpeg, thumbnailDensity);
        return jpeg;
    }
}
