/*
 * Checks the path of a news notification: a description is fetched, judged by its id and
 * blacklist, its picture is downloaded and shown in a call-out at the products button, and its id
 * is recorded once the call-out closes. The News fixture runs a fake server, makes it the maker's
 * server and gives the panel a temporary folder, so each test begins with nothing seen. Most tests
 * serve a description, call check, and then look at the call-out, the server's request counts and
 * the files. Reminders stored on disk take a shorter way that asks no server.
 */
#include "foundation/KvMemoryBlockText.h"
#include "foundation/KvPropertySet.h"
#include "laser/fakes/FakeFalcon.h"
#include "platform/KvWebFetch.h"
#include "platform/ui/KvAdvertisementClass.h"
#include "widgets/WidgetTestSupport.h"
#include "widgets/popups/KvCallOutBox.h"

#include <gtest/gtest.h>

namespace
{
    // The encoded PNG is returned in a string that carries its length, since the bytes may include
    // zeros. The lettering scales with the shorter side: 200x100 gives a font height of 25.
    std::string pngBytes (int width, int height, juce::Colour colour = juce::Colours::orange)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        image.clear (image.getBounds(), colour);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font ((float) juce::jmin (width, height) / 4.0f, juce::Font::bold));
        g.drawText ("News", image.getBounds(), juce::Justification::centred);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
    }

    // Descriptions travel as the XML form of a property set, so the values are put through the
    // same class here. The length of the result is what the size limit test measures.
    std::string describe (const juce::StringPairArray& values)
    {
        KvPropertySet set;
        for (const auto& key : values.getAllKeys())
            set.setValue (key, values[key]);
        return set.createXml()->toString().toStdString();
    }

    // Takes the place of the real link handler: addresses are noted and no browser starts. The
    // identifier it gives is the one that blacklist entries are compared with.
    struct Links : KvAdvertisementCallback
    {
        void openLink (const juce::String& address) override { opened.add (address); }
        juce::String bundleIdentifier() override             { return "com.quorvane.VeltraStudio"; }
        juce::StringArray opened;
    };

    struct News : ::testing::Test
    {
        void SetUp() override
        {
            KvWebFetch::setMakerServer ("http://" + server.endpoint());
            folder = juce::File::createTempFile ("news");
            folder.createDirectory();

            main.setSize (1200, 800);
            // The panel is not handed the button. It has to find it among the components around
            // it, and this ID is what marks it.
            products.setComponentID ("productsButton");
            topBar.addAndMakeVisible (products);
            topBar.setBounds (0, 0, 1200, 34);
            products.setBounds (1074, 1, 50, 30);
            main.addAndMakeVisible (topBar);

            panel.linkHandler = &links;
            panel.applicationFolder = folder;
            main.addAndMakeVisible (panel);
        }

        void TearDown() override
        {
            // Closing comes first and its messages are run, because closing still writes the seen
            // list into the folder and may use the components. Only then is the panel taken out
            // and the folder deleted.
            panel.dismiss();
            WidgetTest::runPostedMessages();
            main.removeChildComponent (&panel);
            folder.deleteRecursively();
            // The server address is shared by the whole process, so it is put back for the tests
            // that follow.
            KvWebFetch::setMakerServer ("https://www.quorvane.com");
        }

        /** Serves a description naming the picture at /news.png. */
        void serve (const juce::String& id, const std::string& picture, const juce::String& blacklist = {})
        {
            juce::StringPairArray values;
            values.set ("notificationID", id);
            values.set ("imageURL", "http://" + server.endpoint() + "/news.png");
            values.set ("navigateToURL", "https://www.quorvane.com/news");
            values.set ("blacklist", blacklist);
            // Despite its name, the json reply is used here to carry XML and, below, raw PNG
            // bytes.
            server.setReply (KvAdvertisementClass::descriptionPath, FakeFalcon::Reply::json (describe (values)));
            server.setReply ("/news.png", FakeFalcon::Reply::json (picture));
        }

        /** Checks and waits for the fetch to end, and for a stored reminder's call-out that the
            check posted; answers whether a call-out shows. */
        bool check()
        {
            // The fetch runs in the background, so the loop has to turn until it ends. The posted
            // messages come after that, since a reminder's call-out is opened by one of them.
            panel.checkForNotifications();
            WidgetTest::runLoopUntil ([this] { return ! panel.isFetching(); });
            WidgetTest::runPostedMessages();
            return panel.getCallout() != nullptr;
        }

        FakeFalcon server;
        WidgetTest::FakeHost host;
        Links links;
        juce::Component main, topBar;
        juce::TextButton products;
        // Members are destroyed in reverse order, so the panel goes before its parent, the link
        // handler and the server it talks to.
        KvAdvertisementClass panel;
        juce::File folder;
    };
}

TEST_F (News, ShowsThePictureOnceInACallOutAtTheProductsButton)
{
    serve ("spring", pngBytes (1024, 512));
    ASSERT_TRUE (check());

    auto* content = panel.getCalloutContent();
    ASSERT_NE (content, nullptr);
    // The picture of 1024x512 is halved to 512x256 to fit the box, and the content is one pixel
    // larger each way.
    EXPECT_EQ (content->getWidth(), 513);
    EXPECT_EQ (content->getHeight(), 257);
    EXPECT_TRUE (panel.getCallout()->isCurrentlyModal());

    // The arrow points at the products button.
    const auto tip = panel.getCallout()->getArrowTip();
    // The bar sits at the origin, so the button's bounds also hold in the main component: the
    // middle is 1074 + 25 = 1099 and the bottom 1 + 30 = 31.
    EXPECT_NEAR (tip.x, (float) products.getBounds().getCentreX(), 1.0f);
    EXPECT_NEAR (tip.y, (float) products.getBottom(), 1.0f);

    // Draws a picture of the call-out for a person to look at; nothing below checks its pixels.
    // The bar and button are painted by hand because only the call-out itself is taken as a
    // snapshot.
    juce::Image shot (juce::Image::ARGB, 1200, 640, true);
    {
        juce::Graphics g (shot);
        g.fillAll (juce::Colour (52, 52, 52));
        g.setColour (juce::Colour (77, 77, 77));
        g.fillRect (topBar.getBounds());
        g.setColour (juce::Colours::white);
        g.drawText ("Products", products.getBounds(), juce::Justification::centred);
        auto* box = panel.getCallout();
        g.drawImageAt (box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f), box->getX(), box->getY());
    }
    WidgetTest::keepShot (shot, "i76-news-callout");

    // Closing it without a click records it: the next check downloads no picture.
    panel.getCallout()->inputAttemptWhenModal();
    // The call-out does not go away within that call, so the loop turns until it has.
    WidgetTest::runLoopUntil ([this] { return panel.getCallout() == nullptr; });
    EXPECT_EQ (panel.getCallout(), nullptr);
    EXPECT_EQ (panel.getCalloutContent(), nullptr);
    EXPECT_TRUE (folder.getChildFile ("Notifications/notification.plist").existsAsFile());

    // The server still offers the same description, but its id is now on the seen list, so the
    // picture count stays at 1.
    EXPECT_FALSE (check());
    EXPECT_EQ (server.countRequests ("/news.png"), 1);
    EXPECT_TRUE (links.opened.isEmpty());
}

TEST_F (News, PicturesFitA512Box)
{
    struct Case { int w, h, contentW, contentH; };
    // The longer side becomes 512 in each case, so the small 300x300 picture is enlarged.
    for (const auto& c : { Case { 1024, 512, 513, 257 }, Case { 512, 1024, 257, 513 }, Case { 300, 300, 513, 513 } })
    {
        const auto box = KvAdvertisementClass::pictureBox (c.w, c.h);
        EXPECT_EQ (box.getWidth() + 1, c.contentW) << c.w << " x " << c.h;
        EXPECT_EQ (box.getHeight() + 1, c.contentH) << c.w << " x " << c.h;
    }

    serve ("tall", pngBytes (512, 1024));
    ASSERT_TRUE (check());
    EXPECT_EQ (panel.getCalloutContent()->getBounds().getWidth(), 257);
    EXPECT_EQ (panel.getCalloutContent()->getBounds().getHeight(), 513);
}

TEST_F (News, AClickOpensTheLinkAndRecordsTheNotification)
{
    serve ("clicked", pngBytes (200, 100));
    ASSERT_TRUE (check());
    // The button belongs to the current notification, so this pointer must not be used once the
    // call-out has closed.
    auto* button = panel.getCurrent()->button.get();
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getName(), "mainImageButton");
    EXPECT_EQ (button->getBounds(), panel.getCalloutContent()->getLocalBounds());

    WidgetTest::clickButton (*button);
    WidgetTest::runLoopUntil ([this] { return panel.getCallout() == nullptr; });
    // The link is opened exactly once, and with the address from the description.
    EXPECT_EQ (links.opened, juce::StringArray ("https://www.quorvane.com/news"));
    EXPECT_TRUE (KvNotificationSeenList::isSeen (panel.seenListFile(), "clicked"));
}

TEST_F (News, SeenBlacklistedAndRefusedNotificationsShowNothing)
{
    // The expected number of picture requests tells the two kinds of refusal apart: 0 means the
    // description alone was enough to decide, 1 means the picture was asked for and then turned
    // down.
    struct Case { const char* what; juce::String id; std::string picture; juce::String blacklist; bool seen; bool shown; int pictureRequests; };
    const auto picture = pngBytes (64, 32);
    // Blacklist entries are split at commas, trimmed, and match any part of the identifier in any
    // case, so " QUORVANE.veltra " hits com.quorvane.VeltraStudio and "photos" does not. The
    // limits are inclusive: an id of 64 characters and a side of 4096 pixels still pass.
    const Case cases[] = {
        { "seen", "old", picture, {}, true, false, 0 },
        { "blacklisted", "b1", picture, "com.other,  QUORVANE.veltra ", false, false, 0 },
        { "other blacklist", "b2", picture, "com.other, photos", false, true, 1 },
        { "path in id", "../x", picture, {}, false, false, 0 },
        { "65 characters", juce::String::repeatedString ("a", 65), picture, {}, false, false, 0 },
        { "64 characters", juce::String::repeatedString ("b", 64), picture, {}, false, true, 1 },
        { "4097 px", "wide", pngBytes (4097, 8), {}, false, false, 1 },
        { "4096 px", "widest", pngBytes (4096, 8), {}, false, true, 1 },
        { "not a picture", "junk", "GIF89a-not-really", {}, false, false, 1 },
        { "over 8 MiB", "huge", std::string (KvNotificationDescription::maxPictureBytes + 1, 'x'), {}, false, false, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Without this, the ids recorded by one case would still be on the seen list in the next.
        folder.getChildFile ("Notifications").deleteRecursively();
        if (c.seen)
            KvNotificationSeenList::markSeen (panel.seenListFile(), c.id);

        // The server counts across all cases, so only the difference belongs to this one.
        const auto before = server.countRequests ("/news.png");
        serve (c.id, c.picture, c.blacklist);
        EXPECT_EQ (check(), c.shown);
        EXPECT_EQ (server.countRequests ("/news.png") - before, c.pictureRequests);
        // The call-out has to be gone before the next case, or check would report the old one as
        // shown.
        panel.dismiss();
        WidgetTest::runPostedMessages();
    }
}

TEST_F (News, DescriptionsAreReadUpTo64KiB)
{
    for (const size_t size : { KvNotificationDescription::maxDescriptionBytes, KvNotificationDescription::maxDescriptionBytes + 1 })
    {
        folder.getChildFile ("Notifications").deleteRecursively();
        juce::StringPairArray values;
        // The id differs with the size, so the second description cannot be mistaken for one
        // already seen.
        const auto id = "size" + juce::String ((int) size);
        values.set ("notificationID", id);
        values.set ("imageURL", "http://" + server.endpoint() + "/news.png");
        // The key is added empty first so that its markup is already in the measured length. Each
        // letter then adds one byte: if the base were 400 bytes and the size 65536, 65136 letters
        // would fill it up exactly.
        values.set ("padding", "");
        const auto base = describe (values).size();
        values.set ("padding", juce::String::repeatedString ("p", (int) (size - base)));
        const auto text = describe (values);
        ASSERT_EQ (text.size(), size);
        server.setReply (KvAdvertisementClass::descriptionPath, FakeFalcon::Reply::json (text));
        server.setReply ("/news.png", FakeFalcon::Reply::json (pngBytes (32, 32)));

        // Exactly the limit is shown, and one byte more shows nothing.
        EXPECT_EQ (check(), size == KvNotificationDescription::maxDescriptionBytes) << size;
        panel.dismiss();
        WidgetTest::runPostedMessages();
    }
}

TEST_F (News, ASecondCheckDuringAFetchChangesNothing)
{
    serve ("slow", pngBytes (64, 64));
    server.setReply (KvAdvertisementClass::descriptionPath,
                     FakeFalcon::Reply::json (describe ([] { juce::StringPairArray v; v.set ("notificationID", "slow");
                                                              // The picture address leads nowhere, which does not
                                                              // matter because this test only counts requests for
                                                              // the description.
                                                              v.set ("imageURL", "x"); return v; }()), 400));
    panel.checkForNotifications();
    // The check returns while its fetch is still running; were it already over, the second call
    // would prove nothing.
    ASSERT_TRUE (panel.isFetching());
    auto* first = panel.getCurrent();

    panel.checkForNotifications();
    // The same object is still current, so the second call neither replaced the notification nor
    // started another. The request count of 1 below confirms it.
    EXPECT_EQ (panel.getCurrent(), first);
    EXPECT_TRUE (WidgetTest::runLoopUntil ([this] { return ! panel.isFetching(); }));
    EXPECT_EQ (server.countRequests (KvAdvertisementClass::descriptionPath), 1);
}

TEST_F (News, AStoredReminderWinsAndIsConsumed)
{
    const auto reminders = folder.getChildFile ("RemindNotifications");
    reminders.createDirectory();
    juce::StringPairArray values;
    // A reminder is a pair of files named after its id, one with the description and one with the
    // picture. It has no imageURL because the picture is already on disk.
    values.set ("notificationID", "remind1");
    values.set ("navigateToURL", "https://www.quorvane.com/remind");
    reminders.getChildFile ("remind1.quorNotification").replaceWithText (juce::String (describe (values)));
    const auto picture = pngBytes (400, 200, juce::Colours::purple);
    reminders.getChildFile ("remind1.quorPicture").replaceWithData (picture.data(), picture.size());
    // The server has news ready as well, so an empty request log shows that the reminder was
    // preferred and not that there was nothing else to show.
    serve ("web", pngBytes (64, 64));

    ASSERT_TRUE (check());
    EXPECT_EQ (panel.getCurrent()->notificationID, "remind1");
    EXPECT_EQ (server.requests().size(), 0u) << "the web server was not asked";
    // Both files go as soon as the reminder is shown, while its id is only recorded as seen once
    // the call-out is dismissed below.
    EXPECT_FALSE (reminders.getChildFile ("remind1.quorNotification").exists());
    EXPECT_FALSE (reminders.getChildFile ("remind1.quorPicture").exists());

    panel.dismiss();
    WidgetTest::runPostedMessages();
    EXPECT_TRUE (KvNotificationSeenList::isSeen (panel.seenListFile(), "remind1"));

    // With the reminder gone, the next check asks the server.
    EXPECT_TRUE (check());
    EXPECT_EQ (panel.getCurrent()->notificationID, "web");
}
