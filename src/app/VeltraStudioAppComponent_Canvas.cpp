/*
 * Finds the background layer and applies a new canvas size or display unit to the document. A
 * change marks the background's outline stale, then resizes the canvas or just asks for a redraw,
 * and ends with an undo entry.
 */
#include "app/VeltraStudioAppComponent.h"

#include "design/layer/VeltraEffect.h"
#include "foundation/KvImageRgbaBytes.h"
#include "layers/LayerManager.h"
#include "layers/VeltraCanvasRule.h"

VeltraEffect* VeltraStudioAppComponent::backgroundLayer() const
{
    if (layerManager == nullptr)
        return nullptr;

    const auto layers = layerManager->getLayers();

    // The search starts at index 1, so the first entry of the stack is not considered.
    for (size_t i = 1; i < layers.size(); ++i)
        if (auto* effect = dynamic_cast<VeltraEffect*> (layers[i]); effect != nullptr && effect->getKind() == VeltraEffect::kindBackground)
            return effect;

    return nullptr;
}

void VeltraStudioAppComponent::applyCanvasDialogResult (const VeltraDocument& newSettings)
{
    if (! canvas)
        return;

    // Checked before the document is assigned: a size without a pixel equivalent leaves document,
    // layers and undo unchanged.
    const auto pixels = VeltraCanvasRule::pixelSize (newSettings.widthMM, newSettings.heightMM);

    if (! pixels)
        return;

    const auto sizeChanged = newSettings.widthMM != document.widthMM || newSettings.heightMM != document.heightMM;

    if (! sizeChanged && newSettings.displayUnitIsInches == document.displayUnitIsInches)
        return;

    document = newSettings;

    // The sheet outline is in millimetres of the canvas, and its rulers in the unit shown.
    if (auto* background = backgroundLayer())
    {
        background->markOutlineStale();
        background->setNeedsRender (true);
    }

    if (sizeChanged)
        applyCanvasSize ((float) pixels->x, (float) pixels->y);
    else
        renderRequested (false, nullptr);

    updateCanvasLabel();
    cacheUndo();
}
