/*
 * Checks the share list by filling a real controller, reading back where its parts sit, and
 * sending it clicks and key presses. ShareList pairs a controller with a RecordingShare, which
 * stands in for the dialog and notes the chosen ids and the closes. A list has to be prepared
 * before it is filled, and every addition is placed below the earlier ones, so the expected
 * positions depend on the order of the calls. Clearing undoes the preparation and sets the layout
 * back to its start. The last test also paints the list and looks at a pixel.
 */
#include "WidgetTestSupport.h"

#include "widgets/scroller/KvScroller.h"
#include "widgets/share/KvProShareController.h"
#include "widgets/share/KvProShareDialogCallback.h"

#include <gtest/gtest.h>

namespace
{
    // Ids are kept in the order they arrive, so a test can compare the whole sequence and notice
    // an extra report as well as a lost one.
    struct RecordingShare : KvProShareDialogCallback
    {
        void menuItemChosen (int itemId) override   { chosen.push_back (itemId); }
        void closeShareCallOut() override           { ++closes; }

        std::vector<int> chosen;
        int closes = 0;
    };

    juce::Image icon()
    {
        juce::Image image (juce::Image::ARGB, 48, 48, true);
        image.clear (image.getBounds(), juce::Colours::orange);
        return image;
    }

    /** The list as the main component makes it: 280 wide, prepared before filling. */
    struct ShareList
    {
        ShareList() { list.setBounds (0, 0, 280, 1640); list.prepareItems(); }

        // Declared before the list, which is given its address: members are destroyed in reverse
        // order, so the owner outlives the list.
        RecordingShare owner;
        KvProShareController list { &owner };
    };

    // Looks at direct children only and returns the first one at exactly this y, or null. The type
    // is matched by a part of its runtime name, because the text typeid gives differs between
    // compilers and may hold more than the class name.
    juce::Component* childAt (juce::Component& parent, int y, const char* kind)
    {
        for (auto* child : parent.getChildren())
            if (child->getY() == y && juce::String (typeid (*child).name()).contains (kind))
                return child;
        return nullptr;
    }
}

TEST (KvProShareController, HeadingsAndEntriesFollowTheListGeometry)
{
    ShareList s;
    auto& list = s.list;

    list.addSectionTitle ("Save");
    auto* content = list.getContent();
    ASSERT_NE (content, nullptr);

    auto labels = list.getHeadingLabels();
    ASSERT_EQ (labels.size(), 1u);
    // The label ends at -2 + 20 = 18, where its separator sits. The content height of 23 is then 5
    // px below that and is the y at which the first entry starts.
    EXPECT_EQ (labels[0]->getBounds(), juce::Rectangle<int> (5, -2, 260, 20));
    EXPECT_EQ (labels[0]->getName(), "KvShareDialogButtonLabel");
    EXPECT_NE (childAt (*content, 18, "KvImageComponent"), nullptr) << "the heading's separator at y 18";
    EXPECT_EQ (list.getContentHeight(), 23);

    list.addItem ("Save", icon(), 0);
    auto* button = list.getItemButton (0);
    ASSERT_NE (button, nullptr);
    // The entry starts at the former content height, 23, and ends at 23 + 32 = 55. Its separator
    // follows 5 px lower at 60, and the content height grows to 68. The width leaves 20 px on
    // either side of the content, whatever the content's own width is.
    EXPECT_EQ (button->getPosition(), juce::Point<int> (20, 23));
    EXPECT_EQ (button->getHeight(), 32);
    EXPECT_EQ (button->getWidth(), content->getWidth() - 40);
    EXPECT_NE (childAt (*content, 60, "KvImageComponent"), nullptr) << "the entry's separator at y 60";
    EXPECT_EQ (list.getContentHeight(), 68);

    // The icon and the label inside the entry.
    ASSERT_EQ (button->getNumChildComponents(), 2);
    EXPECT_EQ (button->getChildComponent (0)->getBounds(), juce::Rectangle<int> (5, 2, 28, 28));
    EXPECT_EQ (button->getChildComponent (1)->getBounds(), juce::Rectangle<int> (36, 7, 190, 20));

    list.addSectionTitle ("Social");
    // labels is a copy taken when there was one heading, so it has to be fetched again.
    labels = list.getHeadingLabels();
    ASSERT_EQ (labels.size(), 2u);
    EXPECT_EQ (labels[1]->getY(), 73) << "15 px more above every heading but the first";
    EXPECT_EQ (content->getHeight(), list.getContentHeight() + 5);

    ASSERT_EQ (list.getObjects().size(), 1u);
    EXPECT_EQ (list.getObjects()[0]->name, "Save");
}

TEST (KvProShareController, ClicksReportTheIdsNamedOnTheButtons)
{
    ShareList s;
    auto& list = s.list;
    list.addSectionTitle ("Save");
    list.addItem ("Save", icon(), 0);
    list.addItem ("Follow Us", icon(), 8);
    list.addItem ("Viewer", icon(), 100);
    list.setItemEnabled (8, false);

    struct Case { int id; bool reaches; };
    // Clicked in another order than the list's, so { 100, 0 } shows that ids and not positions are
    // reported. The disabled 8 leaves no entry.
    for (const auto& c : { Case { 100, true }, Case { 8, false }, Case { 0, true } })
        EXPECT_EQ (WidgetTest::clickButton (*list.getItemButton (c.id)), c.reaches) << c.id;

    EXPECT_EQ (s.owner.chosen, (std::vector<int> { 100, 0 }));
    EXPECT_FALSE (list.isItemEnabled (8));
    EXPECT_EQ (list.getItemButton (99), nullptr);

    // Names that do not start with digits report 0; the close picture closes.
    juce::TextButton abc ("abc"), digits ("12abc"), close (KvProShareController::closeButtonName);
    s.owner.chosen.clear();
    // These buttons are not part of the list, so the name alone decides what is reported. Leading
    // digits are read and the rest is dropped: "12abc" gives 12, while "abc" gives 0, the same id
    // as a real entry may have.
    list.buttonClicked (&abc);
    list.buttonClicked (&digits);
    list.buttonClicked (&close);
    EXPECT_EQ (s.owner.chosen, (std::vector<int> { 0, 12 }));
    EXPECT_EQ (s.owner.closes, 1);
}

TEST (KvProShareController, EscapeClosesWithoutAChoice)
{
    ShareList s;
    s.list.addItem ("Save", icon(), 0);

    // The result tells JUCE whether the key was used up; for other keys it has to be false so that
    // they can travel on.
    EXPECT_TRUE (s.list.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (s.list.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (s.owner.closes, 1);
    EXPECT_TRUE (s.owner.chosen.empty());
}

TEST (KvProShareController, ClearingEmptiesTheListAndStartsItsLayoutAgain)
{
    RecordingShare owner;
    KvProShareController list (&owner);
    list.setBounds (0, 0, 280, 1640);

    // Never prepared: nothing to clear.
    EXPECT_TRUE (list.isOpaque());
    list.clearItems();
    EXPECT_FALSE (list.isPrepared());
    EXPECT_EQ (list.getScroller(), nullptr);
    EXPECT_EQ (list.getNumChildComponents(), 0);

    list.prepareItems();
    EXPECT_TRUE (list.isPrepared());
    EXPECT_FALSE (list.isOpaque());
    ASSERT_NE (list.getScroller(), nullptr);
    EXPECT_EQ (list.getScroller()->getComponentID(), "scrollerComponent");
    EXPECT_EQ (list.getScroller()->getBounds(), list.getLocalBounds());

    list.addSectionTitle ("Save");
    list.addItem ("Save", icon(), 0);
    list.clearItems();
    EXPECT_FALSE (list.isPrepared());
    EXPECT_TRUE (list.isOpaque());
    EXPECT_TRUE (list.isEmpty());
    EXPECT_TRUE (list.getObjects().empty());
    EXPECT_EQ (list.getScroller(), nullptr);
    EXPECT_EQ (list.getContentHeight(), KvProShareController::startY);

    // The next filling starts at the top again.
    list.prepareItems();
    list.addSectionTitle ("Again");
    EXPECT_EQ (list.getHeadingLabels()[0]->getY(), -2);
}

TEST (KvProShareController, ALongListScrollsInsideAShortPopover)
{
    WidgetTest::FakeHost host;
    ShareList s;
    auto& list = s.list;

    for (int section = 0; section < 3; ++section)
    {
        // Ids run 0 to 4, 10 to 14 and 20 to 24, so they stay unique across the sections. Entries
        // with an odd i get an empty image.
        list.addSectionTitle ("Section " + juce::String (section));
        for (int i = 0; i < 5; ++i)
            list.addItem ("Entry " + juce::String (i), i % 2 == 0 ? icon() : juce::Image(), section * 10 + i);
    }

    list.setItemEnabled (11, false);
    ASSERT_GT (list.getContentHeight(), 450);
    // Only the list is cut to 450; the content keeps its full height, and that difference is what
    // makes the scroll bar appear.
    list.setSize (280, juce::jmin (450, list.getContentHeight()));
    auto* scroller = list.getScroller();
    EXPECT_EQ (scroller->getHeight(), 450);
    EXPECT_TRUE (scroller->canScrollVertically());
    EXPECT_TRUE (scroller->isVerticalScrollBarShown());
    EXPECT_EQ (scroller->getScrollBarThickness(), 10);

    scroller->setViewPosition (0, list.getContentHeight() - 450);
    EXPECT_GT (scroller->getViewPositionY(), 0);

    juce::Image shot (juce::Image::ARGB, list.getWidth(), list.getHeight(), true);
    {
        juce::Graphics g (shot);
        g.fillAll (juce::Colour (40, 40, 40));
        // Back to the top before painting, since the pixel check below uses content coordinates,
        // which equal the list's only at view position 0.
        scroller->setViewPosition (0, 0);
        g.drawImageAt (WidgetTest::paint (list), 0, 0);
    }
    WidgetTest::keepShot (shot, "share-list");

    // The orange icon of the first entry shows; a disabled entry's icon is dimmed.
    auto* first = list.getItemButton (0);
    // The icon's centre inside its button is (5 + 14, 2 + 14) = (19, 16); with the button at (20,
    // 23) the pixel read is (39, 39). Entry 11 has an empty image, so its dimming is read from the
    // component's alpha instead of a pixel.
    const auto iconCentre = first->getBounds().getPosition() + juce::Point<int> (19, 16);
    EXPECT_GT (shot.getPixelAt (iconCentre.x, iconCentre.y).getRed(), 200);
    EXPECT_LT (list.getItemButton (11)->getChildComponent (0)->getAlpha(), 0.5f);
}
