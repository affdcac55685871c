/*
 * Checks how the list of applications to share with is built: the picture viewer first, then the
 * maker's applications sorted by name, without this program itself. One test gives the choosing
 * rule hand-made candidates. Another writes desktop entries, icons and a default viewer into a
 * temporary XDG tree and looks them up through GIO, so the environment has to be in place before
 * that lookup. The last one checks the machine's name.
 */
#include "platform/KvProShareApplicationFinder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    using App = KvProShareApplicationFinder::Application;

    // Reduces the list to its ids, so that one comparison checks both the content and the order.
    juce::StringArray ids (const std::vector<App>& apps)
    {
        juce::StringArray result;
        for (const auto& app : apps)
            result.add (app.id);
        return result;
    }

    // GIO leaves out entries whose program it cannot find, so Exec names a program that is
    // normally installed. The extra text goes in as it is, so each of its lines has to bring its
    // own line end.
    void writeEntry (const juce::File& folder, const juce::String& id, const juce::String& name, const juce::String& extra = {})
    {
        folder.createDirectory();
        folder.getChildFile (id).replaceWithText ("[Desktop Entry]\nType=Application\nName=" + name
                                                  + "\nExec=/bin/true %f\n" + extra);
    }

    // Missing parent folders are made first, which the deep icon theme path needs. The stream
    // closes on return, so the whole picture is on disk before anything looks for it.
    void writePng (const juce::File& file, int side)
    {
        file.getParentDirectory().createDirectory();
        juce::Image image (juce::Image::ARGB, side, side, true);
        image.clear (image.getBounds(), juce::Colours::red);
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

TEST (KvProShareApplicationFinder, ListsTheViewerThenTheMakersApplicationsByName)
{
    const App viewer { "org.viewer.desktop", "Viewer", {} };
    // The order is mixed on purpose, and the ids differ in case. The own entry is spelled
    // com.Quorvane here and is still left out, although the identifier passed in is spelled
    // com.quorvane and has no .desktop ending.
    const std::vector<App> candidates = {
        { "com.quorvane.Zeta.desktop", "Zeta", {} },
        { "com.Quorvane.VeltraStudio.desktop", "Quor Veltra Studio", {} },
        { "com.quorvane.Beta.desktop", "Beta", {} },
        { "com.quorvane.alpha.desktop", "Alpha", {} },
        { "org.other.desktop", "Other", {} },
        { "com.quorvane.AlphaCopy.desktop", "Alpha", {}, 1 },   // a system entry: the user's wins
        { "org.quorvaneviewer.desktop", "Viewer", {} },
    };

    struct Case { const App* viewer; juce::StringArray expected; };
    // Sorting ignores case, so alpha comes before Beta. Without a viewer,
    // org.quorvaneviewer.desktop is listed by its name between Beta and Zeta; with a viewer that
    // is also called "Viewer" it drops out.
    const Case cases[] = {
        { &viewer, { "org.viewer.desktop", "com.quorvane.alpha.desktop", "com.quorvane.Beta.desktop", "com.quorvane.Zeta.desktop" } },
        { nullptr, { "com.quorvane.alpha.desktop", "com.quorvane.Beta.desktop", "org.quorvaneviewer.desktop", "com.quorvane.Zeta.desktop" } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ids (KvProShareApplicationFinder::chooseApplications (c.viewer, candidates, "com.quorvane.VeltraStudio")), c.expected);

    // Our own entry as the picture viewer is not listed either.
    const App ownViewer { "com.quorvane.VeltraStudio.desktop", "Quor Veltra Studio", {} };
    // Here the identifier carries the .desktop ending; both spellings have to match the own entry.
    EXPECT_EQ (KvProShareApplicationFinder::chooseApplications (&ownViewer, {}, "com.quorvane.VeltraStudio.desktop").size(), 0u);
}

TEST (KvProShareApplicationFinder, FindsInstalledEntriesThroughGio)
{
    const auto root = juce::File::createTempFile ("xdg");
    const auto home = root.getChildFile ("home"), system = root.getChildFile ("system"), config = root.getChildFile ("config");
    const auto apps = home.getChildFile ("applications");

    // This icon is given by its theme name and has to be found under hicolor, while Alpha below
    // gives an absolute path and Beta has no icon at all.
    writeEntry (apps, "viewer.desktop", "Picture Viewer", "MimeType=image/png;\nIcon=viewer\n");
    writePng (home.getChildFile ("icons/hicolor/48x48/apps/viewer.png"), 48);
    writeEntry (apps, "com.quorvane.Beta.desktop", "Beta");
    writePng (root.getChildFile ("alpha.png"), 32);
    writeEntry (apps, "com.quorvane.Alpha.desktop", "Alpha", "Icon=" + root.getChildFile ("alpha.png").getFullPathName() + "\n");
    writeEntry (apps, "com.quorvane.VeltraStudio.desktop", "Quor Veltra Studio");
    writeEntry (apps, "org.unrelated.desktop", "Unrelated");
    // It has the same name as the user's Alpha, so it must not appear in the result.
    writeEntry (system.getChildFile ("applications"), "com.quorvane.AlphaCopy.desktop", "Alpha");
    config.createDirectory();
    config.getChildFile ("mimeapps.list").replaceWithText ("[Default Applications]\nimage/png=viewer.desktop\n");

    // GIO reads these once, at its first use in the process.
    setenv ("XDG_DATA_HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_DIRS", system.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_DIRS", config.getFullPathName().toRawUTF8(), 1);
    // The current desktop can bring in its own list of default applications, which could override
    // the one written above.
    unsetenv ("XDG_CURRENT_DESKTOP");

    const auto found = KvProShareApplicationFinder::findApplications ("com.quorvane.VeltraStudio");
    EXPECT_EQ (ids (found).joinIntoString (" "), "viewer.desktop com.quorvane.Alpha.desktop com.quorvane.Beta.desktop");

    // Stops here when the count is wrong, since the lines below index the first three entries.
    ASSERT_EQ (found.size(), 3u);
    EXPECT_EQ (found[0].name, "Picture Viewer");
    EXPECT_EQ (found[0].iconPath, home.getChildFile ("icons/hicolor/48x48/apps/viewer.png").getFullPathName());
    EXPECT_EQ (found[1].iconPath, root.getChildFile ("alpha.png").getFullPathName());
    EXPECT_TRUE (found[2].iconPath.isEmpty());

    EXPECT_EQ (KvProShareApplicationFinder::loadIcon (found[0].iconPath).getWidth(), 48);
    // An empty path and a relative one both give an invalid image.
    EXPECT_FALSE (KvProShareApplicationFinder::loadIcon (found[2].iconPath).isValid());
    EXPECT_FALSE (KvProShareApplicationFinder::loadIcon ("relative.png").isValid());

    root.deleteRecursively();
}

TEST (KvProShareApplicationFinder, NamesTheMachineForTheSupportMail)
{
    const auto name = hardwareModelName();
    EXPECT_TRUE (name.isNotEmpty());
    // The name has to stay on one line, so neither kind of line break may occur in it.
    EXPECT_FALSE (name.containsAnyOf ("\r\n"));
}
