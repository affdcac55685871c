// The design editor's inspector: values in canvas units, the rows for each selection
// and tool, the help line and the screenshots of both modes.

#include "editor/DesignEditorTestSupport.h"

#include "inspector/design/VeltraMaterialControls.h"
#include "widgets/rows/VeltraBridgeWidthRow.h"
#include "widgets/rows/VeltraSupportModeLabel.h"
#include "widgets/segments/KvLabelSegmentController.h"
#include "widgets/segments/SegmentController.h"
#include "widgets/sliders/KvSliderBase.h"
#include "widgets/sliders/VeltraDimensionSlider.h"

using DesignEditorTest::Fixture;

namespace
{
    // Opens a real editor on a prepared design, changes its state and reads the inspector's
    // controls back by component id. State reaches the controls in two ways: through calls such as
    // setTool, or by writing an editor member directly, in which case refreshInspector must follow
    // before a row or label is read. The inspector depends on the current selection, the tool and
    // the design, so each test builds its own fixture. Layer rows and animations settle later on
    // the message loop, and tests that need the settled state wait for it with runUntil.
    KvSliderBase& borderSlider (Fixture& f)   { return *f.find<VeltraDimensionSlider> ("designBorder")->slider; }

    // Writing borderSide alone leaves the slider on the previous side. The refresh makes it reload
    // its value, range and suffix, so the slider must be read after this call.
    void chooseSide (Fixture& f, int side)
    {
        f.editor->borderSide = side;
        f.editor->refreshInspector();
    }
}

// The design stores borders in millimetres and the slider shows them in the chosen unit. The upper
// limit is 0.45 of the sheet length the border eats into: the 210 mm height for top and bottom,
// giving 94.5 mm, and the 297 mm width for left and right, giving 133.65 mm.
TEST (VeltraDesignEditorInspector, ProtectedBorderShowsCanvasLengthsOfTheChosenSide)
{
    struct Case
    {
        int unit;
        int side;
        double left, top, right, bottom;
        double value, maximum;
        const char* suffix;
    };

    // Side 1 reads the top border, 2 the bottom, 3 the left and 4 the right. Side 0 shows 5 mm,
    // the largest of 2, 3, 4 and 5. In the inches case 3 mm becomes 3 / 25.4 = 0.118 and the limit
    // 94.5 / 25.4 = 3.72.
    const Case cases[] {
        { 1, 1, 4, 3, 4, 4, 3.0 / 25.4, 0.45 * 210.0 / 25.4, " in" },
        { 0, 0, 2, 3, 4, 5, 5.0, 0.45 * 210.0, " mm" },
        { 0, 3, 2, 3, 4, 5, 2.0, 0.45 * 297.0, " mm" },
        { 0, 4, 2, 3, 4, 5, 4.0, 0.45 * 297.0, " mm" },
        { 0, 2, 2, 3, 4, 5, 5.0, 0.45 * 210.0, " mm" },
    };

    for (const auto& c : cases)
    {
        Fixture f;
        auto design = VeltraDesign();
        // The border sides are hidden while fullSheet is set, so it is turned off before the
        // editor opens.
        design.fullSheet = false;
        auto& sheet = design.textSheet;
        sheet.borderLeftMM = c.left;
        sheet.borderTopMM = c.top;
        sheet.borderRightMM = c.right;
        sheet.borderBottomMM = c.bottom;
        f.open (design, false, c.unit);
        chooseSide (f, c.side);

        auto& slider = borderSlider (f);
        EXPECT_NEAR (slider.getValue(), c.value, 0.001) << c.side;
        EXPECT_NEAR (slider.getMaximum(), c.maximum, 0.001) << c.side;
        EXPECT_EQ (slider.getTextValueSuffix(), c.suffix);
    }

    // The inches case reads 0.118 on the slider.
    Fixture f;
    // Only the top border is set here, because side 1 reads no other. 3 / 25.4 = 0.11811, which
    // three decimals round to 0.118.
    auto design = VeltraDesign();
    design.textSheet.borderTopMM = 3.0;
    f.open (design, false, 1);
    chooseSide (f, 1);
    EXPECT_EQ (juce::String (borderSlider (f).getValue(), 3), "0.118");
}

// Presets 0 to 3 stand for 0.75, 1.0, 1.25 and 1.5 mm. 1.495 is 0.005 away from 1.5 and still
// presses preset 3, while 1.49 is a full hundredth away and presses none, which the segments
// report as -1.
TEST (VeltraDesignEditorInspector, BridgePresetWithinAHundredthIsPressed)
{
    struct Case { double bridgeMM; int preset; };
    const Case cases[] { { 1.5, 3 }, { 1.495, 3 }, { 1.49, -1 }, { 0.75, 0 }, { 1.0, 1 }, { 1.25, 2 }, { 2.0, -1 } };

    // One fixture serves all cases, so reopening must also release a preset: the 1.49 case follows
    // two that pressed preset 3.
    Fixture f;
    for (const auto& c : cases)
    {
        auto design = VeltraDesign();
        design.textSheet.bridgeMM = c.bridgeMM;
        f.open (design);
        EXPECT_EQ (f.editor->bridgeRow->segments.segmentController->getSelectedSegment(), c.preset) << c.bridgeMM;
    }
}

// An automatic pattern has the combo id pattern + 2, so 20 selects 22. Id 2 is the manual mode
// whatever the pattern says, and pattern 0 would land on that same id, so it selects no item and
// shows its label as plain text. The bridge row speaks of a maximum width only for the automatic
// patterns 21 and 22.
TEST (VeltraDesignEditorInspector, SupportModeSelectsTheItemOrShowsTheLabel)
{
    struct Case { bool automatic; int pattern; int selectedId; const char* bridgeLabel; };
    const Case cases[] {
        { true, 0, 0, "Bridge width" },
        { true, 20, 22, "Bridge width" },
        { true, 21, 23, "Max bridge width" },
        { true, 22, 24, "Max bridge width" },
        { false, 22, 2, "Bridge width" },
    };

    Fixture f;
    for (const auto& c : cases)
    {
        auto design = VeltraDesign();
        design.textSheet.autoSupports = c.automatic;
        design.textSheet.supportPattern = c.pattern;
        f.open (design);

        auto* combo = f.find<juce::ComboBox> ("designSupports");
        // A ComboBox reports id 0 when no item is selected. The id would then say nothing about
        // what the user sees, so the text is compared instead.
        if (c.selectedId == 0)
            EXPECT_EQ (combo->getText(), supportModeLabel (design.textSheet)) << c.pattern;
        else
            EXPECT_EQ (combo->getSelectedId(), c.selectedId) << c.pattern;

        EXPECT_EQ (f.find<juce::Label> ("designBridgeLabel")->getText(), c.bridgeLabel) << c.pattern;
    }
}

// Each case starts from automatic pattern 5 with one bridge. An automatic choice replaces the
// pattern and drops the bridges: id 24 gives pattern 22 and id 1 gives pattern 0. Id 2 only
// switches automatic supports off, keeping pattern 5 and the bridge.
TEST (VeltraDesignEditorInspector, ChoosingASupportModeChangesTheDesignAsOneStep)
{
    struct Case { int id; bool automatic; int pattern; bool bridgesCleared; };
    const Case cases[] { { 24, true, 22, true }, { 22, true, 20, true }, { 2, false, 5, false }, { 1, true, 0, true } };

    for (const auto& c : cases)
    {
        Fixture f;
        auto design = VeltraDesign();
        design.textSheet.autoSupports = true;
        design.textSheet.supportPattern = 5;
        // Without a bridge to begin with, a choice that clears the bridges would look the same as
        // one that keeps them.
        design.textSheet.bridges.push_back ({});
        f.open (design);

        // The callback is invoked directly, so no popup menu has to open.
        f.find<VeltraSupportCombo> ("designSupports")->onSupportChosen (c.id);
        EXPECT_EQ (f.editor->design.textSheet.autoSupports, c.automatic) << c.id;
        EXPECT_EQ (f.editor->design.textSheet.supportPattern, c.pattern) << c.id;
        EXPECT_EQ (f.editor->design.textSheet.bridges.empty(), c.bridgesCleared) << c.id;
        // Opening a design puts one entry in the history, so 2 means the mode, the pattern and the
        // cleared bridges were recorded together as one step.
        EXPECT_EQ (f.editor->undoHistory.size(), 2u) << c.id;
        // The sheet built earlier no longer matches the design, so Apply is off and the status
        // says that an update is under way.
        EXPECT_FALSE (f.find ("designApply")->isEnabled());
        EXPECT_EQ (f.find<juce::Label> ("designStatus")->getText(), VeltraDesignEditor::updatingText);
    }
}

// The items are addressed by index below: 0 to 2 are shapes, 3 is the text, 4 the Bezier
// placeholder and 5 the image placeholder. Changing the order of the push_back calls means
// changing those indices too.
TEST (VeltraDesignEditorInspector, RowsFollowTheSelection)
{
    Fixture f;
    auto design = DesignEditorTest::designWithItems (3);
    auto text = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindText, design.widthMM, design.heightMM);
    auto bezier = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindBezierPlaceholder, design.widthMM, design.heightMM);
    auto image = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindImagePlaceholder, design.widthMM, design.heightMM);
    design.items.push_back (text);
    design.items.push_back (bezier);
    design.items.push_back (image);
    f.open (design);
    auto& e = *f.editor;
    // isVisible reads the component's own flag and not that of its parents, so the rows can be
    // checked without the editor being on screen.
    auto shown = [&f] (const char* id) { return f.find (id)->isVisible(); };

    // Nothing selected: the sheet rows.
    EXPECT_TRUE (shown ("designBorder"));
    EXPECT_TRUE (shown ("designBorderSides"));
    EXPECT_TRUE (shown ("designSupports"));
    EXPECT_TRUE (shown ("design"));
    EXPECT_FALSE (shown ("designText"));

    // Three items: only the note.
    e.selectItemsById ({ e.design.items[0].id, e.design.items[1].id, e.design.items[2].id });
    e.refreshInspector();
    EXPECT_EQ (f.find<juce::Label> ("designInspectorTitle")->getText(), "3 ITEMS SELECTED");
    EXPECT_TRUE (shown ("designPlaceholder"));
    EXPECT_TRUE (f.find<juce::Label> ("designPlaceholder")->getText().startsWith ("3 items selected."));
    for (const auto* id : { "designBorder", "designSupports", "design", "designText", "designShapeKind" })
        EXPECT_FALSE (shown (id)) << id;
    EXPECT_TRUE (f.find<juce::Label> ("designHelp")->getText().startsWith ("Drag to move the selection;"));

    // A text item.
    e.selectItem (3);
    e.refreshInspector();
    EXPECT_EQ (f.find<juce::Label> ("designInspectorTitle")->getText(), "ADJUST");
    for (const auto* id : { "designText", "designFont", "designStyle", "designAlignment", "designTracking", "designLines" })
        EXPECT_TRUE (shown (id)) << id;
    // The field must hold the text of the selected item, not what it held before the selection
    // changed.
    EXPECT_EQ (f.find<juce::TextEditor> ("designText")->getText(), e.design.items[3].text.text);
    EXPECT_FALSE (shown ("designBorder"));

    // Placeholders: the note of their kind.
    struct NoteCase { int index; const char* start; };
    for (const auto& c : { NoteCase { 4, "Bezier placeholder." }, NoteCase { 5, "Legacy image placeholder." } })
    {
        e.selectItem (c.index);
        e.refreshInspector();
        EXPECT_TRUE (shown ("designPlaceholder"));
        EXPECT_TRUE (f.find<juce::Label> ("designPlaceholder")->getText().startsWith (c.start)) << c.index;
        // A placeholder has no artwork to mirror, so the flip buttons are off although an item is
        // selected.
        EXPECT_FALSE (f.find ("designFlipHorizontal")->isEnabled());
    }

    // A shape: its shape options, and the move options enabled.
    e.selectItem (0);
    e.refreshInspector();
    EXPECT_TRUE (shown ("designShapeKind"));
    EXPECT_TRUE (shown ("designFrameStyle"));
    EXPECT_TRUE (f.find ("designFlipHorizontal")->isEnabled());
    EXPECT_TRUE (f.find ("designMoveSilhouette")->isEnabled());

    EXPECT_EQ (f.find<juce::Label> ("designDimensions")->getText(), "Sheet: 297.00 x 210.00 mm");
}

TEST (VeltraDesignEditorInspector, AnItemWithNothingToAdjustShowsNoInspector)
{
    Fixture f;
    auto design = DesignEditorTest::designWithItems (1);
    auto stamp = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindClipArt, design.widthMM, design.heightMM);
    stamp.shapeAsset = "StampShapes/heart";
    stamp.name = "heart";
    // The rest of the test rests on this stamp having no frame options. If it ever gains some, the
    // test stops here instead of failing on the hidden inspector.
    ASSERT_FALSE (VeltraDesignItemGeometry::hasFrameOptions (stamp));
    design.items.push_back (stamp);
    f.open (design);
    auto& e = *f.editor;
    auto* inspector = f.find ("designInspector");

    // A stamp has no rows: no bare "ADJUST" box, but the move options still act on it.
    e.selectItem (1);
    e.refreshInspector();
    EXPECT_FALSE (inspector->isVisible());
    EXPECT_TRUE (f.find ("designFlipHorizontal")->isEnabled());
    EXPECT_TRUE (f.find ("designMoveSilhouette")->isEnabled());
    // The layers panel and the layout are brought up to date by hand, because no message loop runs
    // before the picture is painted.
    e.layersPanel->updateComponent();
    e.resized();
    WidgetTest::keepShot (WidgetTest::paint (e), "editor-stamp-selected-without-inspector");

    // Anything with rows brings it back.
    struct Case { int index; const char* row; };
    // Each round selects the stamp first, so the inspector has to come back from its hidden state
    // and not merely stay visible. Index -1 selects no item, which brings up the sheet rows.
    for (const auto& c : { Case { 0, "designShapeKind" }, Case { -1, "designSupports" } })
    {
        e.selectItem (1);
        e.refreshInspector();
        e.selectItem (c.index);
        e.refreshInspector();
        EXPECT_TRUE (inspector->isVisible()) << c.row;
        EXPECT_TRUE (f.find (c.row)->isVisible()) << c.row;
    }

    // The stamp with another item: the note of the selection.
    e.selectItemsById ({ e.design.items[0].id, e.design.items[1].id });
    e.refreshInspector();
    EXPECT_TRUE (inspector->isVisible());
    EXPECT_TRUE (f.find ("designPlaceholder")->isVisible());
}

// Each help text is matched by its beginning only. A null option means that the case checks no
// particular option control; the alignment guides are checked for every tool and belong to tool 1
// alone.
TEST (VeltraDesignEditorInspector, EachToolHasItsHelpLineAndOptions)
{
    struct Case { int tool; const char* start; const char* option; };
    const Case cases[] {
        { 1, "Drag to move; drag empty space to select.", "designAlignmentGuides" },
        { 2, "Click the sheet where the text should appear.", nullptr },
        { 3, "Drag to draw an ellipse. Hold Shift for a circle.", nullptr },
        { 4, "Drag to add a bridge.", "designResetBridges" },
        { 5, "Drag any bridge or its endpoints.", "designResetBridges" },
        { 8, "Drag to draw a rectangle.", nullptr },
        { 9, "Drag around an area to draw a freeform shape; release closes it and selects it in Move. New shapes cut material (+ / - above).", "designLassoCut" },
        { 10, "Drag around the artwork to capture; release previews it as a User Shape. All Layers: every visible layer counts.", "designCaptureAllLayers" },
        { 11, "Drag around an area to cut it out of every visible layer.", nullptr },
    };

    Fixture f;
    f.open (DesignEditorTest::designWithItems (1));

    for (const auto& c : cases)
    {
        f.editor->setTool (c.tool);
        EXPECT_TRUE (f.find<juce::Label> ("designHelp")->getText().startsWith (c.start)) << c.tool;
        // The tool number is part of the button's component id, so a button and its tool must keep
        // the same number.
        EXPECT_TRUE (f.find<juce::Button> ("designTool" + juce::String (c.tool))->getToggleState()) << c.tool;
        if (c.option != nullptr)
            EXPECT_TRUE (f.find (c.option)->isVisible()) << c.tool;
        EXPECT_EQ (f.find ("designAlignmentGuides")->isVisible(), c.tool == 1) << c.tool;
    }

    // The drawing tools show the template's options under "SHAPE OPTIONS".
    f.editor->setTool (3);
    EXPECT_EQ (f.find<juce::Label> ("designInspectorTitle")->getText(), "SHAPE OPTIONS");
    EXPECT_EQ (f.find<juce::ComboBox> ("designShapeKind")->getSelectedId(), 3);
    f.editor->setTool (8);
    EXPECT_EQ (f.find<juce::ComboBox> ("designShapeKind")->getSelectedId(), 2);

    // Set before setTool, which composes the help line and the state of the cut and add buttons
    // from it.
    f.editor->lassoCut = false;
    f.editor->setTool (9);
    EXPECT_TRUE (f.find<juce::Label> ("designHelp")->getText().contains ("New shapes add material"));
    EXPECT_TRUE (f.find<juce::Button> ("designLassoAdd")->getToggleState());

    // While a shape is loading its message replaces the help line of the current tool, here still
    // tool 9.
    f.editor->loadingShape = true;
    f.editor->refreshInspector();
    EXPECT_EQ (f.find<juce::Label> ("designHelp")->getText(), "Loading shape...");
}

TEST (VeltraDesignEditorInspector, SwitchingFullSheetOffSlidesTheBorderRowsIn)
{
    Fixture f;
    auto design = VeltraDesign();
    design.fullSheet = true;
    f.open (design);
    auto* sides = f.find ("designBorderSides");
    auto* border = f.find ("designBorder");
    EXPECT_FALSE (sides->isVisible());

    f.editor->design.fullSheet = false;
    // The flag asks for one animated refresh. The refresh uses it up, as checked below, so later
    // refreshes place the rows at once unless it is set again.
    f.editor->animateInspector = true;
    f.editor->refreshInspector();

    EXPECT_TRUE (sides->isVisible());
    EXPECT_TRUE (f.editor->animator.isAnimating (sides));
    EXPECT_TRUE (f.editor->animator.isAnimating (border));
    // The row is already visible but still fading in, so its alpha has to be below 1 right after
    // the refresh.
    EXPECT_LT (sides->getAlpha(), 1.0f);
    EXPECT_FALSE (f.editor->animateInspector);

    // The animator needs the message loop to advance, which runUntil provides. The bounds below
    // are final only when both rows have come to rest.
    ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return ! f.editor->animator.isAnimating (sides)
                                                          && ! f.editor->animator.isAnimating (border); }));
    EXPECT_FLOAT_EQ (sides->getAlpha(), 1.0f);
    EXPECT_EQ (sides->getBounds(), juce::Rectangle<int> (8, 40, 228, 28));
    // The border row starts below the sides row: top 40, height 28 and a gap of 10 make 78.
    EXPECT_EQ (border->getY(), 40 + 28 + 10);
}

// The first row is the sheet and item i sits in row i + 1, so three items give four rows and item
// 1 is row 2.
TEST (VeltraDesignEditorInspector, LayersPanelRowsFollowTheDesign)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (3));
    auto& e = *f.editor;
    // A reference to the panel's own list, so the checks after the refresh see the updated rows.
    // It is fetched again at the end, once rows have been added.
    const auto& rows = e.layersPanel->getDraftLayers();
    ASSERT_EQ (rows.size(), 4u);
    EXPECT_EQ (rows[0]->getName(), "Background");
    EXPECT_TRUE (rows[0]->isSelected());
    // The panel may have no remove button at all. If it has one, it must be disabled while the
    // sheet row is selected, since the sheet cannot be deleted.
    EXPECT_FALSE (e.layersPanel->getRemoveLayerButton() != nullptr && e.layersPanel->getRemoveLayerButton()->isEnabled());

    e.design.items[1].name = "Renamed";
    e.design.items[1].visible = false;
    e.selectItem (1);
    e.refreshInspector();
    EXPECT_EQ (rows[2]->getName(), "Renamed");
    EXPECT_FALSE (rows[2]->isVisible());
    EXPECT_TRUE (rows[2]->isSelected());
    EXPECT_FALSE (rows[0]->isSelected());
    if (auto* remove = e.layersPanel->getRemoveLayerButton())
    {
        EXPECT_TRUE (remove->isEnabled());
        EXPECT_EQ (remove->getTooltip(), VeltraDesignEditor::LayersPanel::deleteTooltip);
    }

    // The rows' requests reach the editor.
    e.layersPanel->select (rows[3].get(), false);
    EXPECT_EQ (e.selectedItem, 2);
    e.layersPanel->addLayerChosen (nullptr, 0);
    EXPECT_EQ (e.design.items.back().kind, VeltraDesignItem::kindText);
    EXPECT_EQ (e.selectedItem, 3);
    // The added text is the only selected item, so its copy lands at index 4 and becomes the
    // selection. The delete that follows therefore removes the copy: 4 items, then 5, then 4
    // again.
    e.duplicateSelection();
    EXPECT_EQ (e.design.items.size(), 5u);
    EXPECT_NE (e.design.items[4].id, e.design.items[3].id);
    e.deleteSelection();
    EXPECT_EQ (e.design.items.size(), 4u);
    // The rows are rebuilt some time after the design changes, and counting them earlier could
    // give the old number. Four items and the sheet make five rows.
    ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return ! e.layersPanelDirty; }));
    EXPECT_EQ (e.layersPanel->getDraftLayers().size(), 5u);
}

TEST (VeltraDesignEditorInspector, ScreenshotsOfBothModes)
{
    Fixture f;
    auto design = DesignEditorTest::designWithItems (2);
    design.items.push_back (VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindText, design.widthMM, design.heightMM));
    f.open (design);
    f.editor->layersPanel->updateComponent();
    f.editor->resized();
    const auto sheetShot = WidgetTest::paint (*f.editor);
    EXPECT_EQ (sheetShot.getWidth(), 1200);
    WidgetTest::keepShot (sheetShot, "i57-sheet-editor-standalone");

    // The second argument opens the same fixture in the Cutout mode. Both pictures come from an
    // editor of 1200 by 800, of which each one checks one side.
    f.open (VeltraDesign(), true);
    const auto cutoutShot = WidgetTest::paint (*f.editor);
    EXPECT_EQ (cutoutShot.getHeight(), 800);
    WidgetTest::keepShot (cutoutShot, "i57-cutout-editor-standalone");
}
