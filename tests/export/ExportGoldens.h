/*
 * Compares text with a stored golden file, or rewrites that file when an environment variable asks
 * for it.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace ExportGoldens
{
    /** The text against tests/data/export/<folder>/<name>.txt; VELTRA_UPDATE_GOLDENS=1 writes the golden instead. */
    inline void expectGolden (const juce::String& folder, const juce::String& name, const juce::String& text)
    {
        const auto file = juce::File (VELTRA_TEST_DATA_DIR).getChildFile ("export").getChildFile (folder).getChildFile (name + ".txt");

        /* Being set is enough, whatever the value. The comparison below still runs and reads the
           new file back. */
        if (std::getenv ("VELTRA_UPDATE_GOLDENS") != nullptr)
        {
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            /* Written as raw bytes, so line endings stay as they are in the text. */
            const auto bytes = text.toStdString();
            ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        }

        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        EXPECT_EQ (text, file.loadFileAsString()) << name << " differs from " << file.getFullPathName();
    }
}
