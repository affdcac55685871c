/*
 * Saves the settings of three layers, turns them into bytes, and feeds whole, truncated and
 * damaged copies to the fuzz entry point, which must answer 0 each time. The seeds helper builds
 * the sets, binaryForm serialises one and run hands the bytes over. The last test leaves the byte
 * stream out and loads a damaged property set straight into a layer, to count the cutout items
 * that remain.
 */
#include <gtest/gtest.h>

#include "design/layer/DesignLayerTestSupport.h"
#include "design/VeltraDesignItemGeometry.h"

#include "support/VeltraFuzzReplay.h"

int veltraFuzzDesignLayerSettings (const std::uint8_t* data, std::size_t size);

namespace
{
    juce::MemoryBlock binaryForm (const KvPropertySet& set, bool compressed)
    {
        juce::MemoryOutputStream out;

        if (compressed)
            set.writeToStreamCompressed (out);
        else
            set.writeToStream (out);

        return out.getMemoryBlock();
    }

    int run (const juce::MemoryBlock& bytes)
    {
        return veltraFuzzDesignLayerSettings (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
    }

    /** Settings of each kind with sub-structures worth damaging. */
    std::vector<KvPropertySet> seeds()
    {
        // Declared ahead of the design layer, so it is destroyed after it.
        FakeDesignCallback callback;
        callback.setDocumentSize (300, 200);

        std::vector<KvPropertySet> sets;
        auto design = DesignLayerTest::makeDesignLayer (callback, 2);
        sets.push_back (DesignLayerTest::savedSettings (*design));

        VeltraEffect background (VeltraEffect::kindBackground);
        background.getCutoutItems().push_back (VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, 297.0, 210.0));
        sets.push_back (DesignLayerTest::savedSettings (background));

        VeltraEffect text (VeltraEffect::kindText);
        KvImageRgbaBytes picture (3, 2);
        text.sourceImageChosen (&picture);
        sets.push_back (DesignLayerTest::savedSettings (text));
        return sets;
    }
}

TEST (VeltraEffectFuzz, StoredSettingsAndTheirTruncationsLoadWithoutHarm)
{
    DesignLayerTest::registerLayerClasses();

    int seedNumber = 0;

    for (const auto& set : seeds())
    {
        for (auto compressed : { false, true })
        {
            const auto bytes = binaryForm (set, compressed);
            EXPECT_EQ (run (bytes), 0);
            // The number counts both forms of each set: three sets in two forms give
            // settings-1.bin to settings-6.bin.
            VeltraTest::offerFuzzSeed ("design_layer_settings", veltraFuzzDesignLayerSettings,
                                       "settings-" + juce::String (++seedNumber) + ".bin", bytes);

            // Every 97th truncation, so each region of the stream is cut somewhere.
            for (size_t length = 0; length < bytes.getSize(); length += 97)
            {
                // Lengths run 0, 97, 194 and so on, so an empty input is tried too, while the full
                // length is left to the call above.
                juce::MemoryBlock cut (bytes.getData(), length);
                EXPECT_EQ (run (cut), 0);
            }
        }
    }
}

TEST (VeltraEffectFuzz, FlippedBytesAndHostileValuesLoadWithoutHarm)
{
    // A fixed seed repeats the same damage on every run, so a failure can be reproduced.
    juce::Random random (14);

    for (const auto& set : seeds())
    {
        const auto bytes = binaryForm (set, false);

        for (int round = 0; round < 40; ++round)
        {
            // Each round starts from the intact bytes, so damage does not pile up: at most four
            // bytes differ.
            auto damaged = bytes;

            // The mask is 1 to 255, never 0, so each flip changes its byte. Two flips may still
            // hit the same position.
            for (int flips = 0; flips < 4; ++flips)
                static_cast<char*> (damaged.getData())[random.nextInt ((int) damaged.getSize())] ^= (char) (1 + random.nextInt (255));

            EXPECT_EQ (run (damaged), 0);
        }

        // Every value replaced by text that is no number, path or XML. (Huge counts are left
        // out here: lists are capped, and a set of capped lists is slow to write, not unsafe.)
        for (const auto& hostile : { "-1e309", "nan", "-99999999999999999999", "<plist><dict>", "4.AAAA", "m 0 0 l" })
        {
            auto copy = set;
            // Taken as a separate list before the loop, because setValue changes the set the keys
            // come from.
            const auto keys = copy.getAllProperties().getAllKeys();

            for (const auto& key : keys)
                copy.setValue (key, hostile);

            EXPECT_EQ (run (binaryForm (copy, false)), 0);
        }
    }
}

TEST (VeltraEffectFuzz, ACutoutItemThatIsNotValidTextIsSkipped)
{
    VeltraEffect background (VeltraEffect::kindBackground);
    background.getCutoutItems().push_back (VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, 297.0, 210.0));
    // Two equal items are stored and only the first is damaged below, so exactly one must survive
    // the load.
    background.getCutoutItems().push_back (background.getCutoutItems()[0]);
    auto set = DesignLayerTest::savedSettings (background);

    // A stored text cut in the middle of a multi-byte character, ending the string early.
    auto bytes = set.getValue ("VeltraCutoutItem0").toStdString();
    bytes.insert (bytes.size() / 2, "\xe2\x82");
    set.setValue ("VeltraCutoutItem0", juce::String (juce::CharPointer_UTF8 (bytes.c_str())));

    VeltraEffect loaded (VeltraEffect::kindVector);
    loaded.loadSettings (set, {});
    EXPECT_EQ (loaded.getCutoutItems().size(), 1u);
}
