/*
 * Checks how the user's documents folder is found and where file choosers start. The first test
 * gives the text of user-dirs.dirs straight to the parser. The second writes that file under its
 * own XDG_CONFIG_HOME and follows the order of choice: the last folder used, the folder the file
 * names, Documents in the home folder, then the home folder itself. A folder that does not exist
 * is passed over for the next one.
 */
#include "platform/KvUserFolders.h"
#include "support/VeltraFuzzReplay.h"
#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

int veltraFuzzPlatformUserDirs (const std::uint8_t* data, std::size_t size);

TEST (KvUserFolders, TheDocumentsLineIsReadWithoutAShell)
{
    // The parser only works on text, so neither this folder nor the paths in the table have to
    // exist.
    const juce::File home ("/home/maker");

    struct Case { const char* text; juce::File expected; };
    // The value has to stand in double quotes and begin with $HOME or a slash; anything else gives
    // an empty File. Spaces around the key and the equals sign are allowed, but a longer key such
    // as XDG_DOCUMENTS_DIRS does not match. A command in the value is never run, only turned down
    // as text.
    const Case cases[] = {
        { "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"",                             home.getChildFile ("Documents") },
        { "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"", home.getChildFile ("Papers") },
        { "  XDG_DOCUMENTS_DIR = \"/data/papers\"  ",                           juce::File ("/data/papers") },
        { "XDG_DOCUMENTS_DIR=\"$HOME\"",                                        home },
        { "# XDG_DOCUMENTS_DIR=\"$HOME/Old\"",                                  {} },
        { "XDG_DOCUMENTS_DIR=$HOME/Documents",                                 {} },
        { "XDG_DOCUMENTS_DIR=\"~/Documents\"",                                  {} },
        { "XDG_DOCUMENTS_DIR=\"$(touch /tmp/x)\"",                              {} },
        { "XDG_DOCUMENTS_DIR=\"papers\"",                                       {} },
        { "XDG_DOCUMENTS_DIRS=\"/data/papers\"",                                {} },
        { "XDG_DOCUMENTS_DIR=\"",                                               {} },
        { "",                                                                   {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (KvUserFolders::documentsFromUserDirs (c.text, home), c.expected) << c.text;

    // The sample puts another key first, so the reader has to pass one line before it meets the
    // one it wants.
    const juce::String seed ("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    VeltraTest::offerFuzzSeed ("platform_user_dirs", veltraFuzzPlatformUserDirs, "user-dirs.dirs",
                               juce::MemoryBlock (seed.toRawUTF8(), seed.getNumBytesAsUTF8()));
}

TEST (KvUserFolders, ChoosersStartInTheLastFolderElseTheDocumentsFolderThatExists)
{
    const auto root = VeltraTest::freshFolder ("user-folders");
    const auto papers = root.getChildFile ("Papers");
    ASSERT_TRUE (papers.createDirectory().wasOk());
    const auto config = root.getChildFile ("config");
    ASSERT_TRUE (config.createDirectory().wasOk());
    ::setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // The answer depends on the account running the test, so the expected folder is worked out
    // here by the same rule.
    const auto withoutTheDesktops = home.getChildFile ("Documents").isDirectory() ? home.getChildFile ("Documents") : home;

    // The desktop's folder when it exists; never one that does not.
    ASSERT_TRUE (config.getChildFile ("user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"" + papers.getFullPathName() + "\"\n"));
    EXPECT_EQ (KvUserFolders::documents(), papers);

    ASSERT_TRUE (config.getChildFile ("user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"" + root.getChildFile ("gone").getFullPathName() + "\"\n"));
    EXPECT_EQ (KvUserFolders::documents(), withoutTheDesktops);
    EXPECT_TRUE (KvUserFolders::documents().isDirectory());

    ASSERT_TRUE (config.getChildFile ("user-dirs.dirs").deleteFile());
    // A missing file gives the same answer as one that names a missing folder.
    EXPECT_EQ (KvUserFolders::documents(), withoutTheDesktops);

    // The last folder used comes first, while it exists.
    ASSERT_TRUE (config.getChildFile ("user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"" + papers.getFullPathName() + "\"\n"));
    EXPECT_EQ (KvUserFolders::chooserStart (root.getFullPathName()), root);
    EXPECT_EQ (KvUserFolders::chooserStart (root.getChildFile ("gone").getFullPathName()), papers);
    // A relative name is not taken as the last folder. The answer is the Papers folder because
    // user-dirs.dirs names it, not because the text matches.
    EXPECT_EQ (KvUserFolders::chooserStart ("Papers"), papers);
    EXPECT_EQ (KvUserFolders::chooserStart ({}), papers);

    ::unsetenv ("XDG_CONFIG_HOME");
}
