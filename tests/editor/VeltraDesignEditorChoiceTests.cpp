// Every entry of the design editor's choice lists, picked the way the pop-up or a click
// picks it: the design takes the entry, and the inspector shows it back from the design.

#include "editor/DesignEditorTestSupport.h"

#include "editor/VeltraDesignEditorFrameComboBox.h"
#include "editor/VeltraSupportCombo.h"
#include "widgets/segments/KvLabelSegmentController.h"
#include "widgets/segments/KvSegmentButton.h"
#include "widgets/segments/SegmentController.h"
#include "widgets/sliders/KvSliderBase.h"
#include "widgets/sliders/VeltraDimensionSlider.h"
#include "widgets/WidgetTestSupport.h"

using DesignEditorTest::Fixture;

namespace
{
    // Compares the shown texts in order and returns the first match. Without a match it gives -1,
    // which the caller must check before it turns the index into an item id.
    int indexOf (juce::ComboBox& box, const juce::String& text)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == text)
                return i;
        return -1;
    }
}

TEST (VeltraDesignEditorChoices, EachTextListEntryIsTheItemsStyle)
{
    Fixture f;
    auto design = VeltraDesign();
    design.items.push_back (VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindText, design.widthMM, design.heightMM));
    f.open (design);
    auto& e = *f.editor;
    e.selectItem (0);
    e.refreshInspector();

    // An alignment of -1 means the row leaves alignment unchecked. The alignment rows all expect
    // style 2 because the last style pick was Italic, so they also show that picking an alignment
    // leaves the style alone. Reordering the rows would break that.
    struct Case { const char* box; const char* entry; int style, alignment; };
    // Each pick differs from the entry before it.
    const Case cases[] = {
        { "designStyle", "Bold Italic", 3, -1 },
        { "designStyle", "Regular", 0, -1 },
        { "designStyle", "Bold", 1, -1 },
        { "designStyle", "Italic", 2, -1 },
        { "designAlignment", "Align Right", 2, 2 },
        { "designAlignment", "Align Left", 2, 0 },
        { "designAlignment", "Align Center", 2, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.box) + " " + c.entry);
        auto* box = f.find<KvComboBox> (c.box);
        ASSERT_NE (box, nullptr);
        // Taken before the pick, so the check below measures this pick alone and not the steps of
        // earlier rows.
        const auto steps = e.undoHistory.size();
        ASSERT_TRUE (WidgetTest::pickEntry (*box, c.entry));

        const auto& text = e.design.items[0].text;
        EXPECT_EQ (text.style, c.style);
        if (c.alignment >= 0)
            EXPECT_EQ (text.alignment, c.alignment);
        EXPECT_EQ (e.undoHistory.size(), steps + 1) << "one undo step per pick";

        // The inspector shows the item again, from what it holds.
        e.refreshInspector();
        // The box is looked up again by name after the refresh, so the check does not lean on the
        // pointer found before it.
        EXPECT_EQ (f.find<KvComboBox> (c.box)->getText(), c.entry);
    }
}

TEST (VeltraDesignEditorChoices, EachShapeAndFrameEntryIsTheItemsShape)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (1));
    auto& e = *f.editor;
    e.selectItem (0);
    e.refreshInspector();

    // A frame of -1 skips the frame check. The frame rows expect shape 2, which the Rectangle row
    // just before them has set, so that row has to stay last among the shape rows.
    struct Case { const char* box; const char* entry; int shape, frame; };
    const Case cases[] = {
        { "designShapeKind", "Ellipse / Circle", 3, -1 },
        { "designShapeKind", "Rectangle", 2, -1 },
        { "designFrameStyle", "Thick frame", 2, 4 },
        { "designFrameStyle", "Thin frame", 2, 2 },
        { "designFrameStyle", "Medium frame", 2, 3 },
        { "designFrameStyle", "Solid", 2, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.box) + " " + c.entry);
        // The two boxes are looked up as different types, so the row's box name decides which
        // lookup is used. The text check at the end reads both through KvComboBox.
        const bool frame = juce::String (c.box) == "designFrameStyle";
        // Each box's own selection, as its pop-up calls it.
        if (frame)
            ASSERT_TRUE (WidgetTest::pickEntry (*f.find<VeltraDesignEditor::FrameComboBox> (c.box), c.entry));
        else
            ASSERT_TRUE (WidgetTest::pickEntry (*f.find<KvComboBox> (c.box), c.entry));

        const auto& item = e.design.items[0];
        EXPECT_EQ (item.shape, c.shape);
        if (c.frame >= 0)
            EXPECT_EQ (VeltraDesignItemGeometry::framePreset (item), c.frame);

        e.refreshInspector();
        EXPECT_EQ (f.find<KvComboBox> (c.box)->getText(), c.entry);
    }
}

TEST (VeltraDesignEditorChoices, EachSupportEntryIsTheSheetsSupports)
{
    Fixture f;
    auto design = VeltraDesign();
    // The sheet starts automatic with pattern 5, a value that no row expects, so the first pick
    // has to write a new pattern to pass.
    design.textSheet.autoSupports = true;
    design.textSheet.supportPattern = 5;
    f.open (design);
    auto& e = *f.editor;

    // The manual row expects pattern 20, left by the row before it: turning automatic supports off
    // must not touch the pattern.
    struct Case { const char* entry; bool automatic; int pattern; };
    const Case cases[] = {
        { "Automatic - Stronger", true, 20 },
        { "Manual supports", false, 20 },
        { "Automatic - Smart", true, 22 },
        { "Automatic - Strong", true, 21 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entry);
        auto* box = f.find<VeltraSupportCombo> ("designSupports");
        ASSERT_NE (box, nullptr);
        const int index = indexOf (*box, c.entry);
        ASSERT_GE (index, 0);
        // The handler takes an item id and not a position in the list, hence the conversion from
        // the index found above.
        box->popupFinished (box->getItemId (index));

        EXPECT_EQ (e.design.textSheet.autoSupports, c.automatic);
        EXPECT_EQ (e.design.textSheet.supportPattern, c.pattern);
        e.refreshInspector();
        EXPECT_EQ (f.find<VeltraSupportCombo> ("designSupports")->getText(), c.entry);
    }
}

TEST (VeltraDesignEditorChoices, EachBorderSideShowsThatSidesBorder)
{
    Fixture f;
    auto design = VeltraDesign();
    design.fullSheet = false;
    auto& sheet = design.textSheet;
    // Four different widths, so a slider that shows the wrong side's border cannot pass by chance.
    // The widest is neither the first nor the last one set.
    sheet.borderLeftMM = 2.0;
    sheet.borderTopMM = 3.0;
    sheet.borderRightMM = 6.0;
    sheet.borderBottomMM = 5.0;
    f.open (design);
    auto& e = *f.editor;

    // Segment 0 shows the largest of 2, 3, 6 and 5, which is 6. It is picked after segment 2,
    // which shows 5, so the slider has to change to pass. The last row returns to the first
    // segment to show that picking all sides left the left border at 2.
    struct Case { int segment; double shown; };
    // All sides (the widest), top, bottom, left, right; each from another side.
    const Case cases[] = { { 3, 2.0 }, { 1, 3.0 }, { 4, 6.0 }, { 2, 5.0 }, { 0, 6.0 }, { 3, 2.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.segment);
        auto* sides = f.find<KvLabelSegmentController> ("designBorderSides");
        ASSERT_NE (sides, nullptr);
        ASSERT_TRUE (WidgetTest::clickButton (*sides->segmentController->getButton (c.segment)));
        // The editor's own field and the control's selected segment are checked separately, since
        // either could move without the other.
        EXPECT_EQ (e.borderSide, c.segment);
        EXPECT_EQ (f.find<KvLabelSegmentController> ("designBorderSides")->segmentController->getSelectedSegment(), c.segment);
        EXPECT_NEAR (f.find<VeltraDimensionSlider> ("designBorder")->slider->getValue(), c.shown, 0.001);
    }
}
