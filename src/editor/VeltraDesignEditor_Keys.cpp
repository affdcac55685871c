#include "editor/VeltraDesignEditor.h"

#include "design/VeltraDesignItemGeometry.h"
#include "editor/VeltraDesignEditorPanels.h"
#include "inspector/design/VeltraSvgFile.h"
#include "vectorize/wizard/VeltraVectorizeWizard.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/buttons/KvMainMenuButton.h"

namespace
{
    constexpr double zoomLevels[] { 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 1.0, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0 };

    /** The key's character, lower case: the key code, or what it types. */
    bool keyIs (const juce::KeyPress& key, juce::juce_wchar c)
    {
        return juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode()) == c
            || key.getTextCharacter() == c;
    }

    /** Controls that take arrow keys themselves. */
    bool takesArrows (juce::Component* c, juce::Component* editor)
    {
        for (; c != nullptr && c != editor; c = c->getParentComponent())
            if (dynamic_cast<juce::TextEditor*> (c) != nullptr || dynamic_cast<juce::Slider*> (c) != nullptr
                || dynamic_cast<juce::ComboBox*> (c) != nullptr)
                return true;

        return false;
    }
}

//==============================================================================
bool VeltraDesignEditor::keyPressed (const juce::KeyPress& key)
{
    // 1. An overlay over the editor hears the keys first.
    if (isBlockingOverlay (traceWizard.get()))
        return traceWizard->keyPressed (key);

    if (isBlockingOverlay (captureDialog.get()))
        return captureDialog->keyPressed (key);

    // 2. Space pans, which the canvas does.
    if (key.getKeyCode() == juce::KeyPress::spaceKey)
        return true;

    if (canvas->buttonDown)
        return false;

    const auto mods = key.getModifiers();
    const auto command = mods.isCommandDown();

    // 4. Zoom.
    if (command && ! mods.isAltDown())
    {
        const auto code = key.getKeyCode();

        if (keyIs (key, '+') || keyIs (key, '=') || code == juce::KeyPress::numberPadAdd)
        {
            zoomBy (1);
            return true;
        }

        if (keyIs (key, '-') || keyIs (key, '_') || code == juce::KeyPress::numberPadSubtract)
        {
            zoomBy (-1);
            return true;
        }

        if (keyIs (key, '0') || code == juce::KeyPress::numberPad0)
        {
            zoomBy (0);
            return true;
        }
    }

    // 5. Escape: a loading stamp, then the selection, then the editor.
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        if (loadingShape)
        {
            resourceRequest = {};
            loadingShape = false;
            requestSheetUpdate (false, false);
        }
        else if (selectedDesignItem() == nullptr)
        {
            discardRun();
            return true;
        }
        else
        {
            selection.clear();
            selectedItem = -1;
            selectedBridge = -1;
        }

        refreshInspector();
        return true;
    }

    // 6. Typing in the text field wins.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (dynamic_cast<juce::TextEditor*> (focused) != nullptr)
        return false;

    // 7. Commands.
    if ((command || mods.isCtrlDown()) && keyIs (key, 'a'))
    {
        selectAll();
        return true;
    }

    if (command && keyIs (key, 'z'))
    {
        stepHistory (mods.isShiftDown() ? 1 : -1);
        return true;
    }

    if (command && keyIs (key, 'd'))
    {
        duplicateSelection();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::deleteKey || key.getKeyCode() == juce::KeyPress::backspaceKey)
    {
        deleteSelection();
        return true;
    }

    // 8. Arrows nudge the selection.
    const auto code = key.getKeyCode();
    const auto left = code == juce::KeyPress::leftKey, right = code == juce::KeyPress::rightKey;
    const auto up = code == juce::KeyPress::upKey, down = code == juce::KeyPress::downKey;
    const auto* primary = selectedDesignItem();

    if (! (left || right || up || down) || currentTool != 1 || primary == nullptr
        || VeltraDesignItemGeometry::isPlaceholder (*primary))
        return false;

    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown() || takesArrows (focused, this))
        return false;

    if (undoDue <= 0.0)
        recordUndoStep();

    const auto m = juce::jmax (design.widthMM, design.heightMM);
    const auto u = mods.isShiftDown() ? 5.0 : 1.0;
    const auto dx = (float) (u / (design.widthMM * nudgeUnits / m));
    const auto dy = (float) (u / (design.heightMM * nudgeUnits / m));

    for (auto& item : design.items)
    {
        if (! selection.contains (item.id) || VeltraDesignItemGeometry::isPlaceholder (item) || item.outline.isEmpty())
            continue;

        item.placement.center.x += left ? -dx : right ? dx : 0.0f;
        item.placement.center.y += up ? -dy : down ? dy : 0.0f;
        item.placement.recomputeCorners();
    }

    requestSheetUpdate (false, true);
    undoDue = nowMs() + undoSettleMs;
    undoButton->setEnabled (true);
    return true;
}

bool VeltraDesignEditor::keyStateChanged (bool)
{
    updateCanvasCursor();
    return false;
}

void VeltraDesignEditor::discardRun()
{
    if (design == openedDesign)
    {
        finish (false);
        return;
    }

    auto* host = KvWidgetHost::current();

    if (host == nullptr)
        return;

    host->askOkCancel (discardTitle, discardQuestion, this,
                       [safe = juce::Component::SafePointer<VeltraDesignEditor> (this)] (bool ok)
                       {
                           if (ok && safe != nullptr && safe->isVisible())
                               safe->finish (false);
                       });
}

//==============================================================================
void VeltraDesignEditor::zoomBy (int direction)
{
    if (canvas->buttonDown || isBlockingOverlay (traceWizard.get()) || isBlockingOverlay (captureDialog.get()))
        return;

    if (direction == 0)
    {
        canvas->zoom = 1.0;
        canvas->pan = {};
        canvas->repaint();
        return;
    }

    canvasZoomStep (direction);
}

void VeltraDesignEditor::canvasZoomStep (int direction)
{
    const auto current = canvas->zoom;
    auto next = current;

    if (direction > 0)
    {
        for (auto level : zoomLevels)
            if (level > current * 1.001) { next = level; break; }
    }
    else
    {
        for (auto level : zoomLevels)
            if (level < current / 1.001) next = level;
    }

    if (next != current)
        canvas->setZoomAbout (next, canvas->getLocalBounds().toFloat().getCentre());
}

//==============================================================================
bool VeltraDesignEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (files.size() != 1)
        return false;

    const auto extension = juce::File (files[0]).getFileExtension().trimCharactersAtStart (".").toLowerCase();
    return extension.isNotEmpty() && juce::StringArray::fromTokens (acceptedDropExtensions, ";", {}).contains (extension);
}

void VeltraDesignEditor::filesDropped (const juce::StringArray& files, int x, int y)
{
    if (! isInterestedInFileDrag (files))
        return;

    const juce::File file (files[0]);

    if (shapeShelf != nullptr && shapeShelf->getBounds().contains (x, y))
    {
        shapeShelf->importFile (file);
        return;
    }

    if (canvas->buttonDown || isBlockingOverlay (captureDialog.get()) || isBlockingOverlay (traceWizard.get()))
        return;

    if (file.hasFileExtension ("svg"))
        importSvgFile (file);
    else
        showTraceWizard (file);
}

void VeltraDesignEditor::importSvgFile (const juce::File& file)
{
    if (rememberOpenDirectory != nullptr)
        rememberOpenDirectory (file);

    if (! file.existsAsFile())
    {
        status->setText (svgTooLargeMessage, juce::dontSendNotification);
        return;
    }

    // Only a regular file, read no further than one byte past the limit.
    const auto read = VeltraSvgFile::read (file);

    if (read.error.isNotEmpty())
    {
        status->setText (read.error, juce::dontSendNotification);
        return;
    }

    if (read.text.isEmpty())
    {
        status->setText (svgEmptyMessage, juce::dontSendNotification);
        return;
    }

    if ((int) design.items.size() >= VeltraDesign::maxItems)
    {
        status->setText (itemLimitMessage, juce::dontSendNotification);
        return;
    }

    recordUndoStep();
    resourceRequest = {};
    svgRequest.svgText = read.text;
    svgRequest.itemId = VeltraDesignItem::newId();
    svgRequest.itemName = file.getFileNameWithoutExtension();
    svgRequest.asNewItem = true;
    requestSheetUpdate (false, true);
}
