/*
 * Runs a combo box that shows its items in a call-out above a fake host, and records what its
 * owner is told. A choice or an Escape closes the call-out at once, but the owner hears of it
 * later, from the message loop, so the tests run the loop before they read the outcome. By then
 * the call-out is gone, and the owner may delete the combo box from inside the callback. The
 * fixture keeps the main component on the desktop for as long as a combo box lives.
 */
#include "WidgetTestSupport.h"

#include "widgets/buttons/KvImageButton.h"
#include "widgets/popups/KvCallOutBox.h"
#include "widgets/popups/KvPopoverComboBox.h"

#include <gtest/gtest.h>

namespace
{
    // Plays the strictest kind of owner: it holds the combo box and can destroy it from inside
    // either callback.
    struct Owner : public KvPopoverComboBoxCallback
    {
        // Everything needed from the combo box is read before the reset, because after it the
        // pointer refers to a deleted object.
        void popoverItemChosen (KvPopoverComboBox* combo, int index) override
        {
            chosen.push_back (index);
            texts.push_back (combo->getItemText (index));
            callOutOpenWhenTold = combo->getCallOutBox() != nullptr;
            if (deleteOnChoice)
                owned.reset();
        }

        void popoverDismissed (KvPopoverComboBox* combo) override
        {
            ++dismissals;
            callOutOpenWhenTold = combo->getCallOutBox() != nullptr;
            if (deleteOnChoice)
                owned.reset();
        }

        std::unique_ptr<KvPopoverComboBox> owned;
        bool deleteOnChoice = false;
        std::vector<int> chosen;
        std::vector<juce::String> texts;
        int dismissals = 0;
        // Starts as true, so a callback that does not arrive cannot pass for one that found the
        // call-out closed.
        bool callOutOpenWhenTold = true;
    };

    struct PopoverComboBox : public ::testing::Test
    {
        PopoverComboBox()
        {
            host.main.setBounds (0, 0, 900, 600);
            host.main.addAndMakeVisible (getPhoto);
            getPhoto.setBounds (20, 10, 90, 32);
            host.main.addToDesktop (0);
            host.main.setVisible (true);
        }

        // The combo box is destroyed first, while the main component and the button it was shown
        // at still exist.
        ~PopoverComboBox() override
        {
            owner.owned.reset();
            host.main.removeFromDesktop();
        }

        // Replaces the combo box of an earlier call. The returned reference is good only until the
        // next call, or until the owner deletes the combo box in a callback.
        KvPopoverComboBox& make (int count, int maxHeight = 150)
        {
            owner.owned = std::make_unique<KvPopoverComboBox> ("addLayerMenu", 190, maxHeight, 1);
            owner.owned->callback = &owner;
            for (int i = 0; i < count; ++i)
                owner.owned->addItem ("Item " + juce::String (i), 14, juce::Colour (250, 250, 250));
            return *owner.owned;
        }

        WidgetTest::FakeHost host;
        juce::TextButton getPhoto { "Get Photo" };
        Owner owner;
    };
}

TEST_F (PopoverComboBox, ListHeightIsCappedAndTheRestScrolls)
{
    struct Case { int items; int listHeight; int contentHeight; bool scrollBar; };
    // Each item takes 35 pixels of content, and the list is capped at 150. Four items need 140 and
    // fit; five need 175, so they are the first count to be cut to 150 and to get a scroll bar.
    const Case cases[] = { { 10, 150, 350, true }, { 3, 105, 105, false }, { 4, 140, 140, false }, { 5, 150, 175, true } };

    for (const auto& c : cases)
    {
        auto& combo = make (c.items);
        combo.showPopover (&getPhoto);
        ASSERT_TRUE (WidgetTest::runPostedMessages());
        SCOPED_TRACE (c.items);
        ASSERT_NE (combo.getScroller(), nullptr);
        EXPECT_EQ (combo.getScroller()->getName(), "KvPopoverComponentScroller");
        EXPECT_EQ (combo.getScroller()->getHeight(), c.listHeight);
        EXPECT_EQ (combo.getScroller()->getWidth(), 190);
        EXPECT_EQ (combo.getListComponent()->getHeight(), c.contentHeight);
        EXPECT_EQ (combo.getScroller()->getVerticalScrollBar().isVisible(), c.scrollBar);
        // Rows start 35 apart but are 32 high, which leaves a gap of 3. The button keeps the full
        // width of 190 even when the scroll bar shows.
        EXPECT_EQ (combo.getItemButton (1)->getBounds(), juce::Rectangle<int> (0, 35, 190, 32));
        // The count is 1 in every round, so a combo box replaced while still open must have given
        // up its modal state.
        EXPECT_EQ (host.modalCount, 1);
    }
}

TEST_F (PopoverComboBox, ItemsAreNamedByIndexAndTheirLabelsFollow)
{
    auto& combo = make (4);
    EXPECT_EQ (combo.getItemButton (2)->getName(), "2");
    // The label is the button's first child, and dynamic_cast gives null should anything else take
    // that place.
    auto* label = dynamic_cast<juce::Label*> (combo.getItemButton (2)->getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getName(), "popovercomboBoxLabel2");
    EXPECT_EQ (label->getText(), "Item 2");
    // Both start as true so that the call has to write the false expected below. The label must
    // let clicks through, or it would keep them from its button.
    bool clicks = true, childClicks = true;
    label->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_EQ (combo.getItemText (3), "Item 3");
    // With four items the valid indexes are 0 to 3; one past the end and a negative one both give
    // an empty string.
    EXPECT_EQ (combo.getItemText (4), juce::String());
    EXPECT_EQ (combo.getItemText (-1), juce::String());
}

TEST_F (PopoverComboBox, AChoiceArrivesAfterThePopUpClosedAndTheOwnerMayDeleteTheComboBox)
{
    auto& combo = make (3);
    combo.showPopover (&getPhoto);
    auto* box = combo.getCallOutBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getPlacement(), 1);
    // The button spans y 10 to 42. A placement of 1 puts the call-out below it, with the arrow tip
    // touching the button's lower edge at 42.
    EXPECT_GT (box->getBounds().getCentreY(), getPhoto.getBottom());
    EXPECT_FLOAT_EQ (box->getArrowTip().y, (float) getPhoto.getBottom());

    owner.deleteOnChoice = true;
    // Calls the handler directly, so the closed call-out and the still silent owner can be checked
    // before the message loop runs.
    combo.buttonClicked (combo.getItemButton (1));
    EXPECT_EQ (combo.getCallOutBox(), nullptr);
    EXPECT_EQ (host.modalCount, 0);
    EXPECT_TRUE (owner.chosen.empty());

    // The callback deletes the combo box, so from here on only the owner's records may be read;
    // the reference above no longer refers to a live object.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([this] { return ! owner.chosen.empty(); }));
    EXPECT_EQ (owner.chosen, std::vector<int> { 1 });
    EXPECT_EQ (owner.texts[0], "Item 1");
    EXPECT_FALSE (owner.callOutOpenWhenTold);
    EXPECT_EQ (owner.owned, nullptr);
}

TEST_F (PopoverComboBox, DisabledItemsIgnoreClicksAndKeepTheirColour)
{
    auto& combo = make (1);
    combo.addDisabledItem ("Shared", 14, juce::Colours::yellow);
    combo.addItem ("Shared", 14, juce::Colours::white);
    EXPECT_FALSE (combo.getItemButton (1)->isEnabled());

    // Items are matched by their text and all matches change together, so this reaches both rows
    // named "Shared", indexes 1 and 2.
    combo.setItemEnabled ("Shared", false);
    EXPECT_FALSE (combo.getItemButton (2)->isEnabled());
    combo.setItemEnabled ("Shared", true);
    EXPECT_TRUE (combo.getItemButton (1)->isEnabled());
    EXPECT_TRUE (combo.getItemButton (2)->isEnabled());
    combo.setItemEnabled ("Shared", false);

    combo.showPopover (&getPhoto);
    // triggerClick posts the click rather than running it, so the loop must turn before the
    // absence of a choice means anything. The call-out also has to stay open: a click on a
    // disabled row is no dismissal.
    combo.getItemButton (1)->triggerClick();
    WidgetTest::runLoop (60);
    EXPECT_TRUE (owner.chosen.empty());
    EXPECT_NE (combo.getCallOutBox(), nullptr);

    // The disabled row's text is drawn at full strength.
    auto* label = dynamic_cast<juce::Label*> (combo.getItemButton (1)->getChildComponent (0));
    ASSERT_NE (label, nullptr);
    label->setSize (120, 20);
    const auto picture = WidgetTest::paint (*label);
    // The row was added in yellow, which has full red, so the highest red value shows whether the
    // text kept its colour.
    int brightest = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            brightest = juce::jmax (brightest, (int) picture.getPixelAt (x, y).getRed());
    EXPECT_GT (brightest, 240);

    // The ignored click must not have blocked the list: an enabled row still delivers its index.
    combo.getItemButton (0)->triggerClick();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([this] { return ! owner.chosen.empty(); }));
    EXPECT_EQ (owner.chosen, std::vector<int> { 0 });
}

TEST_F (PopoverComboBox, EscapeTellsTheOwnerItWasDismissedAfterThePopUpIsGone)
{
    auto& combo = make (3);
    combo.showPopover (&getPhoto);
    owner.deleteOnChoice = true;
    // The key goes straight to the call-out, so no keyboard focus is needed. The owner hears
    // nothing until the loop runs.
    combo.getCallOutBox()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (owner.dismissals, 0);
    // As with a choice, the owner deletes the combo box while being told, so the checks below use
    // the owner and the host only.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([this] { return owner.dismissals == 1; }));
    EXPECT_FALSE (owner.callOutOpenWhenTold);
    EXPECT_TRUE (owner.chosen.empty());
    EXPECT_EQ (host.modalCount, 0);
}

TEST_F (PopoverComboBox, ShotOfThePopOverAtTheGetPhotoButton)
{
    host.main.setSize (900, 420);
    auto& combo = make (0);
    for (const char* text : { "Open Photo...", "Open Project...", "Paste Image", "Recent: Fern.jpg", "Recent: Owl.png" })
        combo.addItem (text, 14, juce::Colour (250, 250, 250));
    combo.showPopover (&getPhoto);
    // There is no real pointer over the list, so the hover look is set by hand to appear in the
    // picture.
    combo.getItemButton (1)->setState (juce::Button::buttonOver);
    WidgetTest::runLoop (30);

    juce::Image shot (juce::Image::ARGB, host.main.getWidth(), host.main.getHeight(), true);
    {
        // Paints a plain backdrop with a darker bar 52 pixels high, as the picture starts out
        // transparent. The scope ends this Graphics before the next one draws the components over
        // it with fresh settings.
        juce::Graphics g (shot);
        g.fillAll (juce::Colour (45, 45, 48));
        g.setColour (juce::Colour (30, 30, 30));
        g.fillRect (0, 0, host.main.getWidth(), 52);
    }
    {
        juce::Graphics g (shot);
        host.main.paintEntireComponent (g, true);
    }
    WidgetTest::keepShot (shot, "issue-25-popover");
    EXPECT_GT (shot.getPixelAt (combo.getCallOutBox()->getBounds().getCentreX(),
                                combo.getCallOutBox()->getBounds().getCentreY()).getBrightness(), 0.1f);
}
