/*
 * Brings edited designs, presets and cutouts into the layer stack and keeps the sheets' boundaries
 * in step with the background's outline. The three paths share one sequence: read the outline, map
 * it to each layer with canvasPathToSheet, queue SheetRebuild entries, run rebuildSheets, then
 * pass the list to applyRebuiltSheets and warn about the sheets it reports. Design and cutout
 * edits flush pending edits to undo before they change a layer. New layers get a name derived from
 * the design's items and made unique in the stack.
 */
#include "app/VeltraStudioAppComponent.h"

#include "design/VeltraDesignItem.h"
#include "design/VeltraDesignItemGeometry.h"
#include "design/layer/VeltraEffect.h"
#include "foundation/KvImageRgbaBytes.h"
#include "layers/LayerManager.h"
#include "layers/PresetFolders.h"

namespace
{
    constexpr int longestLayerName = 80;

    constexpr const char* sheetsTitle = "Sheets";
    constexpr const char* outlineKeptIntro = "These sheets kept their previous outline because they could not be rebuilt:\n";

    // Makes a one-line layer name from free text. Line breaks and tabs become spaces and runs of
    // spaces shrink to one, so "A\r\nB" ends as "A B". The cut at 80 characters can leave a space
    // at the end, hence the second trim; text with nothing left becomes "Sheet".
    juce::String cleanedName (juce::String name)
    {
        name = name.replaceCharacters ("\r\n\t", "   ").trim();

        while (name.contains ("  "))
            name = name.replace ("  ", " ");

        name = name.substring (0, longestLayerName).trim();
        return name.isEmpty() ? juce::String ("Sheet") : name;
    }

    // Placeholders and items without an outline are passed over, so that a later item can name the
    // layer.
    bool namesLayer (const VeltraDesignItem& item)
    {
        return item.kind != VeltraDesignItem::kindBezierPlaceholder
            && item.kind != VeltraDesignItem::kindImagePlaceholder
            && ! item.outline.isEmpty();
    }
}

//==============================================================================
const juce::StringArray& VeltraStudioAppComponent::builtInShapeNames()
{
    // The order matters: item.shape counts from 1 into this list, so 3 is "Ellipse". Moving an
    // entry would change the names derived for existing designs.
    static const juce::StringArray names { "Rounded Rectangle", "Rectangle", "Ellipse", "Ring",
                                           "Star", "Heart", "Leaf", "Arch" };
    return names;
}

// The first item that can name a layer decides, and later ones are not looked at. Its own name is
// used unless it is empty or one of the stock names tested below.
juce::String VeltraStudioAppComponent::designLayerName (const VeltraDesign& design)
{
    for (const auto& item : design.items)
    {
        if (! namesLayer (item))
            continue;

        auto name = item.name.trim();

        if (item.kind == VeltraDesignItem::kindText && (name.isEmpty() || name == "Text"))
        {
            name = item.text.text;
        }
        else if (name.isEmpty() || name == "Shape" || name == "Clip Art")
        {
            // The part after the last slash is used, with underscores as spaces: "plants/oak_leaf"
            // gives "oak leaf".
            if (item.shapeAsset.isNotEmpty())
                name = item.shapeAsset.fromLastOccurrenceOf ("/", false, false).replaceCharacter ('_', ' ');
            else if (item.shape < 1 || item.shape > builtInShapeNames().size())
                name = "Artwork";
            else
                name = builtInShapeNames()[item.shape - 1];
        }

        return cleanedName (name);
    }

    return "Sheet";
}

// Compares without regard to case and numbers from 2: with "Leaf" and "leaf 2" taken, "Leaf"
// becomes "Leaf 3". The stack's first entry is not counted as taken. Needs a layerManager.
juce::String VeltraStudioAppComponent::uniqueLayerName (const juce::String& name) const
{
    juce::StringArray taken;
    const auto layers = layerManager->getLayers();

    for (size_t i = 1; i < layers.size(); ++i)
        taken.add (layers[i]->getLayerName());

    auto candidate = name;

    for (int number = 2; taken.contains (candidate, true); ++number)
        candidate = name + " " + juce::String (number);

    return candidate;
}

//==============================================================================
void VeltraStudioAppComponent::applyDesignEdit (const VeltraDesign& design, const VeltraSheetResult& result,
                                                const juce::String& artworkId)
{
    // Only a resolved result without error, with components and material, may reach a layer;
    // otherwise the call ends with nothing changed.
    if (! (result.resolved && result.error.isEmpty() && result.components > 0 && ! result.material.isEmpty())
        || ! canvas || ! working)
        return;

    // A layer that is gone is found before anything is flushed, so nothing changes at all.
    VeltraEffect* target = nullptr;

    // An empty artworkId matches no layer, which leaves target null and leads to a new layer
    // below.
    for (auto* effect : designLayers (false))
        if (artworkId.isNotEmpty() && effect->getArtworkId() == artworkId)
            target = effect;

    if (artworkId.isNotEmpty() && target == nullptr)
        return;

    flushPendingEditsToUndo();

    if (target != nullptr)
    {
        layerManager->selectLayer (target, true);
        target->flushPendingChange();
    }

    // Owns the new layer until the stack takes it, so a design refused by applyDesign discards the
    // layer and leaves the stack without an empty entry.
    std::unique_ptr<VeltraEffect> created;

    if (target == nullptr)
    {
        created = std::make_unique<VeltraEffect> (VeltraEffect::kindDesign);
        created->setLayerCallback (this);
        created->setLayerManager (layerManager.get());
        created->releaseRenderResults (working.get(), false);
    }

    // A plain pointer that stays usable after created has given up its ownership to the layer
    // manager.
    auto* layer = target != nullptr ? target : created.get();

    if (! layer->applyDesign (design, result, false))
        return;

    // The new layer is on the stack before it is framed, so it finds the background there.
    if (created != nullptr)
    {
        created->setLayerName (uniqueLayerName (designLayerName (design)));
        layerManager->addLayer (created.release());
        layerManager->selectLayer (layer, true);
    }

    // A design that brings its own boundary keeps it. Otherwise the background's outline, mapped
    // to this sheet, becomes the boundary and the sheet is rebuilt within it; an empty outline
    // leaves the sheet as applied.
    if (auto* background = firstBackgroundEffect(); background != nullptr && design.boundary.isEmpty())
    {
        const auto outline = background->sheetOutline();

        if (! outline.isEmpty())
        {
            std::vector<SheetRebuild> list { { layer, layer->designFromLayer(), {} } };
            list.front().design.boundary = layer->canvasPathToSheet (outline);

            rebuildSheets (list, "Updating sheets...");

            bool changed = false;
            warnUnrebuiltSheets (sheetsTitle, outlineKeptIntro, applyRebuiltSheets (list, changed));
        }
    }

    layer->changed (nullptr);
    renderRequested (false, nullptr);
    cacheUndo();
}

//==============================================================================
bool VeltraStudioAppComponent::isLayerPresetFile (const juce::File& file)
{
    return PresetFolders::isLayerPresetFile (file);
}

// Rebuilds the design sheets after a preset has been applied. For a layer preset file it then also
// compares their frames with the current background, and the failures of both passes end up in one
// warning.
void VeltraStudioAppComponent::presetApplied()
{
    fitLoadedDesignsToCard();

    juce::StringArray failures;

    for (auto* effect : designLayers (false))
    {
        // Caught for each layer separately, so a sheet that fails is listed by name and the others
        // are still rebuilt.
        try
        {
            effect->rebuildDesignSheet();
        }
        catch (const std::exception& e)
        {
            failures.add (effect->getLayerName() + ": " + e.what());
        }
    }

    auto* background = firstBackgroundEffect();

    if (background != nullptr && isLayerPresetFile (chosenPresetFile) && canvas)
    {
        const auto outline = background->sheetOutline();
        std::vector<SheetRebuild> list;

        for (auto* layer : sceneDesignLayers())
        {
            auto design = layer->designFromLayer();
            const auto frame = outline.isEmpty() ? juce::Path() : layer->canvasPathToSheet (outline);

            // Only sheets whose frame differs are rebuilt a second time. With no background
            // outline the frame is an empty path, which clears an old boundary.
            if (frame != design.boundary)
            {
                design.boundary = frame;
                list.push_back ({ layer, std::move (design), {} });
            }
        }

        rebuildSheets (list, "Updating sheets...");

        bool changed = false;
        failures.addArray (applyRebuiltSheets (list, changed));
    }

    warnUnrebuiltSheets (sheetsTitle, outlineKeptIntro, failures);
}

//==============================================================================
void VeltraStudioAppComponent::showCutoutEditor()
{
    auto* background = firstBackgroundEffect();

    if (! canvas || ! working || background == nullptr)
        return;

    flushPendingEditsToUndo();

    layerManager->render (nullptr, false, false);

    // Cleared once and then shared: the sheets' previews are drawn into this same buffer one after
    // another.
    KvImageRgbaBytes backdrop (working->getWidth(), working->getHeight());
    backdrop.fill (0);
    bool drawn = false;

    for (auto* effect : designLayers (false))
    {
        if (effect->isBackground() || ! effect->isVisible())
            continue;

        effect->renderPreview (backdrop);
        drawn = true;
    }

    CutoutEditorRequest request;
    request.design = background->designForDocument();
    // With no visible sheet the editor gets a null image instead of a blank one.
    request.preview = drawn ? backdrop.toImage() : juce::Image();
    request.inches = getDocument().displayUnitIsInches;
    openCutoutEditor (request);
}

// Replaces the background's cutouts with the edited items and refits the scene's design sheets to
// the outline that results.
void VeltraStudioAppComponent::applyCutoutEdit (const VeltraDesign& design)
{
    auto* background = firstBackgroundEffect();

    if (background == nullptr || ! canvas)
        return;

    flushPendingEditsToUndo();

    auto items = design.items;

    // Items beyond the limit are dropped from the end, so the earlier ones survive.
    if (items.size() > (size_t) VeltraEffect::maxCutoutItems)
        items.resize ((size_t) VeltraEffect::maxCutoutItems);

    background->getCutoutItems() = std::move (items);
    // Has to stand between the change of the items and the call to sheetOutline, so that the
    // sheets are framed by the new cutouts and not by an outline from before.
    background->markOutlineStale();

    const auto outline = background->sheetOutline();
    std::vector<SheetRebuild> list;

    // Unlike presetApplied, this queues each layer without comparing boundaries first.
    for (auto* layer : sceneDesignLayers())
    {
        auto changedDesign = layer->designFromLayer();
        changedDesign.boundary = outline.isEmpty() ? juce::Path() : layer->canvasPathToSheet (outline);
        list.push_back ({ layer, std::move (changedDesign), {} });
    }

    rebuildSheets (list, "Updating sheets...");

    bool changed = false;
    const auto failures = applyRebuiltSheets (list, changed);

    background->setNeedsRender (true);
    finishSheetChanges();
    // The warning comes last, when the rebuilt sheets are already in place.
    warnUnrebuiltSheets (sheetsTitle, outlineKeptIntro, failures);
}
