/*
 * Checks the sliding message alerts by building them over a fake host, running the message loop
 * until they settle, and then calling their button handler directly. The fixture supplies a main
 * component of 1000 by 650, and a receiver that notes who reported, when, and how many modal
 * entries were open at that moment. An alert enters the modal state as it is built, ignores clicks
 * until its slide has ended, and after OK reports first and deletes itself later. Tests therefore
 * hold alerts through safe pointers, which turn null on deletion. The later tests cover text
 * layout, the three-button variant and notifiers that raise alerts from other threads.
 */
#include "WidgetTestSupport.h"

#include "foundation/VeltraUserNotifier.h"
#include "widgets/dialogs/KvAlertComponent.h"
#include "widgets/dialogs/KvAlertNotifier.h"
#include "widgets/base/KvImageComponent.h"
#include "widgets/panels/KvPanelComponent.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace
{
    // Copies what it needs during the callback, because the alert that reports may be deleted
    // before the test looks at the results. The three vectors grow together, so index 0 in each
    // describes the same report.
    struct Receiver : public KvControlChangedCallback
    {
        void controlChanged (juce::Component* control) override
        {
            names.push_back (control->getName());
            at.push_back (juce::Time::getMillisecondCounter());
            // Reads the count at the moment of the call, which shows whether the alert left the
            // modal state before or after reporting. A receiver with no counter attached stores
            // -1, which no real count can equal.
            modalWhenTold.push_back (modalCount != nullptr ? *modalCount : -1);
        }

        std::vector<juce::String> names;
        std::vector<juce::uint32> at;
        std::vector<int> modalWhenTold;
        const int* modalCount = nullptr;
    };

    struct Alert : public ::testing::Test
    {
        Alert()
        {
            // With a width of 1000, an alert 600 wide has its left edge at (1000 - 600) / 2 = 200,
            // the figure the position tests rely on.
            host.main.setBounds (0, 0, 1000, 650);
            receiver.modalCount = &host.modalCount;
        }

        ~Alert() override
        {
            // Alerts still open at the end of a test are children on the heap that nobody else
            // deletes. Deleting a child also removes it from its parent and shifts the later
            // indices down, so the loop runs from the last to the first.
            for (int i = host.main.getNumChildComponents(); --i >= 0;)
                delete host.main.getChildComponent (i);
        }

        /** Slid in and anchored to the top edge again, which the alert does on a timer of
            its own that a busy machine may run after the slide has ended. */
        template <typename Alert>
        bool settled (juce::Component::SafePointer<Alert>& alert)
        {
            // The null check comes first because the alert may delete itself while the loop is
            // running. The positioner is checked last: an alert can already be at its final height
            // and still not follow a resize of the main component.
            return alert != nullptr && ! alert->isSliding() && alert->getY() == KvAlertComponent::shownTop
                && alert->getPositioner() != nullptr;
        }

        WidgetTest::FakeHost host;
        Receiver receiver;
    };
}

TEST_F (Alert, SlidesDownTo600By200WithItsTopAtMinus25AndStaysCentred)
{
    juce::Component::SafePointer<KvAlertComponent> alert (
        new KvAlertComponent ("ExceededLayers", "Too Many Layers",
                              "Cannot add this as it will exceed the maximum number of layers.", &receiver));
    // The start position is read before the message loop runs, so the slide has not moved it yet.
    // A top of -201 and a height of 200 put the bottom edge at -1, just out of sight.
    EXPECT_EQ (alert->getBounds(), juce::Rectangle<int> (200, -201, 600, 200));
    EXPECT_EQ (host.modalCount, 1);
    EXPECT_TRUE (host.alertAllowed);

    // A busy machine may take far longer than the slide's 300 ms.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return settled (alert); }, 20000));
    EXPECT_EQ (alert->getBounds(), juce::Rectangle<int> (200, -25, 600, 200));

    // Widening the main component has to move a settled alert without any further call: (1400 -
    // 600) / 2 gives the new left edge of 400, while the top stays at -25.
    host.main.setSize (1400, 700);
    EXPECT_EQ (alert->getBounds(), juce::Rectangle<int> (400, -25, 600, 200));
    EXPECT_EQ (alert->getOkButton()->getBounds(), juce::Rectangle<int> (251, 134, 97, 31));
}

// The no-printer message showed its small title on its text, and its icon and OK ran into
// the panel's bottom bar.
TEST_F (Alert, TitleTextIconAndOkSitInsideThePanelBodyWithoutOverlapOrClipping)
{
    struct Case { const char* title; const char* message; };
    const Case cases[] = {
        { "Print", "No printer is set up. Add one in the system's printer settings, then try again." },
        { "Too Many Layers", "Cannot add this as it will exceed the maximum number of layers." },
        { "A Rather Longer Title For A Message Than Most", "One line." },
    };

    // Each case waits for its alert to be deleted before the next one is built, so alerts never
    // pile up here.
    for (const auto& c : cases)
    {
        juce::Component::SafePointer<KvAlertComponent> alert (new KvAlertComponent ("printerAlert", c.title, c.message, nullptr));
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return settled (alert); }, 20000));

        juce::Label* title = nullptr;
        KvAlertPaintComponent* message = nullptr;
        juce::Component* icon = nullptr;
        // The parts have no accessors here, so they are told apart by their dynamic type. If the
        // alert gained a second label or image, the last one found would be the one measured.
        for (auto* child : alert->getChildren())
        {
            if (auto* label = dynamic_cast<juce::Label*> (child))
                title = label;
            else if (auto* painter = dynamic_cast<KvAlertPaintComponent*> (child))
                message = painter;
            else if (dynamic_cast<KvImageComponent*> (child) != nullptr)
                icon = child;
        }
        ASSERT_NE (title, nullptr);
        ASSERT_NE (message, nullptr);
        ASSERT_NE (icon, nullptr);
        auto* ok = alert->getOkButton();

        // The body: below the title bar, which stays above the window's edge, and above the bottom bar.
        const auto body = alert->getLocalBounds().withTrimmedTop (KvPanelComponent::barHeight)
                                                .withTrimmedBottom (KvPanelComponent::barHeight);
        // The casts give the list a single element type, which a braced list in a range loop needs
        // in order to compile.
        for (auto* part : { (juce::Component*) title, (juce::Component*) message, icon, (juce::Component*) ok })
            EXPECT_TRUE (body.contains (part->getBounds())) << c.title << ": " << part->getBounds().toString();

        EXPECT_EQ (title->getFont().getHeight(), KvAlertComponent::titleFontHeight);
        EXPECT_TRUE (title->getFont().isBold());
        EXPECT_LE (title->getFont().getStringWidthFloat (c.title), (float) title->getWidth()) << c.title << " is not cut";
        EXPECT_GE (message->getY(), title->getBottom() + 2) << "a gap between the title and the message";
        EXPECT_GE (ok->getY(), message->getBottom()) << "OK below the message";
        EXPECT_GE (message->getX(), icon->getRight()) << "the text beside the icon";

        // The message is drawn whole, at its full size, inside its area.
        auto glyphs = KvAlertPaintComponent::layOut (c.message, (float) message->getWidth(), (float) message->getHeight());
        // A count of -1 takes in the glyphs to the end of the arrangement, and true includes
        // whitespace. The half point allowed below absorbs rounding in the font metrics.
        const auto inked = glyphs.getBoundingBox (0, -1, true);
        EXPECT_LE (inked.getBottom(), (float) message->getHeight() + 0.5f) << c.message;
        // Text that is cut off or shortened changes the number of visible glyphs. "One line." must
        // give 8, its nine characters less the space. The comparison relies on one glyph for each
        // character, which holds for these plain messages.
        int drawn = 0;
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            if (! glyphs.getGlyph (i).isWhitespace())
                ++drawn;
        EXPECT_EQ (drawn, juce::String (c.message).removeCharacters (" ").length()) << "every character is drawn";

        alert->buttonClicked (ok);
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return alert == nullptr; }, 20000));
    }
}

TEST_F (Alert, OkReportsAfter300MsWithTheLiveAlertAndItIsGoneBy600)
{
    juce::Component::SafePointer<KvAlertComponent> alert (new KvAlertComponent ("ExceededLayers", "T", "M", &receiver));
    alert->buttonClicked (alert->getOkButton());
    EXPECT_EQ (host.modalCount, 1);   // a click during the slide-in does nothing
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return settled (alert); }, 20000));

    // The time is taken before the click, so the measured delays can come out longer than the
    // alert's own, but not shorter through the test's own doing.
    const auto clicked = juce::Time::getMillisecondCounter();
    alert->buttonClicked (alert->getOkButton());
    // A second click while the first is being handled must not queue another report; the count at
    // the end of the test proves it.
    alert->buttonClicked (alert->getOkButton());
    EXPECT_TRUE (receiver.names.empty());
    EXPECT_EQ (host.modalCount, 1);

    // Timers may fire a few milliseconds early or late: the bounds allow that much.
    constexpr juce::uint32 timerSlackMs = 15;

    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! receiver.names.empty(); }, 20000));
    EXPECT_EQ (receiver.names, std::vector<juce::String> { "ExceededLayers" });
    // Unsigned subtraction stays right even if the millisecond counter wraps between the two
    // readings. With the slack, the lower bound is 285 ms here and 585 ms for the deletion below.
    EXPECT_GE (receiver.at[0] - clicked, 300u - timerSlackMs);
    // The modal entry must be gone before the receiver is told, so that a receiver may open
    // something modal of its own from the callback.
    EXPECT_EQ (receiver.modalWhenTold[0], 0);
    EXPECT_NE (alert.getComponent(), nullptr);

    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return alert == nullptr; }, 20000));
    EXPECT_GE (juce::Time::getMillisecondCounter() - clicked, 600u - timerSlackMs);
    EXPECT_EQ (receiver.names.size(), 1u);
}

TEST_F (Alert, StackedAlertsKeepTheirOwnModalEntriesAndANullCallbackStillCleansUp)
{
    juce::Component::SafePointer<KvAlertComponent> first (new KvAlertComponent ("first", "A", "one", &receiver));
    juce::Component::SafePointer<KvAlertComponent> second (new KvAlertComponent ("second", "B", "two", nullptr));
    // Index 1 places the second alert in front of the first, since later children are drawn on
    // top.
    EXPECT_EQ (host.main.getIndexOfChildComponent (second), 1);
    EXPECT_EQ (host.modalCount, 2);
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return settled (first) && settled (second); }));

    // The front alert closes first and must take away one modal entry only, leaving the first
    // alert modal. It has no receiver, so its clean-up cannot depend on there being one.
    second->buttonClicked (second->getOkButton());
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return second == nullptr; }));
    EXPECT_EQ (host.modalCount, 1);

    first->buttonClicked (first->getOkButton());
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return first == nullptr; }));
    EXPECT_EQ (host.modalCount, 0);
    EXPECT_EQ (receiver.names, std::vector<juce::String> { "first" });
    EXPECT_EQ (receiver.modalWhenTold[0], 0);
}

TEST (KvAlertPaintComponent, ShowsAtMostEightLines)
{
    // Counts lines as distinct baselines in an area of 435 by 90. Baselines are rounded to whole
    // points, so tiny differences between glyphs on one line do not count as extra lines, and text
    // without glyphs counts as 0.
    auto linesOf = [] (const juce::String& text)
    {
        auto glyphs = KvAlertPaintComponent::layOut (text, 435.0f, 90.0f);
        std::set<int> baselines;
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            baselines.insert (juce::roundToInt (glyphs.getGlyph (i).getBaselineY()));
        return (int) baselines.size();
    };

    juce::StringArray manyLines;
    for (int i = 0; i < 12; ++i)
        manyLines.add ("Line " + juce::String (i));

    EXPECT_EQ (linesOf ({}), 0);
    EXPECT_EQ (linesOf ("One short line."), 1);
    EXPECT_LE (linesOf (manyLines.joinIntoString ("\n")), KvAlertPaintComponent::maxLines);
    EXPECT_LE (linesOf (juce::String::repeatedString ("word ", 400)), KvAlertPaintComponent::maxLines);
    // The lower bound guards against meeting the limit by simply dropping text: 400 words must
    // still fill at least four lines.
    EXPECT_GE (linesOf (juce::String::repeatedString ("word ", 400)), 4);
}

TEST_F (Alert, PluginAlertAnswersApplyAtOnceQuitLaterAndCancelWithTheAlert)
{
    juce::Component::SafePointer<KvPluginAlertComponent> alert (
        new KvPluginAlertComponent ("pluginQuitAlert", "Quit or Apply?",
                                    "Plugin is active, would you like to Quit or Apply?", &receiver));
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return settled (alert); }));
    // Quit ends at 366 + 97 = 463, which leaves 10 before Apply at 473. Cancel stands apart on the
    // left.
    EXPECT_EQ (alert->getCancelButton()->getBounds(), juce::Rectangle<int> (194, 135, 97, 31));
    EXPECT_EQ (alert->getQuitButton()->getBounds(), juce::Rectangle<int> (366, 135, 97, 31));
    EXPECT_EQ (alert->getApplyButton()->getBounds(), juce::Rectangle<int> (473, 135, 97, 31));

    // Apply reports inside the click, so the result is checked without running the loop. The
    // reported name is the alert's name with the button's suffix, which is how a receiver tells
    // the answers apart.
    alert->buttonClicked (alert->getApplyButton());
    EXPECT_EQ (receiver.names, std::vector<juce::String> { "pluginQuitAlertApplyButton" });
    EXPECT_EQ (host.modalCount, 0);
    // 700 ms is longer than the 600 or so after which a plain alert is gone, so an alert that is
    // still there was kept on purpose. The test has to delete it.
    WidgetTest::runLoop (700);
    EXPECT_NE (alert.getComponent(), nullptr);   // Apply leaves it above the window
    delete alert.getComponent();

    receiver.names.clear();
    juce::Component::SafePointer<KvPluginAlertComponent> quit (new KvPluginAlertComponent ("pluginQuitAlert", "Q", "M", &receiver));
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return settled (quit); }));
    quit->buttonClicked (quit->getQuitButton());
    // Unlike Apply, Quit must not have reported by the time the click returns.
    EXPECT_TRUE (receiver.names.empty());
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! receiver.names.empty(); }));
    EXPECT_EQ (receiver.names[0], "pluginQuitAlertQuitButton");
    // The safe pointer yields null if the alert has already gone, and deleting null does nothing.
    delete quit.getComponent();

    receiver.names.clear();
    juce::Component::SafePointer<KvPluginAlertComponent> cancel (new KvPluginAlertComponent ("pluginQuitAlert", "Q", "M", &receiver));
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return settled (cancel); }));
    cancel->buttonClicked (cancel->getCancelButton());
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return cancel == nullptr; }));
    // Cancel reports the bare alert name with no button suffix, and the alert then deletes itself
    // as a plain one does.
    EXPECT_EQ (receiver.names, std::vector<juce::String> { "pluginQuitAlert" });
    EXPECT_EQ (host.modalCount, 0);
}

TEST_F (Alert, TheAlertNotifierShowsTheMessageAsAnAlertFromAnyThread)
{
    KvAlertNotifier notifier;
    VeltraUserNotifier::setCurrent (&notifier);
    VeltraUserNotifier::tell ("resourcePackMissing", "Resources", "The resource pack is missing.");
    // On the message thread the alert exists as soon as the call returns, with no loop run in
    // between.
    EXPECT_EQ (host.main.getNumChildComponents(), 1);

    std::thread worker ([] { VeltraUserNotifier::tell ("projectDamaged", "Project", "The project is damaged."); });
    // The worker is joined before the message loop runs again. A notifier that blocked until the
    // message thread had shown the alert would hang here, so it has to hand the message over and
    // return.
    worker.join();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return host.main.getNumChildComponents() == 2; }));
    EXPECT_EQ (host.main.getChildComponent (1)->getName(), "projectDamaged");
    // The notifier is a local object registered by address, so it has to be unregistered before it
    // goes out of scope.
    VeltraUserNotifier::setCurrent (nullptr);

    // Without a main component the message goes to standard error instead of a stray alert.
    WidgetTest::FakeHost* none = nullptr;
    KvWidgetHost::setCurrent (none);
    VeltraUserNotifier::setCurrent (&notifier);
    VeltraUserNotifier::tell ("headless", "Resources", "Nothing to show it on.");
    // The fixture's host is put back before the count is checked; the number must still be 2, so
    // the headless message added no alert.
    KvWidgetHost::setCurrent (&host);
    VeltraUserNotifier::setCurrent (nullptr);
    EXPECT_EQ (host.main.getNumChildComponents(), 2);

    VeltraRecordingNotifier recorder;
    VeltraUserNotifier::setCurrent (&recorder);
    VeltraUserNotifier::tell ("a", "b", "c");
    VeltraUserNotifier::setCurrent (nullptr);
    ASSERT_EQ (recorder.messages().size(), 1u);
    EXPECT_EQ (recorder.messages()[0].text, "c");
}

TEST_F (Alert, ShotOfAnAlertOverTheMainWindow)
{
    host.main.setSize (1000, 420);
    juce::Component::SafePointer<KvAlertComponent> alert (
        new KvAlertComponent ("ExceededLayers", "Too Many Layers",
                              "Cannot add this as it will exceed the maximum number of layers.", nullptr));
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return settled (alert); }));

    juce::Image shot (juce::Image::ARGB, 1000, 420, true);
    {
        // The graphics context lives in its own block, so that drawing has ended before the image
        // is saved and read.
        juce::Graphics g (shot);
        g.fillAll (juce::Colour (45, 45, 48));
        g.setColour (juce::Colour (230, 230, 230));
        g.fillRect (120, 40, 760, 360);
        host.main.paintEntireComponent (g, true);
    }
    WidgetTest::keepShot (shot, "issue-25-alert");
    // The point (500, 100) lies inside the light rectangle and also under the alert, which covers
    // x from 200 to 800 and y down to 175. Any other colour there shows that the alert was painted
    // over it.
    EXPECT_NE (shot.getPixelAt (500, 100), juce::Colour (230, 230, 230));
}
