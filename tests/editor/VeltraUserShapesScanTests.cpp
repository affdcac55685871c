/*
 * Tests how a folder of user shapes is scanned into sorted entries, messages, a file count and a
 * signature. Each test builds a small library on disk, runs a Scanner over it and compares the
 * result. Tests about repeated scans keep one Scanner, because what it remembers between scans is
 * what they examine. Whether a file was opened is read from fileLoadCount(), a running total, so
 * it is compared as a difference around a scan.
 */
#include "UserShapesTestSupport.h"

#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace UserShapesTest;
using VeltraUserShapes::Scanner;

namespace
{
    // The one valid shape that the tests write under different names, so path and file time, not
    // content, account for differences between entries.
    const juce::String square = svg ("<rect x=\"10\" y=\"10\" width=\"80\" height=\"80\"/>");

    // Keeps the order of the entries, so comparing its result checks the sorting as well as the
    // selection.
    juce::StringArray pathsOf (const VeltraUserShapes::ScanResult& result)
    {
        juce::StringArray paths;
        for (const auto& entry : result.entries)
            paths.add (entry.relativePath);
        return paths;
    }

    /** count empty files of a type the library does not take: counted, never traced. */
    void fillWithTextFiles (const juce::File& folder, int count, const juce::String& prefix = "note")
    {
        folder.createDirectory();
        // Names run from 0 for each call, so a second call with the same folder and prefix
        // rewrites the same files instead of adding more.
        for (int i = 0; i < count; ++i)
            folder.getChildFile (prefix + juce::String (i) + ".txt").replaceWithText ("x");
    }
}

TEST (UserShapeScan, SortsByTheWholePathIgnoringCaseAndSetsFolders)
{
    const auto library = VeltraTest::freshFolder ("ScanSort");
    for (const auto* name : { "b.svg", "A/c.svg", "a/B.svg" })
        write (library.getChildFile (name), square);

    Scanner scanner;
    const auto result = scanner.scan (library, never());
    // Ignoring case, the paths compare as a/b.svg, a/c.svg and b.svg. A plain byte comparison
    // would put "A/c.svg" first, as capitals precede small letters. The two folders differ only in
    // case, so this needs a file system that keeps them apart.
    EXPECT_EQ (pathsOf (result), juce::StringArray ({ "a/B.svg", "A/c.svg", "b.svg" }));
    EXPECT_TRUE (result.messages.isEmpty()) << result.messages.joinIntoString ("\n");
    EXPECT_EQ (result.fileCount, 3);
    // folder keeps the spelling on disk, and is empty for a file directly in the library.
    EXPECT_EQ (result.entries[0].folder, "a");
    EXPECT_EQ (result.entries[2].folder, "");

    // "abc" and "ABC" count as equal, so neither comes before the other, as a sort requires. "_"
    // lies between the capitals and the small letters in ASCII, so its place before "a" shows that
    // letters are compared as small ones.
    struct Case { const char* a; const char* b; bool before; };
    const Case cases[] { { "a/B.svg", "A/c.png", true }, { "A/c.png", "b.svg", true }, { "b.svg", "a/B.svg", false },
                         { "Z", "a", false }, { "abc", "ABC", false }, { "ab", "abc", true }, { "_", "a", true } };
    for (const auto& c : cases)
        EXPECT_EQ (VeltraUserShapes::comesBefore (c.a, c.b), c.before) << c.a << " / " << c.b;
}

TEST (UserShapeScan, StopsAtTheFileAndEntryLimitsWithOneMessage)
{
    struct Case { const char* label; int visibleFiles, hiddenFiles; bool limit; };
    // Two limits apply: 256 files and 2,048 directory entries. Hidden files use up entries but are
    // not counted as files, so 200 + 1,848 just fits and one more hidden file goes over.
    const Case cases[] {
        { "256 files", 256, 0, false },
        { "a 257th file", 257, 0, true },
        { "2,048 entries with the hidden ones", 200, 1848, false },
        { "2,049 entries", 200, 1849, true },
    };

    for (const auto& c : cases)
    {
        // The numbers hold only if the folder starts empty for each case.
        const auto library = VeltraTest::freshFolder ("ScanLimits");
        fillWithTextFiles (library, c.visibleFiles);
        for (int i = 0; i < c.hiddenFiles; ++i)
            library.getChildFile (".hidden" + juce::String (i)).replaceWithText ("x");

        Scanner scanner;
        const auto result = scanner.scan (library, never());
        EXPECT_EQ (result.messages.contains (VeltraUserShapes::limitMessage), c.limit) << c.label;
        // Once a limit is hit, its message must be the last one. The file count is checked only
        // for scans that ran to the end.
        if (c.limit)
            EXPECT_EQ (result.messages[result.messages.size() - 1], VeltraUserShapes::limitMessage) << c.label;
        else
            EXPECT_EQ (result.fileCount, c.visibleFiles) << c.label;
    }

    // The 257th file is counted but never loaded.
    const auto library = VeltraTest::freshFolder ("ScanLimitLoads");
    fillWithTextFiles (library, 257);
    Scanner scanner;
    const auto before = VeltraUserShapes::fileLoadCount();
    const auto result = scanner.scan (library, never());
    EXPECT_EQ (result.fileCount, 257);
    EXPECT_EQ (VeltraUserShapes::fileLoadCount() - before, 256);
}

TEST (UserShapeScan, SkipsFoldersBelowEightLevelsLinksAndHiddenFiles)
{
    const auto library = VeltraTest::freshFolder ("ScanDepth");
    juce::String path;
    // Each round adds one level and puts a shape in it, from d1 down to
    // d1/d2/d3/d4/d5/d6/d7/d8/d9.
    for (int depth = 1; depth <= 9; ++depth)
    {
        path << (depth == 1 ? "" : "/") << "d" << depth;
        write (library.getChildFile (path + "/shape.svg"), square);
    }

    write (library.getChildFile ("real.svg"), square);
    write (library.getChildFile (".hidden.svg"), square);
    // The call is made on the target, and its argument is the link to create.
    library.getChildFile ("real.svg").createSymbolicLink (library.getChildFile ("link.svg"), true);

    Scanner scanner;
    const auto result = scanner.scan (library, never());
    EXPECT_EQ (result.fileCount, 9);     // real.svg and the files of d1 .. d8
    EXPECT_EQ (result.entries.size(), (size_t) 9);
    // The message names the first folder that is too deep, and the shape inside it is missing from
    // the count of nine.
    EXPECT_TRUE (result.messages.contains ("d1/d2/d3/d4/d5/d6/d7/d8/d9: Folders deeper than eight levels are skipped."))
        << result.messages.joinIntoString ("\n");
    EXPECT_FALSE (pathsOf (result).contains ("link.svg"));
    EXPECT_FALSE (pathsOf (result).contains (".hidden.svg"));
}

TEST (UserShapeScan, SkipsAFileWhoseNameIsNotUtf8)
{
    const auto library = VeltraTest::freshFolder ("ScanBadName");
    write (library.getChildFile ("good.svg"), square);
    write (library.getChildFile ("sub/inner.svg"), square);
    // The byte ff does not occur in UTF-8, and c3 must be followed by a continuation byte, which
    // "(" is not. The character after each hex escape must not be a hex digit, or the compiler
    // would read it as part of the escape.
    VeltraTest::ScopedBadlyNamedFile top (library, "bad\xff.svg", square);
    VeltraTest::ScopedBadlyNamedFile inner (library.getChildFile ("sub"), "\xc3(.svg", square);
    // Without this check the test would also pass if the file system had refused the names.
    ASSERT_TRUE (top.exists() && inner.exists());

    Scanner scanner;
    const auto result = scanner.scan (library, never());
    EXPECT_EQ (pathsOf (result), juce::StringArray ({ "good.svg", "sub/inner.svg" }));
    EXPECT_EQ (result.fileCount, 2);
    EXPECT_TRUE (result.messages.isEmpty()) << result.messages.joinIntoString ("\n");
    // Counting alone must skip the same names as a full scan.
    EXPECT_EQ (scanner.countFiles (library, never()), 2);
}

TEST (UserShapeScan, ReloadsOnlyChangedFilesAndTheSignatureFollowsThem)
{
    const auto library = VeltraTest::freshFolder ("ScanSignature");
    write (library.getChildFile ("a.svg"), square);
    write (library.getChildFile ("b/c.svg"), square);
    write (library.getChildFile ("bad.png"), juce::String ("not a picture"));
    // 16,777,217 bytes is 16 x 1,024 x 1,024 plus one, the smallest size over the limit.
    write (library.getChildFile ("huge.png"), juce::MemoryBlock (16777217, true));

    Scanner scanner;
    auto loads = VeltraUserShapes::fileLoadCount();
    const auto first = scanner.scan (library, never());
    // All four files count as loads, including the damaged one and the oversized one that give
    // only messages.
    EXPECT_EQ (VeltraUserShapes::fileLoadCount() - loads, 4);
    EXPECT_EQ (first.entries.size(), (size_t) 2);
    EXPECT_TRUE (first.messages.contains ("bad.png: Damaged or unrecognized image header."));
    EXPECT_TRUE (first.messages.contains ("huge.png: Larger than 16 MB. Export a smaller image."));

    // Unchanged: nothing is opened, usable or not, and the signature repeats.
    loads = VeltraUserShapes::fileLoadCount();
    const auto second = scanner.scan (library, never());
    EXPECT_EQ (VeltraUserShapes::fileLoadCount() - loads, 0);
    EXPECT_EQ (second.signature, first.signature);
    EXPECT_EQ (pathsOf (second), pathsOf (first));

    // Touched: that one file is loaded again and the signature moves.
    const auto touched = library.getChildFile ("a.svg");
    // Only the time changes, not the content, so both the reload and the new signature follow from
    // the modification time. Five seconds is enough to show even where file times are coarse.
    touched.setLastModificationTime (touched.getLastModificationTime() + juce::RelativeTime::seconds (5));
    loads = VeltraUserShapes::fileLoadCount();
    const auto third = scanner.scan (library, never());
    EXPECT_EQ (VeltraUserShapes::fileLoadCount() - loads, 1);
    EXPECT_NE (third.signature, second.signature);
}

TEST (UserShapeScan, AnSvgRefusedAsTooComplexIsReportedAndTheOtherShapesStay)
{
    // One path of 176 KB whose outline asks for more polygon work than an import may do.
    const auto library = VeltraTest::freshFolder ("ScanTooComplex");
    // The copy must succeed, or the scan would have nothing to refuse.
    ASSERT_TRUE (juce::File (VELTRA_TEST_DATA_DIR).getChildFile ("fuzz/design_layer_svg/one-path-star-of-crossing-lines.svg")
                     .copyFileTo (library.getChildFile ("star.svg")));
    write (library.getChildFile ("a.svg"), square);
    write (library.getChildFile ("z/b.svg"), square);

    Scanner scanner;
    const auto result = scanner.scan (library, never());
    EXPECT_EQ (pathsOf (result), juce::StringArray ({ "a.svg", "z/b.svg" }));
    // The whole list is compared, so the refusal gives one message and the two good shapes give
    // none.
    EXPECT_EQ (result.messages,
               juce::StringArray ("star.svg: This SVG is too complex to import: its outline has too many points or crossing lines."));

    // The refusal is remembered: the next scan does not import the file again.
    const auto loads = VeltraUserShapes::fileLoadCount();
    EXPECT_EQ (pathsOf (scanner.scan (library, never())), pathsOf (result));
    EXPECT_EQ (VeltraUserShapes::fileLoadCount() - loads, 0);
}

TEST (UserShapeScan, SaysWhenTheLibraryCannotBeMade)
{
    const auto blocker = VeltraTest::freshFolder ("ScanBlocked").getChildFile ("file");
    blocker.replaceWithText ("x");
    // The parent is a plain file, so no folder can be created here, whatever the user's
    // permissions are.
    const auto library = blocker.getChildFile ("User Shapes");

    Scanner scanner;
    const auto result = scanner.scan (library, never());
    EXPECT_EQ (result.messages, juce::StringArray ("Cannot create or access User Shapes: " + library.getFullPathName()));
    // The signature is the message itself, so it does not stay empty when there is no library to
    // describe.
    EXPECT_EQ (result.signature, result.messages[0]);
    EXPECT_TRUE (result.entries.empty());
}

TEST (UserShapeScanAsOrdinaryUser, RetriesAnUnreadableFileOnEveryScan)
{
    // Mode 0 does not stop the superuser from reading, so the file would load normally.
    if (VeltraTest::hasSuperuserPowers())
        GTEST_SKIP() << "the superuser reads every file";

    const auto library = VeltraTest::freshFolder ("ScanUnreadable");
    const auto locked = library.getChildFile ("locked.svg");
    write (locked, square);
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0), 0);

    Scanner scanner;
    // Both scans must try the file, unlike a damaged one, whose result is remembered. Changing
    // permissions leaves the modification time alone, so a remembered failure would outlast the
    // user's correction.
    for (int scan = 0; scan < 2; ++scan)
    {
        const auto loads = VeltraUserShapes::fileLoadCount();
        const auto result = scanner.scan (library, never());
        EXPECT_EQ (VeltraUserShapes::fileLoadCount() - loads, 1) << scan;
        EXPECT_EQ (result.messages, juce::StringArray ("locked.svg: The file cannot be read. Check its permissions."));
    }

    ::chmod (locked.getFullPathName().toRawUTF8(), 0644);
}
