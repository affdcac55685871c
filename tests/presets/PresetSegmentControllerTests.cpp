/*
 * Drives a segment controller and a group button directly, without a window, and checks their
 * geometry, highlight and click reports. The fixture adds one segment per name, all from the same
 * three images, and a test calls layoutButtons() before it reads sizes or segments. Clicks go in
 * through buttonClicked() or triggerClick() and come out as indexes in the recorder's list, while
 * the highlight is read back from the images a segment currently holds.
 */
#include "PresetListTestSupport.h"

#include "presets/lists/PresetSegmentController.h"

#include <gtest/gtest.h>

namespace
{
    // The default of 214 x 56 is twice the 107 x 28 that the tests expect of a segment.
    juce::Image tile (juce::Colour colour, int w = 214, int h = 56)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear (image.getBounds(), colour);
        return image;
    }

    // Keeps the reported indexes in order, so a test can check both which segment was reported and
    // how often.
    struct Recorder : PresetSegmentControllerCallback
    {
        void segmentClicked (int index, PresetSegmentController*, juce::Button*) override { clicks.push_back (index); }
        std::vector<int> clicks;
    };

    // Searches direct children only. The result is null when no child has the ID or when the one
    // that has it is not a label.
    juce::Label* labelOf (juce::Button* button)
    {
        for (auto* child : button->getChildren())
            if (child->getComponentID() == "KvTiledButtonsLabel")
                return dynamic_cast<juce::Label*> (child);
        return nullptr;
    }

    /** Four segments of 214-pixel tiles in a 28-pixel controller, inside a parent. */
    struct Fixture
    {
        explicit Fixture (bool centred = true, juce::StringArray names = { "Wood", "Paper", "Glow", "Ink" })
            : controller (centred)
        {
            parent.setSize (1000, 28);
            controller.setSize (1000, 28);
            parent.addAndMakeVisible (controller);
            for (const auto& name : names)
                controller.addButton (normal, over, down, name);
            // Attached after the segments are added, so the list holds only reports made from here
            // on.
            controller.callback = &recorder;
        }

        // Comparing two juce::Image objects with == asks whether they share the same pixel data,
        // not whether they look alike. The highlight checks therefore need these very images, not
        // new tiles of the same colour.
        juce::Image normal = tile (juce::Colours::grey), over = tile (juce::Colours::lightgrey), down = tile (juce::Colours::white);
        juce::Component parent;
        PresetSegmentController controller;
        Recorder recorder;
    };
}

TEST (PresetSegmentController, FourTilesOf214GiveSegmentsOf107InACentredStrip)
{
    Fixture f;
    f.controller.layoutButtons();

    EXPECT_EQ (f.controller.defaultSegmentWidth, 107);
    EXPECT_EQ (f.controller.totalWidth(), 428);
    // The strip starts at (1000 - 428) / 2 = 286 and ends at 714.
    EXPECT_EQ (f.controller.getStrip()->getBounds(), juce::Rectangle<int> ((1000 - 428) / 2, 0, 428, 28));

    for (int i = 0; i < 4; ++i)
    {
        auto* segment = f.controller.getSegment (i);
        EXPECT_EQ (segment->getBounds(), juce::Rectangle<int> (107 * i, 0, 107, 28)) << i;
        EXPECT_EQ (segment->getName(), juce::String (i));
        EXPECT_EQ (f.controller.segmentOffset (i), 107 * i);

        auto* label = labelOf (segment);
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getWidth(), 190);     // never narrower, and clipped by its segment
        EXPECT_EQ (label->getHeight(), 23);
        // A 190-pixel label centred in a 107-pixel segment hangs over by about 41 pixels on each
        // side. The tolerance of 1 absorbs the integer halving of odd sizes.
        EXPECT_NEAR (label->getBounds().getCentreX(), segment->getWidth() / 2, 1);
        EXPECT_NEAR (label->getBounds().getCentreY(), segment->getHeight() / 2, 1);
    }

    // An index past the last segment gets the default width, and a negative one gets offset 0.
    EXPECT_EQ (f.controller.segmentWidth (9), 107);
    EXPECT_EQ (f.controller.segmentOffset (0), 0);
    EXPECT_EQ (f.controller.segmentOffset (-3), 0);

    Fixture left (false);
    left.controller.layoutButtons();
    EXPECT_EQ (left.controller.getStrip()->getX(), 0);
}

TEST (PresetSegmentController, SegmentsSizedToLabelsGrowOnlyForLongLabels)
{
    // A font-independent check: the widths follow the measured text + 32, never under the default.
    Fixture f (true, { "x", "A label long enough to pass the default width" });
    f.controller.sizeToLabels = true;
    f.controller.layoutButtons();

    const auto font = PresetSegmentController::labelFont();
    const int longWidth = juce::roundToInt (font.getStringWidthFloat ("A label long enough to pass the default width")) + 32;
    // If the font were so narrow that text + 32 stayed within 107, the default would win and the
    // checks below would no longer be about growth.
    ASSERT_GT (longWidth, 107);
    EXPECT_EQ (f.controller.segmentWidth (0), 107);
    EXPECT_EQ (f.controller.segmentWidth (1), longWidth);
    EXPECT_EQ (f.controller.widestSegment(), longWidth);
    EXPECT_EQ (f.controller.getSegment (1)->getWidth(), longWidth);
}

TEST (PresetSegmentController, ClickingASegmentMovesTheHighlightAndReportsOnce)
{
    Fixture f;
    f.controller.layoutButtons();

    auto* first = f.controller.getSegment (0);
    auto* third = f.controller.getSegment (2);
    // The first segment is highlighted after the layout without any call to select it.
    EXPECT_EQ (f.controller.getSelectedButton(), first);
    EXPECT_TRUE (first->getNormalImage() == f.down);
    EXPECT_EQ (labelOf (first)->findColour (juce::Label::textColourId), juce::Colours::white);

    // The highlighted segment ignores clicks.
    first->triggerClick();
    // triggerClick() only posts a message, so an empty list proves nothing until the queue has
    // run.
    ASSERT_TRUE (WidgetTest::runPostedMessages()) << "the click was never handled";
    EXPECT_TRUE (f.recorder.clicks.empty());

    // Called directly, this runs at once, so the report can be checked without the message loop.
    f.controller.buttonClicked (third);
    EXPECT_EQ (f.recorder.clicks, std::vector<int> { 2 });
    EXPECT_TRUE (first->getNormalImage() == f.normal);
    EXPECT_TRUE (first->getOverImage() == f.over);
    EXPECT_TRUE (first->getDownImage() == f.down);
    EXPECT_EQ (labelOf (first)->findColour (juce::Label::textColourId), juce::Colours::black);
    EXPECT_TRUE (third->getNormalImage() == f.down);

    // The third segment is highlighted now, so its click must not add a second 2 to the list.
    third->triggerClick();
    ASSERT_TRUE (WidgetTest::runPostedMessages()) << "the click was never handled";
    EXPECT_EQ (f.recorder.clicks, std::vector<int> { 2 });

    // Selecting by code never reports.
    f.controller.setSelectedIndex (1);
    EXPECT_EQ (f.controller.getSelectedButton(), f.controller.getSegment (1));
    EXPECT_EQ (f.recorder.clicks.size(), 1u);
}

TEST (PresetSegmentController, DisabledControllersAndIndexesOutsideTheSegmentsChangeNothing)
{
    Fixture f;
    f.controller.layoutButtons();

    f.controller.setEnabled (false);
    f.controller.buttonClicked (f.controller.getSegment (3));
    EXPECT_TRUE (f.recorder.clicks.empty());
    EXPECT_EQ (f.controller.getSelectedButton(), f.controller.getSegment (0));

    f.controller.setEnabled (true);
    f.controller.buttonClicked (f.controller.getSegment (3));
    EXPECT_EQ (f.recorder.clicks, std::vector<int> { 3 });

    // With segments 0 to 3, -1 and 4 are the nearest indexes outside, and 99 is far outside.
    for (int index : { -1, 4, 99 })
    {
        f.controller.setSelectedIndex (index);
        EXPECT_EQ (f.controller.getSelectedButton(), f.controller.getSegment (3)) << index;
    }

    // No segments: nothing is highlighted and nothing is reported.
    PresetSegmentController empty (true);
    // The recorder still holds the click on segment 3, so a final size of 1 means the empty
    // controller added nothing.
    empty.callback = &f.recorder;
    empty.setSize (300, 28);
    empty.layoutButtons();
    EXPECT_EQ (empty.getSelectedButton(), nullptr);
    EXPECT_EQ (empty.totalWidth(), 0);
    EXPECT_EQ (f.recorder.clicks.size(), 1u);
}

TEST (PresetGroupButton, PaintsDimmerWhenDisabledHeldOrHovered)
{
    juce::Component parent;
    PresetGroupButton button ("groupButton");
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 200, 30);

    // The rows fix the precedence: disabled wins over held, and held wins over hovered.
    struct Case { bool parentEnabled, over, down; float opacity; };
    const Case cases[] = {
        { true,  false, false, 1.0f },
        { true,  true,  false, 0.75f },
        { true,  true,  true,  0.5f },
        { true,  false, true,  0.5f },
        { false, true,  true,  0.4f },
        { false, false, false, 0.4f },
    };

    for (const auto& c : cases)
    {
        // Only the parent is switched. A JUCE component counts as disabled when its parent is, so
        // this reaches the button.
        parent.setEnabled (c.parentEnabled);
        EXPECT_FLOAT_EQ (button.paintOpacity (c.over, c.down), c.opacity) << c.parentEnabled << c.over << c.down;
    }

    // The text starts at 38 and leaves 4 pixels on the right: 200 - 42 = 158. A width of 42 leaves
    // 0 and 43 leaves 1, while 30 must give 0 and not -12.
    EXPECT_EQ (button.textBox(), juce::Rectangle<int> (38, 0, 158, 30));
    button.setSize (30, 30);
    EXPECT_EQ (button.textBox().getWidth(), 0);
    button.setSize (42, 30);
    EXPECT_EQ (button.textBox().getWidth(), 0);
    button.setSize (43, 30);
    EXPECT_EQ (button.textBox().getWidth(), 1);
}
