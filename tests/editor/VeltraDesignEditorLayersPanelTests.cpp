// The Sheet Editor's layers panel: its rows, their modes, renaming, dragging and the Layers Above row.

#include "editor/DesignEditorTestSupport.h"
#include "inspector/LayerCenterItem.h"
#include "inspector/LayerItem.h"
#include "inspector/LayerPanelTestSupport.h"
#include "support/MouseEventSupport.h"
#include "widgets/base/KvLabel.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/popups/KvPopoverComboBox.h"
#include "widgets/sliders/KvSliderBase.h"

using DesignEditorTest::Fixture;
using Panel = VeltraDesignEditor::LayersPanel;

namespace
{
    // A valid picture is what gives the panel its Layers Above row; openWith passes a null image
    // when a test wants that row absent. Its size and half-transparent red don't enter into any
    // check here.
    juce::Image abovePicture()
    {
        juce::Image picture (juce::Image::ARGB, 40, 30, true);
        picture.clear (picture.getBounds(), juce::Colours::red.withAlpha (0.5f));
        return picture;
    }

    // Rows run from the bottom of the stack upwards: row 0 is the sheet, item i of the design sits
    // at row i + 1, and the Layers Above row, when there is one, comes last. With three items and
    // a picture, that makes rows 0 to 4. The tests' row numbers all rest on this.
    struct PanelFixture : Fixture
    {
        void openWith (const VeltraDesign& design, bool above, bool cutout = false)
        {
            editor->openDesign (design, 0, {}, {}, nullptr, above ? abovePicture() : juce::Image(), cutout, {}, false);
        }

        Panel& panel()                              { return *editor->layersPanel; }
        // The pointer is borrowed from the panel's own list, so it lasts no longer than that list
        // keeps the layer. The index isn't checked: it must be at least 0 and below the row count.
        Panel::DraftLayer* row (int index)          { return panel().getDraftLayers()[(size_t) index].get(); }
        LayerItem* rowItem (int index)              { return panel().getRows()[(size_t) index]; }

        juce::StringArray rowNames()
        {
            juce::StringArray names;
            for (const auto& r : panel().getDraftLayers())
                names.add (r->getLayerName());
            return names;
        }

        // Reads the design itself, where rowNames reads the panel. A reorder can therefore be
        // checked in the model without waiting for the rows to be rebuilt.
        juce::StringArray itemNames() const
        {
            juce::StringArray names;
            for (const auto& item : editor->design.items)
                names.add (item.name);
            return names;
        }
    };

    // Builds one item per kind, in the order given, and names them by position, so an expected
    // order can be written as a short string such as "B, C, A".
    VeltraDesign designOf (std::initializer_list<int> kinds)
    {
        VeltraDesign design;
        int n = 0;

        for (auto kind : kinds)
        {
            auto item = VeltraDesignItemGeometry::makeItem (kind, design.widthMM, design.heightMM);
            // The counter steps after use: the first item gets 'A' + 0, the third 'A' + 2, which
            // is "C". The names stay capital letters for up to 26 items.
            item.name = juce::String::charToString ((juce::juce_wchar) ('A' + n++));
            design.items.push_back (item);
        }

        return design;
    }
}

TEST (VeltraDesignEditorLayersPanel, AnEmptyDesignShowsTheSheetRowAndLayersAboveOnly)
{
    struct Case { bool above; bool cutout; const char* rows; };
    const Case cases[] {
        { false, false, "Background" },
        { true, false, "Background, Layers Above" },
        { false, true, "Cutout" },
        { true, true, "Cutout, Document Layers" },
    };

    for (const auto& c : cases)
    {
        // Each case gets a fresh editor, so no selection or row list carries over from the case
        // before.
        PanelFixture f;
        f.openWith (VeltraDesign(), c.above, c.cutout);
        auto& panel = f.panel();

        EXPECT_EQ (f.rowNames().joinIntoString (", "), c.rows);
        // row() and rowItem() index two separate lists with the same number, which is meaningful
        // only while both have the same length.
        EXPECT_EQ (panel.getRows().size(), panel.getDraftLayers().size());
        EXPECT_EQ (panel.getName(), "designLayers");
        EXPECT_EQ (panel.layerLimit, 257);
        EXPECT_FALSE (panel.getAddLayerButton()->isVisible());
        EXPECT_FALSE (panel.getDuplicateLayerButton()->isEnabled()) << "no item, nothing to merge";
        EXPECT_FALSE (panel.getRemoveLayerButton()->isEnabled());
        EXPECT_EQ (panel.getRemoveLayerButton()->getTooltip(), "Delete the selection, or drop a layer here to delete it");
        EXPECT_EQ (panel.getDuplicateLayerButton()->getTooltip(),
                   "Duplicate the selected layer, merge it down, or merge all visible layers");
        EXPECT_TRUE (f.row (0)->isSelected()) << "nothing selected shows the sheet's row selected";

        if (c.above)
        {
            // With no items, Layers Above follows the sheet directly, at row 1.
            auto* above = f.row (1);
            // isBackground is true for this row as well as for a fixed row at the bottom, so it
            // can't be used on its own to tell the sheet from Layers Above.
            EXPECT_TRUE (above->isBackground());
            EXPECT_FALSE (above->isSelected());
            EXPECT_EQ (panel.extraRowHeight (above), 10);
            EXPECT_FALSE (panel.canEditLayer (above));
            EXPECT_TRUE (above->hasOpacityControl());
            // The row has an opacity control but an empty mode list, so code that handles modes
            // has to cope with a layer that offers none.
            EXPECT_TRUE (panel.getModeNamesFor (above).isEmpty());
        }
    }
}

TEST (VeltraDesignEditorLayersPanel, TheSheetRowHasNoVisibilityButtonAndKeepsItsName)
{
    PanelFixture f;
    f.openWith (designOf ({ VeltraDesignItem::kindShape }), true);
    auto& panel = f.panel();

    struct Case { int row; bool toggleShown; };
    // One shape and a picture give three rows: the sheet at 0, the shape at 1 and Layers Above at
    // 2. Of the two fixed rows, just the sheet goes without the toggle.
    for (const auto c : { Case { 0, false }, Case { 1, true }, Case { 2, true } })
        EXPECT_EQ (f.rowItem (c.row)->visibilityToggle->isVisible(), c.toggleShown) << c.row;

    // Selected, the sheet's name still cannot be edited, and a rename request does nothing.
    const auto steps = f.editor->undoHistory.size();
    panel.select (f.row (0), false);
    EXPECT_FALSE (f.rowItem (0)->centreItem->getLabel()->isEditableOnSingleClick());
    panel.renameLayer (f.row (0), "Sheet");
    panel.renameLayer (f.row (2), "Above");
    EXPECT_EQ (f.rowNames().joinIntoString (", "), "Background, A, Layers Above");
    // A refused rename must leave no undo step either, or the user would have an undo that changes
    // nothing.
    EXPECT_EQ (f.editor->undoHistory.size(), steps);

    // Hiding the sheet does nothing; hiding Layers Above turns the picture off.
    panel.setLayerVisible (f.row (0), false);
    EXPECT_TRUE (f.row (0)->isVisible());
    // Set to true first, so that the false read afterwards can come only from the call on the row.
    f.editor->showLayersAbove = true;
    panel.setLayerVisible (f.row (2), false);
    EXPECT_FALSE (f.editor->showLayersAbove);
    EXPECT_FALSE (f.row (2)->isVisible());
}

TEST (VeltraDesignEditorLayersPanel, ModesFollowTheItemAndTheCutoutEditorHasNoEngraving)
{
    // chosen is the index handed to setModeIndex and shownIndex is the one read back. They differ
    // when chosen lies past the end of the list: 7 among three modes ends as 2, Engrave, and 2
    // among the cutout editor's two modes ends as 1, Cut.
    struct Case { bool cutout; int chosen; bool subtract; bool engrave; int shownIndex; const char* names; };
    const Case cases[] {
        { false, 0, false, false, 0, "Add, Cut, Engrave" },
        { false, 1, true, false, 1, "Add, Cut, Engrave" },
        { false, 2, false, true, 2, "Add, Cut, Engrave" },
        { false, 7, false, true, 2, "Add, Cut, Engrave" },
        { true, 2, true, false, 1, "Add, Cut" },
        { true, 0, false, false, 0, "Add, Cut" },
    };

    for (const auto& c : cases)
    {
        PanelFixture f;
        f.openWith (designOf ({ VeltraDesignItem::kindShape }), false, c.cutout);
        auto& panel = f.panel();
        auto* item = f.row (1);

        EXPECT_EQ (panel.getModeNamesFor (item).joinIntoString (", "), c.names);
        // The sheet row has its own pair of modes, and the pair is the same in both editors, even
        // though the cutout editor ignores a choice made there.
        EXPECT_EQ (panel.getModeNamesFor (f.row (0)).joinIntoString (", "), "Full Fill, Frame");

        // Read after opening, so the rise checked below is caused by the mode choice and not by
        // loading the design.
        const auto generation = f.editor->generation;
        panel.setModeIndex (item, c.chosen);
        const auto& stored = f.editor->design.items[0];
        EXPECT_EQ (stored.subtract, c.subtract) << c.chosen << c.cutout;
        EXPECT_EQ (stored.engraveLayer, c.engrave) << c.chosen << c.cutout;
        EXPECT_EQ (panel.getModeIndex (item), c.shownIndex) << c.chosen << c.cutout;
        EXPECT_GT (f.editor->generation, generation);

        const auto expectedImage = c.shownIndex == 1 ? Panel::cutModeImage()
                                 : c.shownIndex == 2 ? Panel::engraveModeImage() : Panel::addModeImage();
        // getPixelData gives the shared pixel storage, so this compares identity and not colours.
        // An equal picture drawn a second time would fail; the mode images have to be made once
        // and then shared.
        EXPECT_TRUE (panel.getModeImage (item).getPixelData() == expectedImage.getPixelData());
    }

    // An engraving loaded into the cutout editor shows as its last mode.
    PanelFixture f;
    auto design = designOf ({ VeltraDesignItem::kindShape });
    // Set straight on the item, since setModeIndex in the cutout editor would turn the choice into
    // Cut. The loaded flag reads back as index 1, the last entry of "Add, Cut".
    design.items[0].engraveLayer = true;
    f.openWith (design, false, true);
    EXPECT_EQ (f.panel().getModeIndex (f.row (1)), 1);
}

TEST (VeltraDesignEditorLayersPanel, TheSheetRowChoosesFullFillOrFrameOutsideTheCutoutEditorOnly)
{
    // recorded says whether the choice counts as an edit: if so, both the generation and the undo
    // history must move; if not, neither may.
    struct Case { bool cutout; int chosen; bool fullSheet; bool recorded; };
    const Case cases[] {
        { false, 1, false, true },
        { false, 0, true, false },      // already a full fill: nothing changes
        { true, 1, true, false },
        { true, 0, true, false },
    };

    for (const auto& c : cases)
    {
        PanelFixture f;
        auto design = designOf ({ VeltraDesignItem::kindShape });
        // Starting from a full fill makes choosing index 1 outside the cutout editor the one case
        // that changes anything.
        design.fullSheet = true;
        f.openWith (design, false, c.cutout);
        auto& panel = f.panel();
        const auto steps = f.editor->undoHistory.size();
        const auto generation = f.editor->generation;

        panel.setModeIndex (f.row (0), c.chosen);
        EXPECT_EQ (f.editor->design.fullSheet, c.fullSheet) << c.cutout << c.chosen;
        EXPECT_EQ (f.editor->generation > generation, c.recorded) << c.cutout << c.chosen;
        // The history grows by exactly one step for a recorded choice and stays the same length
        // for an ignored one.
        EXPECT_EQ (f.editor->undoHistory.size(), steps + (c.recorded ? 1u : 0u)) << c.cutout << c.chosen;

        // The sheet row pictures Add for a full fill and Cut for a frame.
        const auto picture = panel.getModeImage (f.row (0));
        const auto& expected = f.editor->design.fullSheet ? Panel::addModeImage() : Panel::cutModeImage();
        EXPECT_TRUE (picture.getPixelData() == expected.getPixelData());
    }
}

TEST (VeltraDesignEditorLayersPanel, TheEngraveIconIsAWhiteE)
{
    const auto e = Panel::engraveModeImage();
    EXPECT_EQ (e.getWidth(), 45);
    EXPECT_EQ (e.getHeight(), 56);
    EXPECT_TRUE (e.getPixelData() == Panel::engraveModeImage().getPixelData()) << "drawn once";

    struct Case { int x, y; bool white; };
    // Several points sit in pairs on either side of an edge, so a shift of one pixel is caught:
    // (17, 40) is white and (17, 41) is not, which fixes the bottom, while (30, 17) against (31,
    // 17) fixes the end of the top arm. The middle arm stops sooner, between x 27 and 28, and (25,
    // 33) lies in the gap below it.
    const Case cases[] {
        { 17, 17, true }, { 17, 40, true }, { 30, 17, true }, { 27, 27, true }, { 30, 39, true },
        { 15, 17, false }, { 17, 41, false }, { 31, 17, false }, { 28, 27, false }, { 25, 33, false }, { 0, 0, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (e.getPixelAt (c.x, c.y) == juce::Colours::white, c.white) << c.x << ", " << c.y;
}

TEST (VeltraDesignEditorLayersPanel, PlaceholdersHaveNoModeButton)
{
    PanelFixture f;
    // The four kinds land on rows 1 to 4 in this order, which puts the two placeholders at rows 2
    // and 3 and Layers Above at row 5.
    f.openWith (designOf ({ VeltraDesignItem::kindText, VeltraDesignItem::kindBezierPlaceholder,
                            VeltraDesignItem::kindImagePlaceholder, VeltraDesignItem::kindClipArt }), true);
    auto& panel = f.panel();

    struct Case { int row; bool mode; };
    for (const auto c : { Case { 0, true }, Case { 1, true }, Case { 2, false }, Case { 3, false }, Case { 4, true },
                          Case { 5, false } })
    {
        EXPECT_EQ (panel.hasMode (f.row (c.row)), c.mode) << c.row;
        auto* button = f.rowItem (c.row)->modeButton;
        // A row without a mode may have no button at all or a disabled one; both pass. The null
        // test has to come first, because the button is dereferenced after it.
        EXPECT_EQ (button != nullptr && button->isEnabled(), c.mode) << c.row;
    }

    // Clicking a placeholder's mode does nothing.
    const auto before = f.editor->design;
    // Calls the handler directly. A disabled button gets no mouse clicks, so a simulated click
    // would not show that the handler itself refuses.
    f.rowItem (2)->controlChanged (f.rowItem (2)->modeButton);
    EXPECT_TRUE (f.editor->design == before);
}

TEST (VeltraDesignEditorLayersPanel, ANameKeepsAtMost80CharactersAndOneUndoBringsTheOldOneBack)
{
    // Ten digits repeated eight times make exactly 80 characters, the longest name kept whole.
    // With "x" added it has 81, and the last one is cut off.
    const auto eighty = juce::String::repeatedString ("0123456789", 8);

    struct Case { juce::String typed; juce::String kept; };
    const Case cases[] { { eighty, eighty }, { eighty + "x", eighty }, { "Leaf", "Leaf" } };

    for (const auto& c : cases)
    {
        PanelFixture f;
        // Two items, so that renaming row 2 must reach items[1], named "B", and a wrong row offset
        // would show.
        f.openWith (designOf ({ VeltraDesignItem::kindShape, VeltraDesignItem::kindShape }), false);
        const auto steps = f.editor->undoHistory.size();

        f.panel().renameLayer (f.row (2), c.typed);
        EXPECT_EQ (f.editor->design.items[1].name, c.kept);
        EXPECT_EQ (f.row (2)->getLayerName(), c.kept);
        EXPECT_EQ (f.editor->undoHistory.size(), steps + 1) << "one step for a rename";

        // A step of -1 undoes and +1 redoes. The redo must bring back the shortened name, not the
        // text as typed.
        f.editor->stepHistory (-1);
        EXPECT_EQ (f.editor->design.items[1].name, "B");
        f.editor->stepHistory (1);
        EXPECT_EQ (f.editor->design.items[1].name, c.kept);
    }
}

TEST (VeltraDesignEditorLayersPanel, ADropReordersTheItemsAsTheRowsStandAndIgnoresListsThatDoNotAddUp)
{
    PanelFixture f;
    f.openWith (designOf ({ VeltraDesignItem::kindShape, VeltraDesignItem::kindShape, VeltraDesignItem::kindShape }), true);
    auto& panel = f.panel();
    auto& e = *f.editor;
    e.chooseItem (0, false);
    // These pointers are taken once and used by every case, so nothing in the loop may make the
    // panel replace its layers.
    auto* bg = f.row (0); auto* a = f.row (1); auto* b = f.row (2); auto* c = f.row (3); auto* above = f.row (4);

    // order lists the rows from the bottom up, as they would stand after the drop, and moved is
    // the one that was dragged. The list must start with the sheet and name each item exactly
    // once; Layers Above may be left out.
    struct Case { const char* what; std::vector<Layer*> order; Layer* moved; const char* items; bool applied; };
    const Case cases[] {
        { "A moved to the top",        { bg, b, c, a, above }, a, "B, C, A", true },
        { "without Layers Above",      { bg, b, c, a }, a, "B, C, A", true },
        { "an item missing",           { bg, b, c, above }, b, "A, B, C", false },
        { "an item twice",             { bg, a, a, c, above }, a, "A, B, C", false },
        { "the sheet moved",           { a, bg, b, c, above }, bg, "A, B, C", false },
        { "the sheet missing",         { a, b, c, above }, a, "A, B, C", false },
    };

    for (const auto& cs : cases)
    {
        // Each case starts again from A, B, C, because an applied drop leaves the items in a new
        // order. The new items then take over the ids held by the rows, since that id is what ties
        // a row to its item.
        e.design.items = designOf ({ VeltraDesignItem::kindShape, VeltraDesignItem::kindShape, VeltraDesignItem::kindShape }).items;
        for (size_t i = 0; i < 3; ++i)
            e.design.items[i].id = f.row ((int) i + 1)->itemId;
        e.selectItemsById ({ a->itemId });
        const auto generation = e.generation;

        // In the first case the items go from A, B, C to B, C, A. The selected A moves from index
        // 0 to 2, so the selected index has to be worked out again after the reorder.
        panel.reorderLayers (cs.order, cs.moved);
        EXPECT_EQ (f.itemNames().joinIntoString (", "), cs.items) << cs.what;
        EXPECT_EQ (e.generation > generation, cs.applied) << cs.what;

        if (cs.applied)
        {
            EXPECT_EQ (e.selectedItem, 2) << "the selection follows its item";
            EXPECT_EQ (e.selectedBridge, -1);
            EXPECT_TRUE (e.layersPanelDirty);
        }
    }
}

TEST (VeltraDesignEditorLayersPanel, ADropThatChangesNothingStillCommitsAStepAndRebuilds)
{
    PanelFixture f;
    f.openWith (designOf ({ VeltraDesignItem::kindShape, VeltraDesignItem::kindShape }), false);
    auto& e = *f.editor;
    auto& panel = f.panel();

    // A pending edit is committed by the drop, as its own step.
    e.design.items[0].name = "Edited";
    // A non-zero due time marks an edit as waiting to be recorded. One this large keeps it waiting
    // until the drop commits it and sets the time back to 0.
    e.undoDue = 1.0e12;
    const auto steps = e.undoHistory.size();
    const auto generation = e.generation;

    // Passes the panel's present order back, so the drop itself moves nothing.
    panel.reorderLayers (panel.getLayers(), f.row (1));
    EXPECT_EQ (f.itemNames().joinIntoString (", "), "Edited, B");
    EXPECT_EQ (e.undoDue, 0.0);
    // One step in total: the waiting edit is recorded, and the unchanged order adds no second one.
    EXPECT_EQ (e.undoHistory.size(), steps + 1);
    EXPECT_GT (e.generation, generation);
    EXPECT_EQ (f.find<juce::Label> ("designStatus")->getText(), VeltraDesignEditor::updatingText);
}

TEST (VeltraDesignEditorLayersPanel, RowDragsStayBetweenTheSheetAndLayersAboveAndADropOnRemoveDeletes)
{
    PanelFixture f;
    f.editor->setSize (1200, 1400);
    f.openWith (designOf ({ VeltraDesignItem::kindShape, VeltraDesignItem::kindShape, VeltraDesignItem::kindShape }), true);
    auto& panel = f.panel();
    // Stops the test here if the count is wrong, as rowItem(4) further down would read past the
    // end of the list.
    ASSERT_EQ (panel.getRows().size(), 5u);

    struct Case { int y; int expected; };
    // The y axis points down while row indices count up. Far below the panel, at 2000, the drop is
    // held at 1, just above the sheet; far above it, at -400, it is held at 3, just under Layers
    // Above at row 4.
    for (const auto c : { Case { 2000, 1 }, Case { -400, 3 } })
    {
        // Looked up afresh on each pass, so no row pointer is kept across the updateComponent call
        // that ends the pass before.
        auto* moved = f.rowItem (2);
        // With no positioner attached, nothing but the next line decides where the row stands.
        moved->setPositioner (nullptr);
        moved->setTopLeftPosition (0, c.y);
        EXPECT_EQ (panel.dropIndexFor (moved, PanelTest::click (*moved, { 0, 0 })), c.expected) << c.y;
        panel.updateComponent();
    }

    // Neither fixed row can be pressed for dragging.
    for (int fixed : { 0, 4 })
    {
        auto* row = f.rowItem (fixed);
        panel.mouseDown (PanelTest::click (*row, { 10, 20 }));
        EXPECT_EQ (panel.getPressedRow(), nullptr) << fixed;
        // Ends the press, so that the next press starts from a clean state.
        panel.mouseUp (PanelTest::click (*row, { 10, 20 }));
    }

    // Item B dropped on the remove button goes.
    auto* moved = f.rowItem (2);
    panel.mouseDown (PanelTest::click (*moved, { 10, 20 }));
    // A press must be armed before dragging counts, so the message loop runs until the panel says
    // so. Without the wait the drag events could arrive too early.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return panel.isDragArmed(); }));
    panel.mouseDrag (PanelTest::event (*moved, { 10, 60 }, { 10, 20 }));
    // The event needs a point in the row's own coordinates, while the button's bounds are in the
    // panel's. It is converted after the drag, because the result depends on where the row stands
    // at that moment.
    const auto onButton = moved->getLocalPoint (&panel, panel.getRemoveLayerButton()->getBounds().getCentre());
    panel.mouseUp (PanelTest::event (*moved, onButton, { 10, 20 }));

    EXPECT_EQ (f.itemNames().joinIntoString (", "), "A, C");
}

TEST (VeltraDesignEditorLayersPanel, TheLayersAboveSliderReportsOnceOnReleaseInPercent)
{
    PanelFixture f;
    f.openWith (designOf ({ VeltraDesignItem::kindShape }), true);
    // The opacity is set on the editor, and refreshRows is what carries it over to the slider.
    f.editor->setAboveOpacity (0.5f);
    f.panel().refreshRows();
    auto* row = f.rowItem (2);
    auto* slider = row->opacitySlider;
    ASSERT_NE (slider, nullptr);
    EXPECT_DOUBLE_EQ (slider->getValue(), 0.5) << "a refresh shows the editor's opacity";
    EXPECT_EQ (slider->getTextFromValue (0.5), "50%");
    EXPECT_EQ (slider->getTextFromValue (slider->getValue()), "50%");

    // Counts the reports a listener gets, so a slider that reported on each drag movement, or
    // twice on release, would be noticed.
    struct Counter : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider*) override   { ++reports; }
        int reports = 0;
    } counter;
    slider->addListener (&counter);

    const auto y = (float) slider->getHeight() / 2.0f;
    const juce::Point<float> start (2.0f, y);
    slider->mouseDown (VeltraTest::mouseAt (*slider, start));
    for (float x : { 8.0f, 14.0f, 20.0f, 30.0f })
    {
        // The third argument is where the press began. While the button is held, neither the
        // listener nor the editor's opacity may change; the release publishes the value.
        slider->mouseDrag (VeltraTest::mouseAt (*slider, { x, y }, start));
        EXPECT_EQ (counter.reports, 0);
        EXPECT_FLOAT_EQ (f.editor->aboveOpacity, 0.5f);
    }

    slider->mouseUp (VeltraTest::mouseAt (*slider, { 30.0f, y }, start));
    // The report may come through the message queue, so the loop has to run before the count is
    // read.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return counter.reports > 0; }));

    // Messages posted after the release have all arrived: still one report.
    ASSERT_TRUE (WidgetTest::runPostedMessages());
    EXPECT_EQ (counter.reports, 1);
    // The final value depends on the slider's width, so the test doesn't name a number. It checks
    // that editor and slider agree, within float rounding, and that the value has left 0.5.
    EXPECT_NEAR (f.editor->aboveOpacity, (float) slider->getValue(), 1.0e-6f);
    EXPECT_NE (f.editor->aboveOpacity, 0.5f);
    // The counter is a local that is destroyed before the fixture and its slider, so the slider
    // must not keep a pointer to it.
    slider->removeListener (&counter);
}

TEST (VeltraDesignEditorLayersPanel, ClicksSelectThroughTheEditor)
{
    PanelFixture f;
    f.openWith (designOf ({ VeltraDesignItem::kindShape, VeltraDesignItem::kindShape }), true);
    auto& panel = f.panel();
    auto& e = *f.editor;

    panel.select (f.row (1), false);
    EXPECT_EQ (e.selectedItem, 0);
    // Passing true adds to the selection, so items 0 and 1 are now both selected; passing false
    // replaces it.
    panel.select (f.row (2), true);
    EXPECT_EQ (e.selection.size(), 2);
    EXPECT_TRUE (panel.getRemoveLayerButton()->isEnabled());
    EXPECT_TRUE (panel.getDuplicateLayerButton()->isEnabled());

    panel.select (f.row (3), false);
    EXPECT_EQ (e.selection.size(), 2) << "Layers Above is never selected";

    panel.selectOnly (f.row (2));
    // The selection holds item ids, not row numbers. With one entry, the joined string is just
    // that id.
    EXPECT_EQ (e.selection.joinIntoString (","), e.design.items[1].id);

    // Choosing the sheet empties the item selection. The sheet's row then shows as selected
    // because nothing else is, which also leaves nothing to remove.
    panel.select (f.row (0), false);
    EXPECT_TRUE (e.selection.isEmpty());
    EXPECT_TRUE (f.row (0)->isSelected());
    EXPECT_FALSE (panel.getRemoveLayerButton()->isEnabled());
}

TEST (VeltraDesignEditorLayersPanel, EachEntryOfTheAddListAddsItsKindOfLayer)
{
    PanelFixture f;
    f.openWith (VeltraDesign(), false);
    // Gives the editor a visible window on the desktop, so the popover opens as it would in use.
    // The window doesn't own the editor.
    juce::Component window;
    window.setBounds (0, 0, 1200, 800);
    window.addToDesktop (0);
    window.setVisible (true);
    window.addAndMakeVisible (*f.editor);
    auto& panel = f.panel();
    auto& e = *f.editor;

    // entry is the position in the popover. name serves twice, as the entry's text and as the name
    // of the row that the new layer gets.
    struct Case { int entry; int kind; const char* name; };
    // Backwards, so no entry is the one before it in the list.
    const Case cases[] = {
        { 4, VeltraDesignItem::kindImagePlaceholder, "Image (placeholder)" },
        { 3, VeltraDesignItem::kindBezierPlaceholder, "Bezier (placeholder)" },
        { 2, VeltraDesignItem::kindClipArt, "Clip Art" },
        { 1, VeltraDesignItem::kindShape, "Shape" },
        { 0, VeltraDesignItem::kindText, "Text" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = e.design.items.size();
        panel.showAddLayerPopover();
        auto* popover = panel.getAddPopover();
        ASSERT_NE (popover, nullptr);
        EXPECT_EQ (popover->getItemText (c.entry), c.name);
        auto* item = popover->getItemButton (c.entry);
        ASSERT_NE (item, nullptr);
        item->triggerClick();
        // triggerClick delivers its click through the message queue, so the item appears later.
        // The assertion must stop the test on a timeout, since back() below needs an item to be
        // there.
        ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return e.design.items.size() == before + 1; }, 30000));

        EXPECT_EQ (e.design.items.back().kind, c.kind);
        // The new item goes at the end and becomes the selected one, so its index equals the old
        // count: 0 on the first pass and 4 on the fifth.
        EXPECT_EQ (e.selectedItem, (int) before);
        // The rows are rebuilt separately from the design, so they need a wait of their own.
        EXPECT_TRUE (DesignEditorTest::runUntil ([&] { return f.rowNames().contains (c.name); }, 30000))
            << f.rowNames().joinIntoString (", ");
    }

    // The fixture owns the editor and outlives the window, so the editor is detached before the
    // window goes.
    window.removeChildComponent (f.editor.get());
    window.removeFromDesktop();
}
