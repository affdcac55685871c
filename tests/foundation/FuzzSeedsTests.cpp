/*
 * Builds small valid samples of the stored formats, proves that they read back, and hands the
 * bytes to the matching fuzz targets as seeds. Each test writes with the real code, reads the
 * result again and only then offers it, so a seed follows the current format instead of being a
 * saved file that can go stale. The targets are plain functions taking bytes and a length, and
 * each seed goes with a target name and a file name.
 */
#include <gtest/gtest.h>

#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvImageStoredForm.h"
#include "foundation/KvMemoryBlockText.h"
#include "foundation/KvPropertySet.h"
#include "foundation/KvResourcePack.h"
#include "foundation/KvResourcePackWriter.h"
#include "support/VeltraFuzzReplay.h"
#include "support/VeltraTestSupport.h"

int veltraFuzzFoundationPropertySet (const std::uint8_t*, std::size_t);
int veltraFuzzFoundationPictureData (const std::uint8_t*, std::size_t);
int veltraFuzzFoundationResourcePack (const std::uint8_t*, std::size_t);

namespace
{
    // The length leaves out the closing zero, so the seed holds just the text.
    juce::MemoryBlock textBlock (const juce::String& text)
    {
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // Mixes value types, text outside ASCII and a nested set, so that one seed reaches many
    // branches of the reader.
    KvPropertySet sampleSet()
    {
        KvPropertySet set;
        // The two escaped bytes are one accented letter in UTF-8. CharPointer_UTF8 states the
        // encoding, since juce expects plain ASCII from an ordinary literal.
        set.setString ("layerName", juce::CharPointer_UTF8 ("Caf\xc3\xa9 sign"));
        set.setDouble ("layerOpacity", 0.75f);
        set.setBool ("visible", true);
        set.setColour ("tint", 0x336699ffu);

        KvPropertySet nested;
        nested.setInt ("Count", 2);
        auto xml = nested.createXml();
        set.setValue ("EffectDictionary1", xml.get());
        return set;
    }
}

TEST (FuzzSeeds, PropertySetForms)
{
    const auto set = sampleSet();
    juce::MemoryOutputStream plain, compressed;
    set.writeToStream (plain);
    set.writeToStreamCompressed (compressed);
    const auto xmlText = set.createXml()->toString();

    // Each form reads back to the set it was written from.
    for (const auto& bytes : { plain.getMemoryBlock(), compressed.getMemoryBlock() })
    {
        KvPropertySet read;
        // False means the stream reads from the block without copying it, so the block has to
        // outlive the stream, as it does inside this loop.
        juce::MemoryInputStream in (bytes, false);
        ASSERT_TRUE (read.readFromStream (in));
        EXPECT_EQ (read.getAllProperties(), const_cast<KvPropertySet&> (set).getAllProperties());
    }

    KvPropertySet fromXml;
    ASSERT_TRUE (fromXml.restoreFromXml (*KvPropertySet::parseXmlText (xmlText)));
    EXPECT_EQ (fromXml.getAllProperties(), const_cast<KvPropertySet&> (set).getAllProperties());

    const juce::String target ("foundation_property_set");
    VeltraTest::offerFuzzSeed (target, veltraFuzzFoundationPropertySet, "plain.bin", plain.getMemoryBlock());
    VeltraTest::offerFuzzSeed (target, veltraFuzzFoundationPropertySet, "compressed.bin", compressed.getMemoryBlock());
    VeltraTest::offerFuzzSeed (target, veltraFuzzFoundationPropertySet, "plist.xml", textBlock (xmlText));
}

// One picture is saved in two ways, as a text entry in a property set and as a cache file. The
// text is also unpacked, which makes a third seed.
TEST (FuzzSeeds, StoredPicturesAndCacheFiles)
{
    KvImageRgbaBytes picture (3, 2);
    picture.fill (0x11223344u);

    juce::PropertySet stored;
    ASSERT_TRUE (picture.save (stored, "picture"));
    const auto dataText = stored.getValue (KvImageStoredForm::entryName ("picture"));

    // The inflated body alone: what the target wraps in zlib and the text form itself.
    juce::MemoryBlock packed;
    ASSERT_TRUE (KvMemoryBlockText::decode (dataText, packed));
    juce::MemoryInputStream packedIn (packed, false);
    // The inflater does not own the stream it reads from, so packedIn must be declared first and
    // outlive it.
    juce::GZIPDecompressorInputStream inflater (&packedIn, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryOutputStream body;
    body.writeFromInputStream (inflater, -1);
    // Five bytes come before the pixels, then 3 x 2 pixels of four bytes each: 1 + 4 + 24 = 29.
    EXPECT_EQ (body.getDataSize(), 1u + 4u + 3u * 2u * 4u);

    const auto cacheFile = VeltraTest::freshFolder ("fuzzseed").getChildFile ("picture.cache");
    ASSERT_TRUE (picture.saveCacheFile (cacheFile));
    juce::MemoryBlock cacheBytes;
    ASSERT_TRUE (cacheFile.loadFileAsData (cacheBytes));

    KvImageRgbaBytes reloaded;
    ASSERT_TRUE (reloaded.loadCacheFile (cacheFile, false));
    EXPECT_EQ (reloaded.getWidth(), 3);

    const juce::String target ("foundation_picture_data");
    VeltraTest::offerFuzzSeed (target, veltraFuzzFoundationPictureData, "data-text.txt", textBlock (dataText));
    VeltraTest::offerFuzzSeed (target, veltraFuzzFoundationPictureData, "body.bin", body.getMemoryBlock());
    VeltraTest::offerFuzzSeed (target, veltraFuzzFoundationPictureData, "cache.bin", cacheBytes);
}

// Writes the same content in both pack versions, reads each pack back and offers both.
TEST (FuzzSeeds, ResourcePacks)
{
    juce::Image tile (juce::Image::ARGB, 4, 4, true);
    tile.clear (tile.getBounds(), juce::Colours::orange);
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (tile, png));

    for (const int version : { 0, 1 })
    {
        KvResourcePackWriter writer;
        writer.setVersion (version);
        writer.addItem ("Textures", "wood/oak.png", png.getMemoryBlock());
        writer.addItem ("Textures", "wood/raw.bin", juce::MemoryBlock ("abc", 3));
        // Three bytes that are no picture, so the pack also holds an item that is plain data.
        writer.addGroup ("Presets");
        juce::MemoryOutputStream packBytes;
        ASSERT_TRUE (writer.writeTo (packBytes));

        const auto block = packBytes.getMemoryBlock();
        // The lambda keeps its own copy of the block, and each stream it makes copies it again, so
        // no stream depends on how long the pack or this scope lives.
        KvResourcePack pack ([block] { return std::make_unique<juce::MemoryInputStream> (block, true); });
        pack.loadIndex();
        EXPECT_EQ (pack.getItemCount ("Textures"), 2);
        // The picture is found by "oak" alone, without its folder or file ending.
        EXPECT_EQ (pack.readImage ("Textures", "oak").getWidth(), 4);

        // The version is part of the file name, so the second seed does not replace the first.
        VeltraTest::offerFuzzSeed ("foundation_resource_pack", veltraFuzzFoundationResourcePack,
                                   "pack-v" + juce::String (version) + ".bin", block);
    }
}
