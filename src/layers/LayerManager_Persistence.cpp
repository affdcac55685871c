/*
 * Turns the layer stack into numbered entries of a property set and back. A layer's number is
 * appended to each of its keys, and a sub-layer adds "Sub" and its own position. The file form
 * holds layer settings as XML text, the undo form as nested property sets, while sub-layer
 * settings are XML text in both. Loading looks entries up through one KvPropertyIndex, makes each
 * layer by its stored class name, gives it its settings and then its sub-layers, and selects last.
 * The comparisons work on two undo snapshots without creating layers.
 */
#include "layers/LayerManager.h"

#include "foundation/KvClampedValues.h"
#include "foundation/KvPropertyIndex.h"
#include "foundation/KvPropertySet.h"
#include "foundation/KvXmlText.h"
#include "layers/Layer.h"
#include "layers/LayerHost.h"
#include "layers/LayerRegistry.h"
#include "layers/SubLayer.h"

#include <algorithm>

namespace
{
    /** Sub-layer entries tried over a whole document, however many the counts claim. */
    constexpr int maxSubLayerAttempts = 65536;

    /** Stores a settings dictionary as one line of XML text under a key. */
    void writeDictionary (KvPropertySet& target, const juce::String& key, const KvPropertySet& settings)
    {
        const auto xml = settings.createXml();
        target.setValue (key, xml.get());
    }

    /** The dictionary stored as XML text under a key, or false when it is missing or not
        XML; whole tells whether the restore took all of it in. */
    bool readDictionary (const KvPropertyIndex& entries, const juce::String& key, KvPropertySet& result,
                         const KvPropertySet::ReadLimits& limits = {}, bool* whole = nullptr)
    {
        const auto xml = KvPropertySet::parseXmlText (entries.getValue (key));

        if (xml == nullptr)
            return false;

        // A partial restore still counts as success, so a loader keeps the layer with whatever
        // could be taken in; a caller that cares passes whole.
        const auto restored = result.restoreFromXml (*xml, limits);

        if (whole != nullptr)
            *whole = restored;

        return true;
    }

    /** A dictionary that is stored but cannot be read whole; an absent one is no damage. */
    bool isDamagedDictionary (const KvPropertyIndex& entries, const juce::String& key,
                              const KvPropertySet::ReadLimits& limits)
    {
        const auto text = entries.getValue (key);

        if (text.isEmpty())
            return false;

        // Entities the program never writes would stay unexpanded, so the layer would
        // open as something other than the file says.
        if (KvXmlText::declaresOrUsesOwnEntities (text))
            return true;

        KvPropertySet settings;
        // Starts false because readDictionary leaves it untouched when the text is not XML.
        bool whole = false;
        return ! readDictionary (entries, key, settings, limits, &whole) || ! whole;
    }

    // Compares the flat values, then the names of the nested sets, then each nested set by
    // recursion. The casts are there because getAllProperties is not const; nothing is modified.
    bool sameSettings (const KvPropertySet& a, const KvPropertySet& b)
    {
        if (const_cast<KvPropertySet&> (a).getAllProperties() != const_cast<KvPropertySet&> (b).getAllProperties()
            || a.getPropertySetNames() != b.getPropertySetNames())
            return false;

        for (const auto& name : a.getPropertySetNames())
            if (! sameSettings (a.getPropertySet (name), b.getPropertySet (name)))
                return false;

        return true;
    }

    /** A stored count; files may claim anything. */
    int storedCount (const KvPropertyIndex& entries, const juce::String& key, int limit)
    {
        // With a limit of 4096, a stored -5 becomes 0 and 5000 becomes 4096, so loops over the
        // result stay bounded.
        return juce::jlimit (0, limit, entries.getIntValue (key, 0));
    }
}

//==============================================================================
void LayerManager::writeLayerEntry (KvPropertySet& target, const Layer& layer, const juce::String& index,
                                    const LayerIoOptions& options, bool nestedDictionary) const
{
    // For index "2" the keys are ClassName2, EffectDictionary2 and SubLayerCount2, and its first
    // sub-layer uses SubLayerClassName2Sub0 and SubLayerEffectDictionary2Sub0. The readers build
    // the same strings, so both sides must change together.
    target.setString ("ClassName" + index, layer.getClassName());

    KvPropertySet settings;
    layer.saveSettings (settings, options);

    if (nestedDictionary)
        target.addPropertySet (settings, "EffectDictionary" + index);
    else
        writeDictionary (target, "EffectDictionary" + index, settings);

    const auto& subs = layer.getSubLayers();
    target.setInt ("SubLayerCount" + index, (int) subs.size());

    for (size_t j = 0; j < subs.size(); ++j)
    {
        const auto suffix = index + "Sub" + juce::String ((int) j);
        target.setString ("SubLayerClassName" + suffix, subs[j]->getClassName());

        KvPropertySet subSettings;
        subs[j]->saveSettings (subSettings, options);
        writeDictionary (target, "SubLayerEffectDictionary" + suffix, subSettings);
    }
}

void LayerManager::saveDocument (KvPropertySet& target, const LayerIoOptions& options) const
{
    // The source image is not counted, and an empty list gives 0 instead of -1.
    target.setInt ("LayerCount", std::max (0, getNumLayers() - 1));
    target.setInt ("SelectedLayer", getSelectedLayerIndex());

    int selectedSub = -1;

    if (auto* selection = getSelectedLayer())
        if (auto* owner = selection->getParent())
            selectedSub = owner->indexOfSubLayer (selection);

    // Stays -1 unless the selection is a sub-layer; loadSubLayers then matches no position and the
    // top-level layer remains chosen.
    target.setInt ("SelectedSubLayer", selectedSub);

    for (int i = 1; i < getNumLayers(); ++i)
        writeLayerEntry (target, *layers[(size_t) i], juce::String (i), options, options.undoSnapshot);
}

void LayerManager::saveSelectedLayers (KvPropertySet& target, bool presetFile) const
{
    LayerIoOptions options;
    options.presetFile = presetFile;

    // Chosen layers are renumbered from 0 without gaps: with layers 2 and 5 selected, they are
    // stored as 0 and 1. Their sub-layers go along whether selected or not.
    std::vector<const Layer*> chosen;

    for (int i = 1; i < getNumLayers(); ++i)
        if (layers[(size_t) i]->isSelected())
            chosen.push_back (layers[(size_t) i].get());

    target.setInt ("LayerCount", (int) chosen.size());

    for (size_t k = 0; k < chosen.size(); ++k)
        writeLayerEntry (target, *chosen[k], juce::String ((int) k), options, false);
}

bool LayerManager::storesLayerAlike (const KvPropertySet& a, const KvPropertySet& b, int position)
{
    return storesLayerAlike (a, position, b, position);
}

bool LayerManager::storesLayerAlike (const KvPropertySet& a, int positionA, const KvPropertySet& b, int positionB)
{
    const auto indexA = juce::String (positionA), indexB = juce::String (positionB);
    const auto subs = a.getIntValue ("SubLayerCount" + indexA, 0);

    if (a.getValue ("ClassName" + indexA) != b.getValue ("ClassName" + indexB)
        || subs != b.getIntValue ("SubLayerCount" + indexB, 0)
        || ! sameSettings (a.getPropertySet ("EffectDictionary" + indexA), b.getPropertySet ("EffectDictionary" + indexB)))
        return false;

    for (int j = 0; j < subs; ++j)
    {
        const auto suffixA = indexA + "Sub" + juce::String (j), suffixB = indexB + "Sub" + juce::String (j);

        // Sub-layer settings are XML text even in the undo form, so comparing strings is enough
        // here, whereas the layer's own nested set needs sameSettings.
        for (const auto* key : { "SubLayerClassName", "SubLayerEffectDictionary" })
            if (a.getValue (key + suffixA) != b.getValue (key + suffixB))
                return false;
    }

    return true;
}

std::vector<int> LayerManager::changedLayerPositions (const KvPropertySet& before, const KvPropertySet& after)
{
    const auto countBefore = juce::jlimit (0, maxStoredLayers, before.getIntValue ("LayerCount", 0));
    const auto countAfter = juce::jlimit (0, maxStoredLayers, after.getIntValue ("LayerCount", 0));

    // The layers alike at the bottom and at the top of both stacks are the ones the change left
    // alone; what lies between them in the later stack is what it changed or added.
    int bottom = 0;
    // Going from A B C to A X B C, A matches at the bottom, then C and B at the top, which leaves
    // only position 2 to report.
    while (bottom < std::min (countBefore, countAfter) && storesLayerAlike (before, bottom + 1, after, bottom + 1))
        ++bottom;

    int top = 0;
    // Subtracting bottom keeps a layer from being matched from both ends. From A to A A, bottom is
    // 1 and top must stay 0, so position 2 is reported as added.
    while (top < std::min (countBefore, countAfter) - bottom
           && storesLayerAlike (before, countBefore - top, after, countAfter - top))
        ++top;

    std::vector<int> positions;

    // With equal counts the positions still pair up, so if layers 2 and 4 of 5 changed, the
    // unchanged 3 is left out. With different counts they no longer pair, and the whole span is
    // reported. A pure removal such as A B C to A C leaves the span empty.
    for (int i = bottom + 1; i <= countAfter - top; ++i)
        if (countBefore != countAfter || ! storesLayerAlike (before, after, i))
            positions.push_back (i);

    return positions;
}

//==============================================================================
std::unique_ptr<Layer> LayerManager::makeStoredLayer (const KvPropertyIndex& entries, const juce::String& index,
                                                      LayerCallback* layerCallback)
{
    // Null when no registered prototype has the stored name; callers skip the entry. The layer
    // comes back without its stored settings and is not in the list yet.
    auto layer = createLayerByClassName (entries.getValue ("ClassName" + index));

    // The layer may ask its manager and callback for the document while it loads.
    if (layer != nullptr)
    {
        layer->setLayerManager (this);
        layer->setLayerCallback (layerCallback);
    }

    return layer;
}

Layer* LayerManager::loadSubLayer (const KvPropertySet& source, const juce::String& suffix,
                                   Layer* parent, const LayerIoOptions& options)
{
    // Builds an index for this single entry; the loops over many entries share theirs through the
    // overload below.
    return loadSubLayer (KvPropertyIndex (source), suffix, parent, options);
}

Layer* LayerManager::loadSubLayer (const KvPropertyIndex& entries, const juce::String& suffix,
                                   Layer* parent, const LayerIoOptions& options)
{
    if (parent == nullptr)
        return nullptr;

    // Settings are read before anything is created, so an unreadable entry leaves the parent
    // unchanged.
    KvPropertySet settings;

    if (! readDictionary (entries, "SubLayerEffectDictionary" + suffix, settings))
        return nullptr;

    auto made = createLayerByClassName (entries.getValue ("SubLayerClassName" + suffix));
    // The stored name may belong to a class that is not a sub-layer; the cast then gives null and
    // made deletes the object on return.
    auto* sub = dynamic_cast<SubLayer*> (made.get());

    if (sub == nullptr)
        return nullptr;

    // Ownership leaves made only once the cast has succeeded. The sub-layer is added to its parent
    // before it loads its settings.
    made.release();
    parent->addSubLayer (sub);
    sub->loadSettings (settings, options);
    return sub;
}

void LayerManager::loadSubLayers (const KvPropertyIndex& entries, const juce::String& index, Layer& parent,
                                  const LayerIoOptions& options, int& attemptsLeft, int selectedSub, Layer** chosen)
{
    const auto count = storedCount (entries, "SubLayerCount" + index, maxStoredSubLayers);

    // The budget is shared by all layers of one load, and unreadable entries use it up too. At
    // 4096 sub-layers each, 65536 attempts cover 16 layers.
    for (int j = 0; j < count && attemptsLeft > 0; ++j, --attemptsLeft)
    {
        auto* sub = loadSubLayer (entries, index + "Sub" + juce::String (j), &parent, options);

        // Compares the stored position, so skipped entries before it do not shift the selection.
        if (sub != nullptr && chosen != nullptr && j == selectedSub)
            *chosen = sub;
    }
}

bool LayerManager::hasDamagedDictionary (const KvPropertySet& source, const KvPropertySet::ReadLimits& limits)
{
    // Checks only dictionaries, under the same count limits as loadDocument. A layer of unknown
    // class is not reported as damage; loading merely skips it.
    const KvPropertyIndex entries (source);
    const auto count = storedCount (entries, "LayerCount", maxStoredLayers);
    int attemptsLeft = maxSubLayerAttempts;

    for (int i = 1; i <= count; ++i)
    {
        const auto index = juce::String (i);

        if (isDamagedDictionary (entries, "EffectDictionary" + index, limits))
            return true;

        const auto subs = storedCount (entries, "SubLayerCount" + index, maxStoredSubLayers);

        for (int j = 0; j < subs && attemptsLeft > 0; ++j, --attemptsLeft)
            if (isDamagedDictionary (entries, "SubLayerEffectDictionary" + index + "Sub" + juce::String (j), limits))
                return true;
    }

    return false;
}

void LayerManager::loadDocument (const KvPropertySet& source, LayerCallback* layerCallback,
                                 const LayerIoOptions& options, bool requestRenderAfter)
{
    const KvPropertyIndex entries (source);
    const auto selectedIndex = entries.getIntValue ("SelectedLayer", -1);
    const auto count = storedCount (entries, "LayerCount", maxStoredLayers);
    const auto selectedSub = entries.getIntValue ("SelectedSubLayer", -1);

    // Keeps the source image at index 0 and deletes the layers above it.
    removeAllLayers (false, true);
    int attemptsLeft = maxSubLayerAttempts;
    const KvClampedValues::Report clamped ("the layers of a document");

    Layer* chosen = nullptr;

    for (int i = 1; i <= count; ++i)
    {
        const auto index = juce::String (i);
        auto layer = makeStoredLayer (entries, index, layerCallback);

        if (layer == nullptr)
            continue;

        KvPropertySet settings;

        // In the file form a layer without a readable dictionary is dropped; the unique_ptr
        // deletes it.
        if (options.undoSnapshot)
            settings = source.getPropertySet ("EffectDictionary" + index);
        else if (! readDictionary (entries, "EffectDictionary" + index, settings))
            continue;

        layer->loadSettings (settings, options);
        layer->setLayerManager (this);

        if (i == selectedIndex)
            chosen = layer.get();

        // Only the selected layer passes chosen on, so with SelectedLayer 3 and SelectedSubLayer
        // 1, layer 3 is chosen first and then replaced by its sub-layer 1 if that loads. Moving
        // the unique_ptr into the list does not move the layer, so the pointer stays valid.
        loadSubLayers (entries, index, *layer, options, attemptsLeft, selectedSub, i == selectedIndex ? &chosen : nullptr);
        layers.push_back (std::move (layer));
    }

    // Falls back to the top layer when the stored selection was missing or skipped; the source
    // image alone is not selected.
    if (chosen != nullptr)
        selectLayer (chosen, true);
    else if (getNumLayers() > 1)
        selectLayer (layers.back().get(), true);

    if (requestRenderAfter)
        requestRender (nullptr);
}

bool LayerManager::addLayersFromDocument (const KvPropertySet& source, LayerCallback* layerCallback,
                                          bool requestRenderAfter)
{
    if (auto* host = LayerHost::current())
    {
        const auto limit = host->maximumLayerCount();
        const auto claimed = (juce::int64) source.getIntValue ("LayerCount", 0);

        // Tested before anything is added, so a refusal leaves the stack as it was. A limit of -1
        // means none; with a limit of 10, seven layers plus a preset of four are refused. The
        // claimed count is still unclamped, hence the 64-bit sum.
        if (limit != -1 && (juce::int64) (getNumLayers() - 1) + claimed > (juce::int64) limit)
            return false;
    }

    const KvPropertyIndex entries (source);
    const auto count = storedCount (entries, "LayerCount", maxStoredLayers);
    const LayerIoOptions options;
    int attemptsLeft = maxSubLayerAttempts;
    const KvClampedValues::Report clamped ("the layers of a preset");

    // Selected layers are stored from 0; a whole stack (an effect preset appended as
    // layers) from 1, after the source picture.
    const int first = entries.getValue ("ClassName0").isEmpty() && entries.getValue ("ClassName" + juce::String (count)).isNotEmpty() ? 1 : 0;

    for (int k = first; k < first + count; ++k)
    {
        const auto index = juce::String (k);
        auto layer = makeStoredLayer (entries, index, layerCallback);

        if (layer == nullptr)
            continue;

        KvPropertySet settings;

        // Unlike in loadDocument, a layer whose dictionary cannot be read is still appended, just
        // without stored settings or sub-layers.
        if (readDictionary (entries, "EffectDictionary" + index, settings))
        {
            layer->loadSettings (settings, options);
            layer->setLayerManager (this);
            loadSubLayers (entries, index, *layer, options, attemptsLeft, -1, nullptr);
        }

        layers.push_back (std::move (layer));
    }

    // A preset's stored selection is not used; the top layer is selected instead.
    if (getNumLayers() > 1)
        selectLayer (layers.back().get(), true);

    if (requestRenderAfter)
        requestRender (nullptr);

    return true;
}
