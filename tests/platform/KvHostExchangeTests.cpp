/*
 * Checks the data exchanged with a host program: length-prefixed strings and blobs, picture
 * headers, pixels packed to the header's layout, and picture files offered by path. header() and
 * bytesOf() build the input and turn raw output into comparable ints, and the tests compare the
 * bytes KvHostExchange produces. No state is shared, and the two tests that touch the disk each
 * use a folder of their own.
 */
#include "platform/KvHostExchange.h"

#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    using KvHostExchange::HostImageHeader;

    HostImageHeader header (int mode, int channels, int width, int height, int extraRowBytes = 0)
    {
        HostImageHeader h;
        h.mode = (juce::int16) mode;
        h.firstPlane = 0;
        h.lastPlane = (juce::int16) (channels - 1);
        h.right = (juce::int16) width;
        h.bottom = (juce::int16) height;
        // bytesPerPixel() takes no arguments and works from the fields set above, so the mode and
        // the planes must be filled in before this line.
        h.bytesPerRow = width * h.bytesPerPixel() + extraRowBytes;
        return h;
    }

    // Stops at the end of the block when count is larger, so asking for more bytes than expected
    // also checks the length.
    std::vector<int> bytesOf (const juce::MemoryBlock& block, size_t count)
    {
        std::vector<int> result;
        for (size_t i = 0; i < count && i < block.getSize(); ++i)
            result.push_back (static_cast<const std::uint8_t*> (block.getData())[i]);
        return result;
    }
}

TEST (KvHostExchange, RecordsHaveTheirLengthPrefixes)
{
    juce::MemoryOutputStream out;
    ASSERT_TRUE (KvHostExchange::writeExchangeString (out, KvHostExchange::applicationName));
    ASSERT_TRUE (KvHostExchange::writeExchangeActionData (out, "<a/>"));
    const std::uint8_t pixels[] = { 1, 2, 3 };
    ASSERT_TRUE (KvHostExchange::writeExchangeBlob (out, pixels, 3));

    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    // The prefix counts the terminating zero: 18 characters plus one here, 4 plus one for the
    // action data. The blob has no terminator, so its prefix is the plain 3.
    EXPECT_EQ (in.readInt(), 19);
    EXPECT_EQ (in.readString(), "Quor Veltra Studio");
    EXPECT_EQ (in.readInt(), 5);
    EXPECT_EQ (in.readString(), "<a/>");
    EXPECT_EQ (in.readInt(), 3);
    EXPECT_EQ (in.readByte(), 1);
    EXPECT_EQ (in.getNumBytesRemaining(), 2);

    const auto flag = VeltraTest::freshFolder ("exchange").getChildFile (".QuorData.dat");
    ASSERT_TRUE (KvHostExchange::writeCompletionFlag (flag));
    juce::MemoryBlock bytes;
    flag.loadFileAsData (bytes);
    EXPECT_EQ (bytesOf (bytes, 8), (std::vector<int> { 0x20, 0, 0, 0 }));
}

TEST (KvHostExchange, PacksEachHostLayout)
{
    KvImageRgbaBytes render (2, 1);
    render.setPixel (0, 0, 128u | 255u << 8);              // half-transparent red
    render.setPixel (1, 0, 255u | 255u << 8 | 255u << 16 | 255u << 24);   // opaque white

    KvImageAlphaByte mask (2, 1);
    mask.rowPointer (0)[0] = 10;

    struct Case { int mode, channels; std::vector<int> firstPixel; };
    // The first pixel is red 255 at alpha 128. Its grey is 255 / 3 = 85, or 128 / 3 = 42 rounded
    // down when laid over black. The mask value 10 comes out as 255 - 10 = 245. 16-bit values are
    // scaled so that 255 becomes 32768, and are stored low byte first.
    const Case cases[] = {
        { 3, 3, { 128, 0, 0 } },                  // over black
        { 3, 4, { 255, 0, 0, 128 } },             // straight with alpha
        { 3, 5, { 255, 0, 0, 128, 245 } },        // the inverted mask last
        { 1, 1, { 42 } },
        { 1, 2, { 85, 128 } },
        { 10, 1, { 0xaa, 0x2a } },                // 85 -> 10922
        { 11, 3, { 0, 0x80, 0, 0, 0, 0 } },       // 255 -> 32768, not over black
    };
    for (const auto& c : cases)
    {
        auto copy = mask;
        const auto h = header (c.mode, c.channels, 2, 1);
        const auto packed = KvHostExchange::packHostPixels (render, h, &copy);
        ASSERT_EQ (packed.getSize(), (size_t) h.bytesPerRow) << c.mode << "/" << c.channels;
        EXPECT_EQ (bytesOf (packed, c.firstPixel.size()), c.firstPixel) << c.mode << "/" << c.channels;
    }

    // Alpha 128 becomes 128 * 32768 / 255 = 16448, which is 0x4040; white and its alpha both
    // become 32768, stored as 0x00, 0x80.
    const auto grey16 = KvHostExchange::packHostPixels (render, header (10, 2, 2, 1), nullptr);
    EXPECT_EQ (bytesOf (grey16, 8), (std::vector<int> { 0xaa, 0x2a, 0x40, 0x40, 0x00, 0x80, 0x00, 0x80 }));

    // Five channels without a mask read no mask.
    const auto noMask = KvHostExchange::packHostPixels (render, header (11, 5, 2, 1), nullptr);
    EXPECT_EQ (bytesOf (noMask, 10)[8], 0);
}

TEST (KvHostExchange, HostileHeadersAreRefused)
{
    auto good = header (3, 4, 100, 50);
    EXPECT_TRUE (KvHostExchange::isValid (good));

    std::vector<std::pair<const char*, HostImageHeader>> bad;
    auto h = good; h.mode = 2;                 bad.push_back ({ "mode 2", h });
    // Channels are counted from the first plane to the last inclusive: with firstPlane 0, a
    // lastPlane of 5 means six and -1 means none.
    h = good; h.lastPlane = 5;                 bad.push_back ({ "6 channels", h });
    h = good; h.lastPlane = -1;                bad.push_back ({ "no channels", h });
    h = good; h.bytesPerRow = 399;             bad.push_back ({ "short rows", h });
    h = good; h.right = h.left;                bad.push_back ({ "no width", h });
    h = good; h.bottom = -5;                   bad.push_back ({ "negative height", h });
    // One row is 32000 * 10 = 320000 bytes, but 32000 such rows make 10.24 billion, more than 32
    // bits can count.
    h = header (11, 5, 32000, 32000);          bad.push_back ({ "too many bytes", h });
    h = good; h.bytesPerRow = -8;              bad.push_back ({ "negative row", h });
    for (auto& [name, headerCase] : bad)
    {
        EXPECT_FALSE (KvHostExchange::isValid (headerCase)) << name;
        KvImageRgbaBytes render (4, 4);
        EXPECT_EQ (KvHostExchange::packHostPixels (render, headerCase, nullptr).getSize(), 0u) << name;
    }
}

TEST (KvHostExchange, OnlyRealPictureFilesAreAccepted)
{
    const auto folder = VeltraTest::freshFolder ("Container").getChildFile ("PhotosPlugin");
    folder.createDirectory();
    const auto photo = folder.getChildFile ("photo.JPG");
    photo.replaceWithText ("x");
    const auto link = folder.getChildFile ("link.jpg");
    photo.createSymbolicLink (link, true);

    EXPECT_TRUE (KvHostExchange::isAcceptedHostPicture (photo, { "jpg", "tif" }));
    // The link leads to the photo accepted above and its extension fits, so being a link is what
    // gets it refused.
    EXPECT_FALSE (KvHostExchange::isAcceptedHostPicture (link, { "jpg" }));
    EXPECT_FALSE (KvHostExchange::isAcceptedHostPicture (photo, { "tif" }));
    EXPECT_FALSE (KvHostExchange::isAcceptedHostPicture (folder.getChildFile ("missing.jpg"), { "jpg" }));
    EXPECT_FALSE (KvHostExchange::isAcceptedHostPicture (folder, { "" }));
    EXPECT_FALSE (KvHostExchange::isAcceptedHostPicture (juce::File ("/Container/PhotosPlugin/../../etc/passwd.jpg"), { "jpg" }));
}
