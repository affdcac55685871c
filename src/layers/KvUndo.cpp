/*
 * Keeps snapshots in a fixed array through which current moves, while last marks the end of the
 * steps that can be redone. A push writes just after current and makes that the new end. Pictures
 * are held apart from the snapshots and tied to them only by key, so releaseUnusedAssets reads the
 * keys in slots 0 to last.
 */
#include "layers/KvUndo.h"

#include "foundation/KvImageRgbaBytes.h"

#include <algorithm>
#include <unordered_set>

KvUndo::KvUndo() = default;
KvUndo::~KvUndo() = default;

void KvUndo::clear()
{
    for (auto& slot : slots)
        slot = KvPropertySet();

    assets.clear();
    current = -1;
    last = -1;
}

void KvUndo::push (const KvPropertySet& snapshot)
{
    if (current >= slotCount - 1)
    {
        // Dropping the oldest keeps four steps back from the newest.
        std::rotate (slots.begin(), slots.begin() + 1, slots.end());
        current = slotCount - 1;
    }
    else
    {
        ++current;
    }

    // Cuts off the redo steps: a push at position 1 of 3 fills slot 2 and makes it the last, so
    // stepForward no longer reaches slot 3.
    last = current;
    slots[(size_t) current] = snapshot;
}

const KvPropertySet* KvUndo::stepBack()
{
    if (current > 0)
        return &slots[(size_t) --current];

    current = 0;
    return nullptr;
}

const KvPropertySet* KvUndo::stepForward()
{
    if (current < last)
        return &slots[(size_t) ++current];

    return nullptr;
}

//==============================================================================
bool KvUndo::storeAsset (const juce::String& key, const KvImageRgbaBytes& image)
{
    if (findAsset (key) == nullptr)
        assets.push_back ({ key, KvRetained<KvImageRgbaBytes>::adopt (image.clone()) });

    return true;
}

const KvImageRgbaBytes* KvUndo::findAsset (const juce::String& key) const
{
    for (const auto& asset : assets)
        if (asset.key == key)
            return asset.image.get();

    return nullptr;
}

void KvUndo::releaseUnusedAssets()
{
    std::unordered_set<juce::String> named;

    for (int i = 0; i <= last && i < slotCount; ++i)
        for (const auto& line : juce::StringArray::fromLines (slots[(size_t) i].getValue (assetListKey)))
            named.insert (line);

    for (int i = 0; i <= last && i < slotCount; ++i)
        named.insert (slots[(size_t) i].getValue (canvasAssetKey));

    // Runs backwards so that erasing does not shift entries still to be visited. Keys with neither
    // prefix stay.
    for (auto i = (int) assets.size(); --i >= 0;)
    {
        const auto& key = assets[(size_t) i].key;

        if ((key.startsWith (sourceAssetPrefix) || key.startsWith (canvasAssetPrefix)) && named.count (key) == 0)
            assets.erase (assets.begin() + i);
    }
}
