#pragma once

#include "presets/lists/GenericImageList.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

/** The name that picks a built-in shape: the item alone in "Essentials", else "Group/item". */
juce::String stampAssetName (int categoryIndex, const juce::String& itemName);

/** $XDG_CACHE_HOME (or ~/.cache), "Quor Veltra Studio", "ThumbnailCache", "Shapes-v2". */
juce::File stampThumbnailCacheFolder();

/** The cached thumbnail of a shape: md5(group + "/" + item) + "-" + md5(bytes) + ".png". Each
    version of a shape's bytes has its own file, so nothing ever has to be invalidated. */
juce::File stampThumbnailCacheFile (const juce::File& cacheFolder, const juce::String& groupName,
                                    const juce::String& itemName, const juce::MemoryBlock& bytes);

/** How a thumbnail was made. */
enum class StampThumbnailSource { none, cache, rendered };

/** The 200 x 200 thumbnail of a built-in shape from the resource pack; null when it has no
    bytes or cannot be drawn. Safe on any thread. */
juce::Image renderStampThumbnail (int categoryIndex, const juce::String& itemName, const juce::File& cacheFolder,
                                  StampThumbnailSource* source = nullptr);

/** The thumbnail of these bytes: read from the cache when a valid file is there, else drawn
    (an SVG as a white outline with grey engraving, a picture fitted whole, both on black)
    and written to the cache. */
juce::Image renderShapeThumbnail (int categoryIndex, const juce::String& itemName, const juce::MemoryBlock& bytes,
                                  const juce::File& cacheFolder, StampThumbnailSource* source = nullptr);

/**
    The shapes of one stamp category as thumbnail buttons. Thumbnails are drawn on the
    thread "Stamp thumbnails", one at a time, for the buttons in view in index order, and
    kept in memory and in the disk cache; until one arrives its button shows black.
*/
class VeltraStampImageList : public GenericImageList,
                             private juce::Thread
{
public:
    /** An empty folder means the user's cache folder. */
    explicit VeltraStampImageList (const juce::File& cacheFolder = {});
    ~VeltraStampImageList() override;

    /** Shows another category: earlier renders still fill the memory but no longer the buttons. */
    void setCategory (int categoryIndex);
    int getCategory() const noexcept                { return category; }
    int getGeneration() const noexcept              { return generation; }

    void rebuild() override;
    juce::Image itemImage (int index) override;
    void timerCallback (int timerId) override;

    /** Puts a thumbnail on the button of an item. */
    void applyThumbnail (int index, const juce::Image& thumbnail);

    /** The thumbnail kept for an asset name, or null. */
    juce::Image thumbnailFor (const juce::String& assetName) const;

    /** Thumbnails made by the thread so far, by their source (for the status and the tests). */
    int getRenderCount() const noexcept             { return renders.load(); }
    int getCacheReadCount() const noexcept          { return cacheReads.load(); }

    /** A thumbnail is being drawn, or waits for the next tick to be shown. */
    bool isBusy();

    static constexpr int tickTimer = 7801;
    static constexpr int tickMs = 25;
    static constexpr int thumbnailSize = 200;

private:
    struct Job
    {
        int category = 0, generation = 0, index = 0;
        juce::String itemName;
    };

    struct Result : Job
    {
        juce::Image image;
    };

    const juce::File cacheFolder;
    int category = 0;
    int generation = 0;
    std::vector<bool> requested;
    std::unique_ptr<Job> pendingJob;
    std::unique_ptr<Result> finished;
    bool jobInFlight = false;
    std::map<juce::String, juce::Image> thumbnails;
    juce::Image placeholder;
    juce::CriticalSection lock;
    std::atomic<int> renders { 0 }, cacheReads { 0 };

    void run() override;
    void tick();
    int buttonCount() const;
    const juce::Image& placeholderImage();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraStampImageList)
};
