/*
 * Runs a fuzz target's entry function over stored inputs inside an ordinary test, and can add
 * seeds to that store. A replay takes the empty input, then the inputs once found, then the
 * corpus, and expects 0 from each call. An offered seed goes through the same entry first and is
 * written only on request.
 */
#include "support/VeltraFuzzReplay.h"

#include <gtest/gtest.h>

namespace VeltraTest
{
    namespace
    {
        juce::Array<juce::File> filesBelow (const juce::File& folder)
        {
            auto files = folder.findChildFiles (juce::File::findFiles, true, "*",
                                                juce::File::FollowSymlinks::no);
            // Sorting makes the replay order the same on each run, whatever order the file system
            // lists.
            files.sort();
            return files;
        }

        void replayFolder (const juce::File& folder, FuzzEntry entry)
        {
            for (const auto& file : filesBelow (folder))
            {
                SCOPED_TRACE (file.getFullPathName().toStdString());
                juce::MemoryBlock bytes;
                // A failed assertion leaves only this function: the rest of this folder is
                // skipped, while the caller still replays the next one.
                ASSERT_TRUE (file.loadFileAsData (bytes));
                EXPECT_EQ (entry (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize()), 0);
            }
        }
    }

    int replayFuzzInputs (const juce::String& target, FuzzEntry entry)
    {
        const juce::File root (VELTRA_SOURCE_DIR);
        const auto corpus = root.getChildFile ("fuzz/corpus").getChildFile (target);

        // The empty input first: every reader meets it.
        EXPECT_EQ (entry (nullptr, 0), 0);

        replayFolder (root.getChildFile ("tests/data/fuzz").getChildFile (target), entry);
        replayFolder (corpus, entry);
        // Only the corpus is counted, so a caller can notice missing seeds even when found inputs
        // were replayed.
        return filesBelow (corpus).size();
    }

    void offerFuzzSeed (const juce::String& target, FuzzEntry entry,
                        const juce::String& name, const juce::MemoryBlock& bytes)
    {
        EXPECT_EQ (entry (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize()), 0) << name;

        if (juce::SystemStats::getEnvironmentVariable ("VELTRA_WRITE_FUZZ_CORPUS", {}) != "1")
            return;

        const auto file = juce::File (VELTRA_SOURCE_DIR).getChildFile ("fuzz/corpus")
                              .getChildFile (target).getChildFile (name);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    }
}
