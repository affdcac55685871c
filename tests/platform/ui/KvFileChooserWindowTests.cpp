/*
 * Checks two path rules of the file chooser: which file a save writes for a typed name and
 * pattern, and where a chooser starts for a given initial path. Both are called as static
 * functions, so no window is opened.
 */
#include "platform/KvUserFolders.h"
#include "platform/ui/KvFileChooserWindow.h"
#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>

TEST (KvFileChooserWindow, ASaveWritesTheNameWithThePatternsExtension)
{
    const juce::File folder ("/data/boxes");

    struct Case { const char* typed; const char* pattern; const char* written; };
    // A single-extension pattern replaces a different extension or adds a missing one: Box.jpg
    // with *.png gives Box.png. The comparison ignores case, so Box.PNG keeps its spelling. A bare
    // * or an empty pattern changes nothing, and neither does a list that already holds the typed
    // extension.
    const Case cases[] = {
        { "Box.jpg",  "*.png",       "Box.png" },
        { "Box",      "*.png",       "Box.png" },
        { "Box.PNG",  "*.png",       "Box.PNG" },
        { "Box.jpg",  "*.vxp",       "Box.vxp" },
        { "Box.jpg",  "*",           "Box.jpg" },
        { "Box.jpg",  "",            "Box.jpg" },
        { "Box.jpg",  "*.png;*.jpg", "Box.jpg" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (KvFileChooserWindow::fileToWrite (folder.getChildFile (c.typed), c.pattern), folder.getChildFile (c.written))
            << c.typed << " with " << c.pattern;

    // No file stays no file; the pattern does not turn it into a bare ".png".
    EXPECT_EQ (KvFileChooserWindow::fileToWrite ({}, "*.png"), juce::File());
}

TEST (KvFileChooserWindow, AChooserNeverStartsInAFolderThatDoesNotExist)
{
    using Mode = KvFileChooserWindow::Mode;
    const auto folder = VeltraTest::freshFolder ("chooser-start");
    // Only a path: the test never creates this folder.
    const auto gone = folder.getChildFile ("gone");
    const auto documents = KvUserFolders::documents();
    ASSERT_TRUE (documents.isDirectory());

    struct Case { Mode mode; juce::File initial; juce::File start; };
    // In open mode the initial path is itself the folder that must exist. In both save modes the
    // parent is what counts, as the target may not exist yet. When the parent is missing, the last
    // name is carried over to the documents folder.
    const Case cases[] = {
        { Mode::open,       folder,                                folder },
        { Mode::open,       gone,                                  documents },
        { Mode::open,       {},                                    documents },
        { Mode::save,       folder.getChildFile ("Untitled.vxp"),  folder.getChildFile ("Untitled.vxp") },
        { Mode::save,       gone.getChildFile ("Untitled.vxp"),    documents.getChildFile ("Untitled.vxp") },
        { Mode::saveFolder, folder.getChildFile ("Card Export"),   folder.getChildFile ("Card Export") },
        { Mode::saveFolder, gone.getChildFile ("Card Export"),     documents.getChildFile ("Card Export") },
    };

    for (const auto& c : cases)
        EXPECT_EQ (KvFileChooserWindow::startingPoint (c.mode, c.initial), c.start) << c.initial.getFullPathName();
}
