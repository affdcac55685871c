/*
 * Checks where the subject model file is looked for and which files count as usable. The lookup
 * takes the chosen file first and then each folder in the order given, and the first usable file
 * wins. Two tests pass the places to locate directly; the last one goes through find, with the
 * configuration folder moved to a fresh place and a stored choice. Usable means an ordinary file
 * no longer than maxBytes; the content plays no part.
 */
#include "platform/KvSubjectModelFile.h"

#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
    // The text is no real model, which is enough because the lookup does not read the content.
    juce::File writeModel (const juce::File& folder, const juce::String& name)
    {
        folder.createDirectory();
        auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithText ("model"));
        return file;
    }

    /** A sparse file of the given length: no disk space, the length the lookup sees. */
    juce::File fileOfLength (const juce::File& file, std::int64_t length)
    {
        // The file has to exist first, since truncate changes a file's length but does not create
        // one.
        EXPECT_TRUE (file.create().wasOk());
        EXPECT_EQ (0, ::truncate (file.getFullPathName().toRawUTF8(), (off_t) length));
        return file;
    }
}

TEST (KvSubjectModelFile, TakesTheChosenFileThenTheSupportFolderThenTheProgramFolder)
{
    const auto root = VeltraTest::freshFolder ("subjectModelLookup");
    const auto support = root.getChildFile ("support"), program = root.getChildFile ("program");
    const juce::String name (KvSubjectModelFile::defaultFileName);

    struct Case { bool chosen, inSupport, inProgram; const char* expected; };
    // Each row names the place that should win. The last row has no file anywhere and expects an
    // empty File.
    const Case cases[] = {
        { true,  true,  true,  "chosen" },
        { false, true,  true,  "support" },
        { false, false, true,  "program" },
        { true,  false, false, "chosen" },
        { false, false, false, "" },
    };

    for (const auto& c : cases)
    {
        // Each case starts with nothing on disk. A folder that its row does not use stays missing,
        // so the lookup also has to cope with folders that do not exist.
        support.deleteRecursively();
        program.deleteRecursively();
        const auto chosen = root.getChildFile ("my model.onnx");
        chosen.deleteFile();

        if (c.chosen)     writeModel (root, "my model.onnx");
        if (c.inSupport)  writeModel (support, name);
        if (c.inProgram)  writeModel (program, name);

        const auto found = KvSubjectModelFile::locate (chosen, name, { support, program });
        const juce::String expected (c.expected);
        const auto want = expected == "chosen"  ? chosen
                        : expected == "support" ? support.getChildFile (name)
                        : expected == "program" ? program.getChildFile (name) : juce::File();
        EXPECT_EQ (want.getFullPathName(), found.getFullPathName()) << "expected " << c.expected;
    }
}

TEST (KvSubjectModelFile, SkipsAFolderWithTheModelsName)
{
    const auto root = VeltraTest::freshFolder ("subjectModelFolder");
    const auto support = root.getChildFile ("support"), program = root.getChildFile ("program");
    const juce::String name (KvSubjectModelFile::defaultFileName);

    // Folders take the model's name in the first two places, so the lookup has to pass both by and
    // reach the real file in the program folder.
    support.getChildFile (name).createDirectory();
    const auto chosenFolder = root.getChildFile ("chosen.onnx");
    chosenFolder.createDirectory();
    const auto beside = writeModel (program, name);

    EXPECT_EQ (beside, KvSubjectModelFile::locate (chosenFolder, name, { support, program }));
    EXPECT_FALSE (KvSubjectModelFile::isUsable (support.getChildFile (name)));
    EXPECT_EQ (juce::File(), KvSubjectModelFile::locate ({}, name, { support }));
}

TEST (KvSubjectModelFile, AcceptsAFileUpToTheSizeLimit)
{
    const auto root = VeltraTest::freshFolder ("subjectModelSize");

    struct Case { std::int64_t length; bool usable; };
    // The limit itself is still allowed and one byte more is not. An empty file passes too.
    const Case cases[] = {
        { 0, true },
        { KvSubjectModelFile::maxBytes, true },
        { KvSubjectModelFile::maxBytes + 1, false },
    };

    for (const auto& c : cases)
    {
        const auto file = fileOfLength (root.getChildFile ("m" + juce::String (c.length) + ".onnx"), c.length);
        EXPECT_EQ (c.usable, KvSubjectModelFile::isUsable (file)) << c.length << " bytes";
    }

    EXPECT_FALSE (KvSubjectModelFile::isUsable (root.getChildFile ("missing.onnx")));
    // The device exists and reports no length, so it would pass on size alone; it is refused
    // because it is not an ordinary file.
    EXPECT_FALSE (KvSubjectModelFile::isUsable (juce::File ("/dev/null")));
}

TEST (KvSubjectModelFile, FindsTheUsersChoiceAndTheSupportFolder)
{
    const auto home = VeltraTest::freshFolder ("subjectModelHome");
    const juce::String previous (std::getenv ("XDG_CONFIG_HOME"));
    ::setenv ("XDG_CONFIG_HOME", home.getFullPathName().toRawUTF8(), 1);

    const juce::String name (KvSubjectModelFile::defaultFileName);
    EXPECT_EQ (juce::File(), KvSubjectModelFile::find (name));

    // The same call found nothing a moment ago, so find has to look at the disk again each time
    // and not keep its earlier answer.
    const auto inSupport = writeModel (home.getChildFile ("Quor Veltra Studio"), name);
    EXPECT_EQ (inSupport, KvSubjectModelFile::find (name));

    // The chosen file may have any name; only the folders are searched for the name that is asked
    // for.
    const auto chosen = writeModel (home.getChildFile ("elsewhere"), "salient.onnx");
    KvSubjectModelFile::setChosenFile (chosen);
    EXPECT_EQ (chosen, KvSubjectModelFile::getChosenFile());
    EXPECT_EQ (chosen, KvSubjectModelFile::find (name));

    // A choice that has since gone falls back to the usual places.
    chosen.deleteFile();
    EXPECT_EQ (inSupport, KvSubjectModelFile::find (name));

    // The choice would outlast this test, so it is cleared for the lookups that follow in the same
    // process.
    KvSubjectModelFile::setChosenFile ({});
    ::setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
}
