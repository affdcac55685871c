/*
 * Feeds the project-file fuzz entry with no data, a bare four-byte tag, a genuine small project
 * and damaged copies of it, expecting a return of 0 each time.
 */
#include "app/ProjectTestSupport.h"

#include "support/VeltraFuzzReplay.h"

int veltraFuzzAppProjectFile (const std::uint8_t* data, std::size_t size);

using ProjectFuzz = ProjectTest;

TEST_F (ProjectFuzz, TheFuzzEntryTakesEmptyShortValidAndFlippedProjects)
{
    newProject (10, 10);
    addDesignLayer (1);
    const auto file = folder.getChildFile ("seed.vxp");
    ASSERT_TRUE (app->writeProjectFile (file));

    juce::MemoryBlock seed;
    file.loadFileAsData (seed);
    const auto* bytes = static_cast<const std::uint8_t*> (seed.getData());

    EXPECT_EQ (veltraFuzzAppProjectFile (nullptr, 0), 0);
    EXPECT_EQ (veltraFuzzAppProjectFile (reinterpret_cast<const std::uint8_t*> ("VER3"), 4), 0);
    EXPECT_EQ (veltraFuzzAppProjectFile (bytes, seed.getSize()), 0);
    VeltraTest::offerFuzzSeed ("app_project_file", veltraFuzzAppProjectFile, "small-project.vxp", seed);

    // The fixed seed makes a failing round repeatable.
    juce::Random random (2026);

    for (int round = 0; round < 12; ++round)
    {
        juce::MemoryBlock flipped (seed);
        auto* b = static_cast<std::uint8_t*> (flipped.getData());

        // The mask runs from 1 to 255, never 0, so each step changes its byte, though two hits on
        // one byte may cancel out.
        for (int i = 0; i < 8; ++i)
            b[random.nextInt ((int) flipped.getSize())] ^= (std::uint8_t) (1 + random.nextInt (255));

        EXPECT_EQ (veltraFuzzAppProjectFile (b, flipped.getSize()), 0);
    }
}
