#include "ExportFolderTestSupport.h"

#include "support/BoxSceneLightening.h"

#include "export/VeltraExportStaging.h"

void ExportFolderTest::SetUp()
{
    // The random part keeps test processes that run at the same time out of each other's folders.
    scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("veltra-export-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    ASSERT_TRUE (scratch.createDirectory());

    // Captures the fixture to count its calls, so it must not be run after the fixture is gone.
    // The picture is 24 x 18 whatever pictureSize says.
    preview = [this] (const VeltraPictureWriter& writer)
    {
        ++previewRuns;
        juce::Image image (juce::Image::ARGB, 24, 18, true);
        image.clear (image.getBounds(), juce::Colours::teal);
        return writer (image);
    };
}

void ExportFolderTest::TearDown()
{
    // Folders made read-only by a test are opened again before they go.
    for (const auto& entry : juce::RangedDirectoryIterator (scratch, true, "*", juce::File::findDirectories))
        entry.getFile().setReadOnly (false, false);

    scratch.deleteRecursively();
}

VeltraExportResult ExportFolderTest::exportTo (const juce::String& name, const std::function<void (VeltraExportStaging&)>& prepare)
{
    VeltraExportRun run;
    run.withPreview = preview;
    run.pictureSize = pictureSize;
    run.prepareStaging = prepare;
    run.onBoxScenePrepared = lightenBoxScene;
    run.onProgress = onProgress;
    run.shouldStop = shouldStop;
    return VeltraSvgExporter::exportToFolder (project, scratch.getChildFile (name), options, run);
}

juce::StringArray ExportFolderTest::listing (const juce::File& folder)
{
    juce::StringArray paths;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles | juce::File::ignoreHiddenFiles))
        paths.add (entry.getFile().getRelativePathFrom (folder));

    // Directory order differs between systems; the case-sensitive sort gives lists that can be
    // compared directly.
    paths.sort (false);
    return paths;
}

std::map<juce::String, juce::MemoryBlock> ExportFolderTest::snapshot (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> files;

    for (const auto& path : listing (folder))
    {
        juce::MemoryBlock bytes;
        folder.getChildFile (path).loadFileAsData (bytes);
        files[path] = bytes;
    }

    return files;
}

juce::StringArray ExportFolderTest::leftoverStaging() const
{
    juce::StringArray names;

    // Looks at the top level only, and does not skip hidden entries, since these names begin with
    // a dot.
    for (const auto& entry : juce::RangedDirectoryIterator (scratch, false, ".veltra-export-*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());

    return names;
}

void ExportFolderTest::writeFile (const juce::File& file, const juce::String& text)
{
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (text));
}
