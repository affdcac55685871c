/*
 * Checks a row of joined segment buttons from its texts to its clicks. Texts are added first, then
 * buildSegments turns them into buttons sized from the row's width, and from there on the row
 * keeps one selected index. A click on another segment moves the selection and reports the index
 * to the callback. The tests also cover a row without segments, switching clicks off as opposed to
 * disabling the component, and how each state is painted.
 */
#include "WidgetTestSupport.h"

#include "widgets/segments/KvSegmentButton.h"
#include "widgets/segments/SegmentController.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    struct Listener : public SegmentControllerCallback
    {
        void segmentChanged (int index, SegmentController* c) override
        {
            indices.push_back (index);
            controller = c;
        }
        std::vector<int> indices;
        SegmentController* controller = nullptr;
    };

    std::unique_ptr<SegmentController> makeRow (int width, const juce::StringArray& texts, bool fullWidth = false)
    {
        auto row = std::make_unique<SegmentController> (fullWidth);
        // The size comes before buildSegments, which divides this width among the buttons.
        row->setSize (width, 27);
        for (const auto& t : texts)
            row->addSegments (t, 1);
        row->buildSegments();
        return row;
    }
}

TEST (SegmentController, ThreeTextsShareTheWidthLessTenAndTheLastReachesTheEdge)
{
    struct Case { int width; bool fullWidth; std::vector<int> widths; };
    // Without fullWidth, ten are held back: (310 - 10) / 3 = 100, and the last button takes the
    // remaining 110. With it, 310 / 3 is cut to 103 and the last gets 310 - 206 = 104.
    const Case cases[] = {
        { 310, false, { 100, 100, 110 } },
        { 310, true,  { 103, 103, 104 } },
        { 300, true,  { 100, 100, 100 } },
    };
    for (const auto& c : cases)
    {
        auto row = makeRow (c.width, { "mm", "in", "px" }, c.fullWidth);
        ASSERT_EQ (row->getNumSegments(), 3);
        int x = 0;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (row->getButton (i)->getX(), x) << c.width << " " << i;
            EXPECT_EQ (row->getButton (i)->getWidth(), c.widths[(size_t) i]) << c.width << " " << i;
            EXPECT_EQ (row->getButton (i)->getName(), juce::String (i));
            x += row->getButton (i)->getWidth();
        }
        EXPECT_EQ (x, c.width);
    }

    auto row = makeRow (310, { "mm", "in", "px" });
    EXPECT_NE (dynamic_cast<KvSegmentLeftButton*> (row->getButton (0)), nullptr);
    EXPECT_NE (dynamic_cast<KvSegmentCenterButton*> (row->getButton (1)), nullptr);
    EXPECT_NE (dynamic_cast<KvSegmentRightButton*> (row->getButton (2)), nullptr);
    EXPECT_EQ (row->getSelectedSegment(), 0);
}

TEST (SegmentController, EmptyTextsAreNumberedAndOneTextIsALeftButton)
{
    SegmentController row (false);
    // An empty text with a count of 3 gives the segments their numbers as texts, starting at 1.
    row.addSegments ({}, 3);
    EXPECT_EQ (row.getTexts().joinIntoString (","), "1,2,3");

    auto single = makeRow (100, { "Only" });
    ASSERT_EQ (single->getNumSegments(), 1);
    EXPECT_NE (dynamic_cast<KvSegmentLeftButton*> (single->getButton (0)), nullptr);
    EXPECT_EQ (single->getButton (0)->getWidth(), 100);
}

TEST (SegmentController, SelectionIsLimitedToTheSegments)
{
    auto row = makeRow (310, { "a", "b", "c" });
    struct Case { int index; int expected; };
    // An index past the end lands on the last segment, so 3 and 7 both give 2; a negative one
    // lands on 0.
    const Case cases[] = { { 1, 1 }, { 2, 2 }, { 3, 2 }, { 7, 2 }, { 0, 0 }, { -1, 0 }, { -100, 0 } };
    for (const auto& c : cases)
    {
        row->setSelectedSegment (c.index);
        EXPECT_EQ (row->getSelectedSegment(), c.expected) << c.index;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (row->getButton (i)->selected, i == c.expected);
    }
}

TEST (SegmentController, ARowWithoutSegmentsBuildsNothingAndNeverDividesByZero)
{
    SegmentController row (false);
    row.setSize (300, 27);
    row.buildSegments();
    EXPECT_EQ (row.getNumSegments(), 0);
    // With nothing to select the index is -1, and setting one leaves it there instead of limiting
    // it to 0.
    EXPECT_EQ (row.getSelectedSegment(), -1);
    row.setSelectedSegment (3);
    EXPECT_EQ (row.getSelectedSegment(), -1);
    EXPECT_TRUE (WidgetTest::paint (row).isValid());

    // A count of zero or less adds nothing, even with a text.
    row.addSegments ("x", 0);
    row.addSegments ("x", -2);
    EXPECT_EQ (row.getTexts().size(), 0);
}

TEST (SegmentController, ClicksReportTheIndexExceptOnTheSelectedSegmentOrWhileOff)
{
    auto row = makeRow (310, { "a", "b", "c" });
    Listener listener;
    row->callback = &listener;

    // Building the row selects segment 0, so this click changes nothing and must not be reported.
    row->buttonClicked (row->getButton (0));
    EXPECT_TRUE (listener.indices.empty()) << "already selected";

    row->buttonClicked (row->getButton (2));
    EXPECT_EQ (row->getSelectedSegment(), 2);
    ASSERT_EQ (listener.indices.size(), 1u);
    EXPECT_EQ (listener.indices[0], 2);
    EXPECT_EQ (listener.controller, row.get());

    // The row has its own setEnabled, which blocks clicks but leaves the component enabled, so it
    // is not dimmed.
    row->setEnabled (false);
    EXPECT_TRUE (row->isEnabled()) << "only clicks are switched off";
    row->buttonClicked (row->getButton (1));
    EXPECT_EQ (row->getSelectedSegment(), 2);
    EXPECT_EQ (listener.indices.size(), 1u);

    // A real click goes through the button's own handling.
    row->setEnabled (true);
    // triggerClick only posts the click, so the loop has to run before the listener hears of it.
    row->getButton (1)->triggerClick();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return listener.indices.size() == 2; }));
    EXPECT_EQ (listener.indices[1], 1);
}

TEST (SegmentController, ARenamedSegmentStillReportsItsOwnIndex)
{
    auto row = makeRow (310, { "a", "b", "c" });
    Listener listener;
    row->callback = &listener;
    const char* const names[] = { "All sides", "Top", "Bottom" };
    // The buttons start out named by their index. Renaming them shows that a click does not rely
    // on the name to find its segment.
    for (int i = 0; i < 3; ++i)
        row->getButton (i)->setName (names[i]);

    // Starts at 2 because 0 is already selected and its click would go unreported; in this order
    // each click moves the selection.
    for (int index : { 2, 1, 0 })
    {
        ASSERT_TRUE (WidgetTest::clickButton (*row->getButton (index)));
        EXPECT_EQ (row->getSelectedSegment(), index);
        ASSERT_FALSE (listener.indices.empty());
        EXPECT_EQ (listener.indices.back(), index);
    }
    EXPECT_EQ (listener.indices.size(), 3u);
}

TEST (SegmentController, ADisabledRowIsDimmedExceptTheSelectedRightEnd)
{
    auto row = makeRow (310, { "a", "b", "c" });
    // Row 13 is the middle of the 27-high row.
    auto alphaAt = [&row] (int x) { return WidgetTest::paint (*row).getPixelAt (x, 13).getAlpha(); };

    // Selected segments are filled; probe beside the labels.
    row->setSelectedSegment (0);
    EXPECT_EQ (alphaAt (8), 255);
    // Calls the base class version to really disable the component, since the row's own setEnabled
    // would not. The alpha then falls to about 0.4 * 255 = 102.
    row->juce::Component::setEnabled (false);
    EXPECT_NEAR (alphaAt (8), 102, 2);

    row->setSelectedSegment (2);
    // The last segment starts at 200, so 215 lies inside it and clear of its label.
    EXPECT_EQ (alphaAt (215), 255) << "the selected right end keeps full opacity";
    EXPECT_EQ (alphaAt (8), 0) << "an unselected segment is an outline";
}

TEST (SegmentController, LabelsAndTooltipsFollowTheTexts)
{
    SegmentController row (false);
    row.setSize (310, 27);
    row.addSegments ("Left", 1);
    row.addSegments ("Right", 1);
    row.addTooltip ("first");
    row.addTooltip ("second");
    row.buildSegments();

    auto* label = dynamic_cast<juce::Label*> (row.getButton (1)->getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getName(), "KvSegmentButtonsLabel");
    EXPECT_EQ (label->getText(), "Right");
    // The first segment takes (310 - 10) / 2 = 150 and the last the remaining 160; its label is 15
    // narrower.
    EXPECT_EQ (label->getWidth(), 145);
    EXPECT_EQ (row.getButton (0)->getTooltip(), "first");
    EXPECT_EQ (row.getButton (1)->getTooltip(), "second");

    SegmentController common (false);
    common.setSize (200, 22);
    // Used for the segments when no tooltips of their own were added.
    common.commonTooltip = "Units";
    common.addSegments ("a", 2);
    common.buildSegments();
    EXPECT_EQ (common.getButton (1)->getTooltip(), "Units");
    EXPECT_TRUE (WidgetTest::paint (common).isValid()) << "the low row uses the 44-pixel pieces";
}
