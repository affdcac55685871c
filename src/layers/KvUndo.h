#pragma once

#include "foundation/KvPropertySet.h"
#include "foundation/KvSmartPtr.h"

#include <array>
#include <vector>

class KvImageRgbaBytes;

/**
    The undo store of the main window: the last five whole-project snapshots and the
    pictures they share. Snapshots hold no pixels; the source pictures of design layers
    live once in the asset list under their keys, however many snapshots name them.
*/
class KvUndo
{
public:
    static constexpr int slotCount = 5;

    /** Keys of the pictures that the snapshots' asset lists may release. */
    static constexpr const char* sourceAssetPrefix = "veltra-source:";

    /** The snapshot entry that lists the asset keys a snapshot uses, one a line. */
    static constexpr const char* assetListKey = "VeltraUndoImageAssets";

    /** Keys of canvas images kept so that undoing a canvas resize restores them exactly. */
    static constexpr const char* canvasAssetPrefix = "veltra-canvas:";

    /** The snapshot entry that names the key of the canvas image the snapshot was taken on. */
    static constexpr const char* canvasAssetKey = "VeltraCanvasAsset";

    KvUndo();
    ~KvUndo();

    /** Empties every slot and the asset list; the position becomes -1. */
    void clear();

    /** Stores a copy after the current position; the oldest goes when all five are taken,
        and the redo steps beyond the new one are gone. */
    void push (const KvPropertySet& snapshot);

    int getCurrentPosition() const noexcept     { return current; }
    int getLastPosition() const noexcept        { return last; }

    /** One step back: the snapshot to restore, or null at the oldest (the position is then 0). */
    const KvPropertySet* stepBack();

    /** One step forward: the snapshot to restore, or null at the newest. */
    const KvPropertySet* stepForward();

    /** The snapshot in a slot (0 to 4); empty for a slot never filled. */
    KvPropertySet& getSnapshot (int slot)                   { return slots[(size_t) juce::jlimit (0, slotCount - 1, slot)]; }
    const KvPropertySet& getSnapshot (int slot) const       { return slots[(size_t) juce::jlimit (0, slotCount - 1, slot)]; }

    //==============================================================================
    /** Keeps a copy of the picture under the key unless one is kept already; true either way. */
    bool storeAsset (const juce::String& key, const KvImageRgbaBytes& image);

    /** The picture kept under the key (still owned by the store), or null. */
    const KvImageRgbaBytes* findAsset (const juce::String& key) const;

    int getNumAssets() const noexcept           { return (int) assets.size(); }

    /** Frees every source picture and kept canvas that no snapshot up to the last
        position names. */
    void releaseUnusedAssets();

private:
    struct Asset
    {
        juce::String key;
        KvRetained<KvImageRgbaBytes> image;
    };

    std::array<KvPropertySet, slotCount> slots;
    int current = -1;
    int last = -1;
    std::vector<Asset> assets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvUndo)
};
