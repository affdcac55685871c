/*
 * Turns events from the editor's buttons, combo boxes, sliders, text box and check boxes into
 * edits of the selected item, or of shapeTemplate when tool 3 or 8 is active and no single framed
 * shape is selected. One-off choices record an undo step, change the item and then request a sheet
 * update. Slider moves and typing share undoDue, so a run of them adds one step. The value
 * handlers ignore events while refreshing is set, because refreshInspector writes to the same
 * controls.
 */
#include "editor/VeltraDesignEditor.h"

#include "design/VeltraDesignItemGeometry.h"
#include "editor/VeltraDesignEditorPanels.h"
#include "widgets/buttons/KvCheckbox.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/buttons/KvMainMenuButton.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/segments/KvLabelSegmentController.h"
#include "widgets/sliders/VeltraDimensionSlider.h"
#include "widgets/text/VeltraTextEditor.h"

namespace
{
    bool drawsShapes (int tool) noexcept   { return tool == 3 || tool == 8; }
}

//==============================================================================
VeltraDesignItem* VeltraDesignEditor::shapeControlTarget (bool& real)
{
    // The caller learns through real whether it got an item of the design, which needs an undo
    // step and a sheet update, or just the template, which needs neither.
    real = false;

    if (selection.size() == 1 && juce::isPositiveAndBelow (selectedItem, (int) design.items.size()))
    {
        auto& item = design.items[(size_t) selectedItem];

        if (VeltraDesignItemGeometry::hasFrameOptions (item))
        {
            real = true;
            return &item;
        }
    }

    // Null means the shape controls have nothing to act on, so callers must check before they
    // write.
    return drawsShapes (currentTool) ? &shapeTemplate : nullptr;
}

//==============================================================================
void VeltraDesignEditor::buttonClicked (juce::Button* button)
{
    if (button == traceImageButton)
        showTraceWizard ({});
    else if (button == generateBridgesButton)
        generateBridges (false);
    else if (button == flipHorizontal || button == flipVertical)
        flipSelection (button == flipHorizontal);
    else if (button == resetBridgesButton)
        resetBridges();
    else if (button == applyButton)
    {
        if (applyButton->isEnabled())
            applyRequested();
    }
    else if (button == cancelButton)
        finish (false);
    else if (button == undoButton)
        stepHistory (-1);
    else if (button == redoButton)
        stepHistory (1);
    else if (button == fitButton)
    {
        canvas->zoom = 1.0;
        canvas->pan = {};
        canvas->repaint();
    }
    else if (button == lassoAdd || button == lassoCutButton)
    {
        // Both buttons set one flag, so choosing one releases the other when refreshInspector
        // updates their toggle states. Cutout mode stores its choice under a separate key and
        // leaves the normal editor's preference alone.
        lassoCut = button == lassoCutButton;

        if (auto* stored = settings())
            stored->setValue (cutoutMode ? "VeltraCutoutLassoCut" : "VeltraLassoCut", lassoCut);

        refreshInspector();
    }
    else
    {
        // Button i stands for tools()[i], so the two lists must keep the same order.
        for (size_t i = 0; i < toolButtons.size(); ++i)
            if (button == toolButtons[i])
                setTool (tools()[i].id);
    }
}

void VeltraDesignEditor::comboBoxChanged (juce::ComboBox* combo)
{
    if (refreshing)
        return;

    // The supports box reports its pop-up's choices itself; other changes (its arrow keys) arrive here.
    if (combo == supports)
    {
        supportModeChosen (combo->getSelectedId());
        return;
    }

    if (combo == shapeKind || combo == frameStyle)
    {
        auto real = false;
        auto* target = shapeControlTarget (real);
        const auto id = combo->getSelectedId();

        // JUCE gives id 0 when a combo box shows free text instead of one of its items, as
        // frameStyle can for a custom frame. That is not a choice to apply.
        if (target == nullptr || id == 0)
            return;

        // With no shape selected, picking a kind switches the drawing tool: id 3 selects tool 3,
        // and other ids select tool 8.
        if (combo == shapeKind && ! real)
        {
            setTool (id == 3 ? 3 : 8);
            return;
        }

        // The step is recorded before the change so that undo has the old state to return to.
        if (real)
            recordUndoStep();

        if (combo == shapeKind)
        {
            target->shape = id;
            VeltraDesignItemGeometry::rebuildShapeOutline (*target);
        }
        else
        {
            VeltraDesignItemGeometry::setFrameMode (*target, id);
        }

        if (real)
            requestSheetUpdate (true, true);
    }
    else if (combo == fontCombo || combo == styleCombo || combo == alignmentCombo)
    {
        recordUndoStep();

        if (juce::isPositiveAndBelow (selectedItem, (int) design.items.size()))
        {
            // All three values are written whichever box changed. The font is read as text, so a
            // name missing from the list, which refreshInspector shows as plain text, survives a
            // change of style or alignment.
            const auto font = fontCombo->getText();
            // Item ids start at 1 and stored styles at 0, so id 3 gives style 2. With nothing
            // selected, id 0 would give -1 and is raised to 0.
            const auto style = juce::jmax (0, styleCombo->getSelectedId() - 1);
            const auto alignment = juce::jmax (0, alignmentCombo->getSelectedId() - 1);

            VeltraDesignItemGeometry::editText (design.items[(size_t) selectedItem], [&] (VeltraTextDesign& text)
            {
                text.fontName = font;
                text.style = style;
                text.alignment = alignment;
            });
        }

        requestSheetUpdate (true, true);
    }
    else
    {
        return;
    }

    refreshInspector();
}

void VeltraDesignEditor::sliderValueChanged (juce::Slider* slider)
{
    if (refreshing)
        return;

    const auto value = slider->getValue();

    if (slider == border->slider)
    {
        borderChanged (value);
        return;
    }

    // A burst of slider moves becomes one step; the state before it is kept first.
    auto beginBurst = [this] { if (undoDue <= 0.0) recordUndoStep(); };

    if (slider == openingWidth->slider || slider == openingHeight->slider || slider == cornerRoundness->slider)
    {
        auto real = false;
        auto* target = shapeControlTarget (real);

        if (target == nullptr)
            return;

        if (real)
            beginBurst();

        if (slider == openingWidth->slider)
        {
            // The slider works in percent and the item in fractions, so 65 is stored as 0.65.
            target->openingWidth = (float) (value / 100.0);

            // While the opening has a single size, the height has to follow the width.
            if (! target->separateOpeningSize)
                target->openingHeight = target->openingWidth;
        }
        else if (slider == openingHeight->slider)
        {
            target->openingHeight = (float) (value / 100.0);
        }
        else
        {
            target->cornerRoundness = (float) (value / 100.0);
        }

        VeltraDesignItemGeometry::rebuildShapeOutline (*target);
        // This handler does not go through refreshInspector for shape edits, so the frame style
        // box is brought up to date here, without a notification that would apply the preset as a
        // new edit.
        const auto preset = VeltraDesignItemGeometry::framePreset (*target);

        if (preset < VeltraDesignItemGeometry::customFrame)
            frameStyle->setSelectedId (preset, juce::dontSendNotification);
        else
            frameStyle->setText ("Frame", juce::dontSendNotification);

        // A template change is complete at this point, since it belongs to neither the sheet nor
        // the undo history.
        if (! real)
            return;

        if (drawsShapes (currentTool))
        {
            // The next drawn shape repeats this one.
            shapeTemplate = *target;
            // The copy brings the selected item's own kind with it, so the kind is set back to
            // what the active tool draws, and the outline is rebuilt to match.
            shapeTemplate.shape = currentTool == 3 ? 3 : 2;
            VeltraDesignItemGeometry::rebuildShapeOutline (shapeTemplate);
        }
    }
    else if (slider == tracking->slider || slider == lineSpacing->slider)
    {
        if (! juce::isPositiveAndBelow (selectedItem, (int) design.items.size()))
            return;

        beginBurst();
        auto& item = design.items[(size_t) selectedItem];

        if (slider == tracking->slider)
            VeltraDesignItemGeometry::editText (item, [value] (VeltraTextDesign& text) { text.tracking = (float) (value / 100.0); });
        else
            VeltraDesignItemGeometry::editText (item, [value] (VeltraTextDesign& text) { text.sheet.lineSpacing = value / 100.0; });
    }
    else
    {
        return;
    }

    if (juce::isPositiveAndBelow (selectedItem, (int) design.items.size()))
        design.items[(size_t) selectedItem].placement.recomputeCorners();

    requestSheetUpdate (false, true);
    // Each move pushes the deadline on. While undoDue is above zero, beginBurst records nothing
    // more; recordUndoStep sets it back to zero, and the next move then starts a new step.
    undoDue = nowMs() + undoSettleMs;
    // The result of the burst is not in undoHistory yet, so the history position alone could leave
    // Undo disabled.
    undoButton->setEnabled (true);
}

void VeltraDesignEditor::textEditorTextChanged (juce::TextEditor& editor)
{
    if (refreshing || &editor != textEditor || ! juce::isPositiveAndBelow (selectedItem, (int) design.items.size()))
        return;

    // The first change of a burst saves the text as it was before typing. Later ones skip this
    // until undoDue is cleared.
    if (undoDue <= 0.0)
        recordUndoStep();

    const auto text = editor.getText();
    VeltraDesignItemGeometry::editText (design.items[(size_t) selectedItem],
                                        [&text] (VeltraTextDesign& t) { t.text = text; });
    requestSheetUpdate (false, true);
    undoDue = nowMs() + undoSettleMs;
    undoButton->setEnabled (true);
}

void VeltraDesignEditor::controlChanged (juce::Component* control)
{
    if (refreshing)
        return;

    if (control == borderSides)
    {
        // Index 0 means all sides, then top, bottom, left and right. This only picks which border
        // the slider shows, so no undo step is needed.
        borderSide = juce::jlimit (0, 4, borderSides->currentIndex);
        refreshInspector();
    }
    else if (control == alignmentGuides)
    {
        canvas->repaint();
    }
    else if (control == captureAllLayers)
    {
        if (auto* stored = settings())
            stored->setValue ("VeltraCaptureAllLayers", captureAllLayers->isChecked());

        // The capture tool's help text depends on this check box.
        refreshInspector();
    }
    else if (control == moveSilhouette)
    {
        const auto checked = moveSilhouette->isChecked();

        if (currentTool != 1 || itemGestureInProgress() || ! juce::isPositiveAndBelow (selectedItem, (int) design.items.size()))
            return;

        auto& item = design.items[(size_t) selectedItem];

        // Leaving when the flag already matches avoids an undo step and a sheet update for no
        // change.
        if (VeltraDesignItemGeometry::isPlaceholder (item) || item.silhouette == checked)
            return;

        recordUndoStep();
        item.silhouette = checked;

        try
        {
            // The outline is requested here only to bring out a failure early. An exception
            // becomes the message in contentMessage, and the new silhouette flag stays set.
            VeltraDesignItemGeometry::effectiveOutline (item);
        }
        catch (const std::exception& e)
        {
            contentMessage = e.what();
        }

        requestSheetUpdate (true, true);
        refreshInspector();
    }
    else if (control == separateOpeningSize)
    {
        auto real = false;
        auto* target = shapeControlTarget (real);

        if (target == nullptr)
            return;

        if (real)
            recordUndoStep();

        target->separateOpeningSize = separateOpeningSize->isChecked();

        // Going back to a single size drops the separate height: a width of 0.6 and a height of
        // 0.4 become 0.6 for both.
        if (! target->separateOpeningSize)
            target->openingHeight = target->openingWidth;

        VeltraDesignItemGeometry::rebuildShapeOutline (*target);

        if (real)
            requestSheetUpdate (true, true);

        refreshInspector();
    }
}

//==============================================================================
void VeltraDesignEditor::setShowLayersAbove (bool show)
{
    if (show == showLayersAbove)
        return;

    showLayersAbove = show;

    if (auto* stored = settings())
        stored->setValue (cutoutMode ? "VeltraCutoutShowLayers" : "VeltraShowLayersAbove", show);

    layersPanel->refreshRows();
    // Cached pictures were drawn with the previous setting, so they have to go before the repaint.
    canvas->clearCachedPictures();
    canvas->repaint();
}

void VeltraDesignEditor::setAboveOpacity (float opacity)
{
    const auto x = juce::jlimit (0.0f, 1.0f, opacity);

    // Comparing after the clamp means that a request for 1.3 at full opacity changes and stores
    // nothing.
    if (x == aboveOpacity)
        return;

    aboveOpacity = x;

    // The setting is kept as a whole percentage, so 0.456 is stored as 46 while the running editor
    // keeps the finer value.
    if (auto* stored = settings())
        stored->setValue (cutoutMode ? "VeltraCutoutAboveOpacity" : "VeltraAboveOpacity", juce::roundToInt (x * 100.0f));

    canvas->clearCachedPictures();
    canvas->repaint();
}
