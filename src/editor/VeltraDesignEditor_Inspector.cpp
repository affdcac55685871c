/*
 * Brings the inspector and tool bar into line with the current design, selection and tool.
 * refreshInspector copies values into the controls with refreshing set, so the handlers do not
 * take them for user edits, then calls layoutInspector, which hides the rows and places those that
 * apply from top to bottom. Both prefer a single selected shape with frame options and fall back
 * to shapeTemplate while a shape tool is active. Layout can slide or fade rows when
 * animateInspector is set.
 */
#include "editor/VeltraDesignEditor.h"

#include "design/VeltraDesignItemGeometry.h"
#include "editor/VeltraDesignEditorPanels.h"
#include "inspector/design/VeltraMaterialControls.h"
#include "platform/KvKeyNames.h"
#include "widgets/base/KvImageComponent.h"
#include "widgets/buttons/KvCheckbox.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/buttons/KvMainMenuButton.h"
#include "widgets/rows/VeltraBridgeWidthRow.h"
#include "widgets/rows/VeltraSupportModeLabel.h"
#include "widgets/scroller/KvScroller.h"
#include "widgets/segments/KvLabelSegmentController.h"
#include "widgets/segments/KvSegmentButton.h"
#include "widgets/segments/SegmentController.h"
#include "widgets/sliders/KvSliderBase.h"
#include "widgets/sliders/VeltraDimensionSlider.h"
#include "widgets/text/VeltraTextEditor.h"

namespace
{
    // Vertical space that placeInspectorRow leaves after each row.
    constexpr int rowGap = 10;
    constexpr double presetTolerance = 0.01;

    bool drawsShapes (int tool) noexcept   { return tool == 3 || tool == 8; }

    void setSlider (VeltraDimensionSlider& row, double value)
    {
        // Sent without a notification, so filling a slider does not come back through
        // sliderValueChanged as an edit.
        row.slider->setValue (value, juce::dontSendNotification);
    }
}

//==============================================================================
juce::String VeltraDesignEditor::helpText() const
{
    // Loading takes priority over the tool's own text.
    if (loadingShape)
        return "Loading shape...";

    switch (currentTool)
    {
        case 2:  return "Click the sheet where the text should appear. It is placed there and selected in Move for editing.";
        case 3:  return "Drag to draw an ellipse. Hold Shift for a circle. Frame and opening options are below.";
        case 4:  return "Drag to add a bridge. Select Background for width and support settings.";
        case 5:  return "Drag any bridge or its endpoints. Editing automatic bridges fixes the layout; choose an automatic "
                        "mode to regenerate.";
        case 8:  return "Drag to draw a rectangle. Hold Shift to keep it square. Frame and opening options are below.";
        case 9:
            return juce::String ("Drag around an area to draw a freeform shape; release closes it and selects it in Move. "
                                 "New shapes ")
                 + (lassoCut ? "cut material" : "add material")
                 + " (+ / - above). Switch a shape later with the Add / Cut button in its layer row.";
        case 10:
            // The null test lets this text be built even when the check box does not exist.
            return juce::String ("Drag around the artwork to capture; release previews it as a User Shape. ")
                 + (captureAllLayers != nullptr && captureAllLayers->isChecked() ? "All Layers: every visible layer counts."
                                                                                 : "Only the selected layers count.")
                 + " Add layers give material and Cut layers remove it; a loop over only Cut layers takes their shapes.";
        case 11: return "Drag around an area to cut it out of every visible layer. Layers left with nothing are deleted. "
                        "Text and shapes the loop cuts become plain artwork: they still move, resize and rotate, but "
                        "their text and frame options are gone.";
        // Tools without a text of their own, Move among them, fall through to the messages below,
        // which depend on how many items are selected.
        default: break;
    }

    if (selection.size() >= 2)
        return "Drag to move the selection; corners resize proportionally. Center-line handle rotates. Shift-click "
               "adds/removes items. Arrows nudge together.";

    return "Drag to move; drag empty space to select. Shift-click adds/removes. "
           + KvKeyNames::shortcut ({ KvKeyNames::command }, "A") + " selects all. Corners resize; "
           "Shift frees proportions. Sides stretch. Space-drag pans.";
}

void VeltraDesignEditor::refreshInspector()
{
    // Must be set before the first control is written and cleared once the last one is done. The
    // combo, slider, text and check box handlers return early while it is true.
    refreshing = true;
    const auto s = shownScale();
    const auto unit = unitFactor();
    const auto& sheet = design.textSheet;
    const auto suffix = displayUnit == 1 ? juce::String (" in") : juce::String (" mm");

    // The protected border, in canvas lengths, of the chosen side.
    {
        // The length that limits the border: the height for top and bottom, the width for left and
        // right, and the shorter of the two when all sides are edited together.
        const auto d = borderSide == 1 || borderSide == 2 ? design.heightMM
                     : borderSide == 3 || borderSide == 4 ? design.widthMM
                     : juce::jmin (design.widthMM, design.heightMM);
        // For all sides the slider shows the largest of the four borders, so borders of 5, 5, 8
        // and 5 mm read as 8.
        const auto mm = borderSide == 1 ? sheet.borderTopMM
                      : borderSide == 2 ? sheet.borderBottomMM
                      : borderSide == 3 ? sheet.borderLeftMM
                      : borderSide == 4 ? sheet.borderRightMM
                      : juce::jmax (juce::jmax (sheet.borderLeftMM, sheet.borderTopMM),
                                    juce::jmax (sheet.borderRightMM, sheet.borderBottomMM));
        auto& slider = *border->slider;
        slider.setTextValueSuffix (suffix);
        // The range is set before the value because a slider clamps its value to its range. The
        // limit is 45% of the length: 300 mm at a scale and unit factor of 1 allows 135. The small
        // minimum keeps the range from being empty when the size is zero.
        slider.setRange (0.0, juce::jmax (0.001, 0.45 * d * s * unit), 0.001);
        slider.setValue (mm * s * unit, juce::dontSendNotification);
    }

    // The support mode: the combo's item when it has one, else the setting's name.
    {
        // Id 2 stands for automatic supports being off and id 1 for pattern 0. Other patterns are
        // moved up by two to stay clear of both, so pattern 3 becomes id 5.
        const auto id = ! sheet.autoSupports ? 2 : sheet.supportPattern == 0 ? 1 : sheet.supportPattern + 2;

        if (supports->indexOfItemId (id) >= 0)
            supports->setSelectedId (id, juce::dontSendNotification);
        else
            supports->setText (supportModeLabel (sheet), juce::dontSendNotification);
    }

    // The bridge width preset within a hundredth of the width on the canvas.
    {
        const auto v = s * sheet.bridgeMM;
        // Cleared first so that a width matching no preset leaves every segment unselected. The
        // comparison is made at canvas scale: a 1.5 mm bridge at scale 2 is looked up as 3.0.
        bridgeRow->clearSelection();

        for (size_t i = 0; i < VeltraBridgeWidthRow::widths.size(); ++i)
            if (std::abs (VeltraBridgeWidthRow::widths[i] - v) < presetTolerance)
                bridgeRow->segments.setSelectedSegment ((int) i);

        bridgeRow->repaint();
    }

    bridgeLabel->setText (sheet.autoSupports && (sheet.supportPattern == 21 || sheet.supportPattern == 22)
                              ? "Max bridge width" : "Bridge width", juce::dontSendNotification);

    const auto shown = shownSize();
    dimensions->setText ((cutoutMode ? "Document: " : "Sheet: ") + juce::String (shown.x * unit, 2) + " x "
                             + juce::String (shown.y * unit, 2) + suffix, juce::dontSendNotification);

    if (const auto* item = selectedDesignItem())
    {
        // The false argument stops the text editor from reporting this as typing.
        textEditor->setText (item->text.text, false);
        const auto fontIndex = [this, item]
        {
            for (int i = 0; i < fontCombo->getNumItems(); ++i)
                if (fontCombo->getItemText (i) == item->text.fontName)
                    return fontCombo->getItemId (i);
            // Zero can serve as "not found" because JUCE reserves that id for no selection. The
            // font name is then shown as plain text, which keeps it visible even though the list
            // lacks it.
            return 0;
        }();

        if (fontIndex > 0)
            fontCombo->setSelectedId (fontIndex, juce::dontSendNotification);
        else
            fontCombo->setText (item->text.fontName, juce::dontSendNotification);

        // The reverse of the mapping in comboBoxChanged: style 2 selects id 3.
        styleCombo->setSelectedId (item->text.style + 1, juce::dontSendNotification);
        alignmentCombo->setSelectedId (item->text.alignment + 1, juce::dontSendNotification);
        setSlider (*tracking, item->text.tracking * 100.0);
        setSlider (*lineSpacing, item->text.sheet.lineSpacing * 100.0);
        placeholder->setText (item->kind == VeltraDesignItem::kindImagePlaceholder
                                  ? "Legacy image placeholder. This item contributes no material."
                                  : "Bezier placeholder. Drawing and node editing will be added later. This item "
                                    "contributes no material.", juce::dontSendNotification);
    }

    // The shape options: of the single selected shape, or of what the drawing tools draw.
    const VeltraDesignItem* target = nullptr;
    {
        // Frame options apply to one shape at a time, so a larger selection counts as having none.
        const auto* item = selection.size() == 1 ? selectedDesignItem() : nullptr;

        if (item != nullptr && VeltraDesignItemGeometry::hasFrameOptions (*item))
        {
            target = item;

            if (drawsShapes (currentTool))
            {
                // With a shape tool active, the next drawn shape takes over the selected shape's
                // settings, but its kind comes from the tool. Selecting a framed rectangle while
                // tool 3 is active therefore prepares an ellipse with that frame.
                shapeTemplate = *item;
                VeltraDesignItemGeometry::setShape (shapeTemplate, currentTool == 3 ? 3 : 2);
                VeltraDesignItemGeometry::rebuildShapeOutline (shapeTemplate);
            }
        }
        else if (drawsShapes (currentTool))
        {
            target = &shapeTemplate;
        }

        if (target != nullptr)
        {
            // Shapes 3 and 4 share one entry in the box, and other shapes show as id 2.
            shapeKind->setSelectedId (target->shape == 3 || target->shape == 4 ? 3 : 2, juce::dontSendNotification);
            const auto preset = VeltraDesignItemGeometry::framePreset (*target);

            if (preset < VeltraDesignItemGeometry::customFrame)
                frameStyle->setSelectedId (preset, juce::dontSendNotification);
            else
                frameStyle->setText ("Frame", juce::dontSendNotification);

            separateOpeningSize->setChecked (target->separateOpeningSize);
            setSlider (*openingWidth, target->openingWidth * 100.0);
            setSlider (*openingHeight, target->openingHeight * 100.0);
            setSlider (*cornerRoundness, target->cornerRoundness * 100.0);

            // The slider row's caption is reached through its child labels. It changes because,
            // without a separate height, this one slider sets both dimensions.
            for (auto* child : openingWidth->getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child))
                    label->setText (target->separateOpeningSize ? "Opening width" : "Opening size",
                                    juce::dontSendNotification);
        }
    }

    material->syncFromSettings (resourceRequest.group, resourceRequest.name);

    // The tool options of the tool bar.
    {
        const auto moveTool = currentTool == 1;
        const auto* single = selection.size() == 1 ? selectedDesignItem() : nullptr;
        // Flipping and the silhouette option need exactly one item that is not a placeholder. The
        // later uses of single rely on this test coming first, since single is null for an empty
        // or multiple selection.
        const auto editable = single != nullptr && single->kind != VeltraDesignItem::kindBezierPlaceholder
                              && single->kind != VeltraDesignItem::kindImagePlaceholder;

        alignmentGuides->setVisible (moveTool);
        moveSilhouette->setVisible (moveTool);
        moveSilhouette->setEnabled (editable);
        moveSilhouette->setChecked (editable && single->silhouette);
        flipHorizontal->setVisible (moveTool);
        flipVertical->setVisible (moveTool);
        flipHorizontal->setEnabled (editable);
        flipVertical->setEnabled (editable);
        flipHorizontal->setToggleState (editable && single->flipX, juce::dontSendNotification);
        flipVertical->setToggleState (editable && single->flipY, juce::dontSendNotification);

        resetBridgesButton->setVisible (! cutoutMode && (currentTool == 4 || currentTool == 5));
        // There is something to reset when bridges are stored or set aside, or when automatic
        // supports have produced solved bridges.
        resetBridgesButton->setEnabled (! sheet.bridges.empty() || ! sheet.setAsideBridges.empty()
                                        || (sheet.autoSupports && ! sheetResult.solvedBridges.empty()));

        lassoAdd->setVisible (currentTool == 9);
        lassoCutButton->setVisible (currentTool == 9);
        lassoAdd->setToggleState (! lassoCut, juce::dontSendNotification);
        lassoCutButton->setToggleState (lassoCut, juce::dontSendNotification);
        captureAllLayers->setVisible (currentTool == 10);
    }

    // A pending burst counts as undoable although it has no history entry yet, matching what the
    // slider and text handlers do with this button.
    undoButton->setEnabled (undoPosition > 0 || undoDue > 0.0);
    redoButton->setEnabled (undoPosition + 1 < (int) undoHistory.size());

    // Comparing addresses tells whether the options describe the next shape to draw or an existing
    // one. A selected shape keeps the ADJUST title even while a shape tool is active.
    inspectorTitle->setText (drawsShapes (currentTool) && target == &shapeTemplate ? juce::String ("SHAPE OPTIONS")
                             : selection.size() < 2 ? juce::String ("ADJUST")
                             : juce::String (selection.size()) + " ITEMS SELECTED", juce::dontSendNotification);

    updateCanvasCursor();

    for (size_t i = 0; i < toolButtons.size(); ++i)
    {
        toolButtons[i]->setEnabled (true);
        toolButtons[i]->setToggleState (tools()[i].id == currentTool, juce::dontSendNotification);
    }

    help->setText (helpText(), juce::dontSendNotification);

    // Cleared before layout, which moves and shows rows but does not load values from the design.
    refreshing = false;
    layoutInspector();

    // A panel marked dirty is left alone here. stepHistory sets that mark before it calls this
    // method.
    if (! layersPanelDirty)
        layersPanel->refreshRows();

    canvas->repaint();
}

//==============================================================================
void VeltraDesignEditor::placeInspectorRow (juce::Component* row, int height, bool animate, int& y)
{
    // Rows are inset by 8 pixels on each side. A 28-pixel row at y 40 moves y on to 78, counting
    // the gap.
    const juce::Rectangle<int> target (8, y, inspectorContent->getWidth() - 16, height);
    // y advances by the final layout and not by the row's momentary position, so rows below are
    // placed correctly even while this one is still sliding.
    y += height + rowGap;
    row->setVisible (true);

    // A row with empty bounds has no position to slide from, so it goes straight to its target.
    const auto hasSize = ! row->getBounds().isEmpty();

    if (animate && hasSize && row->getBounds() != target)
    {
        animator.animateComponent (row, target, slideMs, false, 0, 1.0f, 0.0, 0.0);
        return;
    }

    // Setting bounds on a row in motion would be undone by the animator's next step. The animation
    // is redirected if its destination has changed, and otherwise left to finish.
    if (animator.isAnimating (row))
    {
        if (animator.getComponentDestination (row) != target)
            animator.animateComponent (row, target, redirectMs, false, 0, 1.0f, 0.0, 0.0);

        return;
    }

    row->setBounds (target);
}

void VeltraDesignEditor::layoutShapeOptions (const VeltraDesignItem& item, int& y)
{
    placeInspectorRow (shapeKind, 28, false, y);
    placeInspectorRow (frameStyle, 28, false, y);

    // Shapes 3 and 4 are the ones the kind box shows as id 3, and they get no corner slider.
    if (item.shape != 3 && item.shape != 4)
        placeInspectorRow (cornerRoundness, 44, false, y);

    // The opening settings matter only with a frame, and the height row appears only when it can
    // differ from the width.
    if (item.frameEnabled)
    {
        placeInspectorRow (separateOpeningSize, 28, false, y);
        placeInspectorRow (openingWidth, 44, false, y);

        if (item.separateOpeningSize)
            placeInspectorRow (openingHeight, 44, false, y);
    }
}

void VeltraDesignEditor::layoutInspector()
{
    if (inspectorContent == nullptr)
        return;

    const auto contentWidth = inspectorContent->getWidth();
    const auto w = contentWidth - 16;

    // Border rows that the full-sheet switch takes away fade out.
    const auto fadeBorderRows = animateInspector && design.fullSheet && ! cutoutMode;

    for (auto* child : inspectorContent->getChildren())
    {
        // Hiding these rows now would cut off their fade, which starts after this loop.
        if (fadeBorderRows && (child == borderSides || child == border) && child->isShowing())
            continue;

        // Every other row starts hidden, and placeInspectorRow shows it again if the current state
        // calls for it. A new row that is never placed therefore stays out of sight.
        child->setVisible (false);
    }

    if (fadeBorderRows)
    {
        for (auto* row : std::initializer_list<juce::Component*> { borderSides, border })
            if (row->isVisible())
                animator.fadeOut (row, slideMs);
    }

    inspectorTitle->setBounds (0, 0, contentWidth, 30);
    inspectorTitle->setVisible (true);
    // The first row starts below the 30-pixel title. The same value is used at the end to tell
    // whether any row was added.
    constexpr int firstRowY = 40;
    int y = firstRowY;

    const auto* item = selectedDesignItem();
    const VeltraDesignItem* shapeTarget = nullptr;

    // This order has to agree with shapeControlTarget, otherwise the visible rows would describe
    // one shape while the controls edit another.
    if (selection.size() == 1 && item != nullptr && VeltraDesignItemGeometry::hasFrameOptions (*item))
        shapeTarget = item;
    else if (drawsShapes (currentTool))
        shapeTarget = &shapeTemplate;

    if (drawsShapes (currentTool))
    {
        // The pointer cannot be null here, because an active shape tool has already supplied the
        // template when no shape was selected.
        layoutShapeOptions (*shapeTarget, y);
    }
    else if (selection.size() < 2)
    {
        if (item == nullptr && cutoutMode)
        {
            placeInspectorRow (sheetProperties, 24, false, y);
            placeInspectorRow (dimensions, 36, false, y);
            // The placeholder label is shared by several messages. refreshInspector fills it for
            // placeholder items, and layout replaces that text where another message applies.
            placeholder->setText ("Draw, place, or trace shapes to cut the finished design to. Cut items punch holes, "
                                  "like a hanging hole. Apply with no shapes to keep the full rectangle.",
                                  juce::dontSendNotification);
            placeInspectorRow (placeholder, 110, false, y);
        }
        else if (item == nullptr)
        {
            // Copied because the member is reset further down. The slide then runs for this one
            // layout, and later refreshes place the rows directly.
            const auto slideIn = animateInspector;

            if (! design.fullSheet)
            {
                // Placed without animation, since the block below gives these two rows their own
                // entrance.
                placeInspectorRow (borderSides, 28, false, y);
                placeInspectorRow (border, 44, false, y);
            }

            placeInspectorRow (bridgeLabel, 20, slideIn, y);
            // Pulls the width presets closer to their label, cutting the gap from 10 to 4 pixels.
            y -= 6;
            placeInspectorRow (bridgeRow, 28, slideIn, y);
            placeInspectorRow (supports, 28, slideIn, y);
            // Wood and colour modes need different heights, so a change of mode needs a new
            // layout.
            placeInspectorRow (material, material->useWood ? VeltraMaterialControls::woodModeHeight
                                                           : VeltraMaterialControls::colourModeHeight, slideIn, y);
            animateInspector = false;

            if (slideIn && ! design.fullSheet)
            {
                for (auto* row : std::initializer_list<juce::Component*> { borderSides, border })
                {
                    const auto target = row->getBounds();
                    row->setAlpha (0.0f);
                    // Each border row starts transparent, one row height above its place, and
                    // slides down while it fades in: a 28-pixel row meant for y 40 starts at 12.
                    row->setBounds (target.translated (0, -target.getHeight()));
                    animator.animateComponent (row, target, slideMs, false, 0, 1.0f, 0.0, 0.0);
                }
            }

            if (! design.fullSheet)
            {
                // Before the control has a width of its own, one is derived from the content
                // width.
                const auto width = borderSides->getWidth() > 0 ? borderSides->getWidth() : w - 10;
                // Five equal segments, each at least as wide as its 24-pixel icon. A width of 250
                // gives 50 per segment with the icon inset by 13, while a width of 100 gives 24
                // instead of 20.
                const auto u = juce::jmax (24, width / 5);
                static const char* const names[] { "All sides", "Top", "Bottom", "Left", "Right" };

                if (auto* segments = borderSides->segmentController)
                {
                    segments->setBounds (0, 0, 5 * u, 27);

                    // The limit of five matches the names and icons, whose order must follow the
                    // borderSide values used in refreshInspector.
                    for (int i = 0; i < segments->getNumSegments() && i < 5; ++i)
                    {
                        auto* button = segments->getButton (i);
                        button->setBounds (i * u, 0, u, 27);
                        button->setName (names[i]);
                        borderSideIcons[(size_t) i]->setBounds (i * u + (u - 24) / 2, 2, 24, 24);
                        // Keeps the icon above its segment button without taking keyboard focus.
                        borderSideIcons[(size_t) i]->toFront (false);
                    }
                }
            }
        }
        else if (item->kind == VeltraDesignItem::kindBezierPlaceholder || item->kind == VeltraDesignItem::kindImagePlaceholder)
        {
            placeInspectorRow (placeholder, 100, false, y);
            y = 150;
        }
        else if (item->kind == VeltraDesignItem::kindText)
        {
            placeInspectorRow (textEditor, 84, false, y);
            placeInspectorRow (fontCombo, 28, false, y);
            placeInspectorRow (styleCombo, 28, false, y);
            placeInspectorRow (alignmentCombo, 28, false, y);
            placeInspectorRow (tracking, 44, false, y);
            placeInspectorRow (lineSpacing, 44, false, y);
        }
        else if (shapeTarget != nullptr)
        {
            layoutShapeOptions (*shapeTarget, y);
        }
    }
    else
    {
        // Written at layout time because the count changes with the selection. It replaces any
        // text refreshInspector set for a single placeholder item.
        placeholder->setText (juce::String (selection.size()) + " items selected. Drag to move together; use a corner to "
                              "resize proportionally or the rotation handle to rotate. Select one layer to edit its "
                              "contents.", juce::dontSendNotification);
        placeInspectorRow (placeholder, 110, false, y);
    }

    // An item with nothing to adjust (a stamp, plain artwork) would leave a bare title.
    inspector->setVisible (y > firstRowY);
    // The content height follows the rows placed, plus a small bottom margin.
    inspectorContent->setSize (contentWidth, y + 8);
}

void VeltraDesignEditor::updateCanvasCursor()
{
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // While a text editor has the focus, the space bar is typing and must not bring up the hand
    // cursor.
    const auto spaceHeld = juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::spaceKey)
                           && dynamic_cast<const juce::TextEditor*> (focused) == nullptr;
    // The panning flag counts only while the mouse button is down. Holding space shows the hand
    // before the drag begins.
    const auto hand = (canvas->panning && canvas->buttonDown) || spaceHeld;
    canvas->setMouseCursor (hand ? canvas->panCursor : juce::MouseCursor (juce::MouseCursor::NormalCursor));
}
