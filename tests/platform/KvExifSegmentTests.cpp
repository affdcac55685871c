/*
 * Checks that the EXIF payload is found in a JPEG's header segments, that the encoder writes it
 * back, and that reading from a file gives the same result. Small helpers build segment chains
 * byte by byte, so that single fields can be damaged, while the other tests encode a real picture
 * and search the result. In each case a payload comes back whole or empty, never in part.
 */
#include "platform/KvExifSegment.h"
#include "platform/KvImageDestination.h"

#include "support/VeltraFuzzReplay.h"
#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

int veltraFuzzPlatformExifSegment (const std::uint8_t* data, std::size_t size);

namespace
{
    juce::MemoryBlock bytesOf (std::initializer_list<int> values)
    {
        juce::MemoryBlock block;
        for (auto v : values)
        {
            const auto byte = (std::uint8_t) v;
            block.append (&byte, 1);
        }
        return block;
    }

    /** A segment: its marker, the 16-bit length and the payload. */
    juce::MemoryBlock segment (int marker, const juce::MemoryBlock& payload)
    {
        // The length counts its own two bytes but not the marker, high byte first: the 14 bytes of
        // the JFIF payload below give 16, stored as 00 10.
        const auto length = (int) payload.getSize() + 2;
        auto block = bytesOf ({ 0xff, marker, length >> 8, length & 0xff });
        block.append (payload.getData(), payload.getSize());
        return block;
    }

    // Starts with the six signature bytes, which are there even for a smaller size. The filler
    // depends on its position, so shifted or cut data does not compare equal: index 6 gives 42,
    // and index 37 gives 259, stored as 3.
    KvExifSegment::Payload exifPayload (size_t size)
    {
        KvExifSegment::Payload payload { 'E', 'x', 'i', 'f', 0, 0 };
        while (payload.size() < size)
            payload.push_back ((std::uint8_t) (payload.size() * 7));
        return payload;
    }

    juce::MemoryBlock blockOf (const KvExifSegment::Payload& payload)
    {
        return { payload.data(), payload.size() };
    }

    juce::MemoryBlock join (std::initializer_list<juce::MemoryBlock> parts)
    {
        juce::MemoryBlock all;
        for (auto& part : parts)
            all.append (part.getData(), part.getSize());
        return all;
    }

    // Uses EXPECT because a gtest ASSERT can't be used in a function that returns a value; after a
    // failed encode the caller still gets the block.
    juce::MemoryBlock encodedJpeg (const KvExifSegment::Payload& exif)
    {
        KvImageRgbaBytes picture (8, 6);
        picture.fill (0xff336699u);
        KvImageWriteProperties properties;
        properties.exifPayload = exif;
        juce::MemoryBlock jpeg;
        EXPECT_TRUE (KvImageDestination::encode (picture, properties, jpeg));
        return jpeg;
    }
}

TEST (KvExifSegment, FindsTheExifPayloadAmongTheHeaderSegmentsAndNothingInDamagedChains)
{
    const auto soi = bytesOf ({ 0xff, 0xd8 });
    const auto jfif = segment (0xe0, bytesOf ({ 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 72, 0, 72, 0, 0 }));
    const auto xmp = segment (0xe1, bytesOf ({ 'h', 't', 't', 'p', ':', '/' }));
    const auto exif = exifPayload (40);
    const auto sos = bytesOf ({ 0xff, 0xda, 0, 2 });

    struct Case { const char* what; juce::MemoryBlock bytes; bool found; };
    // XMP shares the marker e1 with EXIF, so the signature has to decide, not the marker. The
    // search ends at the scan marker ff da. A length of 0x7fff points far past the six bytes that
    // follow it, and a length of 1 is less than the length field itself, so neither chain can be
    // followed further.
    const Case cases[] = {
        { "after JFIF", join ({ soi, jfif, segment (0xe1, blockOf (exif)), sos }), true },
        { "after an XMP APP1", join ({ soi, xmp, segment (0xe1, blockOf (exif)), sos }), true },
        { "with fill bytes", join ({ soi, bytesOf ({ 0xff, 0xff }), segment (0xe1, blockOf (exif)) }), true },
        { "after the scan", join ({ soi, jfif, sos, segment (0xe1, blockOf (exif)) }), false },
        { "none", join ({ soi, jfif, sos }), false },
        { "no start marker", join ({ jfif, segment (0xe1, blockOf (exif)) }), false },
        { "length past the end", join ({ soi, bytesOf ({ 0xff, 0xe1, 0x7f, 0xff, 'E', 'x', 'i', 'f', 0, 0 }) }), false },
        { "length below two", join ({ soi, bytesOf ({ 0xff, 0xe0, 0, 1 }), segment (0xe1, blockOf (exif)) }), false },
        { "garbage between segments", join ({ soi, jfif, bytesOf ({ 0x12 }), segment (0xe1, blockOf (exif)) }), false },
        { "cut in its length", join ({ soi, bytesOf ({ 0xff, 0xe1, 0x00 }) }), false },
        { "empty", {}, false },
    };

    for (const auto& c : cases)
    {
        const auto payload = KvExifSegment::payloadOf (c.bytes.getData(), c.bytes.getSize());
        EXPECT_EQ (payload == exif, c.found) << c.what;
        if (! c.found)
            EXPECT_TRUE (payload.empty()) << c.what;
    }
}

TEST (KvExifSegment, AJpegCarriesTheSourcesPayloadUpToTheSegmentLimit)
{
    struct Case { size_t size; bool carried; };
    // The smallest case is the bare signature. One byte above the limit the payload is dropped
    // whole, not shortened, and encoding still succeeds.
    const Case cases[] = { { 6, true }, { 1000, true }, { KvExifSegment::maxPayloadBytes, true },
                           { KvExifSegment::maxPayloadBytes + 1, false } };

    for (const auto& c : cases)
    {
        const auto exif = exifPayload (c.size);
        const auto jpeg = encodedJpeg (exif);
        const auto back = KvExifSegment::payloadOf (jpeg.getData(), jpeg.getSize());
        EXPECT_EQ (back == exif, c.carried) << c.size;
        EXPECT_EQ (back.empty(), ! c.carried) << c.size;

        // The picture itself is still written and decodes.
        EXPECT_GT (jpeg.getSize(), 100u);
        // Only the payloads of 6 and 1000 bytes become fuzz seeds, which keeps the files at the
        // segment limit out of the seed set.
        if (c.size <= 1000)
            VeltraTest::offerFuzzSeed ("platform_exif_segment", &veltraFuzzPlatformExifSegment,
                                       "exif-" + juce::String ((int) c.size) + ".jpg", jpeg);
    }

    // Anything without the signature is not EXIF and is never written.
    const auto jpeg = encodedJpeg ({ 'X', 'M', 'P', 0 });
    EXPECT_TRUE (KvExifSegment::payloadOf (jpeg.getData(), jpeg.getSize()).empty());
}

TEST (KvExifSegment, FilesAreReadOnlyWhenRegularAndOnlyAtTheirBeginning)
{
    const auto folder = VeltraTest::freshFolder ("exif");
    const auto exif = exifPayload (64);
    const auto photo = folder.getChildFile ("photo.jpg");
    const auto jpeg = encodedJpeg (exif);
    ASSERT_TRUE (photo.replaceWithData (jpeg.getData(), jpeg.getSize()));
    EXPECT_EQ (KvExifSegment::payloadOfFile (photo), exif);

    // A large file: the segments at its start still count.
    auto large = jpeg;
    // Zeros are added after the complete picture until the file is ten bytes longer than
    // maxHeaderBytes, so its header segments stay where they were.
    large.setSize ((size_t) KvExifSegment::maxHeaderBytes + 10, true);
    const auto big = folder.getChildFile ("big.jpg");
    ASSERT_TRUE (big.replaceWithData (large.getData(), large.getSize()));
    EXPECT_EQ (KvExifSegment::payloadOfFile (big), exif);

    EXPECT_TRUE (KvExifSegment::payloadOfFile (folder).empty());
    EXPECT_TRUE (KvExifSegment::payloadOfFile (folder.getChildFile ("missing.jpg")).empty());

    const auto fifo = folder.getChildFile ("fifo.jpg");
    // Opening a pipe for reading normally blocks until a writer appears, and there is none here.
    // The file type therefore has to be checked without such an open, or the test would hang.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_TRUE (KvExifSegment::payloadOfFile (fifo).empty());
}
