/*
 * Runs the folder walk on real folders and checks which entries it hands out, in what order, and
 * what it logs. The main concern is names whose bytes are not valid UTF-8: they must be skipped
 * with one log line each, while unusual but valid names are listed. Malformed names are created
 * from raw bytes, ordinary ones through juce::File. Log capture starts after the entries are made
 * and is read right after the walk, so the counted lines belong to the walk.
 */
#include "foundation/KvFolderWalk.h"

#include "foundation/KvTextDecoding.h"
#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Paths are relative to the folder, so nested entries appear as "sub/c.jpg", and the order of
    // the walk is kept for tests that compare it.
    juce::StringArray namesOf (const juce::Array<juce::File>& files, const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& file : files)
            names.add (file.getRelativePathFrom (folder));
        return names;
    }
}

TEST (KvFolderWalk, SkipsANameThatIsNotUtf8WithOneLoggedLine)
{
    const auto folder = VeltraTest::freshFolder ("WalkBadName");
    folder.getChildFile ("good.txt").replaceWithText ("x");
    const juce::String accented (juce::CharPointer_UTF8 ("caf\xc3\xa9.txt"));
    folder.getChildFile (accented).replaceWithText ("x");
    // C0 AF is an overlong form of the slash, and E2 82 is a three-byte character without its last
    // byte. The accented name above is valid and must still be listed.
    VeltraTest::ScopedBadlyNamedFile overlong (folder, "bad\xc0\xaf.txt");
    VeltraTest::ScopedBadlyNamedFile cutShort (folder, "cut\xe2\x82");
    // A file system may refuse such names. Without this check the walk would have nothing to skip,
    // and the failure would seem to be its own.
    ASSERT_TRUE (overlong.exists() && cutShort.exists());

    VeltraTest::LogCapture log;
    const auto files = KvFolderWalk::filesIn (folder);
    const auto lines = log.taken();

    EXPECT_EQ (namesOf (files, folder), juce::StringArray (accented, "good.txt"));
    EXPECT_EQ (lines.size(), 2) << lines.joinIntoString ("\n");
    for (const auto& line : lines)
        EXPECT_TRUE (line.startsWith ("Skipped a file whose name is not UTF-8: ")) << line;
}

namespace
{
    /** A folder made from raw bytes, with one file inside; removed by its bytes as well,
        since the framework's own walk cannot be trusted with its name. */
    struct ScopedBadlyNamedFolder
    {
        ScopedBadlyNamedFolder (const juce::File& parent, const std::string& rawName)
            : path (parent.getFullPathName().toStdString() + "/" + rawName), inside (path + "/inside.svg")
        {
            // A failure is silent here, so a test has to check that the inside file exists before
            // it relies on the folder.
            if (::mkdir (path.c_str(), 0755) == 0)
                if (auto* file = std::fopen (inside.c_str(), "wb"))
                    std::fclose (file);
        }

        // The file goes first, because rmdir refuses a folder that is not empty.
        ~ScopedBadlyNamedFolder()
        {
            ::unlink (inside.c_str());
            ::rmdir (path.c_str());
        }

        // path must stay declared before inside: members are initialised in the order of
        // declaration, and inside is built from path.
        const std::string path, inside;
    };

    /** Names users really give their files: accents precomposed and combining, Cyrillic,
        CJK, emoji of three and four bytes, one at the very end, and a name of 255 bytes. */
    juce::StringArray realUserNames()
    {
        juce::StringArray names;
        // Some literals are split because a hex escape takes in all hex digits that follow it:
        // without the break, \x91 and the "a" of "and" would be read as one escape.
        for (const auto* raw : { "caf\xc3\xa9.svg", "cafe\xcc\x81 cr\xc3\xa8me.svg", "\xc3\x91" "and\xc3\xba stra\xc3\x9f" "e.png",
                                 "\xd0\x97\xd0\xb2\xd0\xb5\xd0\xb7\xd0\xb4\xd0\xb0.svg", "\xe6\x98\x9f\xe5\xbd\xa2.svg",
                                 "\xe2\x9d\xa4\xef\xb8\x8f heart.svg", "fox \xf0\x9f\xa6\x8a", "\xf0\x9f\x8c\xb2" })
            names.add (juce::String (juce::CharPointer_UTF8 (raw)));

        juce::String longest;
        // 85 characters of three bytes each make 255 bytes, the usual limit for one name. A length
        // check that counts characters would see only 85.
        for (int i = 0; i < 85; ++i)
            longest += juce::String (juce::CharPointer_UTF8 ("\xe6\x98\x9f"));
        names.add (longest);
        return names;
    }
}

TEST (KvFolderWalk, ANameMalformedAnywhereIsSkippedAndEveryRealNameListed)
{
    // Each malformed name stays malformed without its last byte, its first, or both only
    // where the case says so: a check that looks at part of a name lets one through.
    struct Case { const char* what; std::string rawName; const char* logged; };
    // EF BF BD is the replacement character U+FFFD. A valid character that is merely cut off
    // becomes one of them, so F0 9F A6 gives one. Bytes that can form no character are replaced
    // singly: E0 80 AF gives three, and F4 90 80 80, which would be 0x110000, gives four.
    const Case cases[] = {
        { "stray byte at the start",        "\xff" "start.svg",       "\xef\xbf\xbd" "start.svg" },
        { "stray byte in the middle",       "mid\xff" "dle.svg",      "mid\xef\xbf\xbd" "dle.svg" },
        { "stray byte at the end",          "end.svg\xff",            "end.svg\xef\xbf\xbd" },
        { "lone continuation at the end",   "end.svg\x80",            "end.svg\xef\xbf\xbd" },
        { "character cut at the end",       "cut.svg\xc3",            "cut.svg\xef\xbf\xbd" },
        { "emoji cut at the end",           "fox \xf0\x9f\xa6",       "fox \xef\xbf\xbd" },
        { "two-byte overlong slash",        "a\xc0\xaf" "b.svg",      "a\xef\xbf\xbd\xef\xbf\xbd" "b.svg" },
        { "three-byte overlong slash",      "a\xe0\x80\xaf" "b.svg",  "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" "b.svg" },
        { "overlong at the end",            "end\xe0\x80\xaf",        "end\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "surrogate half",                 "s\xed\xa0\x80.svg",      "s\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd.svg" },
        { "past the last code point",       "p\xf4\x90\x80\x80.svg",  "p\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd.svg" },
    };

    // Both lists are sorted with case counting before they are compared, so this test does not
    // depend on the order of the walk.
    const auto expected = [] { auto names = realUserNames(); names.add ("plain.svg"); names.sort (false); return names; }();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto folder = VeltraTest::freshFolder ("WalkEdgeNames");
        for (const auto& name : expected)
            ASSERT_TRUE (folder.getChildFile (name).create().wasOk()) << name;

        VeltraTest::ScopedBadlyNamedFile bad (folder, c.rawName);
        ASSERT_TRUE (bad.exists());

        VeltraTest::LogCapture log;
        const auto files = KvFolderWalk::filesIn (folder);
        const auto lines = log.taken();

        auto names = namesOf (files, folder);
        names.sort (false);
        EXPECT_EQ (names.joinIntoString (" | "), expected.joinIntoString (" | "));
        // A failed ASSERT leaves the whole test, not just this case, so the later cases do not run
        // after it.
        ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
        EXPECT_EQ (lines[0], "Skipped a file whose name is not UTF-8: " + folder.getFullPathName() + "/"
                                 + juce::String (juce::CharPointer_UTF8 (c.logged)));

        // Every name handed out is text the framework can take, and names a file there.
        for (const auto& file : files)
        {
            EXPECT_TRUE (isValidUtf8 (file.getFullPathName())) << file.getFullPathName();
            EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
        }
    }
}

TEST (KvFolderWalk, AFolderWithAMalformedNameIsNeitherListedNorEntered)
{
    const auto folder = VeltraTest::freshFolder ("WalkEdgeFolders");
    for (const auto& name : realUserNames())
        ASSERT_TRUE (folder.getChildFile (name).getChildFile ("inside.svg").create().wasOk()) << name;

    ScopedBadlyNamedFolder cutShort (folder, "Shapes \xe6\x98");
    ScopedBadlyNamedFolder overlong (folder, "\xe0\x80\xaf" "Shapes");
    // Checked through the raw bytes, so it is certain that both folders hold a file the walk could
    // have found by entering them.
    ASSERT_EQ (::access (cutShort.inside.c_str(), F_OK), 0);
    ASSERT_EQ (::access (overlong.inside.c_str(), F_OK), 0);

    KvFolderWalk::Options options;
    // files keeps its default, and the expected list shows that files are then handed out along
    // with the folders.
    options.folders = true;
    options.recursive = true;

    VeltraTest::LogCapture log;
    auto names = namesOf (KvFolderWalk::list (folder, options), folder);
    const auto lines = log.taken();

    juce::StringArray expected;
    for (const auto& name : realUserNames())
        expected.addArray ({ name, name + "/inside.svg" });

    names.sort (false);
    expected.sort (false);
    EXPECT_EQ (names.joinIntoString (" | "), expected.joinIntoString (" | "));
    // One line for each malformed folder and none for the file inside it, whose path contains the
    // same bad bytes.
    EXPECT_EQ (lines.size(), 2) << lines.joinIntoString ("\n");
}

TEST (KvFolderWalk, NamesStartingWithATildeStayInsideTheFolder)
{
    const auto folder = VeltraTest::freshFolder ("WalkTilde");
    // The path is joined as text because getChildFile treats a name that starts with a tilde as a
    // path of its own, leading to a home folder instead of into this one.
    for (const auto* name : { "~", "~.prel", "~root" })
        juce::File (folder.getFullPathName() + "/" + name).replaceWithText ("x");

    for (const auto& file : KvFolderWalk::filesIn (folder))
    {
        EXPECT_EQ (file.getParentDirectory(), folder) << file.getFullPathName();
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
    }
    // The loop above would also pass on an empty list, so the count is checked separately.
    EXPECT_EQ (KvFolderWalk::filesIn (folder).size(), 3);
}

TEST (KvFolderWalk, TakesWhatTheOptionsAskForAndNeverFollowsALinkDown)
{
    const auto folder = VeltraTest::freshFolder ("WalkOptions");
    folder.getChildFile ("a.jpg").replaceWithText ("x");
    folder.getChildFile ("b.JPG").replaceWithText ("x");
    folder.getChildFile (".hidden.jpg").replaceWithText ("x");
    folder.getChildFile ("sub/c.jpg").create();
    folder.getChildFile ("sub/deeper/d.jpg").create();
    // "linked" leads to a folder and "link.jpg" to a file, so the links option is tried on both
    // kinds.
    folder.getChildFile ("sub").createSymbolicLink (folder.getChildFile ("linked"), true);
    folder.getChildFile ("a.jpg").createSymbolicLink (folder.getChildFile ("link.jpg"), true);

    struct Case { const char* what; bool files, folders, hidden, links, recursive; const char* wildcard; juce::StringArray expected; };
    // The options filter what is handed out, not where the walk goes: the recursive case leaves
    // folders off and its wildcard does not match "sub", yet the files below are found. They
    // appear once, with no "linked/c.jpg", since the link is not entered. "b.JPG" does not match
    // "*.jpg". The order of each list is compared as well.
    const Case cases[] {
        { "files",            true,  false, true,  true,  false, "*",     { ".hidden.jpg", "a.jpg", "b.JPG", "link.jpg" } },
        { "case-sensitive",   true,  false, true,  true,  false, "*.jpg", { ".hidden.jpg", "a.jpg", "link.jpg" } },
        { "no hidden",        true,  false, false, true,  false, "*",     { "a.jpg", "b.JPG", "link.jpg" } },
        { "no links",         true,  true,  false, false, false, "*",     { "a.jpg", "b.JPG", "sub" } },
        { "folders",          false, true,  true,  true,  false, "*",     { "linked", "sub" } },
        { "recursive",        true,  false, false, true,  true,  "*.jpg", { "a.jpg", "link.jpg", "sub/c.jpg", "sub/deeper/d.jpg" } },
    };

    for (const auto& c : cases)
    {
        KvFolderWalk::Options options;
        options.files = c.files;
        options.folders = c.folders;
        options.hidden = c.hidden;
        options.links = c.links;
        options.recursive = c.recursive;
        options.wildcard = c.wildcard;
        EXPECT_EQ (namesOf (KvFolderWalk::list (folder, options), folder), c.expected) << c.what;
    }

    // The walk stops when asked, and says when the folder cannot be opened.
    int visited = 0;
    // The callback returns false on the second entry, which ends the walk at 2. Stopping early
    // still counts as success; only the folder that cannot be opened gives false.
    EXPECT_TRUE (KvFolderWalk::forEach (folder, {}, [&visited] (const KvFolderWalk::Entry&) { return ++visited < 2; }));
    EXPECT_EQ (visited, 2);
    EXPECT_FALSE (KvFolderWalk::forEach (folder.getChildFile ("missing"), {}, [] (const KvFolderWalk::Entry&) { return true; }));
}
