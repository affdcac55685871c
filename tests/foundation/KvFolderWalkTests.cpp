#include "foundation/KvFolderWalk.h"

#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>

namespace
{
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
    VeltraTest::ScopedBadlyNamedFile overlong (folder, "bad\xc0\xaf.txt");
    VeltraTest::ScopedBadlyNamedFile cutShort (folder, "cut\xe2\x82");
    ASSERT_TRUE (overlong.exists() && cutShort.exists());

    VeltraTest::LogCapture log;
    const auto files = KvFolderWalk::filesIn (folder);
    const auto lines = log.taken();

    EXPECT_EQ (namesOf (files, folder), juce::StringArray (accented, "good.txt"));
    EXPECT_EQ (lines.size(), 2) << lines.joinIntoString ("\n");
    for (const auto& line : lines)
        EXPECT_TRUE (line.startsWith ("Skipped a file whose name is not UTF-8: ")) << line;
}

TEST (KvFolderWalk, NamesStartingWithATildeStayInsideTheFolder)
{
    const auto folder = VeltraTest::freshFolder ("WalkTilde");
    for (const auto* name : { "~", "~.prel", "~root" })
        juce::File (folder.getFullPathName() + "/" + name).replaceWithText ("x");

    for (const auto& file : KvFolderWalk::filesIn (folder))
    {
        EXPECT_EQ (file.getParentDirectory(), folder) << file.getFullPathName();
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
    }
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
    folder.getChildFile ("sub").createSymbolicLink (folder.getChildFile ("linked"), true);
    folder.getChildFile ("a.jpg").createSymbolicLink (folder.getChildFile ("link.jpg"), true);

    struct Case { const char* what; bool files, folders, hidden, links, recursive; const char* wildcard; juce::StringArray expected; };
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
    EXPECT_TRUE (KvFolderWalk::forEach (folder, {}, [&visited] (const KvFolderWalk::Entry&) { return ++visited < 2; }));
    EXPECT_EQ (visited, 2);
    EXPECT_FALSE (KvFolderWalk::forEach (folder.getChildFile ("missing"), {}, [] (const KvFolderWalk::Entry&) { return true; }));
}
