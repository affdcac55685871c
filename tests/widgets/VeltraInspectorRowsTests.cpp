/*
 * Checks the rows of the inspector by building each one on its own, giving it a size and clicking
 * its segments as a user would. A click travels from the segment button through the row to its
 * onChange callback, and the tests compare the values that arrive there, together with the layout,
 * captions and tooltips. The rest covers the dimension slider's text and drag behaviour, the
 * wording for support settings, and calls put off until the current handler has returned. Some
 * tests need the message loop to run before their result can be seen.
 */
#include "WidgetTestSupport.h"

#include "widgets/base/DeferredCall.h"
#include "widgets/rows/VeltraBridgeWidthRow.h"
#include "widgets/rows/VeltraBridgesRow.h"
#include "widgets/rows/VeltraShadowRow.h"
#include "widgets/rows/VeltraSupportModeLabel.h"
#include "widgets/segments/KvSegmentButton.h"
#include "widgets/sliders/VeltraDimensionSlider.h"

#include <gtest/gtest.h>

namespace
{
    // Finds the first label among the button's direct children and returns null if there is none,
    // so callers check before using it.
    juce::Label* captionOf (juce::Button& button)
    {
        for (auto* child : button.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;
        return nullptr;
    }

    /** Clicks segment i as a user would and waits for the click to be handled. */
    void click (KvLabelSegmentController& segments, int i)
    {
        // The index must name an existing segment, because the button is dereferenced straight
        // away.
        WidgetTest::clickButton (*segments.segmentController->getButton (i));
    }
}

TEST (VeltraTextSegmentRow, SegmentsShareTheWidthAndTheLastTakesTheRest)
{
    VeltraBridgesRow row ("veltraSheetBridges");
    row.setSize (100, 27);
    auto& controller = *row.segments.segmentController;
    ASSERT_EQ (controller.getNumSegments(), 3);

    // 100 pixels over three segments give 33 each by whole division, and the last takes what is
    // left: 100 - 66 = 34.
    const int expectedX[] = { 0, 33, 66 }, expectedW[] = { 33, 33, 34 };
    for (int i = 0; i < 3; ++i)
    {
        auto* button = controller.getButton (i);
        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (expectedX[i], 0, expectedW[i], 27)) << i;
        EXPECT_TRUE (button->getWantsKeyboardFocus());
        auto* caption = captionOf (*button);
        ASSERT_NE (caption, nullptr);
        EXPECT_EQ (caption->getWidth(), expectedW[i] - 5);
        EXPECT_EQ (caption->getHeight(), 23);
        // A 28-pixel caption in a 33-pixel segment leaves 5 pixels, which cannot be split evenly,
        // so one pixel of offset is allowed over both axes together.
        const auto centre = caption->getBounds().getCentre() - button->getLocalBounds().getCentre();
        EXPECT_LE (std::abs (centre.x) + std::abs (centre.y), 1) << "centred on its segment";
    }
    EXPECT_FALSE (row.segments.label->isVisible());
    EXPECT_EQ (row.segments.getName(), "veltraSheetBridgesSegments");
    EXPECT_EQ (controller.getTexts(), juce::StringArray ({ "None", "Smart", "Strong" }));
    EXPECT_TRUE (controller.getButton (0)->getTooltip().startsWith ("No bridges on any sheet"));
}

TEST (VeltraBridgesRow, EachChoiceSendsItsSupportModeAndADisabledRowSendsNothing)
{
    VeltraBridgesRow row ("veltraSheetBridges");
    row.setSize (180, 27);
    std::vector<int> sent;

    click (row.segments, 2);
    EXPECT_TRUE (sent.empty()) << "no receiver: a no-op";

    row.onChange = [&sent] (int mode) { sent.push_back (mode); };
    // Every click here moves to another segment than the one selected, starting from segment 2
    // left by the click above, so each counts as a change.
    click (row.segments, 0);
    click (row.segments, 1);
    click (row.segments, 2);
    // The codes follow the segment order None, Smart, Strong and are not the segment indexes.
    EXPECT_EQ (sent, (std::vector<int> { 100, 24, 23 }));

    row.setEnabled (false);
    EXPECT_NEAR (row.segments.getAlpha(), 0.5f, 0.01f);
    EXPECT_FALSE (row.segments.isEnabled());
    click (row.segments, 0);
    EXPECT_EQ (sent.size(), 3u) << "a disabled row takes no clicks";

    row.setEnabled (true);
    EXPECT_NEAR (row.segments.getAlpha(), 1.0f, 0.01f);
    // The last accepted click was on segment 2, so this is a real change. The last value sent was
    // 23, and finding 100 at the end proves that the new click arrived.
    click (row.segments, 0);
    EXPECT_EQ (sent.back(), 100);
}

TEST (VeltraBridgesRow, AClearedRowHighlightsNothingAndReportsTheNextClick)
{
    VeltraBridgesRow row ("veltraSheetBridges");
    row.setSize (180, 27);
    // Selects a segment first, so that clearing has something to undo; the same segment is clicked
    // again below.
    row.segments.setSelectedSegment (1);
    row.clearSelection();
    EXPECT_EQ (row.segments.segmentController->getSelectedSegment(), -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (row.segments.segmentController->getButton (i)->selected);

    int sent = 0;
    row.onChange = [&sent] (int mode) { sent = mode; };
    click (row.segments, 1);
    EXPECT_EQ (sent, 24) << "the segment that was highlighted before is a new choice now";
}

TEST (VeltraBridgeWidthRow, LabelsFollowTheDisplayUnitAndChoicesSendMillimetres)
{
    // Units 0 and 2 both label in millimetres and unit 1 in inches. Inch labels round to two
    // decimals: 0.75 mm / 25.4 = 0.0295 becomes 0.03, and 1.5 mm becomes 0.06.
    struct Case { int unit; bool allSheets; juce::StringArray labels; const char* tooltipStart; };
    const Case cases[] = {
        { 0, true,  { "0.75 mm", "1 mm", "1.25 mm", "1.5 mm" }, "Make every Design sheet's bridges 1 mm wide" },
        { 2, false, { "0.75 mm", "1 mm", "1.25 mm", "1.5 mm" }, "Make this sheet's bridges 1 mm wide" },
        { 1, true,  { "0.03 in", "0.04 in", "0.05 in", "0.06 in" }, "Make every Design sheet's bridges 0.04 in wide" },
    };

    for (const auto& c : cases)
    {
        VeltraBridgeWidthRow row (c.allSheets ? "veltraBridgeWidth" : "designBridge", c.unit, c.allSheets);
        row.setSize (240, 27);
        EXPECT_EQ (row.segments.segmentController->getTexts(), c.labels) << c.unit;
        EXPECT_TRUE (row.segments.segmentController->getButton (1)->getTooltip().startsWith (c.tooltipStart))
            << row.segments.segmentController->getButton (1)->getTooltip();
        // Zero stands for no choice made yet; each click then replaces it with the width that was
        // sent.
        EXPECT_EQ (row.chosenWidth, 0.0);

        std::vector<double> sent;
        row.onChange = [&sent] (double mm) { sent.push_back (mm); };
        click (row.segments, 1);
        click (row.segments, 3);
        // The same in every case, inches included: the second and fourth segments send exact
        // millimetres, not a value read back from the rounded label.
        EXPECT_EQ (sent, (std::vector<double> { 1.0, 1.5 }));
        EXPECT_EQ (row.chosenWidth, 1.5);
    }

    // A width outside the four choices still gets a label, but indexOfWidth answers -1 for it, as
    // the last check shows.
    EXPECT_EQ (VeltraBridgeWidthRow::widthLabel (2.0, 0), "2 mm");
    EXPECT_EQ (VeltraBridgeWidthRow::widthLabel (25.4, 1), "1.00 in");
    EXPECT_EQ (VeltraBridgeWidthRow::indexOfWidth (1.25), 2);
    EXPECT_EQ (VeltraBridgeWidthRow::indexOfWidth (2.0), -1);
}

TEST (VeltraShadowRow, IconsFitTheRowAndChoicesSendTheDirection)
{
    struct Case { int height; int side; };
    // The icon is square: as tall as a 20-pixel row, but 30 in a 40-pixel one, where (40 - 30) / 2
    // puts it 5 pixels down.
    for (const auto c : { Case { 20, 20 }, Case { 40, 30 } })
    {
        VeltraShadowRow row ("veltraShadow");
        row.setSize (150, c.height);
        auto& controller = *row.segments.segmentController;
        for (int k = 0; k < 3; ++k)
        {
            auto* button = controller.getButton (k);
            auto* icon = row.icon (k);
            EXPECT_EQ (icon->getWidth(), c.side);
            EXPECT_EQ (icon->getHeight(), c.side);
            EXPECT_EQ (icon->getBounds().getCentreX(), button->getBounds().getCentreX()) << k;
            EXPECT_EQ (icon->getY(), (c.height - c.side) / 2);
            EXPECT_EQ (icon->getParentComponent(), &row.segments);
            // The icons are separate components centred over the segment buttons, so they must let
            // clicks through or the buttons would not get them.
            EXPECT_FALSE (WidgetTest::takesClicks (icon));
            EXPECT_EQ (icon->getImage().getWidth(), 48);
        }
        // The button's own text carries the description, while the segment texts below are single
        // blanks because the picture takes their place.
        EXPECT_EQ (controller.getButton (2)->getButtonText(), "Drop shadow down-right");
        EXPECT_EQ (controller.getTexts(), juce::StringArray ({ " ", " ", " " }));
        EXPECT_EQ (controller.getButton (1)->getTooltip(), "Drop shadow straight down under every Design layer.");
    }

    VeltraShadowRow row ("veltraShadow");
    row.setSize (150, 30);
    std::vector<int> sent;
    row.onChange = [&sent] (int direction) { sent.push_back (direction); };
    click (row.segments, 2);
    click (row.segments, 0);
    // The direction sent is the index of the segment.
    EXPECT_EQ (sent, (std::vector<int> { 2, 0 }));

    row.setEnabled (false);
    EXPECT_NEAR (row.segments.getAlpha(), 0.5f, 0.01f);

    // The three pictures differ: each shows its own direction.
    const auto a = VeltraShadowRow::iconImage (0), b = VeltraShadowRow::iconImage (1), d = VeltraShadowRow::iconImage (2);
    // Compares single pixels near the bottom of the 48-pixel pictures: the middle (x 24) tells the
    // first from the second, and the right side (x 39) the second from the third.
    EXPECT_NE (a.getPixelAt (24, 38), b.getPixelAt (24, 38));
    EXPECT_NE (b.getPixelAt (39, 38), d.getPixelAt (39, 38));
}

TEST (VeltraDimensionSlider, ShowsAndReadsPlainValuesWhateverTheRange)
{
    WidgetTest::FakeHost host;   // the value bubble shows inside the main component
    VeltraDimensionSlider row ("veltraShadowSoftness", nullptr, "Softness");
    row.setSize (240, 44);
    auto* inner = dynamic_cast<VeltraDimensionSlider::ValueSlider*> (row.slider);
    ASSERT_NE (inner, nullptr);
    EXPECT_EQ (inner->getName(), "veltraShadowSoftness");
    EXPECT_EQ (inner->getParentComponent(), &row);
    // The slider starts at (5, 10) and fills the rest of the 240 by 44 row: 240 - 5 = 235 wide and
    // 44 - 10 = 34 high.
    EXPECT_EQ (inner->getBounds(), juce::Rectangle<int> (5, 10, 235, 34));
    EXPECT_EQ (row.label->getText(), "Softness");
    EXPECT_EQ (inner->getTextBoxWidth(), 72);
    EXPECT_EQ (inner->getTextBoxHeight(), 20);
    EXPECT_EQ (inner->getTextBoxPosition(), juce::Slider::TextBoxRight);
    EXPECT_TRUE (inner->isTextBoxEditable());
    EXPECT_EQ (inner->findColour (juce::Slider::textBoxBackgroundColourId), juce::Colour (65, 65, 65));

    // The step decides the decimals shown: 0.1 gives one, 0.01 two, 0.001 three and 1 none, so 1.5
    // reads "1.50 mm" at a step of 0.01. Reading that text back must ignore the suffix.
    struct Case { double low, high, step; const char* suffix; double value; const char* text; };
    const Case cases[] = {
        { 0.0, 1.0, 0.1,   "",    0.5, "0.5" },
        { 0.0, 2.5, 0.01,  " mm", 1.5, "1.50 mm" },
        { 0.0, 0.1, 0.001, " in", 0.1, "0.100 in" },
        { 0.0, 50.0, 1.0,  "",    25,  "25" },
    };
    for (const auto& c : cases)
    {
        inner->setRange (c.low, c.high, c.step);
        inner->setTextValueSuffix (c.suffix);
        EXPECT_EQ (inner->getTextFromValue (c.value), c.text);
        EXPECT_NEAR (inner->getValueFromText (c.text), c.value, 1e-9) << c.text;
    }

    struct Listener : juce::Slider::Listener
    {
        int changes = 0;
        void sliderValueChanged (juce::Slider*) override { ++changes; }
    } listener;
    inner->addListener (&listener);
    inner->setRange (0.0, 1.0, 0.01);
    // Sets the start value silently, so the listener counts nothing but the drag below.
    inner->setValue (0.0, juce::dontSendNotification);
    {
        // Turns a value into the point where the slider draws it, so the drag does not depend on
        // the track's pixel width.
        auto at = [&] (double v) { return juce::Point<float> (inner->getPositionOfValue (v), 12.0f); };
        auto event = [&] (juce::Point<float> p)
        {
            const auto now = juce::Time::getCurrentTime();
            // Every event names the point for 0.0 as the place of the press, and the last argument
            // marks it as a drag once the pointer is elsewhere.
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f, 0.0f,
                                     0.0f, 0.0f, inner, inner, now, at (0.0), now, 1, p != at (0.0));
        };
        WidgetTest::ScopedMouseButtons held (true);
        inner->mouseDown (event (at (0.0)));
        inner->mouseDrag (event (at (0.3)));
        inner->mouseDrag (event (at (0.6)));
        // One change for each drag step, to 0.3 and to 0.6; the press lands on the value already
        // set and adds none.
        EXPECT_EQ (listener.changes, 2) << "changes arrive during a drag, not only on release";
        inner->mouseUp (event (at (0.6)));
    }
    // The listener is a local declared after the row, so it is destroyed first and must be
    // detached before that.
    inner->removeListener (&listener);
}

TEST (SupportModeLabel, NamesEverySupportSetting)
{
    struct Case { bool on; int pattern; const char* label; };
    // With automatic supports off, the pattern makes no difference. Patterns without wording of
    // their own, including 98 and -1, fall back to "Automatic supports".
    const Case cases[] = {
        { false, 0,  "Manual supports" },
        { false, 22, "Manual supports" },
        { true,  0,  "Automatic - shortest" },
        { true,  1,  "Automatic - 1 horizontal" },
        { true,  3,  "Automatic - 4 sides" },
        { true,  5,  "Automatic - 2 vertical" },
        { true,  6,  "Automatic supports" },
        { true,  7,  "Automatic supports" },
        { true,  9,  "Automatic supports" },
        { true,  10, "Each piece - 1 horizontal" },
        { true,  14, "Each piece - 1 horizontal + 1 vertical" },
        { true,  15, "Automatic supports" },
        { true,  19, "Automatic supports" },
        { true,  20, "Automatic - Stronger" },
        { true,  21, "Automatic - Strong" },
        { true,  22, "Automatic - Smart" },
        { true,  23, "Automatic supports" },
        { true,  98, "Automatic supports" },
        { true,  -1, "Automatic supports" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (supportModeLabel (c.on, c.pattern), c.label) << c.on << " " << c.pattern;

    // The overload for a sheet takes the switch and the pattern from the sheet's own fields, so
    // pattern 21 reads the same as in the table.
    VeltraTextSheet sheet;
    sheet.autoSupports = true;
    sheet.supportPattern = 21;
    EXPECT_EQ (supportModeLabel (sheet), "Automatic - Strong");
}

TEST (DeferredCall, RunsAfterTheCurrentHandlerReturns)
{
    std::vector<int> order;
    // Posted, not called on the spot: the 1 pushed on the next line gets in first, and the 2
    // follows when the loop runs.
    DeferredCall::run ([&order] { order.push_back (2); });
    order.push_back (1);
    WidgetTest::runLoopUntil ([&order] { return order.size() == 2; });
    EXPECT_EQ (order, (std::vector<int> { 1, 2 }));

    auto* empty = new DeferredCall (nullptr);
    bool marker = false;
    // Posted ahead of the marker, so once the marker has run, the empty call has had its turn too.
    empty->post();
    DeferredCall::run ([&marker] { marker = true; });
    EXPECT_TRUE (WidgetTest::runLoopUntil ([&marker] { return marker; })) << "an empty call is delivered and dropped";
}
