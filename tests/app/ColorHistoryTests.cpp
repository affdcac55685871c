/*
 * Checks the colour history, a list of packed colours that is held in memory, kept in a file of
 * its own and carried inside project settings. Loading from the file gives 27 entries, while a
 * project brings its own count and replaces the list and the file and tells the listener. Separate
 * history objects meet through that one file, which is how the tests stand in for a later start of
 * the app. The last tests feed damaged and hostile files and ask only that loading survives with a
 * list of the usual length.
 */
#include <gtest/gtest.h>

#include "app/ColorHistoryAddon.h"
#include "foundation/KvPropertySet.h"
#include "support/HostileXmlTexts.h"
#include "support/VeltraTestSupport.h"

#include <cstring>

#include <juce_data_structures/juce_data_structures.h>

namespace
{
    // GoogleTest makes a new fixture, and with it a new history, for each test, so the file is
    // what could carry colours from one test to the next. Deleting it at both ends also covers a
    // run that was broken off before its TearDown.
    class ColorHistoryTest : public ::testing::Test
    {
    protected:
        void SetUp() override    { history.colorHistoryFile().deleteFile(); }
        void TearDown() override { history.colorHistoryFile().deleteFile(); }

        static std::vector<std::uint32_t> zeros (size_t n) { return std::vector<std::uint32_t> (n, 0u); }

        ColorHistoryAddon history;
    };

    // Keeps the whole list from each call, so a test can check both how often the listener was
    // told and what it was given.
    struct RecordingListener : ColorHistoryAddon::Listener
    {
        void colorHistoryChanged (std::vector<std::uint32_t> colours) override { lists.push_back (std::move (colours)); }
        std::vector<std::vector<std::uint32_t>> lists;
    };
}

TEST_F (ColorHistoryTest, FirstStartGivesTwentySevenTransparentBlacks)
{
    EXPECT_EQ (history.colorHistoryFile().getFileName(), "Color History.plist");
    history.loadColorHistory();
    EXPECT_EQ (history.getColorHistory(), zeros (27));
    EXPECT_FALSE (history.colorHistoryFile().existsAsFile()) << "reading writes nothing";
}

TEST_F (ColorHistoryTest, AProjectReplacesTheListAndTheFile)
{
    history.loadColorHistory();

    KvPropertySet project;
    // The count decides how many entries are read, and a channel without a key reads as zero.
    // Entry 0 therefore has red alone, and its alpha stays 0.
    project.setInt ("totalColors", 3);
    project.setInt ("ColorRed0", 255);
    project.setInt ("ColorGreen1", 300);   // stored wider than a byte: its low eight bits
    project.setInt ("ColorBlue2", 17);
    project.setInt ("ColorAlpha2", 128);

    RecordingListener listener;
    // The listener is set after the load from the file, so the single list expected below can only
    // come from the project.
    history.setColorHistoryListener (&listener);
    history.loadFromPropertySet (project);

    // makeEntry takes alpha, red, green, blue. The stored green of 300 is 256 + 44, so 44 is left
    // in the byte.
    const std::vector<std::uint32_t> expected { ColorHistoryAddon::makeEntry (0, 255, 0, 0),
                                                ColorHistoryAddon::makeEntry (0, 0, 44, 0),
                                                ColorHistoryAddon::makeEntry (128, 0, 0, 17) };
    EXPECT_EQ (history.getColorHistory(), expected);
    ASSERT_EQ (listener.lists.size(), 1u);
    EXPECT_EQ (listener.lists[0], expected);
    EXPECT_EQ (ColorHistoryAddon::greenOf (history.getColorHistory()[1]), 44);
    EXPECT_EQ (ColorHistoryAddon::alphaOf (history.getColorHistory()[2]), 128);

    // The next start reads 27 again: the three stored, then zeros.
    ColorHistoryAddon nextStart;
    nextStart.loadColorHistory();
    // The size has to be right before the iterators below step past the first three entries.
    ASSERT_EQ (nextStart.getColorHistory().size(), 27u);
    EXPECT_TRUE (std::equal (expected.begin(), expected.end(), nextStart.getColorHistory().begin()));
    EXPECT_TRUE (std::all_of (nextStart.getColorHistory().begin() + 3, nextStart.getColorHistory().end(),
                              [] (std::uint32_t entry) { return entry == 0; }));
}

TEST_F (ColorHistoryTest, AStoredChannelOfThreeHundredReadsFortyFour)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // The fixture deletes only the file, so its folder may not exist yet.
    history.colorHistoryFile().getParentDirectory().createDirectory();
    {
        // The inner scope ends the writer's life before the history reads the same file. The keys
        // here have no "Color" prefix, unlike those in a project.
        juce::PropertiesFile file (history.colorHistoryFile(), options);
        file.setValue ("red0", 300);
        file.setValue ("alpha26", 511);
        file.setValue ("blue27", 9);  // past the start-up count: not read
        ASSERT_TRUE (file.save());
    }

    history.loadColorHistory();
    ASSERT_EQ (history.getColorHistory().size(), 27u);
    EXPECT_EQ (ColorHistoryAddon::redOf (history.getColorHistory()[0]), 44);
    // 511 is 256 + 255, so the low byte is 255. Index 26 is the last of the 27 that are read.
    EXPECT_EQ (ColorHistoryAddon::alphaOf (history.getColorHistory()[26]), 255);
}

TEST_F (ColorHistoryTest, ProjectCountsAreClampedAndAMissingCountLeavesTheList)
{
    struct Case { const char* stored; size_t expected; };
    // Counts below zero and text that is no number give an empty list, and 4096 is the upper
    // limit. The eleven-digit count does not fit 32 bits and still has to end at the limit instead
    // of wrapping round.
    const Case cases[] = {
        { "0", 0 }, { "-5", 0 }, { "4096", 4096 }, { "4097", 4096 }, { "99999999999", 4096 }, { "junk", 0 },
    };

    for (const auto& c : cases)
    {
        KvPropertySet project;
        // Stored as text, because setInt could hold neither "junk" nor the eleven-digit count.
        project.setValue ("totalColors", c.stored);
        history.loadFromPropertySet (project);
        EXPECT_EQ (history.getColorHistory().size(), c.expected) << c.stored;
    }

    // Now a known list in the file; a project from before colour histories leaves both alone.
    KvPropertySet three;
    three.setInt ("totalColors", 3);
    three.setInt ("ColorBlue1", 7);
    history.loadFromPropertySet (three);
    // The whole text is kept, so that any rewriting of the file with other content would show.
    const auto before = history.colorHistoryFile().loadFileAsString();

    // An empty set has no totalColors key at all, which differs from a stored "0": the latter
    // empties the list.
    history.loadFromPropertySet (KvPropertySet());
    EXPECT_EQ (history.getColorHistory().size(), 3u);
    EXPECT_EQ (history.colorHistoryFile().loadFileAsString(), before);
}

TEST_F (ColorHistoryTest, SavingAProjectWritesEveryEntry)
{
    // Without a stored file this gives 27 transparent blacks, so the test shows that zero entries
    // are written out too.
    history.loadColorHistory();

    KvPropertySet project;
    history.saveToPropertySet (project);
    EXPECT_EQ (project.getIntValue ("totalColors"), 27);

    for (int i = 0; i < 27; ++i)
        for (auto* key : { "ColorRed", "ColorGreen", "ColorBlue", "ColorAlpha" })
            EXPECT_TRUE (project.containsKey (juce::String (key) + juce::String (i))) << key << i;

    // Indices run from 0 to 26, so 27 would be one entry too many.
    EXPECT_FALSE (project.containsKey ("ColorRed27"));

    // And a project round trip keeps the channels.
    KvPropertySet coloured;
    // The first colour has no alpha and the second has only alpha. The channels left out here read
    // as zero and must come back as zero through the second history.
    coloured.setInt ("totalColors", 2);
    coloured.setInt ("ColorRed0", 10);
    coloured.setInt ("ColorGreen0", 20);
    coloured.setInt ("ColorBlue0", 30);
    coloured.setInt ("ColorAlpha1", 40);
    history.loadFromPropertySet (coloured);

    KvPropertySet saved;
    history.saveToPropertySet (saved);
    ColorHistoryAddon other;
    other.loadFromPropertySet (saved);
    EXPECT_EQ (other.getColorHistory(), history.getColorHistory());
}

#include "support/VeltraFuzzReplay.h"

// Declared by hand, so the signature has to match the definition of the fuzz entry or the test
// program will not link.
int veltraFuzzAppColorHistory (const std::uint8_t* data, std::size_t size);

TEST_F (ColorHistoryTest, TheFuzzEntryTakesDamagedFiles)
{
    KvPropertySet project;
    project.setInt ("totalColors", 2);
    project.setInt ("ColorRed1", 200);
    // Loading the project is what writes the history file, which is then read back as the seed.
    history.loadFromPropertySet (project);

    juce::MemoryBlock seed;
    ASSERT_TRUE (history.colorHistoryFile().loadFileAsData (seed));
    VeltraTest::offerFuzzSeed ("app_color_history", veltraFuzzAppColorHistory, "two-colours.plist", seed);

    // In turn: an empty text, an unclosed root, a value without its val, a wrong root element,
    // bytes that are no XML, one name twice with a number beyond 32 bits, and the smallest 32-bit
    // number. Only the length of the list is checked, since no colours are promised for such
    // files.
    const char* damaged[] = { "", "<PROPERTIES>", "<PROPERTIES><VALUE name=\"red0\"/></PROPERTIES>",
                              "<OTHER><VALUE name=\"red0\" val=\"9\"/></OTHER>", "not xml at all \x01\x02",
                              "<PROPERTIES><VALUE name=\"red0\" val=\"99999999999999\"/><VALUE name=\"red0\" val=\"-1\"/></PROPERTIES>",
                              "<PROPERTIES><VALUE name=\"red0\" val=\"-2147483648\"/></PROPERTIES>" };

    for (auto* text : damaged)
    {
        EXPECT_EQ (veltraFuzzAppColorHistory (reinterpret_cast<const std::uint8_t*> (text), std::strlen (text)), 0) << text;

        const auto file = VeltraTest::freshFolder ("color-history-damaged").getChildFile ("h.plist");
        file.replaceWithText (text);
        // The fuzz entry returns only a status, so the same text is also loaded through the
        // history, where the resulting list can be seen.
        history.loadColorHistoryFrom (file);
        EXPECT_EQ (history.getColorHistory().size(), 27u) << text;
    }

    // An element nested far too deep is refused, not recursed into.
    juce::String deep;
    // 5000 opening tags and no closing one; a parser that called itself for each level could run
    // out of stack here.
    for (int i = 0; i < 5000; ++i) deep << "<a>";
    EXPECT_EQ (veltraFuzzAppColorHistory (reinterpret_cast<const std::uint8_t*> (deep.toRawUTF8()), deep.getNumBytesAsUTF8()), 0);
}

TEST_F (ColorHistoryTest, HostileHistoryFilesLeaveTheStartingList)
{
    // Whatever the file holds, the history reads as a list of the usual length.
    ColorHistoryAddon fresh;
    fresh.colorHistoryFile().deleteFile();
    fresh.loadColorHistory();
    // The length is measured on a start without a file, so this test holds for whatever the
    // start-up count is.
    const auto usualLength = fresh.getColorHistory().size();

    for (const auto& c : VeltraTest::hostileXmlTexts())
    {
        history.colorHistoryFile().getParentDirectory().createDirectory();
        // Data and size are passed together, so the bytes reach the file as they are, zero bytes
        // included.
        ASSERT_TRUE (history.colorHistoryFile().replaceWithData (c.bytes.data(), c.bytes.size())) << c.what;

        // A new object for each text, so that a list left from an earlier one cannot pass for the
        // result.
        ColorHistoryAddon loaded;
        loaded.loadColorHistory();
        EXPECT_EQ (loaded.getColorHistory().size(), usualLength) << c.what;
    }
}
