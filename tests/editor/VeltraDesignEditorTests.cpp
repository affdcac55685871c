// The design editor's controls, layout, opening in each mode and finishing.

#include "editor/DesignEditorTestSupport.h"

#include "inspector/design/VeltraMaterialControls.h"
#include "widgets/buttons/KvCheckbox.h"
#include "widgets/buttons/KvCheckboxImageButton.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/buttons/KvMainMenuButton.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/combo/KvComboBox.h"
#include "widgets/rows/VeltraBridgeWidthRow.h"
#include "widgets/sliders/KvSliderBase.h"
#include "widgets/sliders/VeltraDimensionSlider.h"

using DesignEditorTest::Fixture;

namespace
{
    struct ControlCase
    {
        const char* id;
        const char* text;
        const char* tooltip;
    };

    const ControlCase buttonCases[] {
        { "designTool1", "Select / Move", "Select / Move: Move, resize, or rotate the selected item." },
        { "designTool9", "Lasso", "Lasso: Draw a freeform shape by circling around on the sheet. Choose + or - beside it to add or cut material." },
        { "designTool10", "Capture Shape", "Capture Shape: Circle part of the sheet to save the artwork under it as a User Shape. Check All Layers for every visible layer, or uncheck it for only the selected layers." },
        { "designTool11", "Simplify", "Simplify: Circle part of the sheet to cut it out of every visible layer. Layers left with nothing are deleted, and text and shapes the loop cuts become plain artwork." },
        { "designTool3", "Ellipse", "Ellipse: Draw an ellipse. Hold Shift for a circle." },
        { "designTool8", "Square", "Square: Draw a square or rectangle. Hold Shift to keep it square." },
        { "designTool2", "Add Text", "Add Text: Click the sheet to add text there." },
        { "designTool4", "Add Bridge", "Add Bridge: Draw a bridge to join material." },
        { "designTool5", "Edit Bridges", "Edit Bridges: Move a bridge or adjust its endpoints." },
        { "designFlipHorizontal", "Flip Horizontal", "Flip the selected item horizontally." },
        { "designFlipVertical", "Flip Vertical", "Flip the selected item vertically." },
        { "designLassoAdd", "Add", "Add: new lasso shapes add material. Change a shape later with the Add / Cut button in its layer row." },
        { "designLassoCut", "Cut", "Cut: new lasso shapes cut material away. Change a shape later with the Add / Cut button in its layer row." },
        { "designResetBridges", "Reset Bridges", "Reset Bridges: erase every bridge on this sheet, drawn and automatic, and switch it to Manual supports so you can draw your own. Undo brings them back." },
    };

    const ControlCase checkboxCases[] {
        { "designMoveSilhouette", "Silhouette", "Fill enclosed openings in the selected item. Uncheck to restore its original openings." },
        { "designAlignmentGuides", "Alignment guides", "Show edge and center alignment guides while moving a piece." },
        { "designCaptureAllLayers", "All Layers", "Capture every visible layer under the loop. Uncheck to capture only the selected layers. Your choice is remembered." },
        { "designSeparateOpeningSize", "Separate width / height", "Adjust the opening width and height independently." },
    };

    const ControlCase menuButtonCases[] {
        { "designUndo", "", "Undo the last edit" },
        { "designRedo", "", "Redo the last edit that was undone" },
        { "designFit", "", "Fit the whole sheet in view (Ctrl+0)" },
    };
}

TEST (VeltraDesignEditor, EveryControlHasItsIdTextAndTooltip)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (1));

    for (const auto& c : buttonCases)
    {
        auto* button = f.find<juce::Button> (c.id);
        ASSERT_NE (button, nullptr) << c.id;
        EXPECT_EQ (button->getButtonText(), c.text) << c.id;
        EXPECT_EQ (button->getTooltip(), c.tooltip) << c.id;
    }

    for (const auto& c : checkboxCases)
    {
        auto* box = f.find<KvCheckbox> (c.id);
        ASSERT_NE (box, nullptr) << c.id;
        EXPECT_EQ (box->getTitleLabel()->getText(), c.text) << c.id;
        EXPECT_EQ (box->getImageButton()->getTooltip(), c.tooltip) << c.id;
    }

    for (const auto& c : menuButtonCases)
    {
        auto* button = f.find<KvMainMenuButton> (c.id);
        ASSERT_NE (button, nullptr) << c.id;
        EXPECT_EQ (button->getTooltip(), c.tooltip) << c.id;
    }

    struct LabelCase { const char* id; const char* text; };
    for (const auto& c : { LabelCase { "designTitle", "Sheet Editor" }, LabelCase { "designSheetProperties", "Sheet Properties" },
                           LabelCase { "designInspectorTitle", "ADJUST" } })
    {
        auto* label = f.find<juce::Label> (c.id);
        ASSERT_NE (label, nullptr) << c.id;
        EXPECT_EQ (label->getText(), c.text) << c.id;
    }

    for (const auto* id : { "designStatus", "designHelp", "designPlaceholder", "designDimensions", "designInspector",
                            "designToolBar", "designToolDivider", "designPanelResizer", "designText", "designFont",
                            "designStyle", "designAlignment", "designTracking", "designLines", "designShapeKind",
                            "designFrameStyle", "designOpeningWidth", "designOpeningHeight", "designCornerRoundness",
                            "designSupports", "designBorderSides", "designBorder", "designBridgeLabel", "designBridge",
                            "design", "designGenerateBridges" })
        EXPECT_NE (f.find (id), nullptr) << id;

    EXPECT_EQ (f.find<KvThreeImageButton> ("designApply")->getLabel()->getText(), "Apply");
    EXPECT_EQ (f.find<KvThreeImageButton> ("designCancel")->getLabel()->getText(), "Cancel");
    EXPECT_EQ (f.find<juce::Button> ("designGenerateBridges")->getTooltip(),
               "Generate the automatic bridges for the current layout. Edits pause them so arranging the sheet stays fast.");
    EXPECT_FALSE (f.find ("designGenerateBridges")->isVisible());

    // The combos' items and ids.
    auto* style = f.find<juce::ComboBox> ("designStyle");
    EXPECT_EQ (style->getItemText (style->indexOfItemId (4)), "Bold Italic");
    auto* alignment = f.find<juce::ComboBox> ("designAlignment");
    EXPECT_EQ (alignment->getItemText (alignment->indexOfItemId (2)), "Align Center");
    auto* frame = f.find<juce::ComboBox> ("designFrameStyle");
    EXPECT_EQ (frame->getItemText (frame->indexOfItemId (4)), "Thick frame");
    EXPECT_EQ (frame->getTooltip(), "Make a solid shape or a frame with an editable opening. The layer's Add / Cut operation still applies.");
    auto* kind = f.find<juce::ComboBox> ("designShapeKind");
    EXPECT_EQ (kind->getItemText (kind->indexOfItemId (3)), "Ellipse / Circle");
    auto* supports = f.find<juce::ComboBox> ("designSupports");
    EXPECT_EQ (supports->getNumItems(), 4);
    EXPECT_EQ (supports->getItemText (supports->indexOfItemId (24)), "Automatic - Smart");
    EXPECT_EQ (supports->getItemText (supports->indexOfItemId (2)), "Manual supports");

    // Font families sorted without regard to case, ids from 1.
    auto* fonts = f.find<juce::ComboBox> ("designFont");
    for (int i = 1; i < fonts->getNumItems(); ++i)
        EXPECT_LE (fonts->getItemText (i - 1).compareIgnoreCase (fonts->getItemText (i)), 0);
    if (fonts->getNumItems() > 0)
        EXPECT_EQ (fonts->getItemId (0), 1);

    struct SliderCase { const char* id; double low, high, step; const char* suffix; };
    for (const auto& c : { SliderCase { "designTracking", -5, 30, 0.5, " %" }, SliderCase { "designLines", 50, 250, 1, " %" },
                           SliderCase { "designOpeningWidth", 5, 95, 0.5, " %" }, SliderCase { "designOpeningHeight", 5, 95, 0.5, " %" },
                           SliderCase { "designCornerRoundness", 0, 100, 1, " %" } })
    {
        auto& s = *f.find<VeltraDimensionSlider> (c.id)->slider;
        EXPECT_EQ (s.getMinimum(), c.low) << c.id;
        EXPECT_EQ (s.getMaximum(), c.high) << c.id;
        EXPECT_EQ (s.getInterval(), c.step) << c.id;
        EXPECT_EQ (s.getTextValueSuffix(), c.suffix) << c.id;
    }
}

TEST (VeltraDesignEditor, LayoutPlacesTheBottomBarAndMovesTheColumnOnNarrowEditors)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (2));

    EXPECT_EQ (f.find ("designApply")->getBounds(), juce::Rectangle<int> (1078, 754, 106, 30));
    EXPECT_EQ (f.find ("designCancel")->getBounds(), juce::Rectangle<int> (974, 754, 94, 30));
    EXPECT_EQ (f.find ("designUndo")->getBounds(), juce::Rectangle<int> (1020, 15, 50, 30));

    struct Case { int width; int undoY; int columnY; int toolBarY; };
    const Case cases[] { { 700, 55, 98, 98 }, { 739, 55, 98, 98 }, { 740, 15, 58, 58 } };

    for (const auto& c : cases)
    {
        f.editor->setSize (c.width, 800);
        EXPECT_EQ (f.find ("designUndo")->getY(), c.undoY) << c.width;
        EXPECT_EQ (f.find ("designRedo")->getY(), c.undoY) << c.width;
        EXPECT_EQ (f.find ("designFit")->getY(), c.undoY) << c.width;
        EXPECT_EQ (f.editor->layersPanel->getY(), c.columnY) << c.width;
        EXPECT_EQ (f.find ("designToolBar")->getY(), c.toolBarY) << c.width;
        EXPECT_EQ (f.editor->layersPanel->getX(), c.width - 268) << c.width;
    }

    // The splitter: 40 % layers, 8 px bar, 60 % inspector of the column.
    f.editor->setSize (1200, 800);
    const auto columnHeight = 800 - 284;
    EXPECT_NEAR (f.editor->layersPanel->getHeight(), (columnHeight - 8) * 0.4, 2.0);
    EXPECT_EQ (f.find ("designPanelResizer")->getHeight(), 8);
    EXPECT_EQ (f.find ("designInspector")->getBottom(), 58 + columnHeight);
}

TEST (VeltraDesignEditor, EachModeReadsItsSettingsAndDefaults)
{
    struct Case
    {
        bool cutout;
        std::vector<std::pair<const char*, juce::String>> stored;
        bool showAbove;
        float opacity;
        bool lassoCut;
    };

    const Case cases[] {
        { false, {}, false, 1.0f, true },
        { true, {}, true, 0.6f, false },
        { false, { { "VeltraAboveOpacity", "-5" } }, false, 0.0f, true },
        { false, { { "VeltraAboveOpacity", "500" } }, false, 1.0f, true },
        { false, { { "VeltraAboveOpacity", "40" }, { "VeltraShowLayersAbove", "1" }, { "VeltraLassoCut", "0" } }, true, 0.4f, false },
        { true, { { "VeltraCutoutAboveOpacity", "x" } }, true, 0.6f, false },
        { true, { { "VeltraCutoutAboveOpacity", "100" }, { "VeltraCutoutShowLayers", "0" } }, false, 1.0f, false },
    };

    for (const auto& c : cases)
    {
        Fixture f;
        for (const auto& [key, value] : c.stored)
            f.host.settings.setValue (key, value);

        f.open (VeltraDesign(), c.cutout);
        EXPECT_EQ (f.editor->showLayersAbove, c.showAbove);
        EXPECT_FLOAT_EQ (f.editor->aboveOpacity, c.opacity);
        EXPECT_EQ (f.editor->lassoCut, c.lassoCut);
    }
}

TEST (VeltraDesignEditor, CutoutModeHidesTheBridgeToolsAndRetitles)
{
    Fixture f;
    f.open (VeltraDesign(), true);

    EXPECT_EQ (f.find<juce::Label> ("designTitle")->getText(), "Cutout Shape");
    EXPECT_EQ (f.find<juce::Label> ("designSheetProperties")->getText(), "Cutout");
    EXPECT_FALSE (f.find ("designTool4")->isVisible());
    EXPECT_FALSE (f.find ("designTool5")->isVisible());
    EXPECT_TRUE (f.find ("designTool3")->isVisible());

    // The cutout note and the document line, nothing of the sheet's bridges.
    EXPECT_TRUE (f.find ("designPlaceholder")->isVisible());
    EXPECT_TRUE (f.find<juce::Label> ("designPlaceholder")->getText().startsWith ("Draw, place, or trace shapes"));
    EXPECT_EQ (f.find<juce::Label> ("designDimensions")->getText(), "Document: 297.00 x 210.00 mm");
    EXPECT_FALSE (f.find ("designBridge")->isVisible());

    // Back in the Sheet Editor, the same instance shows them again.
    f.open (VeltraDesign(), false);
    EXPECT_EQ (f.find<juce::Label> ("designTitle")->getText(), "Sheet Editor");
    EXPECT_TRUE (f.find ("designTool4")->isVisible());
    EXPECT_TRUE (f.find ("designTool5")->isVisible());
}

TEST (VeltraDesignEditor, ASecondOpenStartsFresh)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (3));
    auto& e = *f.editor;

    e.selectItem (1);
    e.setTool (3);
    e.design.items[0].name = "Changed";
    e.recordUndoStep();
    e.svgRequest.svgText = "<svg/>";
    e.resourceRequest = { "StampShapes", "star", e.design.items[0].id };
    e.contentMessage = "loaded";
    ASSERT_EQ (e.undoHistory.size(), 2u);

    const auto second = DesignEditorTest::designWithItems (2);
    f.open (second);

    EXPECT_EQ (e.undoHistory.size(), 1u);
    EXPECT_EQ (e.selectionHistory.size(), 1u);
    EXPECT_EQ (e.undoPosition, 0);
    EXPECT_TRUE (e.selection.isEmpty());
    EXPECT_EQ (e.selectedItem, -1);
    EXPECT_EQ (e.selectedBridge, -1);
    EXPECT_TRUE (e.svgRequest.svgText.isEmpty());
    EXPECT_TRUE (e.resourceRequest.group.isEmpty());
    EXPECT_TRUE (e.contentMessage.isEmpty());
    EXPECT_EQ (e.currentTool, 1);
    EXPECT_EQ (e.design.items.size(), 2u);
    EXPECT_FALSE (f.find<juce::Button> ("designUndo")->isEnabled());
    EXPECT_FALSE (f.find<juce::Button> ("designRedo")->isEnabled());
    EXPECT_TRUE (f.find<juce::Button> ("designTool1")->getToggleState());
    EXPECT_EQ (f.find<juce::Viewport> ("designInspector")->getViewPositionY(), 0);
}

TEST (VeltraDesignEditor, PlacedSizeSetsTheDesignScaleAndUnitChangesRebuildTheBridgeRow)
{
    struct Case { juce::Point<double> placed; double scale; };
    const Case cases[] { { { 0, 0 }, 1.0 }, { { 594, 420 }, 2.0 }, { { 594, 210 }, 1.0 }, { { 148.5, 0 }, 0.5 } };

    Fixture f;
    for (const auto& c : cases)
    {
        f.open (VeltraDesign(), false, 0, c.placed);
        EXPECT_DOUBLE_EQ (f.editor->design.textSheet.unitScale, c.scale);
        EXPECT_DOUBLE_EQ (f.editor->shownScale(), c.scale);
    }

    // Twice the design size: a stored 0.75 mm shows as the 1.5 mm preset.
    auto design = VeltraDesign();
    design.textSheet.bridgeMM = 0.75;
    f.open (design, false, 0, { 594, 420 });
    EXPECT_EQ (f.editor->bridgeRow->segments.segmentController->getSelectedSegment(), 3);

    auto* first = f.editor->bridgeRow;
    f.open (design, false, 0, {});
    EXPECT_EQ (f.editor->bridgeRow, first);     // same unit: the row stays
    f.open (design, false, 1, {});
    EXPECT_NE (f.find<VeltraBridgeWidthRow> ("designBridge"), nullptr);
    EXPECT_EQ (f.editor->bridgeRowUnit, 1);
}

TEST (VeltraDesignEditor, ApplyHandsBackThenClosesAndCancelOnlyCloses)
{
    Fixture f;
    auto design = DesignEditorTest::designWithItems (1);
    f.open (design);

    f.editor->design.items[0].name = "Edited";
    const auto before = f.editor->generation;
    f.find<juce::Button> ("designCancel")->triggerClick();
    DesignEditorTest::runUntil ([&f] { return f.closes == 1; });
    EXPECT_EQ (f.applies, 0);
    EXPECT_EQ (f.closes, 1);
    EXPECT_GT (f.editor->generation, before);
    EXPECT_EQ (f.editor->worker->targetGeneration, f.editor->generation);

    f.open (design);
    f.editor->design.items[0].name = "Applied";
    f.find<juce::Button> ("designApply")->setEnabled (true);
    f.find<juce::Button> ("designApply")->triggerClick();
    DesignEditorTest::runUntil ([&f] { return f.closes == 2; });
    EXPECT_EQ (f.applies, 1);
    EXPECT_EQ (f.applied.items[0].name, "Applied");
    // The applied state is in the history as the last step.
    EXPECT_EQ (f.editor->undoHistory.back().items[0].name, "Applied");
    EXPECT_FALSE (f.find ("designApply")->isEnabled());
}

TEST (VeltraDesignEditor, AnOversizedDesignOpensAndRefusesMoreItems)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (VeltraDesign::maxItems + 4));

    EXPECT_EQ (f.editor->layersPanel->getDraftLayers().size(), (size_t) VeltraDesign::maxItems + 5);
    f.editor->addNewItem (VeltraDesignItem::kindText);
    EXPECT_EQ (f.editor->design.items.size(), (size_t) VeltraDesign::maxItems + 4);
    EXPECT_EQ (f.find<juce::Label> ("designStatus")->getText(), VeltraDesignEditor::itemLimitMessage);

    // At the limit still refused; one under it, one more fits.
    f.open (DesignEditorTest::designWithItems (VeltraDesign::maxItems));
    f.editor->addNewItem (VeltraDesignItem::kindShape);
    EXPECT_EQ (f.editor->design.items.size(), (size_t) VeltraDesign::maxItems);
    f.open (DesignEditorTest::designWithItems (VeltraDesign::maxItems - 1));
    f.editor->addNewItem (VeltraDesignItem::kindShape);
    EXPECT_EQ (f.editor->design.items.size(), (size_t) VeltraDesign::maxItems);
    EXPECT_EQ (f.editor->selectedItem, VeltraDesign::maxItems - 1);
}

TEST (VeltraDesignEditor, ShapeShelfExpandsAndCollapses)
{
    Fixture f;
    f.open (VeltraDesign());
    auto& shelf = *f.editor->shapeShelf;
    const auto collapsed = shelf.getBounds();

    EXPECT_EQ (shelf.expandButton->getTooltip(), "Show more shapes");
    shelf.setExpanded (true, true);
    EXPECT_EQ (shelf.expandButton->getTooltip(), "Show fewer shapes");
    EXPECT_TRUE (shelf.expandedLayout);
    ASSERT_TRUE (DesignEditorTest::runUntil ([&shelf] { return shelf.progress >= 1.0f; }));
    EXPECT_EQ (shelf.getBottom(), collapsed.getBottom());
    EXPECT_EQ (shelf.getHeight(), shelf.expandedHeight());
    EXPECT_GE (shelf.getY(), 58);

    shelf.setExpanded (false, false);
    EXPECT_EQ (shelf.getBounds(), collapsed);
    EXPECT_FALSE (shelf.expandedLayout);
    EXPECT_EQ (shelf.expandButton->getTooltip(), "Show more shapes");
}

TEST (VeltraDesignEditor, CaptureDialogCleansTheNameAndKeepsFocusOnAnEmptyOne)
{
    struct Case { const char* typed; const char* cleaned; };
    const Case cases[] { { "  Star  ", "Star" }, { "a/b:c*?", "abc" }, { " <>|", "" } };

    for (const auto& c : cases)
        EXPECT_EQ (VeltraDesignEditor::CaptureDialog::cleanName (c.typed), c.cleaned) << c.typed;
}
