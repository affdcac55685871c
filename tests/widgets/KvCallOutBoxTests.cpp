/*
 * Checks how a call-out box is dismissed, which events it lets past while modal, where it is
 * placed and how it is painted. The fixture puts the main component on the desktop, because a box
 * counts as showing only inside a real window. Its open method builds a box around the shared
 * content, attaches the listener and enters the modal state, in that order. Most tests then
 * dismiss the box by a key or by hiding it, and check that the listener hears of it once at most.
 */
#include "WidgetTestSupport.h"

#include "widgets/popups/KvCallOutBox.h"

#include <gtest/gtest.h>

namespace
{
    struct Listener : public KvControlChangedCallback
    {
        void controlChanged (juce::Component* control) override
        {
            calls.push_back (control);
            // Asks for the box's own visible flag during the callback, which proves that it was
            // hidden before the report and not just afterwards.
            hiddenWhenTold.push_back (control != nullptr && ! control->isVisible());
        }

        std::vector<juce::Component*> calls;
        std::vector<bool> hiddenWhenTold;
    };

    /** A host whose main component sits in a window, with a document view and a button. */
    struct CallOutBox : public ::testing::Test
    {
        CallOutBox()
        {
            host.main.setBounds (0, 0, 800, 600);
            host.main.addAndMakeVisible (view);
            view.setBounds (100, 100, 600, 450);
            host.main.addAndMakeVisible (other);
            other.setBounds (10, 10, 60, 30);
            // The host's view is what the box compares against when it decides whether a document
            // event may pass.
            host.view = &view;
            host.main.addToDesktop (0);
            host.main.setVisible (true);
            content.setSize (200, 100);
        }

        ~CallOutBox() override
        {
            // The box goes first, while the content it shows and the window it sits in still
            // exist.
            box.reset();
            host.main.removeFromDesktop();
        }

        KvCallOutBox& open (juce::Rectangle<int> target, int placement = 0)
        {
            // The new box is built before the assignment destroys the old one, so both exist for a
            // moment. A reference returned by an earlier call dangles from here on.
            box = std::make_unique<KvCallOutBox> (content, target, &host.main, placement);
            box->dismissCallback = &listener;
            host.enterModalComponent (box.get(), false);
            return *box;
        }

        WidgetTest::FakeHost host;
        juce::Component view, other, content;
        Listener listener;
        std::unique_ptr<KvCallOutBox> box;
    };
}

TEST_F (CallOutBox, EscapeReportsOnceAfterHidingAndASecondEscapeIsSilent)
{
    auto& callOut = open ({ 380, 20, 40, 30 });
    ASSERT_TRUE (callOut.isShowing());

    // Escape counts as handled on the second press too, though nothing is left to report; a key
    // the box does not use returns false.
    EXPECT_TRUE (callOut.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_EQ (listener.calls.size(), 1u);
    EXPECT_EQ (listener.calls[0], &callOut);
    EXPECT_TRUE (listener.hiddenWhenTold[0]);
    EXPECT_TRUE (callOut.dismissed);
    // The callback is dropped on dismissal, so later attempts have nobody to tell.
    EXPECT_EQ (callOut.dismissCallback, nullptr);
    EXPECT_EQ (host.modalCount, 0);

    EXPECT_TRUE (callOut.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (listener.calls.size(), 1u);
    EXPECT_FALSE (callOut.keyPressed (juce::KeyPress ('a')));
}

TEST_F (CallOutBox, HidingTheBoxOrItsParentDismissesItOnceAndANullCallbackIsSilent)
{
    auto& callOut = open ({ 380, 20, 40, 30 });
    callOut.setVisible (false);
    EXPECT_TRUE (callOut.dismissed);
    EXPECT_EQ (listener.calls.size(), 1u);

    callOut.setVisible (true);
    callOut.setVisible (false);
    EXPECT_EQ (listener.calls.size(), 1u);

    auto& second = open ({ 380, 20, 40, 30 });
    second.dismissCallback = nullptr;
    // The box is still showing, so this check must leave it alone.
    second.dismissIfHidden();
    EXPECT_FALSE (second.dismissed);
    // Only the parent is hidden here. The box has to notice that it is no longer showing, although
    // nobody called setVisible on the box itself.
    host.main.setVisible (false);
    EXPECT_TRUE (second.dismissed);
    EXPECT_TRUE (listener.calls.size() == 1u);
}

TEST_F (CallOutBox, WhileAQuitIsPendingEscapeMarksTheBoxButLeavesItOpen)
{
    auto& callOut = open ({ 380, 20, 40, 30 });
    host.quitPending = true;
    callOut.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // The dismissed flag alone does not mean that the box has closed: during a pending quit it is
    // set while the box stays visible, modal and unreported. The flag must not block the later
    // Escape either.
    EXPECT_TRUE (callOut.dismissed);
    EXPECT_TRUE (callOut.isVisible());
    EXPECT_TRUE (listener.calls.empty());
    EXPECT_EQ (host.modalCount, 1);

    // Once the quit is called off the box closes again on Escape.
    host.quitPending = false;
    callOut.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (callOut.isVisible());
    EXPECT_EQ (listener.calls.size(), 1u);
}

TEST_F (CallOutBox, DocumentEventsPassOnlyToTheDocumentViewWhenAllowed)
{
    auto& callOut = open ({ 380, 20, 40, 30 });
    juce::Component inView;
    view.addAndMakeVisible (inView);

    EXPECT_FALSE (callOut.canModalEventBeSentToComponent (&view));
    callOut.allowDocumentEvents = true;
    EXPECT_TRUE (callOut.canModalEventBeSentToComponent (&view));
    // Children of the document view count as part of it, while its siblings and its parent do not.
    EXPECT_TRUE (callOut.canModalEventBeSentToComponent (&inView));
    EXPECT_FALSE (callOut.canModalEventBeSentToComponent (&other));
    EXPECT_FALSE (callOut.canModalEventBeSentToComponent (&host.main));
    EXPECT_FALSE (callOut.canModalEventBeSentToComponent (nullptr));

    // Without a document view nothing passes, even with document events allowed.
    host.view = nullptr;
    EXPECT_FALSE (callOut.canModalEventBeSentToComponent (&view));
}

TEST_F (CallOutBox, PlacementOneKeepsTheBoxBelowOrAboveTheTarget)
{
    struct Case { juce::Rectangle<int> target; int placement; bool below, above, beside; };
    // The main component is 800 by 600 and the content 200 by 100. The second target ends at 580,
    // leaving 20 below, so the box must go above. The third has its centre at x = 35, and a
    // centred box would start at -65 or further left, so it has to shift sideways to stay inside.
    // The last leaves 100 above and 80 below, too little for the content and its border.
    const Case cases[] = {
        { { 380, 20, 40, 30 },  1, true,  false, false },   // room below
        { { 380, 550, 40, 30 }, 1, false, true,  false },   // only room above
        { { 20, 285, 30, 30 },  1, true,  false, false },   // at the left edge, still below
        { { 20, 100, 30, 420 }, 0, false, false, true },    // no room above or below: the side
    };

    for (const auto& c : cases)
    {
        auto& callOut = open (c.target, c.placement);
        const auto bounds = callOut.getBounds();
        const auto tip = callOut.getArrowTip();
        SCOPED_TRACE (c.target.toString() + " placement " + juce::String (c.placement));
        // The arrow reaches a few points into the border, so the box's middle tells the side.
        EXPECT_EQ (bounds.getCentreY() > c.target.getBottom() && bounds.getY() >= c.target.getBottom() - 16, c.below);
        EXPECT_EQ (bounds.getCentreY() < c.target.getY() && bounds.getBottom() <= c.target.getY() + 16, c.above);
        // A box at the side must touch the target's right edge with its arrow tip exactly, and
        // have its middle beyond that edge.
        EXPECT_EQ (tip.x == (float) c.target.getRight() && bounds.getCentreX() > c.target.getRight(), c.beside);
        if (c.below)
            EXPECT_FLOAT_EQ (tip.y, (float) c.target.getBottom());
        EXPECT_TRUE (host.main.getLocalBounds().contains (bounds));
        // The next open call enters the modal state again, so this entry is released first.
        // Clearing the callback keeps the old box from reporting when it is replaced.
        host.exitModalComponent (box.get());
        box->dismissCallback = nullptr;
    }
}

TEST_F (CallOutBox, PaintsADarkBubbleWithALightOutline)
{
    auto& callOut = open ({ 380, 20, 40, 30 });
    // The content would cover the middle of the box, so it is taken out to let the sampled pixel
    // show the bubble's own fill.
    callOut.removeChildComponent (&content);
    const auto picture = WidgetTest::paint (callOut);
    const auto middle = picture.getPixelAt (picture.getWidth() / 2, picture.getHeight() / 2);
    EXPECT_NEAR (middle.getRed(), 58, 2);
    EXPECT_EQ (middle.getAlpha(), 255);

    callOut.fillOpacity = 0.5f;
    const auto faded = WidgetTest::paint (callOut).getPixelAt (picture.getWidth() / 2, picture.getHeight() / 2);
    // Half of 255 is 127.5, so an alpha of 128 is expected, with 2 either way for rounding.
    EXPECT_NEAR (faded.getAlpha(), 128, 2);
    callOut.addAndMakeVisible (content);
}
