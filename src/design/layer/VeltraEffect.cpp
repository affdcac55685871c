/*
 * Carries the editing side of a product layer: defaults that depend on the kind, the artwork
 * (built-in shape, SVG, picture or text outline), the placement, and the way from an edit to an
 * undo step. Control reports go to the installed inspector, or end in a plain commit when there is
 * none. A new shape, picture or text ends in commitChange, which asks for a render and either
 * takes the undo snapshot at once or leaves it to a timer. The pendingChange flag ties that timer
 * to the calls that end it early. Placement follows the canvas through referenceSize, the size it
 * was last fitted to.
 */
#include "design/layer/VeltraEffect.h"

#include "design/VeltraDesignItemGeometry.h"
#include "design/VeltraTextLayout.h"
#include "design/layer/VeltraEffectInspector.h"
#include "design/layer/VeltraSvgArtwork.h"
#include "foundation/KvImageRgbaBytes.h"
#include "layers/LayerCallback.h"
#include "layers/LayerRegistry.h"

#include <cmath>

namespace
{
    // Packed with alpha in the low byte, so this reads as red 173, green 130, blue 78, fully
    // opaque; getFillColourValue() unpacks it in the same order.
    constexpr juce::uint32 defaultFillColour = 173u << 8 | 130u << 16 | 78u << 24 | 255u;
    constexpr juce::uint32 opaqueWhite = 0xffffffffu;

    juce::String newAssetId()
    {
        return "veltra-source:" + VeltraDesignItem::newId();
    }
}

juce::String VeltraEffect::defaultFontName()
{
    // Looked up once: resolving a font asks the system's font configuration.
    static const juce::String name = []
    {
        juce::Font font (juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain);

        // A typeface that is missing or has no name leaves the generic sans-serif name as the
        // answer.
        if (auto typeface = font.getTypefacePtr())
            if (typeface->getName().isNotEmpty())
                return typeface->getName();

        return juce::Font::getDefaultSansSerifFontName();
    }();

    return name;
}

void VeltraEffect::registerPrototypes()
{
    for (auto kind : { kindBackground, kindVector, kindDesign, kindClipArt, kindImage })
        registerLayerPrototype (new VeltraEffect (kind));
}

const juce::StringArray& VeltraEffect::flushingSliderIds()
{
    // sliderDragEnded() compares component IDs with these strings, so a slider whose ID differs
    // from its entry keeps its change deferred until the timer runs out.
    static const juce::StringArray ids { "veltraLetterSpacing", "veltraShadowSoftness", "veltraShadowDistance",
                                         "veltraShadowOpacity" };
    return ids;
}

VeltraEffect::VeltraEffect (int kindToUse)
    : SubLayer (std::make_unique<KvFunItem>()),
      kind (clampKind (kindToUse)),
      fillColour (defaultFillColour),
      artworkId (VeltraDesignItem::newId()),
      fontName (defaultFontName()),
      lifetime (std::make_shared<int> (0)),
      sourceAssetId (newAssetId())
{
    auto& random = juce::Random::getSystemRandom();
    design.surfaceSeed = random.nextInt();
    // nextInt (36) gives 0 to 35, so the strength lies between 0.35 and 0.70 in steps of 0.01.
    design.tintStrength = (float) (random.nextInt (36) + 35) / 100.0f;

    if (kind == kindBackground)
        design.grainHorizontal = random.nextBool();

    // Captures this, so the callback must not be called once the layer is gone. Without a host or
    // canvas it answers the reference size, which is 1 x 1 until the layer has been fitted to a
    // picture.
    placementItem().canvasSize = [this]
    {
        auto* canvas = layerCallback != nullptr ? layerCallback->canvasImage() : nullptr;
        return canvas != nullptr ? KvPoint::at ((float) canvas->getWidth(), (float) canvas->getHeight())
                                 : KvPoint::at (referenceSize.x, referenceSize.y);
    };
    refreshPlacementItems();

    shapeId = kind == kindClipArt ? 5 : 1;
    artworkPath = VeltraDesignItemGeometry::builtinShapePath (shapeId);

    if (kind == kindText)
        rebuildTextOutline();

    if (kind == kindBackground)
        fillColour = opaqueWhite;

    layerName = kindName (kind);
}

VeltraEffect::~VeltraEffect()
{
    // A change still pending is dropped here without an undo snapshot; deleteMainUI() is the place
    // that flushes it.
    stopTimer (deferredChangeTimerId);
}

//==============================================================================
juce::String VeltraEffect::kindName (int kindNumber)
{
    switch (kindNumber)
    {
        case kindBackground:  return "Background";
        case kindText:        return "Text";
        case kindClipArt:     return "Clip Art";
        case kindImage:       return "Image";
        case kindDesign:      return "Design";
        case kindDesignItem:  return "Design Item";
        default:              return "Vector";
    }
}

// Limits to the nearest end of the table: -3 becomes Background and 9 becomes Design Item, whereas
// kindName (9) reads "Vector".
int VeltraEffect::clampKind (int stored) noexcept
{
    return juce::jlimit ((int) kindBackground, (int) kindDesignItem, stored);
}

// Unsigned arithmetic makes the wrap-around well defined. "Ab" gives 65, then 101 * 65 + 98 =
// 6663; an empty text gives 0.
juce::uint64 VeltraEffect::legacyHash (const juce::String& text) noexcept
{
    juce::uint64 h = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        h = 101u * h + (juce::uint64) p.getAndAdvance();

    return h;
}

// Folding the upper half into the lower lets both halves affect the seed: 0x100000002 gives 2 ^ 1
// = 3.
juce::int32 VeltraEffect::seedFromHash (juce::uint64 h) noexcept
{
    return (juce::int32) (juce::uint32) ((h ^ (h >> 32)) & 0xffffffffu);
}

juce::Colour VeltraEffect::getFillColourValue() const noexcept
{
    return juce::Colour ((juce::uint8) ((fillColour >> 8) & 0xff), (juce::uint8) ((fillColour >> 16) & 0xff),
                         (juce::uint8) ((fillColour >> 24) & 0xff), (juce::uint8) (fillColour & 0xff));
}

// The inverse of getFillColourValue(): both must keep the same byte order, or stored colours would
// swap channels.
juce::uint32 VeltraEffect::pixelWordFromColour (juce::Colour colour) noexcept
{
    return (juce::uint32) colour.getAlpha() | (juce::uint32) colour.getRed() << 8
         | (juce::uint32) colour.getGreen() << 16 | (juce::uint32) colour.getBlue() << 24;
}

void VeltraEffect::setLetterSpacing (float spacing) noexcept
{
    // The finite test comes first because a NaN fails both comparisons in jlimit and would pass
    // through. An infinite value therefore gives 0, not the limit, while 0.5 gives 0.3. The text
    // outline is not rebuilt here.
    letterSpacing = std::isfinite (spacing) ? juce::jlimit (minLetterSpacing, maxLetterSpacing, spacing) : 0.0f;
}

// Limits each value on its own, so one bad number does not spoil the others: a softness of 9 mm
// becomes 2.5, and one that is not finite becomes 1.5. The fallbacks equal the members' initial
// values. Nothing is committed or redrawn from here.
void VeltraEffect::setShadow (bool enabled, int direction, double softnessMM, double distanceMM, double opacity)
{
    auto limited = [] (double value, double low, double high, double fallback)
    {
        return std::isfinite (value) ? juce::jlimit (low, high, value) : fallback;
    };

    shadowEnabled = enabled;
    shadowDirection = direction == 2 ? 2 : 1;
    shadowSoftnessMM = limited (softnessMM, 0.0, maxShadowMM, 1.5);
    shadowDistanceMM = limited (distanceMM, 0.0, maxShadowMM, 1.0);
    shadowOpacity = limited (opacity, 0.0, 1.0, 0.3);
}

// Unlike applySvgText(), this leaves the placement and the source picture alone, commits nothing
// and does not report a refusal.
void VeltraEffect::setSvgText (const juce::String& text)
{
    svgText = text;

    // A text the artwork gate refuses leaves no drawable but is kept, so the next save
    // still holds what the user imported.
    juce::String error;
    svgDrawable.reset();

    if (text.isNotEmpty())
        svgDrawable = loadSvgDrawable (text, error);
}

//==============================================================================
void VeltraEffect::rebuildTextOutline()
{
    artworkCacheValid = false;

    // With a text sheet the outline comes from the design's own layout, so that the letters and
    // the sheet are worked out from the same settings; the plain fitting below is skipped.
    if (textSheet.sheet)
    {
        auto text = textDesignFromEffect();
        VeltraTextLayout::layoutTextOutline (text);
        textOutline = text.outline;
        return;
    }

    juce::Font font (fontName, VeltraTextLayout::fontHeight, fontStyle & (juce::Font::bold | juce::Font::italic));
    font.setExtraKerningFactor (letterSpacing);

    const auto horizontal = textAlignment == 0 ? juce::Justification::left
                          : textAlignment == 2 ? juce::Justification::right
                                               : juce::Justification::horizontallyCentred;

    juce::GlyphArrangement glyphs;
    // Allows at most three lines and squeezes the glyphs to no less than 70 percent of their width
    // to make the text fit the box.
    glyphs.addFittedText (font, artworkText, 0.0f, 0.0f, VeltraTextLayout::boxWidth, VeltraTextLayout::boxHeight,
                          juce::Justification (horizontal | juce::Justification::verticallyCentred), 3, 0.7f);

    // createPath() adds to the path it is given, so the old outline would stay under the new one
    // without this.
    textOutline.clear();
    glyphs.createPath (textOutline);
}

//==============================================================================
std::unique_ptr<Layer> VeltraEffect::createInstance() const
{
    // Only the kind carries over; the new layer draws its own ids and seeds, and its settings have
    // to be loaded or copied separately.
    return std::make_unique<VeltraEffect> (kind);
}

LayerItem* VeltraEffect::createLayerItem()
{
    if (auto* inspector = VeltraEffectInspector::installed())
        return inspector->createLayerItem (*this);

    return Layer::createLayerItem();
}

void VeltraEffect::deleteMainUI()
{
    // Must come before the controls go, so that an edit made less than 350 ms ago still gets its
    // undo step.
    flushPendingChange();
    Layer::deleteMainUI();
}

juce::String VeltraEffect::getName() const
{
    return kindName (kind);
}

juce::String VeltraEffect::getEffectName() const
{
    return getName();
}

void VeltraEffect::getMainUI()
{
    // The base call comes first because the controls are built only when there are tabs to hold
    // them.
    Layer::getMainUI();

    if (auto* inspector = VeltraEffectInspector::installed(); inspector != nullptr && ! tabs.empty())
        inspector->buildControls (*this);
}

void VeltraEffect::controlChanged (juce::Component* control)
{
    if (auto* inspector = VeltraEffectInspector::installed())
        inspector->controlChanged (*this, control);
    else
        commitChange (true, true);
}

void VeltraEffect::comboBoxChosen (juce::Component* comboBox)
{
    auto* inspector = VeltraEffectInspector::installed();

    // A component that is not a combo box takes the general route, which itself reaches the
    // inspector if one is installed and commits otherwise.
    if (auto* box = dynamic_cast<juce::ComboBox*> (comboBox); box != nullptr && inspector != nullptr)
        inspector->comboBoxChanged (*this, *box);
    else
        controlChanged (comboBox);
}

void VeltraEffect::buttonClicked (juce::Button* button)
{
    if (auto* inspector = VeltraEffectInspector::installed(); inspector != nullptr && button != nullptr)
        inspector->buttonClicked (*this, *button);
    else
        controlChanged (button);
}

void VeltraEffect::sliderValueChanged (juce::Slider* slider)
{
    if (auto* inspector = VeltraEffectInspector::installed(); inspector != nullptr && slider != nullptr)
        inspector->sliderValueChanged (*this, *slider);
    else
        controlChanged (slider);
}

void VeltraEffect::syncInspectorControls()
{
    if (auto* inspector = VeltraEffectInspector::installed(); inspector != nullptr && ! tabs.empty())
        inspector->syncControls (*this);
}

// Other artwork is cleared before the controls are synced and the change committed, so both see
// the finished state. An id of 12 selects shape 8.
void VeltraEffect::setShape (int id)
{
    shapeId = juce::jlimit (1, 8, id);
    artworkPath = VeltraDesignItemGeometry::builtinShapePath (shapeId);
    sourceImage = {};
    dropSourcePicture();
    svgDrawable.reset();
    svgText.clear();
    syncInspectorControls();
    commitChange (true, true);
}

bool VeltraEffect::applySvgText (const juce::String& text, juce::String& error)
{
    // Parsed into a local first, so a refused text returns before any member is touched.
    auto drawable = loadSvgDrawable (text, error);
    if (drawable == nullptr)
        return false;

    // Read before the drawable is moved away below. Its aspect sets the height: a 200 x 100
    // drawing on a placement 300 wide becomes 150 high.
    const auto bounds = drawable->getDrawableBounds();
    svgText = text;
    svgDrawable = std::move (drawable);
    sourceImage = {};
    dropSourcePicture();

    // A drawable without width has no aspect to take; the placement keeps its own.
    if (bounds.getWidth() > 0.0f)
        placement.scale.y = placement.scale.x * bounds.getHeight() / bounds.getWidth();
    placement.recomputeCorners();
    syncInspectorControls();
    commitChange (true, true);
    return true;
}

void VeltraEffect::timerCallback (int timerId)
{
    // The timer would otherwise repeat; a deferred change is reported once.
    stopTimer (timerId);

    if (timerId == deferredChangeTimerId && pendingChange)
    {
        // Cleared before the host is called, so a call back into the layer during the snapshot
        // finds no change pending.
        pendingChange = false;

        if (layerCallback != nullptr)
            layerCallback->cacheUndo();
    }
}

// Also fits the placement to the document picture. A valid snapshot means the layer was placed
// before, so its placement is stretched from the old reference size to the new one. Otherwise it
// is centred at a default size: on a 1000 x 800 picture a Design gets 1000 x 800, Text 400 x 120
// and the other kinds 400 x 400. Design Items keep their placement, as does any layer when there
// is no picture.
void VeltraEffect::releaseRenderResults (KvImageRgbaBytes* documentImage, bool flag)
{
    Layer::releaseRenderResults (documentImage, flag);

    if (documentImage == nullptr || kind == kindDesignItem)
        return;

    const auto width = (float) documentImage->getWidth();
    const auto height = (float) documentImage->getHeight();

    if (snapshotValid)
    {
        // Needs the old referenceSize, which is overwritten only after this branch.
        placement.fitTo (KvPoint::at (width, height), KvPoint::at (referenceSize.x, referenceSize.y), KvTransform::fitStretch);
    }
    else
    {
        placement.center = KvPoint::at (width * 0.5f, height * 0.5f);

        if (kind == kindDesign)
        {
            placement.scale = KvPoint::at (width, height);
        }
        else
        {
            const auto side = std::min (width, height) * 0.5f;
            placement.scale = KvPoint::at (side, kind == kindText ? 0.3f * side : side);
        }
    }

    referenceSize = { width, height };
    placement.recomputeCorners();
    // Makes the snapshot valid, so the next call refits this placement instead of choosing a
    // default again.
    takePlacementSnapshot();
}

void VeltraEffect::imageSwapStarted (KvImageRgbaBytes* oldImage, KvImageRgbaBytes* newImage)
{
    interactiveTextSheet = false;
    refitBetweenImages (oldImage, newImage);
}

void VeltraEffect::imageSwapEnded (KvImageRgbaBytes* oldImage, KvImageRgbaBytes* newImage)
{
    // The arguments are swapped on purpose: the placement goes back from the new image's size to
    // the old one's, undoing the fit made in imageSwapStarted().
    refitBetweenImages (newImage, oldImage);
}

void VeltraEffect::refitBetweenImages (const KvImageRgbaBytes* from, const KvImageRgbaBytes* to)
{
    if (from == nullptr || to == nullptr)
        return;

    const auto fromSize = KvPoint::at ((float) from->getWidth(), (float) from->getHeight());
    const auto toSize = KvPoint::at ((float) to->getWidth(), (float) to->getHeight());
    referenceSize = { toSize.x, toSize.y };
    placement.fitTo (toSize, fromSize, KvTransform::fitStretch);
    placement.recomputeCorners();
}

// Carries a piece along with its group. The centre is expressed in the old group's unit square and
// mapped out through the new one, so it keeps its relative position even when the group turns.
// Scales multiply: a group widened from 200 to 300 takes a piece from 40 to 60 wide. No undo step
// is asked for here.
void VeltraEffect::applyGroupPlacementChange (const KvPlacement& newPlacement, const KvPlacement& oldPlacement)
{
    const auto unit = oldPlacement.mapFromQuad (placement.center);
    placement.center = newPlacement.mapToQuad (unit.x, unit.y);
    // The lower bound of 0.001 keeps a collapsed group from causing a division by zero.
    placement.scale.x *= newPlacement.scale.x / std::max (oldPlacement.scale.x, 0.001f);
    placement.scale.y *= newPlacement.scale.y / std::max (oldPlacement.scale.y, 0.001f);
    placement.orientation += newPlacement.orientation - oldPlacement.orientation;
    placement.recomputeCorners();
    artworkCacheValid = false;
    setNeedsRender (true);
}

//==============================================================================
void VeltraEffect::refreshPlacementItems()
{
    placementItemList.clear();

    // Relies on the order of the Kind numbers, Vector to Design being 1 to 5. The list points at
    // the layer's own placement and owns nothing.
    if (kind >= kindVector && kind <= kindDesign)
        placementItemList.push_back (&placementItem());
}

void VeltraEffect::placementChanged (GenericAppDocumentTool*, KvFunItem* item, const KvPlacement&,
                                     const KvFloatBox& dirty, bool commit)
{
    if (item != &placementItem())
        return;

    auto rect = dirty.toPixelRect();
    // An empty or zero box is handed on as a null pointer rather than as a rectangle without area.
    placementChanged (dirty.isEmpty() || dirty.isZero() ? nullptr : &rect, commit);
}

void VeltraEffect::resetItem (KvFunItem* item)
{
    if (item == &placementItem())
        resetPlacement();
}

void VeltraEffect::takePlacementSnapshot()
{
    placementSnapshot = placement;
    // The lock is a member of KvFunItem, not of KvPlacement, so copying the placement does not
    // bring it along.
    snapshotLocked = placementItem().isCurrentlyLocked;
    snapshotValid = true;
}

void VeltraEffect::resetPlacement()
{
    // Taken before the reset, since an Image group needs both old and new placement to move its
    // pieces by the same change.
    const auto previous = placement;
    // Steers releaseRenderResults() into its default placement instead of a refit.
    snapshotValid = false;

    auto* image = layerCallback != nullptr ? layerCallback->workingImage() : nullptr;
    releaseRenderResults (image, false);

    if (kind == kindImage)
        groupPlacementChanged (placement, previous);

    commitChange (true, true);
}

void VeltraEffect::sourceImageChosen (const KvImageRgbaBytes* image)
{
    if (image == nullptr)
        return;

    // The layer keeps a clone, so the caller's picture may change or go away afterwards.
    sourceImage = KvRetained<KvImageRgbaBytes>::adopt (image->clone());
    sourceAssetId = newAssetId();
    dropSourcePicture();
    svgDrawable.reset();
    svgText.clear();

    // A picture without width has no aspect to take; the placement keeps its own.
    if (image->getWidth() > 0)
        placement.scale.y = placement.scale.x * (float) image->getHeight() / (float) image->getWidth();

    placement.recomputeCorners();
    syncInspectorControls();
    commitChange (true, true);
}

void VeltraEffect::sourceImageRemoved()
{
    sourceImage = {};
    syncInspectorControls();
    commitChange (true, true);
}

void VeltraEffect::textEditorTextChanged (juce::TextEditor& editor)
{
    // The outline is rebuilt before the commit asks for a render. Each keystroke defers again, so
    // a run of typing becomes one undo step.
    artworkText = editor.getText();
    rebuildTextOutline();
    commitChange (false, true);
}

void VeltraEffect::sliderDragEnded (juce::Slider* slider)
{
    if (slider != nullptr && flushingSliderIds().contains (slider->getComponentID()))
        flushPendingChange();
}

//==============================================================================
void VeltraEffect::flushPendingChange()
{
    // Harmless when nothing is pending: the timer is stopped and the host hears nothing.
    stopTimer (deferredChangeTimerId);

    if (! pendingChange)
        return;

    pendingChange = false;

    if (layerCallback != nullptr)
        layerCallback->cacheUndo();
}

// With now set, any deferred change is absorbed into this snapshot. Otherwise the project is
// marked changed immediately, and restarting the timer pushes the snapshot back: edits at 0, 200
// and 300 ms lead to one cacheUndo() at about 650 ms. Pass dropArtwork whenever the edit alters
// the artwork itself, or the cached picture stays marked valid.
void VeltraEffect::commitChange (bool now, bool dropArtwork)
{
    interactiveTextSheet = false;

    if (dropArtwork)
        artworkCacheValid = false;

    setNeedsRender (true);

    if (now)
    {
        stopTimer (deferredChangeTimerId);
        // Without this a later flushPendingChange() would take a second snapshot of the same
        // state.
        pendingChange = false;

        if (layerCallback != nullptr)
            layerCallback->cacheUndo();
    }
    else
    {
        pendingChange = true;

        if (layerCallback != nullptr)
            layerCallback->markProjectChanged();

        startTimer (deferredChangeTimerId, deferredChangeMs);
    }

    changed (nullptr);
}

bool VeltraEffect::consumePendingChange()
{
    stopTimer (deferredChangeTimerId);
    // Read before it is cleared, so only the first of two calls in a row answers true. After that
    // no timer is left to report the change, and the caller has to see to it.
    const auto wasPending = pendingChange;
    pendingChange = false;
    return wasPending;
}
