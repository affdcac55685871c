/*
 * Gathers what the design editor and the vectorize wizard need to open, and puts a finished trace
 * back into the layer stack. Each show method flushes pending edits, stores the artwork id of the
 * layer being edited, builds an opening and hands it to a callback that may be unset.
 * applyVectorizeResult later looks the stored id up again instead of holding a pointer, so the
 * layer may vanish while the wizard is open.
 */
#include "app/VeltraStudioAppComponent.h"

#include "design/VeltraDesignGeometry.h"
#include "design/layer/VeltraEffect.h"
#include "foundation/KvImageRgbaBytes.h"
#include "layers/LayerManager.h"

#include <cmath>

namespace
{
    /** The support pattern a new sheet starts with. */
    constexpr juce::int32 newSheetSupportPattern = 22;

    /** Tint strengths of a new sheet: (35 + 0..35) / 100. */
    constexpr int minTintPercent = 35, tintPercentSteps = 36;

    /** Stack positions: the source picture, then the Background layer. */
    constexpr int firstEditablePosition = 2;

    // The transform's values are widened to double before multiplying. The finite test is needed
    // on its own, because a NaN determinant would compare false against the limit and pass as
    // invertible.
    bool isSingular (const juce::AffineTransform& t) noexcept
    {
        const auto determinant = (double) t.mat00 * t.mat11 - (double) t.mat01 * t.mat10;
        return ! std::isfinite (determinant) || std::abs (determinant) < 1.0e-12;
    }

    /**
        From canvas millimetres into the millimetres of the design being edited. A Design
        sheet has its own placed frame; any other layer's design spans the canvas.
    */
    std::optional<juce::AffineTransform> canvasToEditedSheet (const VeltraEffect& edited, const VeltraDesign& design)
    {
        if (! (design.widthMM > 0.0 && design.heightMM > 0.0))
            return std::nullopt;

        if (edited.getKind() == VeltraEffect::kindDesign)
        {
            const auto toCanvas = edited.designToCanvasTransform();

            if (isSingular (toCanvas))
                return std::nullopt;

            // The inverse takes canvas millimetres to fractions of the sheet, and the scale turns
            // those into millimetres: on a 300 by 200 design, (0.5, 0.5) becomes (150, 100).
            return toCanvas.inverted().followedBy (juce::AffineTransform::scale ((float) design.widthMM, (float) design.heightMM));
        }

        // A design spanning the canvas needs only a scale per axis: a 200 mm wide design on a 100
        // mm wide canvas doubles x.
        const auto canvasMM = edited.canvasSizeMM();
        return juce::AffineTransform::scale ((float) (design.widthMM / canvasMM.x), (float) (design.heightMM / canvasMM.y));
    }

    // Layers of another type stay in the list as null, so an index here equals the layer's stack
    // position. Callers must test each entry before using it.
    std::vector<VeltraEffect*> stackEffects (const LayerManager& manager)
    {
        std::vector<VeltraEffect*> effects;

        for (auto* layer : manager.getLayers())
            effects.push_back (dynamic_cast<VeltraEffect*> (layer));

        return effects;
    }
}

//==============================================================================
VeltraDesign VeltraStudioAppComponent::newSheetDesign (const VeltraDocument& doc, const juce::Path& boundary, juce::Random& random)
{
    VeltraDesign design;
    design.widthMM = doc.widthMM;
    design.heightMM = doc.heightMM;
    design.fullSheet = false;
    design.textSheet.supportPattern = newSheetSupportPattern;
    // The three random draws run in this order, so swapping them changes the sheet a seeded
    // generator gives. A tint draw of 10 makes the strength 0.45.
    design.grainHorizontal = random.nextBool();
    design.surfaceSeed = random.nextInt();
    design.tintStrength = (float) (minTintPercent + random.nextInt (tintPercentSteps)) / 100.0f;
    design.boundary = boundary;
    return design;
}

VeltraStudioAppComponent::DesignEditorOpening VeltraStudioAppComponent::gatherDesignEditorOpening (VeltraEffect* layer,
                                                                                                     juce::Random& random)
{
    DesignEditorOpening opening;
    opening.displayUnitIsInches = document.displayUnitIsInches;

    auto* background = backgroundLayer();
    opening.design = newSheetDesign (document, background != nullptr ? background->sheetOutline() : juce::Path(), random);
    auto& design = opening.design;

    if (layer != nullptr)
    {
        design = layer->designFromLayer();
        opening.placedSize = layer->placedSizeInDocument();

        if (layer->getKind() == VeltraEffect::kindDesign)
        {
            // resize gets a pointer to the local result alongside the design, so the result may be
            // moved into the opening only afterwards.
            auto result = layer->getSheetResult();
            VeltraDesignGeometry::resize (design, opening.placedSize.x, opening.placedSize.y, &result);
            opening.sheetResult = std::move (result);
            opening.sheetResultCurrent = layer->areBridgesSolved();
        }
    }

    if (! canvas || ! working)
        return opening;

    layerManager->setFullSize (false);
    auto* composite = layerManager->render (nullptr, false, false);

    if (layer == nullptr)
    {
        if (composite != nullptr)
            opening.behindImage = composite->toImage();

        return opening;
    }

    const auto effects = stackEffects (*layerManager);
    const auto position = layerManager->findLayer (layer);

    // Past this check position is a valid index into effects with at least two entries beneath it,
    // which the unsigned casts and the loops below rely on.
    if (position < firstEditablePosition || position >= (int) effects.size())
        return opening;

    // The sheets in front, as they would be seen through this one.
    KvImageRgbaBytes front (working->getWidth(), working->getHeight());
    front.clear();
    // Stays false when no visible sheet lies in front; the front image is then left unset rather
    // than filled with a blank picture.
    auto drew = false;

    for (size_t i = (size_t) position + 1; i < effects.size(); ++i)
    {
        if (effects[i] != nullptr && effects[i]->isVisible())
        {
            effects[i]->renderPreview (front);
            drew = true;
        }
    }

    if (drew)
        opening.frontImage = layer->imageToSheetFrame (front.toImage());

    // Their supports, hidden sheets included: a support is cut whether it is shown or not.
    if (const auto toSheet = canvasToEditedSheet (*layer, design))
    {
        for (size_t i = (size_t) position + 1; i < effects.size(); ++i)
        {
            if (effects[i] == nullptr)
                continue;

            for (const auto& segment : effects[i]->supportSegments())
            {
                const auto a = juce::Point<float> (segment.mPt1.x, segment.mPt1.y).transformedBy (*toSheet);
                const auto b = juce::Point<float> (segment.mPt2.x, segment.mPt2.y).transformedBy (*toSheet);
                opening.frontSegments.push_back ({ a.x, a.y, b.x, b.y });
            }
        }
    }

    // What shows behind: the composite up to the nearest layer below that rendered.
    const auto layers = layerManager->getLayers();

    // The walk goes down from just below the layer and stops before position 0, the source
    // picture. For a layer at position 4 it tries 3, 2 and 1, and the first that is visible or
    // renders when hidden ends it, even if its image is missing or empty.
    for (auto i = position - 1; i >= 1; --i)
    {
        auto* below = layers[(size_t) i];

        if (! below->isVisible() && ! below->rendersWhenHidden())
            continue;

        if (const auto* image = below->getWorkImage(); image != nullptr && image->getWidth() > 0 && image->getHeight() > 0)
            opening.behindImage = layer->imageToSheetFrame (image->toImage());

        break;
    }

    return opening;
}

void VeltraStudioAppComponent::showDesignEditor (VeltraEffect* layer)
{
    if (! canvas || ! working)
        return;

    flushPendingEditsToUndo();

    if (layer != nullptr && ! layer->isSelected())
        layerManager->selectLayer (layer, true);

    designEditorTarget = layer != nullptr ? layer->getArtworkId() : juce::String();

    const auto opening = gatherDesignEditorOpening (layer, juce::Random::getSystemRandom());

    if (openDesignEditor)
        openDesignEditor (opening);
}

//==============================================================================
VeltraStudioAppComponent::VectorizeWizardOpening VeltraStudioAppComponent::gatherVectorizeWizardOpening (const VeltraEffect& layer)
{
    VectorizeWizardOpening opening;
    opening.sourceImage = layer.getSourceImage();
    opening.settings = layer.getTraceSettings();
    opening.sourceName = layer.getTraceSourceName();
    opening.rebuild = true;
    return opening;
}

void VeltraStudioAppComponent::showVectorizeWizard (VeltraEffect* layer)
{
    if (! canvas || ! working)
        return;

    flushPendingEditsToUndo();

    // Without a layer the wizard starts empty and its trace becomes a new layer.
    vectorizeTarget = layer != nullptr ? layer->getArtworkId() : juce::String();
    // These defaults hold only without a layer; otherwise the gathered opening replaces them, with
    // rebuild set to true.
    VectorizeWizardOpening opening;
    opening.rebuild = false;

    if (layer != nullptr)
        opening = gatherVectorizeWizardOpening (*layer);

    if (openVectorizeWizard)
        openVectorizeWizard (opening);
}

void VeltraStudioAppComponent::applyVectorizeResult (const VeltraTraceResult& result, const juce::Image&,
                                                     const VeltraTraceSettings& settings, const juce::String& sourceName)
{
    if (result.error.isNotEmpty() || result.cancelled || result.pieces.empty() || ! canvas || ! working)
        return;

    flushPendingEditsToUndo();

    // Stays null both for an empty stored id and for a layer no longer in the stack; either way a
    // new layer is made.
    VeltraEffect* target = nullptr;

    if (vectorizeTarget.isNotEmpty())
        for (auto* effect : stackEffects (*layerManager))
            if (effect != nullptr && effect->getArtworkId() == vectorizeTarget)
                target = effect;

    if (target != nullptr)
    {
        layerManager->selectLayer (target, true);
        target->deleteMainUI();

        // A refused trace returns before changed and cacheUndo, so no undo step is recorded for
        // it.
        if (! target->applyTraceResult (result, settings, sourceName))
            return;
    }
    else
    {
        // The layer went while the wizard ran: the trace becomes a layer of its own.
        auto fresh = std::make_unique<VeltraEffect> (VeltraEffect::kindImage);
        fresh->setLayerCallback (this);
        fresh->setLayerManager (layerManager.get());
        fresh->releaseRenderResults (working.get(), false);

        auto& placement = fresh->getPlacement();

        // The height follows the trace's proportions: with scale.x at 0.8, a 400 by 200 trace
        // gives scale.y 0.4. The width test prevents a division by zero, and the corners are
        // recomputed because the scale changed.
        if (result.width > 0)
        {
            placement.scale.y = placement.scale.x * (float) result.height / (float) result.width;
            placement.recomputeCorners();
        }

        if (! fresh->applyTraceResult (result, settings, sourceName))
            return;

        // The plain pointer is taken before release empties fresh, since the layer is still
        // selected and updated after the manager receives it.
        target = fresh.get();
        layerManager->addLayer (fresh.release());
        layerManager->selectLayer (target, true);
    }

    target->changed (nullptr);
    cacheUndo();
}
