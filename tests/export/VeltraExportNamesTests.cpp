/*
 * Checks the names, short texts and line endings an export gives its files, and which existing
 * files it may treat as its own. Most tests run a table of cases through one function and compare
 * exact strings. The last two work on disk with the scratch folder of ExportFolderTest, using
 * symbolic links to show that neither the removal of stale files nor an export reaches outside the
 * target folder.
 */
#include <gtest/gtest.h>

#include "ExportFolderTestSupport.h"
#include "design/layer/VeltraEffect.h"
#include "export/VeltraExportNames.h"
#include "export/VeltraExportStaging.h"

#include <unistd.h>

using namespace ExportTest;

// Layers and jig names drop the numbering when there is a single page, while parts names keep it:
// one page of each gives "Lamp Layers.svg" but "Lamp Parts 1 of 1.svg".
TEST (VeltraExportNames, NumberedFileNames)
{
    struct Case { juce::String actual, expected; };
    const Case cases[] = {
        { layersFileName ("Lamp", 1, 1), "Lamp Layers.svg" },
        { layersFileName ("Lamp", 1, 3), "Lamp Layers 1 of 3.svg" },
        { layersFileName ("Lamp", 3, 3), "Lamp Layers 3 of 3.svg" },
        { partsFileName ("Lamp", 1, 1), "Lamp Parts 1 of 1.svg" },
        { partsFileName ("Lamp", 2, 12), "Lamp Parts 2 of 12.svg" },
        { jigFileName ("Lamp", 1, 1), "Lamp Assembly Jig.svg" },
        { jigFileName ("Lamp", 2, 2), "Lamp Assembly Jig 2 of 2.svg" },
        { instructionsFileName ("Lamp"), "Lamp Assembly Instructions.txt" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.actual, c.expected);
}

// Characters that are not allowed are removed, not replaced, so "Sky: top/left?" becomes "Sky
// topleft" and the tab in the second name leaves no space. The engraving suffix needs both an
// engraved sheet and engraving option 0; the plain sheet goes without it even then.
TEST (VeltraExportNames, SheetNamesAreLegalAndSayWhenTheyHoldEngraving)
{
    ExportTestProject project;
    auto& sky = project.addSheet ("Sky: top/left?", rectangle (10, 10, 100, 70), rectangle (40, 30, 20, 20));
    auto& plain = project.addPlainSheet (juce::String ("Tab\there\x01"));

    VeltraSvgExportOptions options;
    struct Case { VeltraEffect* sheet; int engraving; const char* expected; };
    const Case cases[] = {
        { &sky, 0, "Lamp Sheet 3 - Sky topleft - Engraving.svg" },
        { &sky, 1, "Lamp Sheet 3 - Sky topleft.svg" },
        { &sky, 2, "Lamp Sheet 3 - Sky topleft.svg" },
        { &plain, 0, "Lamp Sheet 3 - Tabhere.svg" },
    };

    for (const auto& c : cases)
    {
        options.engraving = c.engraving;
        EXPECT_EQ (sheetFileName ("Lamp", 3, *c.sheet, options), c.expected);
    }
}

// Unit 1 gives inches with two decimals; 0 and the otherwise unlisted 2 give millimetres with one.
// 12 mm / 25.4 is 0.472, so "0.47 in". The values 0.05, 2.25 and 0.125 sit on a half and must go
// up, which plain formatting of a binary double does not ensure.
TEST (VeltraExportNames, LengthsRoundHalfUpInTheDocumentsUnit)
{
    struct Case { int unit; double mm; const char* expected; };
    const Case cases[] = {
        { 0, 12.0, "12.0 mm" }, { 1, 12.0, "0.47 in" }, { 1, 3.0, "0.12 in" }, { 0, 300.0, "300.0 mm" },
        { 0, 0.05, "0.1 mm" }, { 0, 2.25, "2.3 mm" }, { 1, 25.4 * 0.125, "0.13 in" }, { 2, 1.0, "1.0 mm" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lengthText (c.unit, c.mm), c.expected) << c.mm;
}

TEST (VeltraExportNames, PageContentsCountEachPartInTheOrderOfTheParts)
{
    const auto item = [] (std::initializer_list<const char*> names)
    {
        VeltraNestItem result;
        // The same text goes into both string fields, so the expected result does not depend on
        // which of them is read.
        for (const auto* name : names)
            result.pieces.push_back ({ 0, name, name, {}, {} });
        return result;
    };

    const std::vector<VeltraNestItem> items { item ({ "A" }), item ({ "B" }), item ({ "C" }), item ({ "B", "B" }) };

    // Counts are by piece name across items, and the order is that of the items, not of the
    // placements. Placing 1, 0, 3 brings B, A and then two more B, which reads "A, B x3". Indices
    // outside the list, such as 7 and -1, are skipped.
    struct Case { std::vector<int> placed; const char* expected; };
    const Case cases[] = {
        { { 1, 0, 3 }, "A, B x3" },
        { { 2 }, "C" },
        { { 2, 2 }, "C x2" },
        { {}, "" },
        { { 7, -1 }, "" },
    };

    for (const auto& c : cases)
    {
        VeltraMaterialSheet sheet;
        for (auto i : c.placed)
            sheet.placements.push_back ({ i, 0.0, 0.0, false });

        EXPECT_EQ (pageContentsText (items, sheet), c.expected);
    }
}

TEST (VeltraExportNames, TextFilesEndEveryLineInCarriageReturnAndLineFeed)
{
    // A carriage return directly followed by a line feed is one line end, and either of them alone
    // is one too. "\r\r\n" is therefore two line ends, and text already in the wanted form comes
    // back unchanged.
    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        { "a\nb\n", "a\r\nb\r\n" }, { "a\r\nb", "a\r\nb" }, { "a\rb", "a\r\nb" }, { "\n\n", "\r\n\r\n" },
        { "\r\r\n", "\r\n\r\n" }, { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (crlfText (c.text), c.expected);

    // The file starts with 24 bytes of other text, so a write that failed to shorten it would
    // leave a tail behind.
    const juce::TemporaryFile file (".txt");
    ASSERT_TRUE (file.getFile().replaceWithText ("an older and longer text"));
    ASSERT_TRUE (writeTextFile (file.getFile(), juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9\nb"))));

    juce::MemoryBlock bytes;
    file.getFile().loadFileAsData (bytes);
    EXPECT_EQ (bytes.toString(), juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9\r\nb")));
    // Three letters, two bytes for the accented one, the two line-end bytes and the final letter
    // make 8. A byte order mark would add three more.
    EXPECT_EQ (bytes.getSize(), 8u);
}

TEST (VeltraExportNames, StaleFilesAreMatchedLiterallyInTheShapesExportsMake)
{
    // The folder decides which shapes count: a numbered sheet is stale in "SVG Files/Single
    // Layers" but not in "SVG Files" itself. The name is compared with case and without wildcards,
    // so "*" and "a?" match only themselves. The 3D print file carries no project name and matches
    // without one, and an empty name does not make ".svg" stale.
    struct Case { const char* folder; const char* file; const char* name; bool stale; };
    const Case cases[] = {
        { "", "Lamp Sheet 3 - Sky.svg", "Lamp", true },
        { "", "Lamp Sheet x - Sky.svg", "Lamp", false },
        { "", "Lamp Sheet 3 Sky.svg", "Lamp", false },
        { "", "Lamp Layers 1 of 2.svg", "Lamp", true },
        { "", "Lamp Layers 1 of 2.svg.bak", "Lamp", false },
        { "", "Lamp Parts 10 of 12.svg", "Lamp", true },
        { "", "Lamp Pieces - Walls.jpg", "Lamp", true },
        { "", "Lamp Digital Box.jpg", "Lamp", true },
        { "", "Lamp Preview.png", "Lamp", false },
        { "", "Lamp Assembly Instructions.txt", "Lamp", false },
        { "", "Lamps.svg", "Lamp", false },
        { "", "lamp.svg", "Lamp", false },
        { "SVG Files", "Lamp.svg", "Lamp", true },
        { "SVG Files", "Lamp Parts 1 of 1.svg", "Lamp", true },
        { "SVG Files", "Lamp Sheet 1 - A.svg", "Lamp", false },
        { "SVG Files/Single Layers", "Lamp Sheet 1 - A - Engraving.svg", "Lamp", true },
        { "Single Layers", "Lamp Sheet 12 - A.svg", "Lamp", true },
        { "Assembly Jig", "Lamp Assembly Jig.svg", "Lamp", true },
        { "Assembly Jig", "Lamp Assembly Jig 2 of 3.svg", "Lamp", true },
        { "Assembly Jig", "Lamp Assembly Jigsaw.svg", "Lamp", false },
        { "Assembly Jig", "Assembly Jig - 3D Print (150 mm, 3.1 mm material).stl", "Lamp", true },
        { "Elsewhere", "Lamp.svg", "Lamp", false },
        { "", "* Layers 1 of 2.svg", "*", true },
        { "", "a Layers 1 of 2.svg", "*", false },
        { "", "Lamp.svg", "*", false },
        { "", "ab.svg", "a?", false },
        { "", "a?.svg", "a?", true },
        { "", ".svg", "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isExportFileName (c.folder, c.file, c.name), c.stale) << c.folder << "/" << c.file << " for " << c.name;
}

TEST_F (ExportFolderTest, StaleFileRemovalFollowsNoLinks)
{
    const auto folder = scratch.getChildFile ("Lamp");
    const auto elsewhere = scratch.getChildFile ("Elsewhere");
    // These files have names the removal looks for, so following either link below would delete
    // them.
    writeFile (elsewhere.getChildFile ("Lamp Layers 1 of 2.svg"), "the user's");
    writeFile (elsewhere.getChildFile ("Lamp.svg"), "the user's");
    writeFile (folder.getChildFile ("Lamp Layers 2 of 2.svg"), "stale");
    ASSERT_TRUE (folder.createDirectory());

    // A link named like a stale file, and a linked sub-folder where the export's own would be.
    ASSERT_EQ (symlink (elsewhere.getChildFile ("Lamp Layers 1 of 2.svg").getFullPathName().toRawUTF8(),
                        folder.getChildFile ("Lamp Layers 1 of 2.svg").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink (elsewhere.getFullPathName().toRawUTF8(), folder.getChildFile ("SVG Files").getFullPathName().toRawUTF8()), 0);

    removeStaleExportFiles (folder, "Lamp");

    // The ordinary stale file must go; without this check the test would also pass if the removal
    // did nothing.
    EXPECT_FALSE (folder.getChildFile ("Lamp Layers 2 of 2.svg").exists());
    EXPECT_TRUE (folder.getChildFile ("Lamp Layers 1 of 2.svg").isSymbolicLink());
    EXPECT_TRUE (folder.getChildFile ("SVG Files").isSymbolicLink());
    EXPECT_EQ (elsewhere.getChildFile ("Lamp Layers 1 of 2.svg").loadFileAsString(), "the user's");
    EXPECT_EQ (elsewhere.getChildFile ("Lamp.svg").loadFileAsString(), "the user's");
}

TEST_F (ExportFolderTest, AnExportDoesNotWriteThroughALinkedSubFolder)
{
    project.addPlainSheet ("Ground");
    const auto folder = scratch.getChildFile ("Lamp");
    const auto elsewhere = scratch.getChildFile ("Elsewhere");
    writeFile (elsewhere.getChildFile ("keep.txt"), "the user's");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_EQ (symlink (elsewhere.getFullPathName().toRawUTF8(), folder.getChildFile ("SVG Files").getFullPathName().toRawUTF8()), 0);

    const auto result = exportTo ("Lamp");
    EXPECT_FALSE (result.written);
    EXPECT_TRUE (result.message.contains ("\"SVG Files\" is in the way")) << result.message;
    // The linked folder must hold just what it held before, which shows the export was refused
    // before any file went through the link.
    EXPECT_EQ (listing (elsewhere), juce::StringArray ("keep.txt"));
    EXPECT_TRUE (leftoverStaging().isEmpty());
}
