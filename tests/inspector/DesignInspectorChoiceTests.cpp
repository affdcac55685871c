// Every entry of the design inspector's choice lists, picked the way a click picks it.
#include "DesignInspectorTestSupport.h"

#include "widgets/combo/KvComboBox.h"
#include "widgets/rows/VeltraBridgeWidthRow.h"
#include "widgets/rows/VeltraBridgesRow.h"
#include "widgets/rows/VeltraShadowRow.h"
#include "widgets/segments/KvSegmentButton.h"
#include "widgets/sliders/KvLabelTwoSliders.h"
#include "widgets/sliders/VeltraDimensionSlider.h"

#include <gtest/gtest.h>

using DesignInspectorTest::find;
using WidgetTest::runLoopUntil;

namespace
{
    /** A scene whose bridge width follows the inspector's command, as the real one does. */
    struct SceneHost : public DesignInspectorTest::Host
    {
        // The base records the command; storing the width as well makes sceneBridgeWidth return
        // the new value, which the width row is later expected to show.
        void resizeBridges (double mm) override
        {
            Host::resizeBridges (mm);
            bridgeWidth = mm;
        }
    };

    struct Choices : public ::testing::Test
    {
        // A member of the fixture, so it outlives the layers that a test body holds, which are
        // given a pointer to it.
        SceneHost host;

        std::unique_ptr<VeltraEffect> make (int kind)
        {
            auto layer = std::make_unique<VeltraEffect> (kind);
            layer->setLayerCallback (&host);
            host.show (*layer);
            return layer;
        }

        /** Picks the entry as the box's pop-up does, then shows the layer's page afresh, so
            what the box shows comes from what the layer stored. */
        static juce::String pick (VeltraEffect& layer, DesignInspectorTest::Host& h, const juce::String& id, int itemIndex)
        {
            // Checked with EXPECT and an early return, because gtest's ASSERT macros can't be used
            // in a function that returns a value.
            auto* box = find<KvComboBox> (layer, id);
            EXPECT_NE (box, nullptr) << id;
            if (box == nullptr)
                return {};
            // The synchronous notification lets the layer take the choice before show rebuilds the
            // page from it.
            box->setSelectedId (box->getItemId (itemIndex), juce::sendNotificationSync);
            h.show (layer);
            // The box is looked up again because show has rebuilt the controls, so the old pointer
            // must not be used.
            return find<KvComboBox> (layer, id)->getText();
        }

        // False if there is no button at that index, so callers can assert on the click itself.
        static bool clickSegment (KvLabelSegmentController& segments, int index)
        {
            auto* button = segments.segmentController->getButton (index);
            return button != nullptr && WidgetTest::clickButton (*button);
        }
    };
}

TEST_F (Choices, EachTextListEntryIsWhatTheLayerTakes)
{
    struct Case { const char* id; int index; const char* shown; int stored; };
    // A new Text layer is Bold and centred: each pick differs from the entry before it.
    const Case cases[] = {
        { "veltraFontStyle", 0, "Regular", 0 },
        { "veltraFontStyle", 3, "Bold Italic", 3 },
        { "veltraFontStyle", 1, "Bold", 1 },
        { "veltraFontStyle", 2, "Italic", 2 },
        { "veltraTextAlignment", 0, "Align Left", 0 },
        { "veltraTextAlignment", 2, "Align Right", 2 },
        { "veltraTextAlignment", 1, "Align Center", 1 },
    };

    auto layer = make (VeltraEffect::kindText);
    for (const auto& c : cases)
    {
        // Packs both settings into one number, style in the tens and alignment in the units. Bold
        // and centred is 1 * 10 + 1 = 11, and 11 / 10 and 11 % 10 give them back below. This works
        // while the alignment stays under 10.
        const int before = layer->getFontStyle() * 10 + layer->getTextAlignment();
        const auto shown = pick (*layer, host, c.id, c.index);
        const bool style = juce::String (c.id) == "veltraFontStyle";
        EXPECT_EQ (style ? layer->getFontStyle() : layer->getTextAlignment(), c.stored) << c.id << " " << c.shown;
        EXPECT_EQ (style ? layer->getTextAlignment() : layer->getFontStyle(), style ? before % 10 : before / 10)
            << "the other list is left alone";
        EXPECT_EQ (shown, c.shown) << c.id;
    }
}

TEST_F (Choices, EachFontFamilyIsTheLayersFont)
{
    auto layer = make (VeltraEffect::kindText);
    // The number of families depends on the fonts offered where the test runs, so it is read from
    // the box. At least two are needed for a pick to change anything.
    const int count = find<KvComboBox> (*layer, "veltraFont")->getNumItems();
    ASSERT_GT (count, 1);

    // Backwards, so the first entry (the layer's font when the page opened) is picked last.
    for (int i = count; --i >= 0;)
    {
        // Read before the pick, which rebuilds the page and its box.
        const auto family = find<KvComboBox> (*layer, "veltraFont")->getItemText (i);
        const auto shown = pick (*layer, host, "veltraFont", i);
        EXPECT_EQ (layer->getFontName(), family) << i;
        EXPECT_EQ (shown, family) << i;
    }
}

TEST_F (Choices, EachShapeIsTheLayersShape)
{
    const char* const names[] = { "Rounded Rectangle", "Rectangle", "Ellipse", "Ring", "Star", "Heart", "Leaf", "Arch" };

    auto layer = make (VeltraEffect::kindVector);
    for (int i = (int) std::size (names); --i >= 0;)
    {
        const auto shown = pick (*layer, host, "veltraShape", i);
        // Shape ids start at 1 while list positions start at 0: "Heart" at position 5 is shape 6.
        EXPECT_EQ (layer->getShapeId(), i + 1) << names[i];
        EXPECT_EQ (shown, names[i]);
    }
}

// Segment 0 turns the shadow off, and segments 1 and 2 turn it on with the direction of the same
// number.
TEST_F (Choices, EachShadowSegmentSetsTheShadow)
{
    // The direction after segment 0 is the one from the row before, as in { 0, false, 2 } after {
    // 2, true, 2 }.
    struct Case { int segment; bool enabled; int direction; };
    // From down-right to none and back: none keeps the last direction.
    const Case cases[] = { { 2, true, 2 }, { 0, false, 2 }, { 1, true, 1 }, { 0, false, 1 }, { 2, true, 2 }, { 1, true, 1 } };

    auto layer = make (VeltraEffect::kindBackground);
    for (const auto& c : cases)
    {
        auto* row = find<VeltraShadowRow> (*layer, "veltraShadow");
        ASSERT_TRUE (clickSegment (row->segments, c.segment)) << c.segment;
        EXPECT_EQ (layer->isShadowEnabled(), c.enabled) << c.segment;
        EXPECT_EQ (layer->getShadowDirection(), c.direction) << c.segment;

        // Rebuilds the page, so the selected segment and the enabled sliders below come from what
        // the layer stored and not from the click. The row has to be found again for the same
        // reason.
        host.show (*layer);
        row = find<VeltraShadowRow> (*layer, "veltraShadow");
        EXPECT_EQ (row->segments.segmentController->getSelectedSegment(), c.segment);
        EXPECT_EQ (find<VeltraDimensionSlider> (*layer, "veltraShadowOpacity")->slider->isEnabled(), c.enabled);
        EXPECT_EQ (find<KvLabelTwoSliders> (*layer, "veltraShadowSoftnessDistance")->secondSlider->isEnabled(), c.enabled);
    }
}

TEST_F (Choices, EachBridgeSegmentSendsItsModeAndEachWidthItsWidth)
{
    // Mode 1 belongs to none of the three segments clicked below, and it stays 1 throughout, since
    // the host only records generateBridges.
    host.bridgeMode = 1;
    host.bridgeWidth = 1.0;
    auto layer = make (VeltraEffect::kindBackground);

    struct Mode { int segment; int mode; };
    for (const auto m : { Mode { 2, 23 }, Mode { 0, 100 }, Mode { 1, 24 } })
    {
        // Emptied for each segment, so that the size check below means exactly one command per
        // click.
        host.calls.clear();
        auto* bridges = find<VeltraBridgesRow> (*layer, "veltraSheetBridges");
        bridges->clearSelection();
        ASSERT_TRUE (clickSegment (bridges->segments, m.segment));
        const auto expected = "generateBridges " + juce::String (m.mode);
        // The command may arrive after the click has returned, so the message loop runs until it
        // has been recorded.
        EXPECT_TRUE (runLoopUntil ([this, expected] { return host.calls.contains (expected); })) << m.segment;
        EXPECT_EQ (host.calls.size(), 1) << host.calls.joinIntoString (", ");
    }

    // The widths from the widest down, so each differs from the one before.
    for (int i = (int) VeltraBridgeWidthRow::widths.size(); --i >= 0;)
    {
        // Used for both the expected command text and the stored width. The text matches because
        // the host also builds it with juce::String (mm).
        const double mm = VeltraBridgeWidthRow::widths[(size_t) i];
        auto* width = find<VeltraBridgeWidthRow> (*layer, "veltraSheetBridgeWidth");
        ASSERT_TRUE (clickSegment (width->segments, i));
        EXPECT_TRUE (runLoopUntil ([this, mm] { return host.calls.contains ("resizeBridges " + juce::String (mm)); })) << mm;
        EXPECT_DOUBLE_EQ (host.bridgeWidth, mm);
        // Lets messages still waiting be handled before the row is asked for its selection.
        ASSERT_TRUE (WidgetTest::runPostedMessages());
        EXPECT_EQ (width->segments.segmentController->getSelectedSegment(), i) << "the row shows the scene's width";
    }
}
