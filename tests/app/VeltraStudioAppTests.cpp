/*
 * Checks the static start-up helpers of the application: loading the resource pack, registering
 * layer classes and picking project files out of a command line. loadResources returns its
 * complaint as text, empty on success, and finds its folder through an environment variable that
 * the tests set first.
 */
#include <gtest/gtest.h>

#include "app/VeltraStudioApp.h"
#include "design/layer/VeltraEffect.h"
#include "layers/LayerRegistry.h"
#include "foundation/KvResourcePackWriter.h"
#include "support/VeltraTestSupport.h"

#include <cstdlib>

namespace
{
    // Points the resource lookup at a folder for the length of a scope. The destructor also runs
    // when a failed ASSERT leaves the test early, so the next test does not inherit the folder.
    // The variable belongs to the whole process, so keep only one of these alive at a time.
    struct ScopedResourceFolder
    {
        explicit ScopedResourceFolder (const juce::File& folder)
        {
            ::setenv ("VELTRA_RESOURCES", folder.getFullPathName().toRawUTF8(), 1);
        }

        ~ScopedResourceFolder() { ::unsetenv ("VELTRA_RESOURCES"); }
    };
}

TEST (VeltraStudioApp, TellsTheUserWhenTheResourcePackIsMissingOrDamaged)
{
    const auto folder = VeltraTest::freshFolder ("app-resources");
    ScopedResourceFolder resources (folder);

    const auto missing = VeltraStudioApp::loadResources();
    EXPECT_TRUE (missing.contains (folder.getChildFile ("Veltra.bin").getFullPathName())) << missing;
    EXPECT_TRUE (missing.contains ("missing or damaged")) << missing;

    folder.getChildFile ("Veltra.bin").replaceWithText ("not a pack");
    EXPECT_FALSE (VeltraStudioApp::loadResources().isEmpty());
}

TEST (VeltraStudioApp, LoadsAReadablePackWithoutComplaint)
{
    const auto folder = VeltraTest::freshFolder ("app-resources-ok");

    KvResourcePackWriter writer;
    writer.setVersion (1);
    // Four bytes that are no image, despite the item's name: loading accepts a pack that is well
    // formed without complaining about the contents of its items.
    juce::MemoryBlock bytes ("wood", 4);
    writer.addItem ("Wood Textures", "white_oak_t.png", bytes);
    ASSERT_TRUE (writer.writeTo (folder.getChildFile ("Veltra.bin")).wasOk());

    ScopedResourceFolder resources (folder);
    EXPECT_EQ (VeltraStudioApp::loadResources(), juce::String());
}

TEST (VeltraStudioApp, RegistersTheDesignLayerSoStoredStacksLoad)
{
    VeltraStudioApp::registerLayerClasses();

    auto layer = createLayerByClassName ("VeltraEffect");
    auto* effect = dynamic_cast<VeltraEffect*> (layer.get());
    // The cast gives null both for an unknown class name and for a layer of another class, so this
    // one check covers both.
    ASSERT_NE (effect, nullptr);
    EXPECT_EQ (effect->getKind(), VeltraEffect::kindBackground);
}

TEST (VeltraStudioApp, FindsTheProjectFilesOfACommandLine)
{
    const auto here = juce::File::getCurrentWorkingDirectory();

    struct Case { const char* line; juce::StringArray expected; };
    // Quotes keep a path with a space together, the extension matches in either case, and switches
    // and other files are skipped. A relative name is resolved against the working directory.
    const Case cases[] = {
        { "", {} },
        { "/tmp/a.vxp", { "/tmp/a.vxp" } },
        { "\"/tmp/my card.VXP\" -NSDocumentRevisionsDebugMode", { "/tmp/my card.VXP" } },
        { "photo.png b.vxp", { here.getChildFile ("b.vxp").getFullPathName() } },
    };

    for (const auto& c : cases)
    {
        juce::StringArray found;

        for (const auto& file : VeltraStudioApp::projectFilesIn (c.line))
            found.add (file.getFullPathName());

        EXPECT_EQ (found, c.expected) << c.line;
    }
}
