/*
 * Tests the save call-out and the news panel in the main window, with files kept in a scratch
 * folder and outward actions caught by recorders. The fixture opens the window and waits for the
 * start-up slides to end, so that each test begins on a settled window. The first test follows a
 * list of applications from the search into the call-out and from a chosen menu id to the launch,
 * then takes the support and newsletter items. The second raises the stored save count step by
 * step until a new document brings up a stored reminder.
 */
#include "app/MainWindowTestSupport.h"

#include "foundation/KvPropertySet.h"
#include "platform/KvWebFetch.h"
#include "platform/RecordingAppLauncher.h"
#include "platform/RecordingDesktopOpener.h"
#include "platform/ui/KvAdvertisementClass.h"
#include "platform/ui/KvEmailSignupDialog.h"
#include "platform/ui/KvProShareSendToAppController.h"
#include "widgets/popups/KvCallOutBox.h"
#include "widgets/scroller/KvScroller.h"
#include "widgets/share/KvProShareController.h"

namespace
{
    using namespace AppWindowTest;
    using App = KvProShareApplicationFinder::Application;

    juce::Image appIcon (juce::Colour colour)
    {
        // Cleared to transparent, so the margin of 4 pixels around the 40 pixel square (4 + 40 + 4
        // = 48) stays see-through.
        juce::Image image (juce::Image::ARGB, 48, 48, true);
        juce::Graphics g (image);
        g.setColour (colour);
        g.fillRoundedRectangle (4.0f, 4.0f, 40.0f, 40.0f, 9.0f);
        return image;
    }

    class ShareWindowTest : public MainWindowTest
    {
    protected:
        void SetUp() override
        {
            MainWindowTest::SetUp();
            // createTempFile only picks an unused name; the folder itself is made by the next
            // line.
            scratch = juce::File::createTempFile ("share-window");
            scratch.createDirectory();
            open();
            window->setSize (1280, 800);
            component().appHasStarted();
            // A failed assertion in SetUp keeps the test body from running, so no test works on a
            // window still showing its slides.
            ASSERT_TRUE (runUntil ([this] { return startUpSlidesEnded (component()); }, 20000)) << "the start-up slides never ended";
        }

        void TearDown() override
        {
            MainWindowTest::TearDown();
            scratch.deleteRecursively();
            // The server is a setting shared by the whole process, and one test changes it;
            // without this line the tests after it would inherit the change.
            KvWebFetch::setMakerServer ("https://www.quorvane.com");
        }

        juce::Image windowShot() { return window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f); }

        juce::File scratch;
    };
}

TEST_F (ShareWindowTest, TheSaveCallOutSendsThePictureToAnApplicationAndReachesNewsletterAndSupport)
{
    auto& main = component();
    newProject();
    // The picture sent later takes its name from this path: Beach.jpg here becomes Beach.png in
    // the pictures folder. The test never writes Beach.jpg itself.
    main.getSettings().setValue ("ImagePath", scratch.getChildFile ("Beach.jpg").getFullPathName());

    // Icons are files, as the entries name them.
    const auto iconFile = [this] (const char* name, juce::Colour colour)
    {
        const auto file = scratch.getChildFile (name);
        juce::FileOutputStream out (file);
        // The stream closes when the lambda returns, so the icon is complete on disk before the
        // search starts.
        juce::PNGImageFormat().writeImageToStream (appIcon (colour), out);
        return file.getFullPathName();
    };
    // The third application has no icon and must be listed all the same.
    const std::vector<App> apps = { { "org.viewer.desktop", "Picture Viewer", iconFile ("v.png", juce::Colours::skyblue) },
                                    { "com.quorvane.Alpha.desktop", "Quorvane Alpha", iconFile ("a.png", juce::Colours::orange) },
                                    { "com.quorvane.Beta.desktop", "Quorvane Beta", {} } };
    // The finder is replaced by this fixed list, so the result does not depend on the programs
    // installed on the machine. The lambda holds its own copy of the list.
    main.createSendToController ([apps] { return apps; });
    auto* sendTo = main.getSendToController();
    // The search has to end before the call-out opens, so that the list is built with the
    // applications in it.
    ASSERT_TRUE (runUntil ([sendTo] { return sendTo->isSearchFinished(); }, 20000));
    // Sent pictures go to the scratch folder, where TearDown removes them.
    sendTo->picturesFolder = scratch.getChildFile ("Pictures");

    auto* save = dynamic_cast<juce::Button*> (main.findLayoutPart ("savePhotoButton"));
    ASSERT_NE (save, nullptr);
    save->triggerClick();
    ASSERT_TRUE (runUntil ([&main] { return main.getSaveCallOut() != nullptr && main.getSaveCallOut()->isShowing(); }, 20000));

    auto* list = main.getShareController();
    const auto entries = list->getEntries();
    ASSERT_GE (entries.size(), 4u);
    // The title and the three applications are the last four entries; the size check above keeps
    // end() - 4 inside the list.
    const auto tail = std::vector<KvProShareController::Entry> (entries.end() - 4, entries.end());
    EXPECT_TRUE (tail[0].isTitle);
    EXPECT_EQ (tail[0].text, "Send To...");
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (tail[(size_t) i + 1].text, apps[(size_t) i].name);
        // Ids count up from 100 in list order, so 101, chosen below, is the second application.
        EXPECT_EQ (tail[(size_t) i + 1].id, 100 + i);
    }
    // The list is as tall as its content up to 450 pixels and scrolls beyond that.
    EXPECT_EQ (list->getHeight(), juce::jmin (450, list->getContentHeight()));
    EXPECT_TRUE (list->getScroller()->canScrollVertically()) << "the list is longer than the pop-over";

    // Scrolled to its end, as the user sees the "Send To..." section.
    list->getScroller()->setViewPosition (0, list->getContentHeight());
    runFor (50);
    keepShot (windowShot(), "i76-share-popover-send-to");

    // The recorder is not handed to anything: while it exists, launches land in its list.
    RecordingAppLauncher launcher;
    main.menuItemChosen (101);
    // Choosing an application also closes the call-out.
    EXPECT_EQ (main.getSaveCallOut(), nullptr);
    ASSERT_EQ (launcher.launches.size(), 1u);
    EXPECT_EQ (launcher.launches[0].first, "com.quorvane.Alpha.desktop");
    EXPECT_EQ (launcher.launches[0].second, scratch.getChildFile ("Pictures/Quorvane/Beach.png"));
    EXPECT_TRUE (launcher.launches[0].second.existsAsFile());

    // The support mail names the machine; nothing opens a real mail program here.
    RecordingDesktopOpener desktop;
    main.menuItemChosen (GenericAppComponentLayers::supportItem);
    ASSERT_EQ (desktop.opened.size(), 1);
    EXPECT_TRUE (desktop.opened[0].startsWith ("mailto:support@quorvane.com?subject="));
    // The mail target is percent-encoded, so it is decoded before the plain text is looked for.
    EXPECT_TRUE (juce::URL::removeEscapeChars (desktop.opened[0]).contains ("Computer: " + hardwareModelName()));
    EXPECT_TRUE (KvDesktopOpener::isAcceptableTarget (desktop.opened[0]));

    // The newsletter item drops the sign-up dialog from the top edge.
    main.menuItemChosen (GenericAppComponentLayers::newsletterItem);
    // A safe pointer turns null when its component is deleted, which is how the last wait sees
    // that the dialog is gone. A plain pointer would be left dangling.
    juce::Component::SafePointer<juce::Component> dialog;
    for (auto* child : main.getChildren())
        if (child->getName() == "EmailSignup")
            dialog = child;
    ASSERT_NE (dialog, nullptr);
    auto* signup = dynamic_cast<KvEmailSignupDialog*> (dialog.getComponent());
    ASSERT_TRUE (runUntil ([signup] { return ! signup->isSliding(); }, 20000));
    // At rest the dialog's top lies 25 pixels above the edge of the main component, so the
    // position is checked only after the slide.
    EXPECT_EQ (signup->getY(), -25);
    signup->getAddressBox()->setText ("maker@example.com", false);
    runFor (50);
    keepShot (windowShot(), "i76-newsletter-dialog-window");
    // The key goes straight to the dialog, so the test needs no keyboard focus.
    signup->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (runUntil ([&dialog] { return dialog == nullptr; }, 20000));
}

TEST_F (ShareWindowTest, NewsShowsWhenADocumentStartsAfterMoreThanFiveSaves)
{
    auto& main = component();
    auto* news = main.getNewsPanel();
    ASSERT_NE (news, nullptr);
    EXPECT_EQ (news->getParentComponent(), &main);
    // The panel is a child from the start but takes up no room until there is news.
    EXPECT_TRUE (news->getBounds().isEmpty());

    // A stored reminder: no server is needed, and none is reachable.
    KvWebFetch::setMakerServer ("http://127.0.0.1:9");
    news->applicationFolder = scratch;
    const auto reminders = scratch.getChildFile ("RemindNotifications");
    reminders.createDirectory();
    KvPropertySet description;
    description.setValue ("notificationID", "summer");
    description.setValue ("navigateToURL", "https://www.quorvane.com/summer");
    // A reminder is a pair of files with the same base name, a description and a picture. Both
    // must be complete before a new document looks for them, so the picture's stream is closed by
    // its block.
    description.createXml()->writeTo (reminders.getChildFile ("summer.quorNotification"));
    {
        juce::Image picture (juce::Image::ARGB, 1024, 512, true);
        juce::Graphics g (picture);
        g.setGradientFill (juce::ColourGradient (juce::Colour (79, 195, 212), 0, 0, juce::Colour (40, 60, 120), 1024, 512, false));
        g.fillAll();
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (96.0f, juce::Font::bold));
        g.drawText ("Summer News", picture.getBounds(), juce::Justification::centred);
        juce::FileOutputStream out (reminders.getChildFile ("summer.quorPicture"));
        juce::PNGImageFormat().writeImageToStream (picture, out);
    }

    // A null count leaves the setting unwritten, as before the first save.
    struct Case { const char* count; bool shows; };
    // The order matters: the cases share one window, and the callout brought up by the last one is
    // used after the loop. Five saves are not enough; six are the first that count as more than
    // five.
    for (const auto& c : { Case { nullptr, false }, Case { "5", false }, Case { "6", true } })
    {
        if (c.count != nullptr)
            main.getSettings().setValue (GenericAppComponentLayers::saveCountKey, c.count);
        newProject();

        // A stored reminder shows by a message of its own; below the count nothing is checked.
        if (c.shows)
            runUntil ([news] { return news->getCallout() != nullptr; }, 20000);
        else
            runFor (50);

        EXPECT_EQ (news->getCallout() != nullptr, c.shows) << (c.count != nullptr ? c.count : "none");
        EXPECT_EQ (news->getCurrent() != nullptr, c.shows) << "no check below the count";
    }

    ASSERT_NE (news->getCallout(), nullptr);
    EXPECT_EQ (news->getCalloutContent()->getWidth(), 513);
    // The stored picture is used up by being shown.
    EXPECT_FALSE (reminders.getChildFile ("summer.quorPicture").exists());
    runFor (50);
    keepShot (windowShot(), "i76-news-callout");

    RecordingDesktopOpener desktop;
    WidgetTest::clickButton (*news->getCurrent()->button);
    // The click's effects are checked only once the callout has gone: the page opened, the
    // reminder noted as seen and no modal state left behind.
    runUntil ([news] { return news->getCallout() == nullptr; }, 20000);
    EXPECT_EQ (desktop.opened, juce::StringArray ("https://www.quorvane.com/summer"));
    EXPECT_TRUE (KvNotificationSeenList::isSeen (news->seenListFile(), "summer"));
    EXPECT_FALSE (main.isModalActive());
}
