/*
 * Drives the newsletter signup dialog against a local fake web server and checks what reaches that
 * server. The fixture points KvWebFetch at the fake before a dialog is made and supplies a 1000 by
 * 700 host window for it. A test opens a dialog, acts on it by key or button, waits until its
 * SafePointer turns null, and then reads the recorded requests. Closing and sending are separate
 * events, so tests that count requests also wait for submissions or for the request itself.
 */
#include "laser/fakes/FakeFalcon.h"
#include "platform/KvWebFetch.h"
#include "platform/ui/KvEmailSignupDialog.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    // Splits on the first "?" and then on the first "=" of a pair, so a value may itself hold "=".
    // A plus becomes a space before the escapes are decoded, so only a plus sent as %2B comes back
    // as a plus. A repeated key keeps its last value.
    juce::StringPairArray queryOf (const std::string& path)
    {
        juce::StringPairArray values;
        const auto query = juce::String (path).fromFirstOccurrenceOf ("?", false, false);
        for (const auto& pair : juce::StringArray::fromTokens (query, "&", {}))
            values.set (juce::URL::removeEscapeChars (pair.upToFirstOccurrenceOf ("=", false, false)),
                        juce::URL::removeEscapeChars (pair.fromFirstOccurrenceOf ("=", false, false).replaceCharacter ('+', ' ')));
        return values;
    }

    struct Signup : ::testing::Test
    {
        void SetUp() override
        {
            KvWebFetch::setMakerServer ("http://" + server.endpoint());
            host.main.setSize (1000, 700);
            host.main.setVisible (true);
        }

        void TearDown() override
        {
            // A send can outlive its dialog. Waiting here lets it finish while the fake server
            // still exists and before the address is put back.
            KvEmailSignupDialog::waitForSubmissions (10000);
            KvWebFetch::setMakerServer ("https://www.quorvane.com");
        }

        /** A dialog that has finished sliding down. */
        juce::Component::SafePointer<KvEmailSignupDialog> open()
        {
            juce::Component::SafePointer<KvEmailSignupDialog> dialog (new KvEmailSignupDialog());
            // The null check covers a dialog that goes away while the loop runs. The result of the
            // wait is dropped, so a caller that needs a dialog has to test the pointer itself.
            WidgetTest::runLoopUntil ([dialog] { return dialog == nullptr || ! dialog->isSliding(); });
            return dialog;
        }

        // Nothing in these tests deletes a dialog. The SafePointer turns null when the component
        // is destroyed, and that is the sign waited for here.
        bool waitGone (juce::Component::SafePointer<KvEmailSignupDialog>& dialog)
        {
            return WidgetTest::runLoopUntil ([&dialog] { return dialog == nullptr; });
        }

        int signupRequests() const
        {
            int count = 0;
            // Matches by prefix because the recorded path still carries the query string.
            for (const auto& r : server.requests())
                count += juce::String (r.path).startsWith (KvEmailSignupDialog::signupPath) ? 1 : 0;
            return count;
        }

        // Declared before the host, so the host is destroyed first and the server last.
        FakeFalcon server;
        WidgetTest::FakeHost host;
    };
}

TEST_F (Signup, SlidesDownAndSendsBothParametersOnReturn)
{
    auto dialog = open();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getParentComponent(), &host.main);
    // Centred across the host: (1000 - 300) / 2 = 350. It comes to rest with its top 25 pixels
    // above the window edge, so 175 of its 200 pixels show.
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (350, -25, 300, 200));
    EXPECT_EQ (dialog->getName(), "EmailSignup");
    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_EQ (dialog->getAddressBox()->getName(), "presetNameBox");
    // The pair is centred in the 300 pixel width: Cancel covers 74 to 145, OK covers 155 to 226,
    // with 10 between them and 74 left on either side.
    EXPECT_EQ (dialog->getOkButton()->getBounds(), juce::Rectangle<int> (155, 137, 71, 22));
    EXPECT_EQ (dialog->getCancelButton()->getBounds(), juce::Rectangle<int> (74, 137, 71, 22));

    juce::Image shot (juce::Image::ARGB, 300, 200, true);
    {
        // The inner block ends the Graphics before the image is stored, so its drawing is complete
        // by then.
        juce::Graphics g (shot);
        g.fillAll (juce::Colour (52, 52, 52));
        // This text serves the picture and is also the address that Return submits further down.
        dialog->getAddressBox()->setText ("maker+news@example.com", false);
        g.drawImageAt (WidgetTest::paint (*dialog), 0, 0);
    }
    WidgetTest::keepShot (shot, "i76-newsletter-dialog");

    const juce::String address = "maker+news@example.com";
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (waitGone (dialog));
    // The dialog closes without waiting for the reply, so the request list is read only after the
    // submission is done.
    KvEmailSignupDialog::waitForSubmissions (10000);

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (juce::String (requests[0].path).upToFirstOccurrenceOf ("?", false, false), KvEmailSignupDialog::signupPath);
    const auto query = queryOf (requests[0].path);
    EXPECT_EQ (query.getAllKeys(), juce::StringArray ({ "email", "message" }));
    EXPECT_EQ (query["email"], address);
    EXPECT_EQ (query["message"], "InApp Email Signup:Quor Veltra Studio");
    EXPECT_EQ (host.modalCount, 0);
}

TEST_F (Signup, TheAddressBoxTakes254Characters)
{
    auto dialog = open();
    auto* box = dialog->getAddressBox();

    struct Case { int length; int kept; };
    for (const auto& c : { Case { 21, 21 }, Case { 254, 254 }, Case { 255, 254 } })
    {
        box->clear();
        // "@example.com" is 12 characters long, so the repeated letters make up the rest. For 255
        // that is 243 letters plus 12, and one character has to be dropped to keep 254.
        box->insertTextAtCaret (juce::String::repeatedString ("a", c.length - 12) + "@example.com");
        EXPECT_EQ (box->getText().length(), c.kept) << c.length;
    }

    // Leaves by Escape so that the long address is not submitted.
    dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    waitGone (dialog);
}

TEST_F (Signup, EscapeEmptyAndAtlessAddressesSendNothing)
{
    // The flag ok picks the way out: true clicks OK, false presses Escape. The Escape case holds a
    // usable address, so only the key can be the reason that nothing is sent.
    struct Case { const char* what; const char* text; bool ok; };
    for (const auto& c : { Case { "escape", "a@b.c", false }, Case { "empty", "", true }, Case { "no @", "someone", true } })
    {
        auto dialog = open();
        dialog->getAddressBox()->setText (c.text, false);
        if (c.ok)
            WidgetTest::clickButton (*dialog->getOkButton());
        else
            EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_TRUE (waitGone (dialog)) << c.what;
    }

    // A request still under way would be missed by the count, so the wait comes first.
    KvEmailSignupDialog::waitForSubmissions (10000);
    EXPECT_EQ (signupRequests(), 0);
    EXPECT_EQ (host.modalCount, 0);
}

TEST_F (Signup, ASecondClickWhileSlidingDoesNothing)
{
    // Built directly instead of through open(), which would return only after the slide that this
    // test needs to catch.
    juce::Component::SafePointer<KvEmailSignupDialog> dialog (new KvEmailSignupDialog());
    ASSERT_TRUE (dialog->isSliding());
    // Calls the handler directly, so the click falls within the slide and does not depend on when
    // the message loop runs.
    dialog->buttonClicked (dialog->getOkButton());
    EXPECT_TRUE (dialog->isCurrentlyModal()) << "still sliding down: the click is ignored";

    WidgetTest::runLoopUntil ([&dialog] { return ! dialog->isSliding(); });
    // With a usable address in the box, an accepted OK click would show up as a request.
    dialog->getAddressBox()->setText ("a@b.c", false);
    dialog->buttonClicked (dialog->getCancelButton());
    ASSERT_TRUE (dialog->isSliding());
    dialog->buttonClicked (dialog->getOkButton());   // while sliding up: ignored
    ASSERT_TRUE (waitGone (dialog));

    KvEmailSignupDialog::waitForSubmissions (10000);
    EXPECT_EQ (signupRequests(), 0) << "the first click, Cancel, counted";
}

TEST_F (Signup, TheDialogIsGoneBeforeASlowServerReplies)
{
    // A constexpr value can be used in the handler below without being captured.
    constexpr int replyDelayMs = 6000;
    server.setHandler ([] (const FakeFalcon::Request&) { return FakeFalcon::Reply::json ("ok", replyDelayMs); });
    auto dialog = open();
    dialog->getAddressBox()->setText ("slow@example.com", false);
    WidgetTest::clickButton (*dialog->getOkButton());

    ASSERT_TRUE (waitGone (dialog));
    const auto goneAt = juce::Time::getMillisecondCounterHiRes();
    // The request may arrive after the window has gone, so it is awaited before its time is read.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([this] { return signupRequests() == 1; }));
    // The server answers a while after the request came, on the same clock: the window went before.
    for (const auto& r : server.requests())
        if (juce::String (r.path).startsWith (KvEmailSignupDialog::signupPath))
            EXPECT_LT (goneAt, r.timeMs + replyDelayMs) << "the window waited for the reply";
}
