/*
 * Exercises the controller that finds applications and sends them the current picture. It calls a
 * finder function given to it, publishes paths, names and icons together, and later maps an id to
 * a list entry. A send asks the host for a base name and a rendered picture, writes a new PNG
 * below the pictures folder and launches the application with that file. The fixture replaces the
 * host, the finder's answer, the launcher and the folder, so tests can read the results from the
 * recorded launches and failures.
 */
#include "foundation/KvImageRgbaBytes.h"
#include "platform/ui/KvProShareSendToAppController.h"
#include "widgets/WidgetTestSupport.h"

#include "platform/RecordingAppLauncher.h"

#include <gtest/gtest.h>

namespace
{
    using App = KvProShareApplicationFinder::Application;

    struct FakeHost : KvSendToHost
    {
        KvRetained<KvImageRgbaBytes> renderForSending() override
        {
            // Counted before the picture check, so a render that yields nothing counts too. A
            // count of zero therefore proves that the host was not asked at all.
            ++renders;
            if (! hasPicture)
                return {};
            auto picture = KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (20, 10));
            picture->fill (0xff0000ffu);
            return picture;
        }

        juce::String sendBaseName() override                { return baseName; }
        void sendFailed (const juce::String& message) override { failures.add (message); }

        juce::String baseName { "Beach" };
        bool hasPicture = true;
        int renders = 0;
        juce::StringArray failures;
    };

    // Covers three icon situations: a file that exists, no path, and a path to nothing. The order
    // matters, because the entries are addressed as 100, 101 and 102.
    std::vector<App> threeApplications (const juce::File& iconFile)
    {
        return { { "viewer.desktop", "Picture Viewer", iconFile.getFullPathName() },
                 { "com.quorvane.Alpha.desktop", "Alpha", {} },
                 { "com.quorvane.Beta.desktop", "Beta", "/no/such/icon.png" } };
    }

    struct SendTo : ::testing::Test
    {
        void SetUp() override
        {
            root = juce::File::createTempFile ("sendto");
            root.createDirectory();
            iconFile = root.getChildFile ("viewer.png");
            juce::Image icon (juce::Image::ARGB, 32, 32, true);
            icon.clear (icon.getBounds(), juce::Colours::green);
            // The stream closes at the end of SetUp, so the icon file is complete before a
            // controller searches.
            juce::FileOutputStream out (iconFile);
            juce::PNGImageFormat().writeImageToStream (icon, out);
        }

        void TearDown() override { root.deleteRecursively(); }

        // The finder holds its own copy of the list, as it may run after this function has
        // returned. Sending to a folder below root keeps the test files out of the user's own
        // pictures, and TearDown removes them.
        std::unique_ptr<KvProShareSendToAppController> makeController()
        {
            const auto apps = threeApplications (iconFile);
            auto controller = std::make_unique<KvProShareSendToAppController> (&host, "com.quorvane.VeltraStudio",
                                                                               [apps] { return apps; });
            controller->picturesFolder = root.getChildFile ("Pictures");
            return controller;
        }

        juce::File root, iconFile;
        // Controllers keep a pointer to this host. They are locals of the test bodies and so are
        // destroyed before it.
        FakeHost host;
        RecordingAppLauncher launcher;
    };
}

TEST_F (SendTo, PublishesTheFoundApplicationsWithTheirIconsAllAtOnce)
{
    auto controller = makeController();
    bool told = false;
    controller->onApplicationsFound = [&told] { told = true; };

    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return controller->isSearchFinished(); }));
    EXPECT_TRUE (told);
    EXPECT_EQ (controller->getApplicationPaths(),
               juce::StringArray ({ "viewer.desktop", "com.quorvane.Alpha.desktop", "com.quorvane.Beta.desktop" }));
    EXPECT_EQ (controller->getApplicationNames(), juce::StringArray ({ "Picture Viewer", "Alpha", "Beta" }));
    // The icon comes back at the 32 pixel width of the file written in SetUp. A path to a missing
    // file and an unknown application both give an invalid image rather than an error.
    EXPECT_EQ (controller->iconForApplication ("viewer.desktop").getWidth(), 32);
    EXPECT_FALSE (controller->iconForApplication ("com.quorvane.Beta.desktop").isValid());
    EXPECT_FALSE (controller->iconForApplication ("unknown").isValid());
}

TEST_F (SendTo, WritesANewFileEachTimeAndOpensItInTheChosenApplication)
{
    auto controller = makeController();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return controller->isSearchFinished(); }));
    const auto folder = root.getChildFile ("Pictures/Quorvane");
    // Neither Pictures nor Quorvane exists yet, so the first send has to create both.
    ASSERT_FALSE (folder.exists());

    // An id is 100 plus the position in the list: 100 is Picture Viewer and 102 is Beta.
    EXPECT_TRUE (controller->sendToApplication (100));
    EXPECT_TRUE (controller->sendToApplication (100));
    host.baseName = {};
    EXPECT_TRUE (controller->sendToApplication (102));

    ASSERT_EQ (launcher.launches.size(), 3u);
    EXPECT_EQ (launcher.launches[0].first, "viewer.desktop");
    EXPECT_EQ (launcher.launches[0].second, folder.getChildFile ("Beach.png"));
    // The second send finds Beach.png taken and adds a number, so the file already handed to an
    // application is not overwritten.
    EXPECT_EQ (launcher.launches[1].second, folder.getChildFile ("Beach(1).png"));
    EXPECT_EQ (launcher.launches[2].first, "com.quorvane.Beta.desktop");
    EXPECT_EQ (launcher.launches[2].second, folder.getChildFile ("Untitled.png")) << "a project opened from no photo";

    // A name too long for a file is cut, its ending kept.
    host.baseName = juce::String::repeatedString ("x", 300);
    EXPECT_TRUE (controller->sendToApplication (101));
    ASSERT_EQ (launcher.launches.size(), 4u);
    // The limit is counted in UTF-8 bytes, not characters. Uncut, 300 letters plus ".png" would
    // make 304 bytes.
    EXPECT_LE (launcher.launches[3].second.getFileName().getNumBytesAsUTF8(), 255u);
    EXPECT_TRUE (launcher.launches[3].second.getFileName().startsWith ("xxxx"));
    EXPECT_TRUE (launcher.launches[3].second.hasFileExtension ("png"));

    // The files hold the rendered picture.
    const auto written = juce::ImageFileFormat::loadFrom (folder.getChildFile ("Beach(1).png"));
    ASSERT_TRUE (written.isValid());
    EXPECT_EQ (written.getWidth(), 20);
    EXPECT_TRUE (host.failures.isEmpty());
}

TEST_F (SendTo, IdsOutsideTheListAndFailedWritesOpenNothing)
{
    auto controller = makeController();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return controller->isSearchFinished(); }));

    // Three applications make 100 to 102 the valid range, so 99 and 103 lie just outside it. The
    // render count below shows that a bad id is turned away before any picture is made.
    for (int id : { 99, 103, 199, 200, -1 })
        EXPECT_FALSE (controller->sendToApplication (id)) << id;
    EXPECT_EQ (host.renders, 0);

    // The Pictures folder cannot hold a folder: a file stands in its way.
    root.getChildFile ("Pictures").replaceWithText ("not a folder");
    EXPECT_FALSE (controller->sendToApplication (101));
    EXPECT_EQ (host.failures.size(), 1);
    EXPECT_EQ (host.failures[0], KvProShareSendToAppController::writeFailedMessage);

    // The blocking file is removed as well, so that the missing picture is the only thing left to
    // fail. This too is reported to the host.
    host.hasPicture = false;
    root.getChildFile ("Pictures").deleteFile();
    EXPECT_FALSE (controller->sendToApplication (101));
    EXPECT_EQ (host.failures.size(), 2);
    EXPECT_TRUE (launcher.launches.empty());
}

TEST_F (SendTo, AControllerGoingDuringTheSearchIsNotTouchedAfterwards)
{
    // Holds the finder inside its search until it is set. It is atomic because the search, the
    // helper thread and the test all use it.
    std::atomic<bool> release { false };
    auto controller = std::make_unique<KvProShareSendToAppController> (&host, "own", [&release]
    {
        while (! release)
            juce::Thread::sleep (1);
        return std::vector<App> { { "a.desktop", "A", {} } };
    });

    // The release has to come from another thread, because the reset below blocks this one until
    // the search ends. That wait also keeps the flag alive until the helper has written to it.
    juce::Thread::launch ([&release] { juce::Thread::sleep (50); release = true; });
    controller.reset();
    EXPECT_TRUE (release.load()) << "the search was joined before the controller went";
    // Gives messages left over from the search a chance to arrive now that the controller is gone.
    WidgetTest::runLoop (20);
}
