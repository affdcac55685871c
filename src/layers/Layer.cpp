/*
 * Holds a layer's settings, its sub-layers, its control pages and the work image it renders into.
 * Changes travel up through the parents to the topmost layer, which tells the layer manager, while
 * the render flag also spreads down to sub-layers of the after kind. getRenderedImage reuses the
 * work image until that flag is set or the size of the composite differs. Sub-layers are raw
 * pointers that this layer deletes, and insertSubLayer and removeSubLayer keep their parent,
 * manager and callback in step with the list.
 */
#include "layers/Layer.h"

#include "foundation/KvClampedValues.h"
#include "foundation/KvFolderWalk.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvPropertySet.h"
#include "foundation/KvUtilities.h"
#include "layers/LayerHost.h"
#include "layers/LayerManager.h"
#include "layers/PresetFolders.h"
#include "layers/SubLayer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <typeinfo>

namespace
{
    // Atomic, so layers made on different threads still get different serials; the first one is 1.
    std::atomic<std::uint64_t> lastLayerSerial { 0 };

    std::unique_ptr<juce::Component> makeControlsContainer()
    {
        if (auto* host = LayerHost::current())
            return host->createControlsContainer();

        return std::make_unique<juce::Component> (juce::String());
    }

    std::unique_ptr<juce::Component> makeTab (bool styleFlag)
    {
        if (auto* host = LayerHost::current())
            return host->createTab (0, styleFlag);

        return std::make_unique<juce::Component>();
    }
}

Layer::Layer() : Layer (std::make_unique<KvPlacement>())
{
}

// A null placement is replaced by a default one. The placement reference points into
// placementObject, so the class must declare placementObject first, as members are initialised in
// the order of declaration.
Layer::Layer (std::unique_ptr<KvPlacement> ownPlacement)
    : placementObject (ownPlacement != nullptr ? std::move (ownPlacement) : std::make_unique<KvPlacement>()),
      placement (*placementObject),
      serial (++lastLayerSerial)
{
    placement.recomputeCorners();
    controls = makeControlsContainer().release();
}

Layer::~Layer()
{
    deleteSubLayers();
    workImage = {};

    // A container that sits in a parent component is not deleted here; only one without a parent
    // is still this layer's to free.
    if (controls != nullptr && controls->getParentComponent() == nullptr)
        delete controls;

    // Pages still open when the layer goes would otherwise be left behind.
    deleteTabs();
}

void Layer::deleteSubLayers()
{
    // The list is emptied before anything is deleted, so code run by a sub-layer's destructor does
    // not find half-deleted entries in it.
    auto doomed = std::move (subLayers);
    subLayers.clear();

    for (auto* sub : doomed)
        delete sub;
}

//==============================================================================
std::unique_ptr<Layer> Layer::createInstance() const
{
    return std::make_unique<Layer>();
}

// Copies by saving the other layer's settings and loading them here, then rebuilds its sub-layers
// one by one through the same method. A layer copied onto itself is left as it is, since
// isSelfOrAncestor counts the layer itself.
void Layer::copyFrom (const Layer* other)
{
    // Our own sub-layers go before the copy is made, so one of them cannot be the source.
    if (other == nullptr || other->isSelfOrAncestor (this))
        return;

    LayerIoOptions options;
    options.layerCopy = true;

    KvPropertySet settings;
    // Taken before this layer changes, so nothing done below can affect what is copied.
    other->saveSettings (settings, options);

    deleteSubLayers();
    selected = false;

    setLayerManager (other->layerManager);
    setLayerCallback (other->layerCallback);
    loadSettings (settings, options);

    for (auto* otherSub : other->subLayers)
    {
        auto made = otherSub->createInstance();

        // Ownership leaves the unique_ptr only once the cast has succeeded; an instance of another
        // type is freed at the end of the round.
        if (auto* sub = dynamic_cast<SubLayer*> (made.get()))
        {
            made.release();
            sub->copyFrom (otherSub);
            addSubLayer (sub);
        }
    }

    setNeedsRender (true);
}

LayerItem* Layer::createLayerItem()
{
    if (auto* host = LayerHost::current())
        return host->createLayerItem (*this, rendersWhenHidden());

    return nullptr;
}

void Layer::deleteMainUI()
{
    for (auto* sub : subLayers)
        sub->deleteMainUI();

    deleteTabs();

    if (controls != nullptr && controls->getParentComponent() == nullptr)
        delete controls;

    // The destructor tests this pointer, so leaving it set would delete the container twice.
    controls = nullptr;
}

void Layer::deleteTabs()
{
    for (auto& tab : tabs)
    {
        // A child's relative bounds would be evaluated as it leaves its page.
        for (auto* child : tab->getChildren())
            child->setPositioner (nullptr);
        tab->deleteAllChildren();
    }

    tabs.clear();
}

void Layer::settingsAppliedToAll()
{
    settingsApplied();
}

juce::String Layer::getName() const
{
    return "Layer";
}

juce::String Layer::getEffectName() const
{
    return getName();
}

juce::String Layer::getDisplayName() const
{
    return layerName.isNotEmpty() ? layerName : getName();
}

void Layer::getMainUI()
{
    buildTabs();
}

// Makes at least one page, even for a count of 0, and shows only the first. Pages are added to
// those already there, so deleteTabs has to come before a second build.
void Layer::buildTabs()
{
    const auto count = getTabCount();

    for (int i = 0; i < std::max (count, 1); ++i)
    {
        auto tab = makeTab (tabStyleFlag());
        tab->setName (juce::String (i));
        tab->setBounds (0, 0, 256, 1000);
        tab->setVisible (i == 0);
        tabs.push_back (std::move (tab));
    }
}

void Layer::comboBoxChosen (juce::Component* comboBox)
{
    controlChanged (comboBox);
}

// Timers run once by default: the one that fired is stopped.
void Layer::timerCallback (int timerId)
{
    stopTimer (timerId);
}

void Layer::buttonClicked (juce::Button* button)
{
    controlChanged (button);
}

void Layer::sliderValueChanged (juce::Slider* slider)
{
    controlChanged (slider);
}

void Layer::updateControls()
{
    if (auto* host = LayerHost::current())
        for (auto& tab : tabs)
            host->updateTab (*tab);
}

std::vector<juce::Component*> Layer::getTabs() const
{
    std::vector<juce::Component*> result;

    for (auto& tab : tabs)
        result.push_back (tab.get());

    return result;
}

juce::File Layer::presetFolder (const juce::String& effectName)
{
    return PresetFolders::effectPresetsFolder().getChildFile (effectName);
}

bool Layer::hasPresets() const
{
    const auto folder = presetFolder (getEffectName());

    if (! folder.isDirectory())
        return false;

    KvFolderWalk::Options options;
    options.hidden = false;
    int count = 0;

    // Two entries settle the answer, so the callback returns false at the second. A folder with a
    // single entry counts as having no presets.
    KvFolderWalk::forEach (folder, options, [&count] (const KvFolderWalk::Entry&) { return ++count < 2; });
    return count >= 2;
}

//==============================================================================
void Layer::saveSettings (KvPropertySet& set, const LayerIoOptions&) const
{
    set.setString ("layerName", layerName);
    set.setBool ("subLayersShown", subLayersShown);
    set.setDouble ("layerOpacity", opacity);
    set.setBool ("visible", visible);
    set.setInt ("compositeMode", compositeMode);
}

// Values out of range are noted and then limited: 1.5 gives 1 and -0.2 gives 0. NaN and both
// infinities give 1, since a limit has no useful answer for NaN.
float Layer::readOpacity (const KvPropertySet& set)
{
    // Files are untrusted; whatever draws with the opacity expects 0 to 1.
    const auto stored = set.getDoubleValue ("layerOpacity", 1.0);

    if (! std::isfinite (stored) || stored < 0.0 || stored > 1.0)
        KvClampedValues::note ("layerOpacity");

    if (! std::isfinite (stored))
        return 1.0f;

    return (float) juce::jlimit (0.0, 1.0, stored);
}

void Layer::loadSettings (const KvPropertySet& set, const LayerIoOptions&)
{
    layerName = set.getValue ("layerName", juce::String());
    subLayersShown = set.getBoolValue ("subLayersShown", true);
    opacity = readOpacity (set);
    visible = set.getIntValue ("visible", 1) != 0;
    compositeMode = set.getIntValue ("compositeMode", 0);
    setNeedsRender (true);
}

//==============================================================================
void Layer::invalidate()
{
    setNeedsRender (true);
}

void Layer::releaseRenderResults (KvImageRgbaBytes* documentImage, bool flag)
{
    for (auto* sub : subLayers)
        sub->releaseRenderResults (documentImage, flag);

    releaseWorkImage();
}

// Leaves needsRenderFlag alone; the missing work image is enough to make the next getRenderedImage
// render again.
void Layer::clearRenderCaches()
{
    for (auto* sub : subLayers)
        sub->clearRenderCaches();

    releaseWorkImage();
}

void Layer::imageSwapStarted (KvImageRgbaBytes* oldImage, KvImageRgbaBytes* newImage)
{
    enterImageSwap (oldImage, newImage);
}

void Layer::imageSwapEnded (KvImageRgbaBytes* oldImage, KvImageRgbaBytes* newImage)
{
    leaveImageSwap (oldImage, newImage);
}

// Without a rectangle, each sub-layer on the way up marks itself for rendering. With one, nothing
// is marked on the way and the topmost layer hands the rectangle to the manager. A topmost layer
// without a manager marks itself in both cases.
void Layer::changed (const KvPixelRect* dirtyRect)
{
    if (parent != nullptr)
    {
        if (dirtyRect == nullptr)
            setNeedsRender (true);

        parent->changed (dirtyRect);
    }
    else if (layerManager != nullptr)
    {
        if (dirtyRect != nullptr)
        {
            layerManager->invalidateFrom (this, false);
            layerManager->requestRender (dirtyRect);
        }
        else
        {
            layerManager->invalidateFrom (this, true);
        }
    }
    else
    {
        setNeedsRender (true);
    }
}

int Layer::getInitialTab() const
{
    // -1 means that no tab was set, so one is worked out.
    return initialTab != -1 ? initialTab : computeInitialTab();
}

void Layer::setNeedsRender (bool flag)
{
    needsRenderFlag = flag;

    // Sets the ancestors' flags directly, because calling setNeedsRender on them would come back
    // down into the neighbouring sub-layers. Clearing the flag never goes upwards.
    if (flag)
        for (auto* ancestor = parent; ancestor != nullptr; ancestor = ancestor->parent)
            ancestor->needsRenderFlag = true;

    for (auto* sub : subLayers)
        if (sub->subLayerKind() == subLayerAfter)
            sub->setNeedsRender (flag);
}

//==============================================================================
void Layer::render (LayerRenderContext& context)
{
    prepareWorkImage (context);
}

// The image returned still belongs to this layer and lasts only until the work image is replaced
// or released. Without a composite the cached image is not used, and the base render leaves null.
KvImageRgbaBytes* Layer::getRenderedImage (LayerRenderContext& context)
{
    const auto* composite = context.composite;

    if (! needsRenderFlag && workImage && composite != nullptr
        && workImage->getWidth() == composite->getWidth() && workImage->getHeight() == composite->getHeight())
        return workImage.get();

    render (context);
    // Cleared directly, since setNeedsRender (false) would also clear the flags of sub-layers that
    // may not have been rendered.
    needsRenderFlag = false;
    return workImage.get();
}

void Layer::prepareWorkImage (const LayerRenderContext& context)
{
    const auto* composite = context.composite;

    // Without a picture below there is nothing of a size to draw into.
    if (composite == nullptr)
    {
        workImage = {};
        return;
    }

    // An image of the right size is kept along with its old pixels, so a render that draws on top
    // has to deal with them.
    if (workImage && workImage->getWidth() == composite->getWidth() && workImage->getHeight() == composite->getHeight())
        return;

    // Letting go of the old image first means this layer does not hold two full-size images at
    // once.
    workImage = {};
    workImage = KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (composite->getWidth(), composite->getHeight()));
}

void Layer::releaseWorkImage()
{
    workImage = {};
}

// Hands the image over to the caller. The layer is left without one, so its next getRenderedImage
// renders afresh.
KvRetained<KvImageRgbaBytes> Layer::takeWorkImage() noexcept
{
    auto taken = std::move (workImage);
    workImage = {};
    return taken;
}

//==============================================================================
void Layer::addSubLayer (SubLayer* sub)
{
    // The index of the last entry places the new one behind all others of its kind.
    insertSubLayer (sub, (int) subLayers.size() - 1);
}

bool Layer::isSelfOrAncestor (const Layer* candidate) const noexcept
{
    for (auto* layer = this; layer != nullptr; layer = layer->parent)
        if (layer == candidate)
            return true;

    return false;
}

// Inserts after the sub-layer at index, with -1 for the front, and takes ownership. Adding the
// layer itself or one of its ancestors is refused, as that would close the tree into a loop.
void Layer::insertSubLayer (SubLayer* sub, int index)
{
    if (sub == nullptr || isSelfOrAncestor (sub))
        return;

    // This comes before the size is read, because the old parent may be this very layer. The index
    // then counts in the shortened list.
    if (sub->parent != nullptr)
        sub->parent->removeSubLayer (sub);

    const auto size = (int) subLayers.size();
    // Sub-layers of the before kind stay together at the end of the list; this is where they
    // begin, or the size if there are none.
    int firstBefore = size;

    for (int i = 0; i < size; ++i)
    {
        if (subLayers[(size_t) i]->subLayerKind() == subLayerBefore)
        {
            firstBefore = i;
            break;
        }
    }

    int position;

    // Holds each kind to its own part of the list. With five entries of which the last two are of
    // the before kind, index 0 puts another of that kind at 3, and index 4 puts one of the other
    // kind at 3 as well.
    if (sub->subLayerKind() == subLayerBefore)
        position = std::max (firstBefore, std::min (size, index + 1));
    else
        position = index < -1 ? 0 : std::min (firstBefore, index + 1);

    subLayers.insert (subLayers.begin() + position, sub);
    sub->parent = this;
    sub->setLayerCallback (layerCallback);
    sub->setLayerManager (layerManager);
    setNeedsRender (true);
}

// Only detaches the sub-layer and does not delete it; from here on the caller must free it or
// insert it elsewhere.
void Layer::removeSubLayer (SubLayer* sub)
{
    auto found = std::find (subLayers.begin(), subLayers.end(), sub);

    if (found == subLayers.end())
        return;

    subLayers.erase (found);
    sub->parent = nullptr;
    sub->setLayerCallback (nullptr);
    sub->setLayerManager (nullptr);
    setNeedsRender (true);
}

int Layer::indexOfSubLayer (const Layer* sub) const noexcept
{
    for (size_t i = 0; i < subLayers.size(); ++i)
        if (subLayers[i] == sub)
            return (int) i;

    return -1;
}

// The flag makes a repeated call do nothing. The base imageSwapStarted already enters the swap, so
// the call after it returns at once; it matters where an override does not pass the swap on.
void Layer::enterImageSwap (KvImageRgbaBytes* oldImage, KvImageRgbaBytes* newImage)
{
    if (inImageSwap)
        return;

    inImageSwap = true;

    for (auto* sub : subLayers)
    {
        sub->imageSwapStarted (oldImage, newImage);
        sub->enterImageSwap (oldImage, newImage);
    }
}

// Does nothing without a matching enterImageSwap, so a repeated end is not passed down twice.
void Layer::leaveImageSwap (KvImageRgbaBytes* oldImage, KvImageRgbaBytes* newImage)
{
    if (! inImageSwap)
        return;

    inImageSwap = false;

    for (auto* sub : subLayers)
    {
        sub->imageSwapEnded (oldImage, newImage);
        sub->leaveImageSwap (oldImage, newImage);
    }
}

void Layer::groupPlacementChanged (const KvPlacement& newPlacement, const KvPlacement& oldPlacement)
{
    for (auto* sub : subLayers)
        sub->applyGroupPlacementChange (newPlacement, oldPlacement);
}

//==============================================================================
void Layer::setLayerManager (LayerManager* manager)
{
    // Passed down the whole subtree, so sub-layers at every depth share the manager;
    // removeSubLayer uses null to detach them.
    layerManager = manager;

    for (auto* sub : subLayers)
        sub->setLayerManager (manager);
}

void Layer::setLayerCallback (LayerCallback* callback)
{
    layerCallback = callback;

    for (auto* sub : subLayers)
        sub->setLayerCallback (callback);
}

bool Layer::canHoldSubLayer (const Layer* candidate) const
{
    if (candidate == nullptr)
        return false;

    // The candidate's own kind decides which of the two tests applies.
    return candidate->subLayerKind() == subLayerBefore ? acceptsBeforeSubLayer (candidate)
                                                       : acceptsAfterSubLayer (candidate);
}

juce::String Layer::getClassName() const
{
    // typeid on the object gives its most derived type, so a subclass gets its own name without an
    // override. While a base constructor or destructor runs, it gives that base instead.
    return classNameFromTypeName (typeid (*this).name());
}
