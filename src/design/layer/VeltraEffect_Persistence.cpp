/*
 * Saves a design layer to a property set and restores it, keeping each vector path beside the text
 * it was last converted to, so an unchanged path is not converted again. Saving first collects
 * text prepared on another thread, decides whether the cut sheet is stored or left to be built on
 * load, renews stale text, and then writes the keys. Loading settles the kind early, since it
 * decides which sheet, item or background keys follow, and fits the placement to the current
 * document last. The text caches change even in const methods, so a save also updates the layer.
 */
#include "design/layer/VeltraEffect.h"

#include "design/VeltraDesignKeys.h"
#include "design/VeltraPathText.h"
#include "design/VeltraSheetSurface.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvPropertySet.h"
#include "layers/LayerCallback.h"
#include "layers/LayerManager.h"

#include <cmath>
#include <system_error>

using namespace VeltraDesignKeys;

namespace
{
    /** Placements within this share of the reference canvas still count as covering it. */
    constexpr double coverTolerance = 0.005;

    /** Aspect changes below this (as |ln| of the ratio) need no card fit. */
    constexpr double cardFitThreshold = 0.005;

    VeltraDesign::WoodLoader& woodLoaderSlot()
    {
        static VeltraDesign::WoodLoader loader { loadSheetWood };
        return loader;
    }

    /**
        The framework's path string form, read from a file: a text with coordinates that
        do not stay finite gives an empty path rather than geometry nothing can draw.
    */
    juce::Path pathFromStringForm (const juce::String& text)
    {
        juce::Path path;
        path.restoreFromString (text);

        const auto bounds = path.getBounds();

        // The far edges are tested too, because finite points can still have an overflowing
        // extent: x from -3e38 to 3e38 gives a float width of infinity, which shows up in
        // getRight.
        if (! std::isfinite (bounds.getX()) || ! std::isfinite (bounds.getY())
            || ! std::isfinite (bounds.getRight()) || ! std::isfinite (bounds.getBottom()))
            return {};

        return path;
    }

    juce::String binaryPathText (const juce::Path& path)
    {
        juce::MemoryOutputStream out (256);
        path.writePathToStream (out);
        return juce::Base64::toBase64 (out.getData(), out.getDataSize());
    }

    /** The outline stored in Base64, when the text is valid Base64 of a complete path. */
    bool pathFromBinaryText (const juce::String& text, juce::Path& result)
    {
        if (text.isEmpty())
            return false;

        juce::MemoryOutputStream decoded;

        if (! juce::Base64::convertFromBase64 (decoded, text))
            return false;

        // Valid Base64 can still hold a cut-off path, so the result counts only when this returns
        // true.
        return pathFromBytes (decoded.getMemoryBlock(), result);
    }

    void writeNumber (KvPropertySet& set, const juce::String& key, double value)
    {
        set.setString (key, numberText (value, 15));
    }
}

void VeltraEffect::setWoodLoader (VeltraDesign::WoodLoader loader)
{
    // An empty function could not be called when a sheet is read, so it stands for going back to
    // loadSheetWood.
    woodLoaderSlot() = loader ? std::move (loader) : VeltraDesign::WoodLoader (loadSheetWood);
}

//==============================================================================
void VeltraEffect::decideBuildOnLoad (const LayerIoOptions& options) const
{
    // Settles, for the rest of this save, whether the sheet's material is left out. A layer
    // already flagged buildOnLoad stays that way. Otherwise only a preset file may omit it, and
    // then only when the bridges are solved or the text sheet asks for no automatic supports.
    if (kind != kindDesign)
        buildOnLoadDecision = false;
    else if (buildOnLoad)
        buildOnLoadDecision = true;
    else if (options.presetFile)
        buildOnLoadDecision = bridgesSolved || ! design.textSheet.autoSupports;
    else
        buildOnLoadDecision = false;
}

// Converts the material and artwork to text on another thread for the next save to pick up. The
// task works on its own copies, so the layer may change meanwhile, and returns them with the text
// so the save can tell whether they still match.
void VeltraEffect::prepareTextForms()
{
    try
    {
        // Replacing a future from std::async waits for its task, so a second call while the first
        // is still converting blocks here.
        preparedTextForms = std::async (std::launch::async, [material = sheetResult.material, artwork = artworkPath]
        {
            return PreparedTextForms { material, artwork, pathToText (material), artwork.toString() };
        });
    }
    catch (const std::system_error&)
    {
        // Without a thread to spare, the next save converts the paths itself.
        preparedTextForms = {};
    }
}

// Waits for the task if it is still running. The texts are not checked against the current paths
// here; renewTextForms and writeDesignSheetKeys do that afterwards, so this must run before both.
void VeltraEffect::takePreparedTextForms() const
{
    if (! preparedTextForms.valid())
        return;

    try
    {
        // get() rethrows what the task threw. Nothing has been assigned by then, so each stored
        // path still matches its text.
        auto forms = preparedTextForms.get();
        storedMaterial = std::move (forms.material);
        storedMaterialText = std::move (forms.materialText);
        storedArtworkPath = std::move (forms.artwork);
        artworkPathText = std::move (forms.artworkText);
    }
    catch (const std::exception&)
    {
        // The forms kept before stay; the paths are compared with them and converted as usual.
    }
}

void VeltraEffect::renewTextForms() const
{
    // With the sheet built on load, saveSettings writes an empty ArtworkPath, so the conversion
    // would be wasted. decideBuildOnLoad must therefore have run first.
    if (! buildOnLoadDecision && (artworkPath != storedArtworkPath || artworkPathText.isEmpty()))
    {
        storedArtworkPath = artworkPath;
        artworkPathText = artworkPath.toString();
    }

    if (textOutline != storedTextOutline || textOutlineText.isEmpty())
    {
        storedTextOutline = textOutline;
        textOutlineText = textOutline.toString();
        textOutlineBinary = binaryPathText (textOutline);
    }
}

// Replaces the provisional seed from applyLegacyMaterialRules with one hashed from this layer's id
// followed by the ids of the design layers in stack order. With id a here and designs b and c, the
// hashed text is a:b:c.
void VeltraEffect::settleLegacySeed() const
{
    // Without a manager the flag stays set, so the next save or background draw tries again.
    if (! legacySeed || layerManager == nullptr)
        return;

    // Once cleared, later changes to the stack no longer alter the seed.
    legacySeed = false;

    auto text = artworkId;
    bool found = false;
    const auto layers = layerManager->getLayers();

    for (size_t i = 1; i < layers.size(); ++i)
    {
        if (auto* effect = dynamic_cast<const VeltraEffect*> (layers[i]); effect != nullptr && effect->kind == kindDesign)
        {
            text << ":" << effect->artworkId;
            found = true;
        }
    }

    // With no design layer found, the seed made from this layer's id alone stays.
    if (found)
        design.surfaceSeed = seedFromHash (legacyHash (text));
}

void VeltraEffect::writeCutoutItems (KvPropertySet& set) const
{
    set.setInt ("VeltraCutoutItemCount", (int) cutoutItems.size());

    for (size_t i = 0; i < cutoutItems.size(); ++i)
    {
        KvPropertySet itemSet;
        cutoutItems[i].saveToPropertySet (itemSet);
        const auto xml = itemSet.createXml();
        set.setValue ("VeltraCutoutItem" + juce::String ((int) i), xml.get());
    }
}

void VeltraEffect::writeDesignSheetKeys (KvPropertySet& set) const
{
    design.saveToPropertySet (set);
    // Written as true even for a sheet loaded without the key: fitLoadedPlacement has already
    // spread that one over the canvas, so its stored placement can be taken as it is next time.
    set.setBool ("VeltraMovableSheet", true);
    set.setBool ("DesignBuildOnLoad", buildOnLoadDecision);

    // Each path is converted to text only when it changed since the last conversion.
    auto renew = [] (const juce::Path& path, juce::Path& stored, juce::String& text, bool emptyWhenEmpty)
    {
        // The test for empty text forces a first conversion when the path and its stored copy are
        // both empty. The material passes false for emptyWhenEmpty, so even an empty one goes
        // through pathToText.
        if (path != stored || text.isEmpty())
        {
            stored = path;
            text = (emptyWhenEmpty && path.isEmpty()) ? juce::String() : pathToText (path);
        }
    };

    // The keys are written empty, but the stored texts are left alone, so a later save that does
    // include the material can reuse them.
    if (buildOnLoadDecision)
    {
        set.setString ("DesignMaterial", {});
        set.setString ("DesignMaterialEngrave", {});
    }
    else
    {
        renew (sheetResult.material, storedMaterial, storedMaterialText, false);
        renew (sheetResult.materialEngrave, storedEngrave, storedEngraveText, true);
        set.setString ("DesignMaterial", storedMaterialText);
        set.setString ("DesignMaterialEngrave", storedEngraveText);
    }

    sheetResult.saveBridgesToPropertySet (set, bridgesSolved);

    renew (design.boundary, storedBoundary, storedBoundaryText, true);
    set.setString ("DesignBoundary", storedBoundaryText);
    set.setInt ("DesignComponents", sheetResult.components);
    set.setInt ("DesignSupports", sheetResult.supports);
    set.setString ("DesignError", sheetResult.error);
    set.setString ("DesignWarning", sheetResult.warning);
}

void VeltraEffect::writePlacementKeys (KvPropertySet& set) const
{
    placementItem().saveKeys (set, KvPoint::at (referenceSize.x, referenceSize.y));
}

void VeltraEffect::writeSourceImage (KvPropertySet& set, const LayerIoOptions& options) const
{
    if (kind == kindImage || ! sourceImage)
        return;

    // Undo snapshots share one copy of the picture in the undo store, however many are taken.
    if (options.undoSnapshot && layerCallback != nullptr
        && layerCallback->storeUndoImageAsset (sourceAssetId, *sourceImage))
    {
        set.setString ("VeltraSourceAsset", sourceAssetId);
        return;
    }

    // Also reached when the undo store does not take the picture, so the snapshot then carries the
    // whole image rather than an id without one behind it.
    sourceImage->save (set, "VeltraSourceImage");
}

void VeltraEffect::saveSettings (KvPropertySet& set, const LayerIoOptions& options) const
{
    // The order matters: prepared texts come in first, and the decision precedes renewTextForms,
    // which depends on it.
    takePreparedTextForms();
    decideBuildOnLoad (options);
    renewTextForms();

    Layer::saveSettings (set, options);
    set.setInt ("VeltraLayerVersion", layerVersion);
    set.setString ("VeltraArtworkID", artworkId);
    set.setInt ("VeltraShape", shapeId);
    set.setString ("VeltraSVG", svgText);

    if (kind == kindBackground)
    {
        // The seed and colour are brought up to date before design is written, so the file gets
        // the settled values.
        settleLegacySeed();
        design.colour = getFillColourValue();
        design.saveToPropertySet (set);
        writeCutoutItems (set);
        set.setBool ("VeltraShadowEnabled", shadowEnabled);
        set.setInt ("VeltraShadowDirection", shadowDirection);
        writeNumber (set, "VeltraShadowSoftnessMM", shadowSoftnessMM);
        writeNumber (set, "VeltraShadowDistanceMM", shadowDistanceMM);
        writeNumber (set, "VeltraShadowOpacity", shadowOpacity);
    }

    traceSettings.saveToPropertySet (set);
    textSheet.saveToPropertySet (set);

    if (kind == kindDesign)
        writeDesignSheetKeys (set);

    if (kind == kindDesignItem)
        designItem.saveToPropertySet (set);

    set.setString ("VeltraTraceSourceName", traceSourceName);
    set.setString ("VeltraFont", fontName);
    set.setInt ("VeltraFontStyle", fontStyle);
    set.setInt ("VeltraTextAlignment", textAlignment);
    writeNumber (set, "VeltraLetterSpacing", letterSpacing);
    set.setString ("VeltraTextOutline", textOutlineText);
    set.setString ("VeltraTextOutlineBinary", textOutlineBinary);
    set.setInt ("VeltraLayerKind", kind);
    set.setString ("ArtworkPath", buildOnLoadDecision ? juce::String() : artworkPathText);
    set.setString ("ArtworkText", artworkText);
    set.setColour ("FillColor", fillColour);
    writeNumber (set, "ReferenceWidth", referenceSize.x);
    writeNumber (set, "ReferenceHeight", referenceSize.y);
    writePlacementKeys (set);
    writeSourceImage (set, options);
}

//==============================================================================
void VeltraEffect::readShadowKeys (const KvPropertySet& set)
{
    // saveSettings writes these keys in its background branch, so other kinds normally get the
    // defaults here: shadow on, 1.5 mm soft, 1 mm away, opacity 0.3. A design without a background
    // layer draws its shadow from them.
    shadowEnabled = set.getBoolValue ("VeltraShadowEnabled", true);
    // Any value but 2 becomes 1, which leaves renderDropShadow two cases.
    shadowDirection = set.getIntValue ("VeltraShadowDirection", 1) == 2 ? 2 : 1;
    shadowSoftnessMM = readClamped (set, "VeltraShadowSoftnessMM", 1.5, 0.0, maxShadowMM);
    shadowDistanceMM = readClamped (set, "VeltraShadowDistanceMM", 1.0, 0.0, maxShadowMM);
    shadowOpacity = readClamped (set, "VeltraShadowOpacity", 0.3, 0.0, 1.0);
}

void VeltraEffect::readDesignSheetKeys (const KvPropertySet& set)
{
    design.loadFromPropertySet (set, woodLoaderSlot());
    sheetResult = {};

    // The texts are kept as read, next to the paths parsed from them, so saving an unchanged sheet
    // writes them back without a conversion.
    storedBoundaryText = set.getValue ("DesignBoundary");
    storedMaterialText = set.getValue ("DesignMaterial");
    storedEngraveText = set.getValue ("DesignMaterialEngrave");
    design.boundary = pathFromText (storedBoundaryText);
    sheetResult.material = pathFromText (storedMaterialText);
    sheetResult.materialEngrave = pathFromText (storedEngraveText);
    storedBoundary = design.boundary;
    storedMaterial = sheetResult.material;
    storedEngrave = sheetResult.materialEngrave;

    sheetResult.components = set.getIntValue ("DesignComponents", 0);
    sheetResult.supports = set.getIntValue ("DesignSupports", 0);
    sheetResult.error = set.getValue ("DesignError");
    sheetResult.warning = set.getValue ("DesignWarning");
    bridgesSolved = sheetResult.loadBridgesFromPropertySet (set);
    buildOnLoad = set.getBoolValue ("DesignBuildOnLoad", false);
    // Without the key the sheet counts as fixed, and fitLoadedPlacement gives it the whole canvas.
    movableSheet = set.getBoolValue ("VeltraMovableSheet", false);
}

void VeltraEffect::readArtworkKeys (const KvPropertySet& set)
{
    if (set.containsKey ("ArtworkPath"))
    {
        artworkPathText = set.getValue ("ArtworkPath");
        artworkPath = pathFromStringForm (artworkPathText);
    }
    else
    {
        artworkPathText.clear();
    }

    // A design ignores the path just read and takes the material, scaled from millimetres to the
    // unit square: on a sheet 200 mm wide, x = 50 becomes 0.25. readDesignSheetKeys must have run
    // before this.
    if (kind == kindDesign)
    {
        artworkPath = sheetResult.material;
        artworkPath.applyTransform (juce::AffineTransform::scale ((float) (1.0 / design.widthMM),
                                                                  (float) (1.0 / design.heightMM)));
    }

    // Marking the path as stored lets the file's text stand. If the key was missing, the empty
    // text makes the next save convert the path.
    storedArtworkPath = artworkPath;
    artworkText = set.getValue ("ArtworkText", "Veltra");

    if (set.containsKey ("VeltraTextOutline"))
    {
        textOutlineText = set.getValue ("VeltraTextOutline");
        textOutline = pathFromStringForm (textOutlineText);
        textOutlineBinary = set.getValue ("VeltraTextOutlineBinary");
        storedTextOutline = textOutline;

        juce::Path fromBinary;

        // A readable binary form wins over the text form, and both texts are then kept for the
        // next save.
        if (pathFromBinaryText (textOutlineBinary, fromBinary))
        {
            textOutline = fromBinary;
            storedTextOutline = fromBinary;
        }
        else
        {
            // Renew both forms at the next save, so a damaged binary form is not kept.
            storedTextOutline = {};
            textOutlineText.clear();
        }
    }
    else
    {
        textOutlineText.clear();
        textOutlineBinary.clear();
        storedTextOutline = {};

        if (kind == kindText)
            rebuildTextOutline();
    }
}

void VeltraEffect::readCutoutItems (const KvPropertySet& set, bool freshIds)
{
    cutoutItems.clear();
    // The count is held between 0 and maxCutoutItems, so a damaged number cannot start a huge
    // loop.
    const auto count = juce::jlimit (0, maxCutoutItems, set.getIntValue ("VeltraCutoutItemCount", 0));

    for (int i = 0; i < count; ++i)
    {
        const auto xml = KvPropertySet::parseXmlText (set.getValue ("VeltraCutoutItem" + juce::String (i)));

        // An unreadable item is skipped without ending the load, and the next save closes the gap
        // in the numbering.
        if (xml == nullptr)
            continue;

        KvPropertySet itemSet;
        itemSet.restoreFromXml (*xml);

        VeltraDesignItem item;
        item.loadFromPropertySet (itemSet, freshIds);
        cutoutItems.push_back (std::move (item));
    }

    markOutlineStale();
}

void VeltraEffect::applyLegacyMaterialRules (const KvPropertySet& set, const LayerIoOptions& options)
{
    // Fills in material values the file does not carry. Missing choices come from bits of the hash
    // of artworkId, so the same id gives the same choices at every load.
    if (kind != kindBackground && kind != kindDesign)
        return;

    const auto hasTint = set.containsKey ("DesignTintStrength");
    const auto h = legacyHash (artworkId);

    // This precedes the background branch, which copies the fill colour back into design.colour.
    if (! hasTint && design.useWood && design.tintStrength > 0.0f)
        fillColour = pixelWordFromColour (design.colour);

    if (kind == kindBackground)
    {
        design.colour = getFillColourValue();
        readCutoutItems (set, options.layerCopy);
    }

    if (! set.containsKey ("DesignGrainHorizontal"))
        design.grainHorizontal = ((h >> 9) & 1u) != 0;

    // The strength lies between 0.35 and 0.70: if h >> 17 is 100, then 100 % 36 = 28, plus 35 is
    // 63, which gives 0.63.
    if (! hasTint && ! design.useWood && design.tintStrength == 0.0f)
        design.tintStrength = (float) ((double) ((h >> 17) % 36u + 35u) / 100.0);

    legacySeed = false;

    if (options.layerCopy)
    {
        // A copy gets a random seed even when the file holds one, so it does not simply repeat the
        // original's.
        design.surfaceSeed = juce::Random::getSystemRandom().nextInt();
    }
    else if (! set.containsKey ("DesignSurfaceSeed"))
    {
        // For a background this is provisional: the flag lets settleLegacySeed add the design
        // layers' ids once a layer manager is at hand.
        design.surfaceSeed = seedFromHash (h);
        legacySeed = kind == kindBackground;
    }
}

void VeltraEffect::readSourceImage (const KvPropertySet& set, const LayerIoOptions& options)
{
    const auto assetId = set.getValue ("VeltraSourceAsset");

    if (kind == kindImage)
    {
        sourceImage = {};
        return;
    }

    if (options.undoSnapshot && assetId.isNotEmpty())
    {
        // Keeping the id lets the next snapshot refer to the same stored picture. The layer takes
        // a clone, so its picture is separate from the store's, and a missing asset leaves it
        // without one.
        sourceAssetId = assetId;
        const auto* stored = layerCallback != nullptr ? layerCallback->undoImageAsset (assetId) : nullptr;
        sourceImage = stored != nullptr ? KvRetained<KvImageRgbaBytes>::adopt (stored->clone())
                                        : KvRetained<KvImageRgbaBytes>();
        return;
    }

    sourceAssetId = "veltra-source:" + VeltraDesignItem::newId();
    sourceImage = KvRetained<KvImageRgbaBytes>::adopt (KvImageRgbaBytes::loadFromPropertySet (set, "VeltraSourceImage"));
}

void VeltraEffect::readPlacementKeys (const KvPropertySet& set)
{
    // Taken in the frame of the reference size, then fitted to the current document.
    placementItem().loadKeys (set, KvPoint());
}

void VeltraEffect::fitLoadedPlacement (const KvPropertySet& set, const LayerIoOptions& options)
{
    // Missing or smaller sizes are raised to 1, so the divisions below never meet zero.
    const auto stored = juce::Point<double> (std::max (1.0, readNumber (set, "ReferenceWidth", 1.0)),
                                             std::max (1.0, readNumber (set, "ReferenceHeight", 1.0)));
    auto current = stored;

    // A Design Item is placed on its sheet, never on the document, so it is not refitted.
    if (layerCallback != nullptr && kind != kindDesignItem)
        if (auto* image = layerCallback->workingImage(); image != nullptr && image->getWidth() > 0 && image->getHeight() > 0)
            current = { (double) image->getWidth(), (double) image->getHeight() };

    referenceSize = current.toFloat();
    pendingCardFit = 0.0;

    if (! options.undoSnapshot && ! options.presetPreview && ! options.layerCopy)
    {
        const auto aspect = stored.x / stored.y;

        // The logarithm weighs wider and narrower alike. A stored 1000 x 1400 on a square canvas
        // gives ln 1.4, about 0.34, and needs a fit; 1000 x 1000 on 1004 x 1000 gives 0.004 and
        // does not.
        if (std::abs (std::log ((current.x / current.y) / aspect)) >= cardFitThreshold)
        {
            auto near = [] (double value, double target, double side)
            {
                return std::abs (value - target) <= coverTolerance * side;
            };

            // Tested before fitTo, while the placement is still in the stored frame. On a
            // reference 1000 wide, the centre may lie up to 5 from 500 and the width may differ
            // from 1000 by up to 5.
            const auto coversReference = near (placement.center.x, stored.x / 2.0, stored.x)
                                      && near (placement.center.y, stored.y / 2.0, stored.y)
                                      && near (placement.scale.x, stored.x, stored.x)
                                      && near (placement.scale.y, stored.y, stored.y)
                                      && std::abs (placement.orientation) < 0.0001;

            if ((kind == kindDesign && (! movableSheet || coversReference))
                || (kind == kindBackground && ! cutoutItems.empty()))
                pendingCardFit = aspect;
        }
    }

    placement.fitTo (KvPoint::at ((float) current.x, (float) current.y),
                     KvPoint::at ((float) stored.x, (float) stored.y), KvTransform::fitStretch);

    // A fixed sheet covers the canvas unrotated, whatever placement was stored.
    if (kind == kindDesign && ! movableSheet)
    {
        placement.center = KvPoint::at ((float) current.x * 0.5f, (float) current.y * 0.5f);
        placement.scale = KvPoint::at ((float) current.x, (float) current.y);
        placement.orientation = 0.0;
    }

    // The snapshot comes after the final placement, so the next move is measured from here.
    placement.recomputeCorners();
    takePlacementSnapshot();
    setNeedsRender (true);
}

void VeltraEffect::loadSettings (const KvPropertySet& set, const LayerIoOptions& options)
{
    stopTimer (deferredChangeTimerId);
    pendingChange = false;
    artworkCacheValid = false;
    dropShadowCaches();

    readShadowKeys (set);
    dropSourcePicture();
    Layer::loadSettings (set, options);

    kind = clampKind (set.getIntValue ("VeltraLayerKind", kindVector));
    traceSettings.loadFromPropertySet (set);
    textSheet.loadFromPropertySet (set);

    cutPathKey.clear();
    interactiveTextSheet = false;
    bridgesSolved = false;
    buildOnLoad = false;
    movableSheet = true;

    if (kind == kindDesign)
        readDesignSheetKeys (set);

    if (kind == kindDesignItem)
        designItem.loadFromPropertySet (set, options.layerCopy);

    traceSourceName = set.getValue ("VeltraTraceSourceName");
    // Set before applyLegacyMaterialRules, which hashes the id.
    artworkId = options.layerCopy ? VeltraDesignItem::newId()
                                  : set.getValue ("VeltraArtworkID", VeltraDesignItem::newId());
    shapeId = set.getIntValue ("VeltraShape", kind == kindClipArt ? 5 : 1);
    setSvgText (set.getValue ("VeltraSVG"));
    fontName = set.getValue ("VeltraFont", defaultFontName());
    fontStyle = juce::jlimit (0, 3, set.getIntValue ("VeltraFontStyle", 1));
    textAlignment = juce::jlimit (0, 2, set.getIntValue ("VeltraTextAlignment", 1));
    letterSpacing = (float) readClamped (set, "VeltraLetterSpacing", 0.0, minLetterSpacing, maxLetterSpacing);

    refreshPlacementItems();
    readArtworkKeys (set);

    fillColour = set.getColour ("FillColor", fillColour);

    if (kind == kindBackground)
        design.loadFromPropertySet (set, woodLoaderSlot());

    // Needs the id, fill colour and design settings read above, and fills cutoutItems, which
    // fitLoadedPlacement checks below.
    applyLegacyMaterialRules (set, options);
    readSourceImage (set, options);
    readPlacementKeys (set);
    fitLoadedPlacement (set, options);
}
