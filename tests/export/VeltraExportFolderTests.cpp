/*
 * Exports whole projects into scratch folders and checks what is on disk afterwards: the exact set
 * of files, their bytes and pictures, and what happens to files that were there before. An export
 * is prepared in a staging area and then moved into place, so the tests make single writes, moves
 * or pictures fail and compare snapshots to show that the earlier export survives and no staging
 * is left. The picture writer is also run by itself, to pin down its order, its stop at the first
 * failure and its cancelling. Most tests share the fixture's project, options and preview, which
 * have to be set before exportTo is called.
 */
#include "ExportFolderTestSupport.h"

#include "design/layer/VeltraEffect.h"
#include "export/VeltraExportNames.h"
#include "export/VeltraExportStaging.h"
#include "foundation/KvCancelScope.h"
#include "foundation/KvNamedResources.h"
#include "support/VeltraTestSupport.h"

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

using namespace ExportTest;

namespace
{
    /** A plain sheet, a second one, and "Sky: top/left?" with an engraved square as sheet 3. */
    void addThreeSheets (ExportTestProject& project)
    {
        project.addPlainSheet ("Ground");
        project.addPlainSheet ("Trees");
        // The colon, slash and question mark cannot stay in the file name, which becomes "Sky
        // topleft", and the engraved square adds the " - Engraving" ending.
        project.addSheet ("Sky: top/left?", rectangle (10.0, 10.0, 100.0, 70.0), rectangle (40.0, 30.0, 20.0, 20.0));
    }

    // A single sheet goes without a number unless numberASingle is set: one layer sheet gives
    // "Lamp Layers.svg", one part sheet "Lamp Parts 1 of 1.svg". From two sheets on, both kinds
    // are numbered from 1.
    juce::String numberedName (const juce::String& stem, int i, int m, bool numberASingle)
    {
        return m == 1 && ! numberASingle ? stem + ".svg" : stem + " " + juce::String (i) + " of " + juce::String (m) + ".svg";
    }
}

TEST_F (ExportFolderTest, TheLightboxFolderHoldsExactlyItsFiles)
{
    addThreeSheets (project);
    options.box = true;
    options.jig = true;

    const auto result = exportTo ("Lamp");
    ASSERT_TRUE (result.written) << result.title << ": " << result.message;
    EXPECT_EQ (previewRuns, 1);

    // Packing the same project again tells how many sheets of each kind to expect, which relies on
    // packing giving the same result for the same input.
    const auto packing = VeltraSvgExporter::packExport (project, options);
    // Each kind must be present, or its loop below would add no names and its files would go
    // untested.
    ASSERT_FALSE (packing.layerSheets.empty());
    ASSERT_FALSE (packing.partSheets.empty());
    ASSERT_FALSE (packing.jigSheets.empty());

    juce::StringArray expected { "SVG Files/Lamp.svg",
                                 "SVG Files/Single Layers/Lamp Sheet 1 - Ground.svg",
                                 "SVG Files/Single Layers/Lamp Sheet 2 - Trees.svg",
                                 "SVG Files/Single Layers/Lamp Sheet 3 - Sky topleft - Engraving.svg",
                                 "Assembly Jig/Assembly Jig - 3D Print (150 mm, 3.1 mm material).stl",
                                 "Lamp Assembly Instructions.txt", "Lamp Preview.png", "Lamp Assembled.png",
                                 "Lamp Pieces - Layers.jpg", "Lamp Pieces - Box.jpg",
                                 "Lamp Digital Box.jpg" };

    const auto count = [] (const auto& sheets) { return (int) sheets.size(); };
    for (int i = 1; i <= count (packing.layerSheets); ++i)
        expected.add (numberedName ("SVG Files/Lamp Layers", i, count (packing.layerSheets), false));
    for (int i = 1; i <= count (packing.partSheets); ++i)
        expected.add (numberedName ("SVG Files/Lamp Parts", i, count (packing.partSheets), true));
    for (int i = 1; i <= count (packing.jigSheets); ++i)
        expected.add (numberedName ("Assembly Jig/Lamp Assembly Jig", i, count (packing.jigSheets), false));

    // The sort is case-sensitive and has to match the order in which listing returns its paths,
    // because the two are compared as joined text.
    expected.sort (false);
    const auto folder = scratch.getChildFile ("Lamp");
    EXPECT_EQ (listing (folder).joinIntoString ("\n"), expected.joinIntoString ("\n"));
    EXPECT_TRUE (leftoverStaging().isEmpty());

    // The jig to print is the embedded one, byte for byte.
    int size = 0;
    // The call fills in size, which is needed below to compare the whole resource with the written
    // file.
    const auto* stl = getNamedResource (VeltraExportNames::jigStlResource, size);
    juce::MemoryBlock written;
    ASSERT_TRUE (folder.getChildFile ("Assembly Jig").getChildFile (VeltraExportNames::jigStlFileName).loadFileAsData (written));
    EXPECT_EQ (written, juce::MemoryBlock (stl, (size_t) size));

    // Text files: UTF-8 without a byte-order mark, every line feed after a carriage return.
    for (const auto& path : listing (folder))
    {
        if (! path.endsWith (".svg") && ! path.endsWith (".txt"))
            continue;

        juce::MemoryBlock bytes;
        ASSERT_TRUE (folder.getChildFile (path).loadFileAsData (bytes));
        // Read as unsigned, since a plain char may be signed and would then never equal 0xef.
        const auto* data = static_cast<const unsigned char*> (bytes.getData());
        // More than three bytes are needed before the byte-order mark can be looked for.
        ASSERT_GT (bytes.getSize(), 3u);
        EXPECT_FALSE (data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf) << path;

        // Both directions are checked, so neither a line feed nor a carriage return may stand
        // alone. The assertion ends the test at the first lone one instead of reporting thousands.
        for (size_t i = 0; i < bytes.getSize(); ++i)
        {
            if (data[i] == '\n')
                ASSERT_TRUE (i > 0 && data[i - 1] == '\r') << path << " has a lone line feed at " << i;
            if (data[i] == '\r')
                ASSERT_TRUE (i + 1 < bytes.getSize() && data[i + 1] == '\n') << path << " has a lone carriage return at " << i;
        }
    }

    // The pictures are real: the preview handed over, the assembled parts traced.
    const auto previewImage = juce::ImageFileFormat::loadFrom (folder.getChildFile ("Lamp Preview.png"));
    EXPECT_EQ (previewImage.getWidth(), 24);
    const auto assembled = juce::ImageFileFormat::loadFrom (folder.getChildFile ("Lamp Assembled.png"));
    // The longer side is held to pictureSize; the shorter one follows from the shape of the
    // picture.
    EXPECT_EQ (std::max (assembled.getWidth(), assembled.getHeight()), pictureSize);

    // The pieces of each material lie on the table, a 3:2 photograph.
    for (const auto* pieces : { "Lamp Pieces - Layers.jpg", "Lamp Pieces - Box.jpg" })
    {
        const auto picture = juce::ImageFileFormat::loadFrom (folder.getChildFile (pieces));
        EXPECT_EQ (picture.getWidth(), pictureSize) << pieces;
        // At 3:2 the height is two thirds of the width, rounded to a whole pixel, so this 43 has
        // to change along with pictureSize.
        EXPECT_EQ (picture.getHeight(), 43) << pieces;
    }
}

TEST_F (ExportFolderTest, ReExportingWithFewerSheetsLeavesNothingStaleAndKeepsOtherFiles)
{
    addThreeSheets (project);
    options.box = options.jig = true;
    ASSERT_TRUE (exportTo ("Lamp").written);

    const auto folder = scratch.getChildFile ("Lamp");
    // These names come close to the exporter's own without being its files: another stem,
    // "Sheetless" where a sheet number would follow, or a letter in place of the number. They are
    // written after the first export, so the second one has to tell them apart while it clears its
    // old files.
    const juce::StringArray others { "notes.txt", "Other Layers 1 of 2.svg", "Lamp Sheetless.svg", "Lamp Sheet x - y.svg",
                                     "SVG Files/Other.svg", "SVG Files/Single Layers/Other Sheet 1 - A.svg",
                                     "Assembly Jig/my jig.svg" };
    for (const auto& path : others)
        writeFile (folder.getChildFile (path), "the user's own");

    // The top sheet goes, and the box and jig with it.
    auto* stack = project.layerStack();
    // The last layer in the stack is the topmost, here the engraved sheet 3.
    stack->deleteLayer (stack->getLayers().back());
    options.box = options.jig = false;

    const auto result = exportTo ("Lamp");
    ASSERT_TRUE (result.written) << result.message;

    const auto files = listing (folder);
    for (const auto& path : others)
        EXPECT_TRUE (files.contains (path)) << path;

    // None of the planted names contains one of these texts, so a match can only be a file left
    // from the first export.
    for (const auto& path : files)
    {
        EXPECT_FALSE (path.contains ("Sheet 3")) << path;
        EXPECT_FALSE (path.contains ("Parts")) << path;
        EXPECT_FALSE (path.contains ("Lamp Assembly Jig")) << path;
        EXPECT_FALSE (path.endsWith (".stl")) << path;
    }

    EXPECT_TRUE (files.contains ("SVG Files/Single Layers/Lamp Sheet 2 - Trees.svg"));

    // Without a user's file in it, the jig folder goes as well.
    folder.getChildFile ("Assembly Jig/my jig.svg").deleteFile();
    ASSERT_TRUE (exportTo ("Lamp").written);
    EXPECT_FALSE (folder.getChildFile ("Assembly Jig").exists());
}

TEST_F (ExportFolderTest, WildcardFolderNamesLoseNothingElse)
{
    project.addPlainSheet ("Ground");

    // Both are legal file names on Linux but also patterns: used unescaped in a search, "*" would
    // match any stem and "a?" would match "ab".
    for (const juce::String name : { "*", "a?" })
    {
        const auto folder = scratch.getChildFile (name);
        // The files are laid out before the first export, with names that a wildcard search for
        // old exports would pick up, such as "x Parts 1 of 1.svg" for "*" and "ab Sheet 1 - a.svg"
        // for "a?".
        const juce::StringArray others { "Lamp.svg", "Lamp Layers 1 of 2.svg", "x Parts 1 of 1.svg", "ab Sheet 1 - a.svg",
                                         "SVG Files/Lamp.svg", "SVG Files/Single Layers/Lamp Sheet 1 - Ground.svg",
                                         "Assembly Jig/Lamp Assembly Jig.svg" };
        for (const auto& path : others)
            writeFile (folder.getChildFile (path), "keep");

        writeFile (scratch.getChildFile ("beside.svg"), "keep");

        // The second round meets the exporter's own files from the first, so replacing them is
        // tested as well.
        for (int round = 0; round < 2; ++round)
        {
            const auto result = exportTo (name);
            ASSERT_TRUE (result.written) << name << ": " << result.message;
        }

        const auto files = listing (folder);
        // The content is read back because a file that was overwritten would still exist.
        for (const auto& path : others)
            EXPECT_EQ (folder.getChildFile (path).loadFileAsString(), "keep") << name << ": " << path;

        EXPECT_TRUE (files.contains ("SVG Files/" + name + ".svg"));
        EXPECT_TRUE (scratch.getChildFile ("beside.svg").existsAsFile());
    }
}

TEST_F (ExportFolderTest, ANameWhoseLongestFileIsTooLongIsRefusedBeforeAnythingIsWritten)
{
    // The short sheet name keeps the single-layer file's ending shorter than the one measured
    // below.
    project.addPlainSheet ("A");

    // " Assembly Instructions.txt" is the longest ending here: 26 bytes.
    const auto longest = juce::String (" Assembly Instructions.txt").getNumBytesAsUTF8();
    // The sums below use 26 directly, so this guards them if the ending is reworded.
    ASSERT_EQ (longest, 26u);

    struct Case { int extraBytes; bool written; };
    for (const auto& c : { Case { 0, true }, Case { 1, false } })
    {
        // Two-byte letters, so the limit is counted in bytes, not characters.
        juce::String name;
        // A file name may have 255 bytes, which leaves 229 for the folder name. Two-byte letters
        // fill 228 of them, and the next loop adds one x to reach 229, or two to reach 230, one
        // byte too many.
        while ((int) name.getNumBytesAsUTF8() + 2 <= 255 - 26)
            name += juce::String (juce::CharPointer_UTF8 ("\xc3\xa9"));
        while ((int) name.getNumBytesAsUTF8() < 255 - 26 + c.extraBytes)
            name += "x";

        const auto result = exportTo (name);
        EXPECT_EQ (result.written, c.written) << result.message;
        // The refused name must not leave even an empty folder behind.
        EXPECT_EQ (scratch.getChildFile (name).exists(), c.written);

        if (! c.written)
            EXPECT_TRUE (result.message.contains ("too long")) << result.message;

        EXPECT_TRUE (leftoverStaging().isEmpty());
    }
}

TEST_F (ExportFolderTest, AFailureAnywhereLeavesTheEarlierExportAsItWas)
{
    addThreeSheets (project);
    options.box = options.jig = true;
    ASSERT_TRUE (exportTo ("Lamp").written);

    const auto folder = scratch.getChildFile ("Lamp");
    writeFile (folder.getChildFile ("notes.txt"), "mine");
    // Taken after the user's note is added, so the comparison covers that file along with the
    // exported ones.
    const auto before = snapshot (folder);

    // The new export differs from the old one in every file it writes, and in which files.
    project.layerStack()->deleteLayer (project.layerStack()->getLayers().back());
    options.jig = false;

    int writes = 0, moves = 0;
    const auto countSteps = [&] (VeltraExportStaging& staging)
    {
        // Both hooks return true to let the step go ahead; returning false makes it fail, which
        // the cases below use.
        staging.beforeWrite = [&] (const juce::String&) { ++writes; return true; };
        staging.beforeMove = [&] (const juce::String&) { ++moves; return true; };
    };

    {
        // A dry run in a copy counts the steps.
        const auto copy = scratch.getChildFile ("Copy");
        // The count runs on a copy, so the export under test keeps its first state for the failing
        // runs.
        ASSERT_TRUE (folder.copyDirectoryTo (copy));
        ASSERT_TRUE (exportTo ("Copy", countSteps).written);
        // With at least four writes, the first, the middle and the last are different steps: for 4
        // they are 1, 2 and 4.
        ASSERT_GT (writes, 3);
        ASSERT_GT (moves, 3);
        copy.deleteRecursively();
    }

    // Steps are counted from 1, so a 0 in failWrite or failMove never matches and that kind of
    // step does not fail.
    struct Case { const char* what; int failWrite, failMove; bool failPictures; };
    const Case cases[] = {
        { "the first write", 1, 0, false },
        { "a middle write", writes / 2, 0, false },
        { "the last write", writes, 0, false },
        { "the first move", 0, 1, false },
        { "the last move", 0, moves, false },
        { "the pictures", 0, 0, true },
    };

    for (const auto& c : cases)
    {
        // The counters start again for each case, since the step to fail is counted within one
        // export.
        int write = 0, move = 0;
        const auto inject = [&] (VeltraExportStaging& staging)
        {
            staging.beforeWrite = [&] (const juce::String&) { return ++write != c.failWrite; };
            staging.beforeMove = [&] (const juce::String&) { return ++move != c.failMove; };
        };

        const auto keptPreview = preview;
        // A preview that returns false stands for a picture that could not be made; the kept one
        // is put back right after the export so the next case starts whole.
        if (c.failPictures)
            preview = [] (const VeltraPictureWriter&) { return false; };

        const auto result = exportTo ("Lamp", inject);
        preview = keptPreview;

        EXPECT_FALSE (result.written) << c.what;
        EXPECT_EQ (result.title, "Export Project") << c.what;
        EXPECT_TRUE (result.message.startsWith (c.failPictures ? VeltraSvgExporter::picturesFailedMessage
                                                               : VeltraSvgExporter::writeFailedMessage)) << c.what << ": " << result.message;
        // The cases run one after another on the same folder, so each depends on the one before
        // having left it unchanged.
        EXPECT_TRUE (snapshot (folder) == before) << c.what;
        EXPECT_TRUE (leftoverStaging().isEmpty()) << c.what;
    }
}

// scripts/test runs this suite again without the superuser's powers, which write into
// read-only folders.
using ExportFolderAsOrdinaryUser = ExportFolderTest;

TEST_F (ExportFolderAsOrdinaryUser, AReadOnlySubFolderFailsTheExportAndKeepsTheEarlierOne)
{
    // The superuser is not held back by folder permissions, so the export would succeed and the
    // test would prove nothing.
    if (VeltraTest::hasSuperuserPowers())
        GTEST_SKIP() << "the superuser writes into read-only folders";

    project.addPlainSheet ("Ground");
    ASSERT_TRUE (exportTo ("Lamp").written);

    const auto folder = scratch.getChildFile ("Lamp");
    const auto before = snapshot (folder);
    // A second sheet gives the next export a new file for the folder that is about to be locked.
    project.addPlainSheet ("Trees");
    // Without recursion, this changes the folder itself and not its files. On Linux that is
    // enough, because adding, renaming or removing an entry needs write permission on the folder.
    ASSERT_TRUE (folder.getChildFile ("SVG Files/Single Layers").setReadOnly (true, false));

    const auto result = exportTo ("Lamp");
    EXPECT_FALSE (result.written);
    EXPECT_TRUE (result.message.startsWith (VeltraSvgExporter::writeFailedMessage)) << result.message;
    EXPECT_TRUE (snapshot (folder) == before);
    EXPECT_TRUE (leftoverStaging().isEmpty());
}

TEST_F (ExportFolderTest, WhatCannotBeExportedIsSaidAndNothingIsCreated)
{
    struct Case
    {
        const char* what;
        // Each case prepares its own fixture through this function, so a row can change the
        // project, the options or the preview.
        std::function<void (ExportFolderTest&)> setUp;
        const char* title;
        const char* message;
    };

    // The first three are turned down for what the project or its options hold. The last has a
    // good sheet and fails at the pictures, so it also shows that files already prepared do not
    // reach the target folder.
    const Case cases[] = {
        { "a sheet that did not build",
          [] (ExportFolderTest& t) { ExportTestProject::storeSheetError (t.project.addPlainSheet ("Ground"), "broken"); },
          "Design Sheet", "The design sheet \"Ground\" could not build." },
        { "a papercut without a layer to cut",
          [] (ExportFolderTest& t) { t.options.style = VeltraSvgExportOptions::stylePapercut; },
          "Export Project", "Add a visible Design sheet to export its layers." },
        { "a box without sheets",
          [] (ExportFolderTest& t) { t.options.box = true; },
          "Export Project", "The box needs at least one visible design sheet." },
        { "no pictures",
          [] (ExportFolderTest& t) { t.project.addPlainSheet ("Ground"); t.preview = [] (const VeltraPictureWriter&) { return false; }; },
          "Export Project", VeltraSvgExporter::picturesFailedMessage },
    };

    // The fixture is abstract until TestBody is defined, so an empty one allows a fresh instance
    // for each case.
    struct Scratch : ExportFolderTest { void TestBody() override {} };

    for (const auto& c : cases)
    {
        Scratch t;
        // GoogleTest calls SetUp and TearDown for the tests it runs itself; for an instance made
        // by hand they have to be called here, around the export and its checks.
        t.SetUp();
        c.setUp (t);

        const auto result = t.exportTo ("Lamp");
        EXPECT_FALSE (result.written) << c.what;
        EXPECT_EQ (result.title, c.title) << c.what;
        EXPECT_TRUE (result.message.contains (c.message)) << c.what << ": " << result.message;
        EXPECT_FALSE (t.scratch.getChildFile ("Lamp").exists()) << c.what;
        EXPECT_TRUE (t.leftoverStaging().isEmpty()) << c.what;
        t.TearDown();
    }
}

TEST_F (ExportFolderTest, ThePictureWriterReplacesEachPictureAndStopsAtTheFirstItCannotWrite)
{
    project.addPlainSheet ("Ground");
    const auto assembled = VeltraExportPictures::prepareAssembled (project, options, pictureSize);
    ASSERT_NE (assembled, nullptr);

    const auto folder = scratch.getChildFile ("Lamp");
    writeFile (folder.getChildFile ("Lamp Preview.png"), "an earlier preview");
    writeFile (folder.getChildFile ("Lamp Pieces - A.jpg"), "an earlier picture");

    // A null preview removes the earlier one and writes nothing in its place; a scene that
    // renders nothing is passed over; the others are written.
    VeltraExportPictureList pictures { { "Lamp Pieces - A.jpg", nullptr }, { "Lamp Pieces - B.jpg", assembled } };
    auto failed = std::make_shared<juce::String>();
    // The call has two steps: writeExportPictures returns a function, and that function takes the
    // preview, writes the pictures and returns whether they succeeded. The empty image stands for
    // a missing preview.
    EXPECT_TRUE (writeExportPictures (folder, "Lamp", assembled, pictures, failed) (juce::Image()));
    EXPECT_FALSE (folder.getChildFile ("Lamp Preview.png").exists());
    EXPECT_FALSE (folder.getChildFile ("Lamp Pieces - A.jpg").exists());
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (folder.getChildFile ("Lamp Assembled.png")).isValid());
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (folder.getChildFile ("Lamp Pieces - B.jpg")).isValid());
    EXPECT_TRUE (failed->isEmpty());

    // A folder where the assembled picture would go: that picture fails and the rest are not written.
    folder.getChildFile ("Lamp Assembled.png").deleteFile();
    folder.getChildFile ("Lamp Pieces - B.jpg").deleteFile();
    // The folder has something inside it because deleteFile would remove an empty one, and the
    // picture could then be written.
    ASSERT_TRUE (folder.getChildFile ("Lamp Assembled.png").getChildFile ("mine").createDirectory());
    juce::Image preview (juce::Image::RGB, 8, 6, true);
    EXPECT_FALSE (writeExportPictures (folder, "Lamp", assembled, pictures, failed) (preview));
    EXPECT_EQ (*failed, "Lamp Assembled.png");
    // The preview comes before the assembled picture in the order of writing, so it is already
    // done when that one fails, while the pieces after it are never reached.
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (folder.getChildFile ("Lamp Preview.png")).isValid());
    EXPECT_FALSE (folder.getChildFile ("Lamp Pieces - B.jpg").exists());
}

TEST_F (ExportFolderTest, APictureWrittenWhileTheNextRendersIsWaitedForAndNamedWhenItFails)
{
    project.addPlainSheet ("Ground");
    const auto assembled = VeltraExportPictures::prepareAssembled (project, options, pictureSize);
    ASSERT_NE (assembled, nullptr);

    const auto folder = scratch.getChildFile ("Lamp");
    ASSERT_TRUE (folder.createDirectory());
    const juce::Image preview (juce::Image::RGB, 640, 480, true);
    // Both entries reuse the assembled scene, so they render something and the outcome depends on
    // where the files can be written.
    const VeltraExportPictureList pictures { { "Lamp Pieces - A.jpg", assembled }, { "Lamp Pieces - B.jpg", assembled } };

    // The last picture is written after nothing else renders: its failure still counts and names it.
    ASSERT_TRUE (folder.getChildFile ("Lamp Pieces - B.jpg").getChildFile ("mine").createDirectory());
    auto failed = std::make_shared<juce::String>();
    EXPECT_FALSE (writeExportPictures (folder, "Lamp", assembled, pictures, failed) (preview));
    EXPECT_EQ (*failed, "Lamp Pieces - B.jpg");
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (folder.getChildFile ("Lamp Pieces - A.jpg")).isValid());

    // A failure of a middle one, found while the next renders, names it and writes nothing after it.
    folder.getChildFile ("Lamp Pieces - B.jpg").deleteRecursively();
    folder.getChildFile ("Lamp Pieces - A.jpg").deleteFile();
    ASSERT_TRUE (folder.getChildFile ("Lamp Pieces - A.jpg").getChildFile ("mine").createDirectory());
    EXPECT_FALSE (writeExportPictures (folder, "Lamp", assembled, pictures, failed) (preview));
    EXPECT_EQ (*failed, "Lamp Pieces - A.jpg");
    EXPECT_FALSE (folder.getChildFile ("Lamp Pieces - B.jpg").exists());
    folder.getChildFile ("Lamp Pieces - A.jpg").deleteRecursively();

    // Stopped while the assembled picture renders and the preview is still being written:
    // the writer leaves only once the preview is whole, naming the picture it was rendering.
    folder.getChildFile ("Lamp Preview.png").deleteFile();
    folder.getChildFile ("Lamp Assembled.png").deleteFile();
    // Atomic, so that the flag can be set on one thread and read on another.
    std::atomic<bool> stop { false };
    VeltraPictureRun run;
    // Pictures are counted from 1 with the preview first, so index 2 is the assembled picture and
    // the stop comes as it begins.
    run.onPicture = [&stop] (const juce::String&, int index, int) { stop = index >= 2; };
    run.shouldStop = [&stop] { return stop.load(); };

    // Stopping is reported by an exception and not by a false result, so a caller can tell it from
    // a failed write.
    EXPECT_THROW (writeExportPictures (folder, "Lamp", assembled, pictures, failed, run) (preview), KvCancelled);
    EXPECT_EQ (*failed, "Lamp Assembled.png");
    const auto written = juce::ImageFileFormat::loadFrom (folder.getChildFile ("Lamp Preview.png"));
    // Matching bounds of 640 x 480 show that the file could be loaded as a full image and was not
    // cut off.
    EXPECT_EQ (written.getBounds(), preview.getBounds());
    EXPECT_FALSE (folder.getChildFile ("Lamp Assembled.png").exists());
    EXPECT_FALSE (folder.getChildFile ("Lamp Pieces - A.jpg").exists());
}

TEST_F (ExportFolderTest, AFolderThatIsAFileSystemOfItsOwnIsStagedInsideItself)
{
    // /dev/shm is a memory file system mounted on /dev: a rename from beside it would cross over.
    const juce::File mountPoint ("/dev/shm");
    struct stat inside {}, beside {};
    // Different device numbers show that /dev/shm is a file system apart from its parent; where
    // they are equal there is no boundary to test, and the test is skipped.
    if (::stat ("/dev/shm", &inside) != 0 || ::stat ("/dev", &beside) != 0 || inside.st_dev == beside.st_dev
          || ! mountPoint.hasWriteAccess())
        GTEST_SKIP() << "no writable mount point to export into";

    // This is a real system folder that other programs may use, so its content is noted first and
    // the clean-up touches just the paths that were added.
    const auto before = listing (mountPoint);
    project.addPlainSheet ("Ground");

    VeltraExportRun run;
    run.withPreview = preview;
    run.pictureSize = pictureSize;

    for (int round = 0; round < 2; ++round)
    {
        // The fixture's exportTo works below the scratch folder, so the mount point is passed to
        // the exporter directly. The second round replaces an export that is already there.
        const auto result = VeltraSvgExporter::exportToFolder (project, mountPoint, options, run);
        // An expectation rather than an assertion, so a failure still reaches the clean-up below.
        EXPECT_TRUE (result.written) << result.message;
    }

    const auto after = listing (mountPoint);
    juce::StringArray added;
    for (const auto& path : after)
        if (! before.contains (path))
            added.add (path);

    for (const auto& path : added)
        mountPoint.getChildFile (path).deleteFile();
    // The inner folder goes first, because deleteFile removes a folder only when it is empty; one
    // that still holds other files stays.
    for (const char* folder : { "SVG Files/Single Layers", "SVG Files" })
        mountPoint.getChildFile (folder).deleteFile();

    // The stem of the files is the name of the target folder, here "shm".
    EXPECT_TRUE (added.contains ("SVG Files/shm.svg")) << added.joinIntoString (", ");
    EXPECT_TRUE (added.contains ("shm Assembly Instructions.txt"));

    // Staging for this export lies directly inside the mount point, so a search of the top level
    // alone is enough to find what was left.
    for (const auto& entry : juce::RangedDirectoryIterator (mountPoint, false, ".veltra-export-*", juce::File::findFilesAndDirectories))
        ADD_FAILURE() << "left behind: " << entry.getFile().getFileName();
}
