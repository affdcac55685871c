/*
 * Checks how resource packs are written, indexed and read back, and how resources built into the
 * program are found by name. Most tests build a pack in memory, wrap it in an opener that hands
 * out streams, then load the index before asking for groups or items. Other tests go through free
 * functions that share one index for the process, so a change of source shows only after the index
 * is loaded again. The damage tests lay out packs field by field to reach states the writer does
 * not produce. One test needs the real pack file on disk, and the last one changes an environment
 * variable.
 */
#include "foundation/KvNamedResources.h"
#include "foundation/KvPropertySet.h"
#include "foundation/KvResourcePack.h"
#include "foundation/KvResourcePackWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    // The byte count leaves out the string's terminator, so "ABCD" gives exactly 4 bytes. The
    // offsets worked out in the damage test depend on that.
    juce::MemoryBlock bytesOf (const juce::String& text)
    {
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    juce::MemoryBlock pngOf (juce::Colour colour, int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear (image.getBounds(), colour);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    // The write is checked with EXPECT rather than ASSERT because gtest's ASSERT macros return
    // without a value and so cannot be used in a function that returns one.
    juce::MemoryBlock write (const KvResourcePackWriter& writer)
    {
        juce::MemoryOutputStream out;
        EXPECT_TRUE (writer.writeTo (out));
        return out.getMemoryBlock();
    }

    // The opener holds its own copy of the pack, so callers may pass a temporary. Each stream
    // copies the bytes again and can therefore outlive the opener.
    KvResourcePack::StreamOpener openerFor (const juce::MemoryBlock& pack)
    {
        return [pack]
        {
            // The framework's block copy does not take empty blocks.
            return pack.isEmpty() ? std::make_unique<juce::MemoryInputStream> (nullptr, 0, false)
                                  : std::make_unique<juce::MemoryInputStream> (pack, true);
        };
    }

    /** A pack written field by field, for the layouts our writer never makes. */
    juce::MemoryBlock handMadePack (std::int64_t indexOffset, std::int64_t indexLength, const juce::MemoryBlock& index,
                                    const juce::MemoryBlock& items = {})
    {
        // Layout: an 8-byte index offset, the item bytes, an 8-byte index length, then the index.
        // The offset counts from the start of the pack and points at the length field, not at the
        // index itself. Neither number is checked here, so a caller can pass values that
        // contradict the data.
        juce::MemoryOutputStream out;
        out.writeInt64 (indexOffset);
        out.write (items.getData(), items.getSize());
        out.writeInt64 (indexLength);
        out.write (index.getData(), index.getSize());
        return out.getMemoryBlock();
    }

    // An index is a property set whose values are themselves property sets in XML form, one for
    // each group. The entries go into the inner set, which is stored under the group's name in the
    // outer one, and the outer set is then written out as bytes.
    juce::MemoryBlock indexWithGroup (const juce::String& group, const std::vector<std::pair<juce::String, juce::String>>& entries)
    {
        KvPropertySet items;
        for (const auto& e : entries)
            items.setString (e.first, e.second);
        KvPropertySet index;
        const auto xml = items.createXml();
        index.setValue (group, xml.get());
        juce::MemoryOutputStream out;
        index.writeToStream (out);
        return out.getMemoryBlock();
    }
}

TEST (KvResourcePack, ListsGroupsAndReadsItemsPlainAndScrambled)
{
    // Both versions must give the same results through the reader; only the bytes in the pack
    // differ.
    for (int version : { 0, 1 })
    {
        KvResourcePackWriter writer;
        writer.setVersion (version);
        writer.addGroup ("EmptyGroup");
        writer.addItem ("WoodTextures", "oak.jpg", bytesOf ("oak bytes"));
        writer.addItem ("WoodTextures", "teak.jpg", bytesOf ("teak"));
        const auto pack = write (writer);

        KvResourcePack reader (openerFor (pack));
        reader.loadIndex();
        EXPECT_EQ (reader.getVersion(), version);
        EXPECT_EQ (reader.getGroupNames(), juce::StringArray ("WoodTextures")) << "empty groups and the version are left out";
        EXPECT_EQ (reader.getItemCount ("WoodTextures"), 2);
        EXPECT_EQ (reader.getItemCount ("EmptyGroup"), 0);
        EXPECT_EQ (reader.getItemNames ("WoodTextures", true), juce::StringArray ("oak.jpg", "teak.jpg"));

        juce::MemoryBlock item;
        // The item was stored as "oak.jpg", so this lookup succeeds through the short name.
        ASSERT_TRUE (reader.readItem ("WoodTextures", "oak", item));
        EXPECT_EQ (item, bytesOf ("oak bytes"));

        // In the file itself the bytes are scrambled exactly when the version is above 0.
        const auto* file = static_cast<const std::uint8_t*> (pack.getData());
        // XOR with 0 leaves 'o' as it is for version 0. XOR yields an int, so the result is cast
        // back to one byte to match the type it is compared with.
        const auto expectedFirst = (std::uint8_t) ('o' ^ (version > 0 ? KvResourcePack::scrambleByte : 0));
        EXPECT_EQ (file[8], expectedFirst) << "the first item follows the 8-byte index offset";
    }
}

TEST (KvResourcePack, FindsItemsByStoredNameOrShortName)
{
    KvResourcePackWriter writer;
    writer.addItem ("WoodTextures", "folder/Oak.png", bytesOf ("O"));
    writer.addItem ("WoodTextures", "Oak", bytesOf ("second"));
    KvResourcePack reader (openerFor (write (writer)));
    reader.loadIndex();

    // A null expected value means the lookup must fail.
    struct Case { const char* asked; const char* expected; };
    // Each item is tested against both its stored name and its short name before the next one is
    // tried. That is why "Oak" finds "folder/Oak.png" by its short name although the second item
    // is stored as exactly "Oak". A half-shortened name, with only the folder or only the
    // extension removed, matches neither form.
    const Case cases[] = {
        { "folder/Oak.png", "O" },
        { "Oak", "O" },             // the first match wins
        { "Oak.png", nullptr },
        { "folder/Oak", nullptr },
        { "oak", nullptr },         // names compare exactly
    };

    for (const auto& c : cases)
    {
        juce::MemoryBlock item;
        EXPECT_EQ (reader.readItem ("WoodTextures", c.asked, item), c.expected != nullptr) << c.asked;
        if (c.expected != nullptr)
            EXPECT_EQ (item, bytesOf (c.expected)) << c.asked;
    }

    // Short names are not made unique: two items that shorten to the same text are both listed.
    EXPECT_EQ (reader.getItemNames ("WoodTextures", false), juce::StringArray ("Oak", "Oak"));
    juce::MemoryBlock none;
    EXPECT_FALSE (reader.readItem ("woodtextures", "Oak", none));
    // The folders and only the last extension are dropped, so an earlier dot stays in the name.
    EXPECT_EQ (KvResourcePack::shortName ("a/b/c.d.png"), "c.d");
}

TEST (KvResourcePack, DecodesPictureItems)
{
    KvResourcePackWriter writer;
    // Version 1 stores the items scrambled, so the picture decodes only if the bytes are restored
    // first.
    writer.setVersion (1);
    writer.addItem ("Pictures", "red.png", pngOf (juce::Colours::red, 5, 3));
    writer.addItem ("Pictures", "broken.png", bytesOf ("not a picture"));
    KvResourcePack reader (openerFor (write (writer)));
    reader.loadIndex();

    const auto red = reader.readImage ("Pictures", "red");
    // Stops the test here on failure, so the size and pixel checks below run only on a real image.
    ASSERT_TRUE (red.isValid());
    EXPECT_EQ (red.getWidth(), 5);
    EXPECT_EQ (red.getPixelAt (2, 1), juce::Colours::red);
    EXPECT_FALSE (reader.readImage ("Pictures", "broken").isValid());
    EXPECT_FALSE (reader.readImage ("Pictures", "missing").isValid());
}

TEST (KvResourcePack, DamagedPacksFailCleanly)
{
    // Location0 counts from the start of the pack: 8 is the first byte after the offset field, and
    // 4 bytes from there are exactly "ABCD".
    const auto goodIndex = indexWithGroup ("G", { { "Count", "1" }, { "Name0", "a" }, { "Location0", "8" }, { "Size0", "4" } });
    const auto items = bytesOf ("ABCD");
    const auto goodLength = (std::int64_t) goodIndex.getSize();
    // 8 bytes of offset field plus 4 item bytes put the index length field at 12.
    const auto goodOffset = (std::int64_t) (8 + items.getSize());
    // Keeps the offset and index length correct for whatever entries are given, so only the
    // entries themselves can cause a failure. The length is taken anew each time because the index
    // text changes size with them.
    auto withGroup = [&] (const std::vector<std::pair<juce::String, juce::String>>& entries)
    {
        const auto index = indexWithGroup ("G", entries);
        return handMadePack (goodOffset, (std::int64_t) index.getSize(), index, items);
    };
    // The outer property set is well formed and only the value of "G" is broken markup, so this
    // case gets past reading the index and fails on the group.
    auto notXml = []
    {
        KvPropertySet set;
        set.setString ("G", "<plist><dict");
        juce::MemoryOutputStream out;
        set.writeToStream (out);
        return out.getMemoryBlock();
    }();

    // The two expectations are separate because loading the index does not reject an item with a
    // bad place or size. Such an item is still counted, and the failure appears only when it is
    // read.
    struct Case
    {
        const char* what;
        juce::MemoryBlock pack;
        int expectedItems;
        bool itemReads;
    };

    // Some damage is tolerated. An offset of 2^40 + 12 still works, as its low 32 bits are 12. An
    // index length of 2^30 still loads, since the index is the last thing in the pack. A count of
    // 2000000000 comes down to 4, the number of properties in that group (Count, Name0, Location0,
    // Size0), while a count of -3 gives no items. The literal "\xff\xff\xff\x7f" "ab" is split
    // because a hex escape would otherwise swallow the letters a and b.
    const Case cases[] = {
        { "well formed", handMadePack (goodOffset, goodLength, goodIndex, items), 1, true },
        { "empty file", {}, 0, false },
        { "offset field cut short", juce::MemoryBlock ("\x08\x00\x00", 3), 0, false },
        { "index offset past the end", handMadePack (1000, goodLength, goodIndex, items), 0, false },
        { "negative index offset", handMadePack (-8, goodLength, goodIndex, items), 0, false },
        { "offset with only high bits", handMadePack (((std::int64_t) 1 << 40) + goodOffset, goodLength, goodIndex, items), 1, true },
        { "index length past the end", handMadePack (goodOffset, 1 << 30, goodIndex, items), 1, true },
        { "negative index length", handMadePack (goodOffset, -1, goodIndex, items), 0, false },
        { "index cut short", handMadePack (goodOffset, goodLength, juce::MemoryBlock (goodIndex.getData(), 6), items), 0, false },
        { "index is not a property set", handMadePack (goodOffset, 6, juce::MemoryBlock ("\xff\xff\xff\x7f" "ab", 6), items), 0, false },
        { "item past the end", withGroup ({ { "Count", "1" }, { "Name0", "a" }, { "Location0", "100000" }, { "Size0", "4" } }), 1, false },
        { "item size past the end", withGroup ({ { "Count", "1" }, { "Name0", "a" }, { "Location0", "8" }, { "Size0", "2000000000" } }), 1, false },
        { "negative item size", withGroup ({ { "Count", "1" }, { "Name0", "a" }, { "Location0", "8" }, { "Size0", "-4" } }), 1, false },
        { "negative location", withGroup ({ { "Count", "1" }, { "Name0", "a" }, { "Location0", "-8" }, { "Size0", "4" } }), 1, false },
        { "negative count", withGroup ({ { "Count", "-3" }, { "Name0", "a" } }), 0, false },
        { "count far beyond the entries", withGroup ({ { "Count", "2000000000" }, { "Name0", "a" }, { "Location0", "8" }, { "Size0", "4" } }), 4, true },
        { "group value is not XML", handMadePack (goodOffset, (std::int64_t) notXml.getSize(), notXml, items), 0, false },
    };

    for (const auto& c : cases)
    {
        KvResourcePack reader (openerFor (c.pack));
        reader.loadIndex();
        EXPECT_EQ (reader.getItemCount ("G"), c.expectedItems) << c.what;

        // Declared inside the loop so that it starts empty for each case; bytes left from an
        // earlier successful read would spoil the check that a failed read delivers nothing.
        juce::MemoryBlock item;
        EXPECT_EQ (reader.readItem ("G", "a", item), c.itemReads) << c.what;
        if (c.itemReads)
            EXPECT_EQ (item, items) << c.what;
        else
            EXPECT_TRUE (item.isEmpty()) << c.what;
    }
}

//==============================================================================
TEST (KvResourcePack, TheApplicationPackHoldsOurWoodTexturesAndShapes)
{
    // Fills the index that the resourcePack functions below answer from, so it has to come first.
    loadResourcePackIndex();
    const auto groups = resourcePackGroupNames();
    ASSERT_TRUE (groups.contains ("WoodTextures")) << "Veltra.bin was not found beside " << resourcePackFile().getFullPathName();
    EXPECT_TRUE (groups.contains ("Thumbnail_WoodTextures"));
    EXPECT_TRUE (groups.contains ("Essentials"));

    const auto woods = resourcePackItemNames ("WoodTextures");
    for (const char* name : { "white_oak_t", "golden_teak_t", "natural_birch_t" })
        EXPECT_TRUE (woods.contains (name)) << name;
    EXPECT_EQ (resourcePackItemCount ("WoodTextures"), woods.size());
    // Compares only the number of thumbnails with the number of woods, not their names.
    EXPECT_EQ (resourcePackItemNames ("Thumbnail_WoodTextures").size(), woods.size());

    const auto oak = resourcePackItemData ("WoodTextures", "white_oak_t");
    ASSERT_TRUE (oak.isValid());
    EXPECT_GE (oak.getWidth(), 256);
    // Wood is opaque and not one flat colour.
    EXPECT_EQ (oak.getPixelAt (10, 10).getAlpha(), 255);
    // Samples every 16th row of the left column against the top left pixel and stops at the first
    // difference. Row 0 is compared with itself, so row 16 is the first that can differ.
    bool varies = false;
    for (int y = 0; y < oak.getHeight() && ! varies; y += 16)
        varies = oak.getPixelAt (0, y) != oak.getPixelAt (0, 0);
    EXPECT_TRUE (varies);

    EXPECT_TRUE (groups.contains ("ScrapbookPapers"));
    for (const auto& paper : resourcePackItemNames ("ScrapbookPapers"))
        EXPECT_TRUE (resourcePackItemData ("ScrapbookPapers", paper).isValid()) << paper;

    // The block starts with other content to show that a successful read replaces it rather than
    // appending: the result must begin with "<svg", not "keep".
    juce::MemoryBlock shape ("keep", 4);
    resourcePackItemMemory ("Essentials", "heart", shape);
    EXPECT_TRUE (shape.toString().startsWith ("<svg"));
    // An unknown name must leave the caller's block exactly as it was.
    juce::MemoryBlock untouched ("keep", 4);
    resourcePackItemMemory ("Essentials", "no such shape", untouched);
    EXPECT_EQ (untouched.toString(), "keep");
}

TEST (KvResourcePack, AStreamSourceReplacesThePackFile)
{
    KvResourcePackWriter writer;
    writer.addItem ("Only", "one.txt", bytesOf ("1"));
    setResourcePackStreamSource (openerFor (write (writer)));
    loadResourcePackIndex();
    EXPECT_EQ (resourcePackGroupNames(), juce::StringArray ("Only"));

    // Clearing the source and loading again puts the shared index back on the pack file, so tests
    // that run later in the same process do not see the "Only" group.
    setResourcePackStreamSource (nullptr);
    loadResourcePackIndex();
    EXPECT_FALSE (resourcePackGroupNames().contains ("Only"));
}

TEST (KvNamedResources, FindsTheEmbeddedResourcesByName)
{
    int size = -1;
    const auto* icon = getNamedResource ("icon_png", size);
    ASSERT_NE (icon, nullptr);
    const auto picture = juce::ImageFileFormat::loadFrom (icon, (size_t) size);
    EXPECT_EQ (picture.getWidth(), 1024);
    EXPECT_EQ (picture.getHeight(), 1024);

    const auto* jig = getNamedResource ("Assembly_Jig_3D_Print_stl", size);
    ASSERT_NE (jig, nullptr);
    // The header and the triangle count take 80 + 4 bytes, so this must hold before either is
    // read.
    ASSERT_GE (size, 84);
    for (int i = 0; i < 80; ++i)
        ASSERT_EQ (jig[i], 0) << "header byte " << i;
    // The count is stored little-endian and read that way on any host. Each triangle takes 50
    // bytes, so a model with 2 triangles would have to be 84 + 100 = 184 bytes long.
    const auto triangles = juce::ByteOrder::littleEndianInt (jig + 80);
    EXPECT_EQ (size, 84 + (int) triangles * 50);

    // Names must match in full: neither the file name with its dot nor a shortened name is
    // accepted, and null is a plain miss. The cast gives the list a single element type, which a
    // bare nullptr would prevent from being deduced.
    for (const char* name : { "icon.png", "", "icon_pn", static_cast<const char*> (nullptr) })
    {
        // Set to a non-zero value first, so the 0 expected afterwards proves that a miss writes
        // the size.
        size = 5;
        EXPECT_EQ (getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
    }
}

TEST (KvResourcePack, ThePackIsLookedForInTheConfiguredFolderElseBesideTheProgram)
{
    const auto beside = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("Veltra.bin");

    struct Case { const char* setting; juce::File expected; };
    // Only an absolute folder is honoured. A relative or empty setting falls back to the program's
    // own folder, just as an unset variable does; a null setting here stands for unset.
    const Case cases[] = {
        { nullptr, beside },
        { "/opt/veltra/resources", juce::File ("/opt/veltra/resources/Veltra.bin") },
        { "relative/folder", beside },
        { "", beside },
    };

    // The file is looked up afresh in each round, so the result must follow the variable as it
    // changes rather than keep the first answer. The last argument of setenv makes it overwrite
    // the value left by the round before, and the variable is removed after the loop so that later
    // tests do not inherit it.
    for (const auto& c : cases)
    {
        if (c.setting != nullptr)
            ::setenv ("VELTRA_RESOURCES", c.setting, 1);
        else
            ::unsetenv ("VELTRA_RESOURCES");

        EXPECT_EQ (resourcePackFile(), c.expected) << (c.setting != nullptr ? c.setting : "(unset)");
    }

    ::unsetenv ("VELTRA_RESOURCES");
}
