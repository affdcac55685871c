/*
 * Checks how presets are written to disk and read back, mostly at the level of single bytes. The
 * helpers build preset files by hand in the VER3, VER2 and XML forms, with header fields that can
 * be falsified, and pass them to the reader from memory. The save tests go through real folders
 * and decode the stored picture to check how it was cropped and scaled. Damaged or oversized input
 * must give an unread result with an empty property set, or an empty picture. A few of the
 * accepted files are also offered as seeds for the fuzz target declared below.
 */
#include <gtest/gtest.h>

#include "foundation/KvImageRgbaBytes.h"
#include "layers/ProjectContainer.h"
#include "presets/PresetFile.h"
#include "support/VeltraFuzzReplay.h"
#include "support/VeltraTestSupport.h"

#include <juce_graphics/juce_graphics.h>

// Declared here because the seed offering at the end of the read test needs its address.
int veltraFuzzPresetsFile (const std::uint8_t* data, std::size_t size);

namespace
{
    KvPropertySet sampleSet()
    {
        KvPropertySet set;
        set.setString ("layerCount", "2");
        set.setString ("layerClass0", "VeltraEffect");
        // The name holds a two-byte UTF-8 letter, so a round trip also checks the text encoding.
        // The literal is split because d and e are hex digits, and the escape before them would
        // otherwise swallow them.
        set.setString ("name", juce::CharPointer_UTF8 ("Forest \xc3\xa9" "dge"));
        return set;
    }

    /** Paints columns [x0, x1) of every row in one straight-alpha colour (a, r, g, b). */
    void paintColumns (KvImageRgbaBytes& image, int x0, int x1, std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = x0; x < x1; ++x)
            {
                // Pixels are four bytes each with no padding between rows. In a 1000 wide image,
                // column 250 of row 1 starts at byte (1000 + 250) * 4 = 5000.
                auto* p = image.getPixels() + ((size_t) y * (size_t) image.getWidth() + (size_t) x) * 4;
                p[0] = a; p[1] = r; p[2] = g; p[3] = b;
            }
    }

    int countOf (const KvPropertySet& set)
    {
        // The cast only lets getAllProperties() be called on a const set; nothing is changed here.
        return const_cast<KvPropertySet&> (set).getAllProperties().size();
    }

    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        // The result of the load is ignored: a file that is missing gives an empty block, so
        // callers compare sizes or contents.
        file.loadFileAsData (block);
        return block;
    }

    // Reads four bytes without a bounds check, so the caller must first make sure that the block
    // reaches past offset + 3.
    std::int32_t intAt (const juce::MemoryBlock& block, size_t offset)
    {
        return (std::int32_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + offset);
    }

    void expectNear (juce::Colour c, int r, int g, int b, const char* where)
    {
        // JPEG is lossy, so each channel may be off by up to 8 from the painted colour.
        constexpr int jpegError = 8;
        EXPECT_NEAR (c.getRed(), r, jpegError) << where;
        EXPECT_NEAR (c.getGreen(), g, jpegError) << where;
        EXPECT_NEAR (c.getBlue(), b, jpegError) << where;
    }

    /** A "VER3" preset with the payload in the given form, and a picture of the given bytes. */
    juce::MemoryBlock ver3Bytes (const KvPropertySet& set, const juce::MemoryBlock& picture, int offsetDelta = 0, int lengthDelta = 0)
    {
        // The payload is compressed first because the header needs its size. The header is three
        // little-endian ints, 12 bytes: the magic, the picture's offset and the picture's length.
        // The deltas falsify only those two numbers; the payload and picture that follow stay
        // intact.
        juce::MemoryOutputStream payload;
        set.writeToStreamCompressed (payload);

        juce::MemoryOutputStream out;
        out.writeInt ((int) ProjectContainer::magic);
        out.writeInt ((int) (12 + payload.getDataSize()) + offsetDelta);
        out.writeInt ((int) picture.getSize() + lengthDelta);
        out.write (payload.getData(), payload.getDataSize());
        out.write (picture.getData(), picture.getSize());
        return out.getMemoryBlock();
    }

    // This form has only the magic in front of an uncompressed set: there is no offset, no length
    // and no picture.
    juce::MemoryBlock ver2Bytes (const KvPropertySet& set)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) PresetFile::ver2Magic);
        set.writeToStream (out);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock xmlBytes (const KvPropertySet& set, size_t padTo = 0)
    {
        // Padding is added as spaces after the closing tag, one byte each, so the XML still parses
        // while the block comes to exactly padTo bytes. Text already that long is left as it is.
        auto text = set.createXml()->toString();

        if (padTo > (size_t) text.getNumBytesAsUTF8())
            text += juce::String::repeatedString (" ", (int) (padTo - (size_t) text.getNumBytesAsUTF8()));

        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    PresetFile::Contents readBytes (const juce::MemoryBlock& bytes, bool layerPreset)
    {
        // The stream refers to the caller's bytes without copying them, which works because
        // reading finishes before this returns.
        juce::MemoryInputStream in (bytes, false);
        return PresetFile::read (in, (juce::int64) bytes.getSize(), layerPreset);
    }
}

//==============================================================================
TEST (PresetFile, WritesVer3WithACompressedPayloadAndThePictureEndingTheFile)
{
    const auto folder = VeltraTest::freshFolder ("preset-write");
    PresetFile::SaveRequest request;
    request.folder = folder;
    request.name = "Forest";
    request.payload = sampleSet();
    // The middle square of a 1000 by 500 image is columns 250 to 749, scaled from 500 to 400
    // pixels, a factor of 0.8. Green columns 250 to 499 become 0 to 199 and the transparent ones
    // 200 to 399. Red or blue in the result would mean that the crop is off.
    request.render = KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (1000, 500));
    paintColumns (*request.render, 0, 250, 255, 255, 0, 0);       // cut off
    paintColumns (*request.render, 250, 500, 255, 0, 200, 0);     // left half of the picture
    paintColumns (*request.render, 500, 750, 0, 0, 0, 0);         // transparent: grey
    paintColumns (*request.render, 750, 1000, 255, 0, 0, 255);    // cut off

    // save() returns an error message, so an empty string means success.
    ASSERT_EQ (PresetFile::save (request), juce::String());

    const auto file = folder.getChildFile ("Forest.pre");
    const auto bytes = bytesOf (file);
    // Guards the raw reads below, the last of which touches the byte at index 16.
    ASSERT_GT (bytes.getSize(), 16u);
    EXPECT_EQ (juce::String (static_cast<const char*> (bytes.getData()), 4), "VER3");

    const auto offset = intAt (bytes, 4), length = intAt (bytes, 8);
    juce::MemoryOutputStream payload;
    // Compressing the same set again gives the expected payload length, which fixes where the
    // picture has to start.
    request.payload.writeToStreamCompressed (payload);
    EXPECT_EQ (offset, 12 + (int) payload.getDataSize());
    EXPECT_EQ ((juce::int64) offset + length, file.getSize());
    EXPECT_EQ (juce::String (static_cast<const char*> (bytes.getData()) + 12, 4), "CPRP");
    EXPECT_EQ (static_cast<const std::uint8_t*> (bytes.getData())[16], 0x78) << "a zlib stream follows the tag";
    // The temporary file that saving goes through must not be left behind.
    EXPECT_FALSE (folder.getChildFile ("Forest.pre.tmp").exists());

    const auto read = PresetFile::read (file, false);
    ASSERT_TRUE (read.wasRead()) << read.error;
    EXPECT_EQ (read.form, PresetFile::Form::ver3);
    // Comparing the descriptions covers all keys and values at once, not only the ones a test
    // would name.
    EXPECT_EQ (const_cast<KvPropertySet&> (read.set).getAllProperties().getDescription(), request.payload.getAllProperties().getDescription());

    const auto picture = juce::ImageFileFormat::loadFrom (static_cast<const char*> (bytes.getData()) + offset, (size_t) length);
    ASSERT_EQ (picture.getWidth(), 400);
    ASSERT_EQ (picture.getHeight(), 400);
    // The sampled columns keep clear of the colour edges, where scaling and JPEG blur them. Column
    // 8 comes from about 250 + 8 / 0.8 = 260, and column 212 from about 250 + 265 = 515.
    expectNear (picture.getPixelAt (8, 200), 0, 200, 0, "the middle square starts at the green quarter");
    expectNear (picture.getPixelAt (190, 200), 0, 200, 0, "green up to the middle");
    expectNear (picture.getPixelAt (212, 200), 127, 127, 127, "transparency shows grey");
    expectNear (picture.getPixelAt (392, 200), 127, 127, 127, "the blue quarter is cut off");
    EXPECT_EQ (PresetFile::readPicture (file).getSize(), (size_t) length);
}

TEST (PresetFile, TallDocumentsGiveTheirMiddleSquare)
{
    const auto folder = VeltraTest::freshFolder ("preset-tall");
    PresetFile::SaveRequest request;
    request.folder = folder;
    request.name = "Tall";
    // The same crop turned on its side: rows 250 to 749 of 1000 are kept and scaled to 400. Row 8
    // of the picture comes from about row 260, which is green, and row 392 from about row 740,
    // which is still red. Squashing the whole height instead would put red at the top.
    request.render = KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (500, 1000));
    // In little-endian memory this word is the bytes ff ff 00 00, which in the alpha, red, green,
    // blue order used below is opaque red.
    request.render->fill (0x0000ffffu);     // red, opaque
    // Rows 250 to 749 are the middle square: paint its top half green.
    for (int y = 250; y < 500; ++y)
        for (int x = 0; x < 500; ++x)
        {
            auto* p = request.render->getPixels() + ((size_t) y * 500 + (size_t) x) * 4;
            p[0] = 255; p[1] = 0; p[2] = 200; p[3] = 0;
        }

    ASSERT_EQ (PresetFile::save (request), juce::String());
    const auto jpeg = PresetFile::readPicture (folder.getChildFile ("Tall.pre"));
    const auto picture = juce::ImageFileFormat::loadFrom (jpeg.getData(), jpeg.getSize());
    ASSERT_EQ (picture.getWidth(), 400);
    expectNear (picture.getPixelAt (200, 8), 0, 200, 0, "the top of the middle square");
    expectNear (picture.getPixelAt (200, 392), 255, 0, 0, "the bottom of the middle square");
}

TEST (PresetFile, SavingReplacesTheOtherKindAndAStalePictureAndFailsWithoutLosingTheOldPreset)
{
    const auto folder = VeltraTest::freshFolder ("preset-replace");
    folder.getChildFile ("A.prel").replaceWithText ("old layer preset");
    folder.getChildFile ("A.jpg").replaceWithText ("old picture");
    folder.getChildFile ("B.pre").replaceWithText ("untouched");

    // No render is set here, so this also covers saving a preset from its payload alone.
    PresetFile::SaveRequest request;
    request.folder = folder;
    request.name = "A";
    request.payload = sampleSet();
    ASSERT_EQ (PresetFile::save (request), juce::String());

    // Saving effect preset A removes the layer preset and the loose picture of the same name,
    // while B stays untouched.
    EXPECT_TRUE (folder.getChildFile ("A.pre").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("A.prel").exists());
    EXPECT_FALSE (folder.getChildFile ("A.jpg").exists());
    EXPECT_EQ (folder.getChildFile ("B.pre").loadFileAsString(), "untouched");

    // The temporary file cannot be written (a folder is in its way): the old preset stays.
    const auto before = bytesOf (folder.getChildFile ("A.pre"));
    // Creating a file inside A.pre.tmp makes that path a folder, and one that is not empty, so it
    // cannot simply be deleted or overwritten as a file.
    folder.getChildFile ("A.pre.tmp").getChildFile ("blocker").create();
    // The payload is changed so that a write which got through in spite of the obstacle would show
    // up in the byte comparison.
    request.payload.setString ("changed", "1");
    const auto error = PresetFile::save (request);
    EXPECT_TRUE (error.contains ("could not be written")) << error;
    EXPECT_EQ (bytesOf (folder.getChildFile ("A.pre")), before);

    // A folder that cannot be made (a file stands there).
    request.folder = folder.getChildFile ("B.pre");
    EXPECT_TRUE (PresetFile::save (request).contains ("could not be created"));
    EXPECT_EQ (folder.getChildFile ("B.pre").loadFileAsString(), "untouched");
}

TEST (PresetFile, ClashFilesOfEachKind)
{
    const auto folder = VeltraTest::freshFolder ("preset-clash");
    folder.getChildFile ("OnlyLayer.prel").create();
    folder.getChildFile ("OnlyEffect.pre").create();
    folder.getChildFile ("Both.pre").create();
    folder.getChildFile ("Both.prel").create();

    // The returned file is the one to ask about, whether or not it exists; exists tells whether
    // there is anything to replace.
    struct Case { const char* name; bool layer; const char* clash; bool exists; };
    // For an effect preset the .pre file wins if it is there, as with Both; otherwise the .prel
    // name comes back, even when neither exists, as with Missing. For a layer preset it is the
    // .prel name, even where only a .pre file exists.
    const Case cases[] = {
        { "OnlyLayer",  false, "OnlyLayer.prel",  true },     // an effect preset replaces a layer preset
        { "OnlyLayer",  true,  "OnlyLayer.prel",  true },
        { "OnlyEffect", true,  "OnlyEffect.prel", false },    // a layer preset asks nothing
        { "OnlyEffect", false, "OnlyEffect.pre",  true },
        { "Both",       false, "Both.pre",        true },
        { "Missing",    false, "Missing.prel",    false },
    };

    for (const auto& c : cases)
    {
        const auto clash = PresetFile::clashFile (folder, c.name, c.layer);
        EXPECT_EQ (clash.getFileName(), juce::String (c.clash)) << c.name << " " << c.layer;
        EXPECT_EQ (clash.existsAsFile(), c.exists) << c.name << " " << c.layer;
    }
}

TEST (PresetFile, ReadsEveryFormAndRefusesDamagedOnes)
{
    const auto set = sampleSet();
    // The length of 11 is 2 + 7 + 2 bytes and leaves out the literal's final zero. These bytes
    // only have the markers of a JPEG, which is enough because reading a preset does not decode
    // its picture.
    const juce::MemoryBlock picture ("\xff\xd8picture\xff\xd9", 11);

    juce::MemoryBlock truncated = ver3Bytes (set, picture);
    // Twenty bytes keep the whole 12-byte header but only 8 bytes of payload, so the offset now
    // points past the end.
    truncated.setSize (20);

    struct Case { const char* what; juce::MemoryBlock bytes; bool layer; PresetFile::Form form; bool read; };
    // The deltas work on an 11-byte picture that ends the file. A length delta of 1 claims 12
    // bytes where 11 remain, and -1000 declares a length of -989. XML is accepted for effect
    // presets only, so the same bytes fail as a layer preset.
    const Case cases[] = {
        { "ver3",                        ver3Bytes (set, picture),          false, PresetFile::Form::ver3, true },
        { "ver3 as a layer preset",      ver3Bytes (set, picture),          true,  PresetFile::Form::ver3, true },
        { "ver2",                        ver2Bytes (set),                   false, PresetFile::Form::ver2, true },
        { "ver2 as a layer preset",      ver2Bytes (set),                   true,  PresetFile::Form::ver2, true },
        { "xml effect preset",           xmlBytes (set),                    false, PresetFile::Form::xml,  true },
        { "xml layer preset",            xmlBytes (set),                    true,  PresetFile::Form::none, false },
        { "picture ends at the end",     ver3Bytes (set, picture, 0, 0),    false, PresetFile::Form::ver3, true },
        { "picture one byte past",       ver3Bytes (set, picture, 0, 1),    false, PresetFile::Form::none, false },
        { "offset beyond the end",       ver3Bytes (set, picture, 100000, 0), false, PresetFile::Form::none, false },
        { "offset inside the header",    ver3Bytes (set, picture, -100, 0), false, PresetFile::Form::none, false },
        { "negative length",             ver3Bytes (set, picture, 0, -1000), false, PresetFile::Form::none, false },
        { "payload cut short",           truncated,                         false, PresetFile::Form::none, false },
        { "three bytes",                 juce::MemoryBlock ("VER", 3),      false, PresetFile::Form::none, false },
        { "empty",                       juce::MemoryBlock(),               false, PresetFile::Form::none, false },
        { "neither magic nor xml",       juce::MemoryBlock ("GIF89a......", 12), false, PresetFile::Form::none, false },
    };

    for (const auto& c : cases)
    {
        const auto contents = readBytes (c.bytes, c.layer);
        EXPECT_EQ (contents.wasRead(), c.read) << c.what << ": " << contents.error;
        EXPECT_EQ (contents.form, c.form) << c.what;

        // A refused file must not hand over a partly filled set, so its property count has to be
        // zero.
        if (c.read)
            EXPECT_EQ (contents.set.getValue ("name"), set.getValue ("name")) << c.what;
        else
            EXPECT_EQ (countOf (contents.set), 0) << c.what;
    }

    // Picks one accepted file of each form by its position, so inserting a row near the top of the
    // table changes which seeds are offered.
    for (const auto& c : { cases[0], cases[2], cases[4] })
        VeltraTest::offerFuzzSeed ("presets_file", &veltraFuzzPresetsFile, juce::String (c.what).replace (" ", "_"), c.bytes);
}

TEST (PresetFile, XmlPresetsMustStayUnder16MiB)
{
    const auto set = sampleSet();
    // The limit is exclusive: one byte under it is read, exactly the limit is refused. Both blocks
    // hold the same document and differ only by one trailing space, so size alone decides.
    const auto under = readBytes (xmlBytes (set, (size_t) PresetFile::maxXmlBytes - 1), false);
    EXPECT_TRUE (under.wasRead()) << under.error;
    EXPECT_EQ (under.set.getValue ("name"), set.getValue ("name"));

    const auto at = readBytes (xmlBytes (set, (size_t) PresetFile::maxXmlBytes), false);
    EXPECT_FALSE (at.wasRead());
    EXPECT_EQ (countOf (at.set), 0);
}

TEST (PresetFile, APayloadInflatingPastItsLimitIsRefused)
{
    KvPropertySet bomb;
    // The value alone is as long as the limit, so its key and the surrounding format push the
    // inflated set past it. One repeated letter compresses very well, which keeps the file itself
    // small.
    bomb.setString ("v", juce::String::repeatedString ("a", (int) PresetFile::maxInflatedBytes));
    // The two-byte picture keeps offset and length valid, leaving the payload as the only reason
    // to refuse.
    const auto contents = readBytes (ver3Bytes (bomb, juce::MemoryBlock ("\xff\xd8", 2)), false);
    EXPECT_FALSE (contents.wasRead());
    EXPECT_EQ (countOf (contents.set), 0);
}

TEST (PresetFile, PicturesOfDamagedFilesAreEmpty)
{
    const juce::MemoryBlock picture ("\xff\xd8picture\xff\xd9", 11);

    struct Case { const char* what; juce::MemoryBlock bytes; size_t size; };
    // The far offset adds 2^30 to a small number, which still fits a 32-bit int, so it tests a
    // position far beyond the file and not a wrapped one. A ver2 file has no picture to give.
    const Case cases[] = {
        { "whole",          ver3Bytes (sampleSet(), picture),             picture.getSize() },
        { "one byte past",  ver3Bytes (sampleSet(), picture, 0, 1),       0 },
        { "far offset",     ver3Bytes (sampleSet(), picture, 1 << 30, 0), 0 },
        { "ver2",           ver2Bytes (sampleSet()),                      0 },
    };

    for (const auto& c : cases)
    {
        juce::MemoryInputStream in (c.bytes, false);
        EXPECT_EQ (PresetFile::readPicture (in, (juce::int64) c.bytes.getSize()).getSize(), c.size) << c.what;
    }
}
