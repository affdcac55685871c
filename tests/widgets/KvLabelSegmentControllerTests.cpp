/*
 * Checks a captioned row of segments: how it follows a bound integer, what a click writes and
 * reports, and where the segments sit beside or below the caption. A click is simulated by passing
 * a segment's button to the segment controller, which leads to the row's index, the bound value if
 * there is one, and the callback.
 */
#include "WidgetTestSupport.h"

#include "widgets/segments/KvLabelSegmentController.h"
#include "widgets/segments/KvSegmentButton.h"

#include <gtest/gtest.h>

namespace
{
    struct Receiver : public KvControlChangedCallback
    {
        void controlChanged (juce::Component* c) override { calls.push_back (c); }
        std::vector<juce::Component*> calls;
    };

    // The segments have to be added before buildSegments is called; the tests fetch their buttons
    // by index afterwards.
    void build (KvLabelSegmentController& row, int width)
    {
        row.setSize (width, 50);
        row.addSegments ("Low", 1);
        row.addSegments ("Mid", 1);
        row.addSegments ("High", 1);
        row.buildSegments();
    }
}

TEST (KvLabelSegmentController, ABoundValueSelectsItsSegmentAndAClickWritesAndReports)
{
    // Beyond the last index on purpose: the selection shown is limited to 2, while the row's index
    // and the bound value stay at 7.
    int value = 7;
    KvLabelSegmentController row ("quality", "Quality", &value, 0, false);
    build (row, 300);
    EXPECT_EQ (row.segmentController->getBounds(), juce::Rectangle<int> (8, 20, 292, 27));

    row.updateComponent();
    EXPECT_EQ (row.segmentController->getSelectedSegment(), 2);
    EXPECT_EQ (row.currentIndex, 7);
    EXPECT_EQ (value, 7);

    row.setSelectedSegment (0);   // the row only
    EXPECT_EQ (value, 7);

    Receiver receiver;
    row.callback = &receiver;
    row.segmentController->buttonClicked (row.segmentController->getButton (1));
    EXPECT_EQ (value, 1);
    EXPECT_EQ (row.currentIndex, 1);
    ASSERT_EQ (receiver.calls.size(), 1u);
    // The callback receives the row itself, not the inner controller or the button.
    EXPECT_EQ (receiver.calls[0], &row);
}

TEST (KvLabelSegmentController, WithoutABoundValueAClickIsReportedButNothingWritten)
{
    KvLabelSegmentController row ("mode", "Mode", nullptr, 0, true);
    build (row, 300);
    EXPECT_EQ (row.segmentController->getHeight(), 22);
    Receiver receiver;
    row.callback = &receiver;
    row.segmentController->buttonClicked (row.segmentController->getButton (2));
    EXPECT_EQ (row.currentIndex, 2);
    EXPECT_EQ (receiver.calls.size(), 1u);
    row.updateComponent();
    // Without a bound value an update sets the index back to 0 but leaves the shown selection
    // alone.
    EXPECT_EQ (row.currentIndex, 0);
    EXPECT_EQ (row.segmentController->getSelectedSegment(), 2);
}

TEST (KvLabelSegmentController, ACaptionBesideStartsTheRowFivePointsAfterItsText)
{
    // An 80-wide caption: the row runs from 85 to the right edge.
    juce::Component parent, probe;
    parent.setSize (400, 40);
    parent.addAndMakeVisible (probe);
    juce::RelativeRectangle (KvLabelSegmentController::besideRowBounds (80, false)).applyToComponent (probe);
    EXPECT_EQ (probe.getBounds(), juce::Rectangle<int> (85, 0, 315, 27));
    juce::RelativeRectangle (KvLabelSegmentController::besideRowBounds (80, true)).applyToComponent (probe);
    EXPECT_EQ (probe.getBounds(), juce::Rectangle<int> (85, 0, 315, 22));
    probe.setPositioner (nullptr);

    KvLabelSegmentController row ("unit", "Unit", nullptr, 1, false);
    build (row, 400);
    // The text width depends on the font, so it is measured rather than written as a number.
    const int w = row.label->getTextWidth();
    EXPECT_EQ (row.label->getPosition(), juce::Point<int> (0, 3));
    EXPECT_EQ (row.segmentController->getX(), w + 5);
    EXPECT_EQ (row.segmentController->getRight(), 400);
}
