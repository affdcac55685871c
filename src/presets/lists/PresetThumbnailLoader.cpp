/*
 * Turns presets into small pictures on a worker thread and hands them to a callback on the message
 * thread. A load call wraps its callback in a shared generation; its jobs look in a process-wide
 * cache, decode on a miss and post the result, checking the generation's cancelled flag between
 * these steps. The loaders share the cache, which is guarded by a mutex and emptied with the last
 * of them.
 */
#include "presets/lists/PresetThumbnailLoader.h"

#include "foundation/KvImageDecoding.h"
#include "presets/PresetFile.h"

#include <atomic>
#include <list>
#include <map>
#include <mutex>

namespace
{
    constexpr juce::int64 maxSidecarBytes = 32 * 1024 * 1024;
    constexpr size_t maxCachedPictures = 1024;

    juce::Image decodeBytes (const void* data, size_t size)
    {
        if (data == nullptr || size == 0)
            return {};

        auto picture = KvImageDecoding::imageFromUntrustedBytes (data, size);

        if (picture.isValid() && juce::jmax (picture.getWidth(), picture.getHeight()) > PresetThumbnailLoader::maxSide)
        {
            // Both sides shrink by one factor so that the longer becomes maxSide: 1600 x 900 gives
            // 0.25 and 400 x 225. A thin 4000 x 3 would round to 400 x 0, hence the lower limit of
            // one pixel.
            const double scale = (double) PresetThumbnailLoader::maxSide / juce::jmax (picture.getWidth(), picture.getHeight());
            picture = picture.rescaled (juce::jmax (1, juce::roundToInt (picture.getWidth() * scale)),
                                        juce::jmax (1, juce::roundToInt (picture.getHeight() * scale)),
                                        juce::Graphics::mediumResamplingQuality);
        }

        return picture;
    }

    // Pictures by path, size and modification time, least recently used dropped first.
    struct Cache
    {
        std::mutex lock;
        std::list<juce::String> order;
        std::map<juce::String, std::pair<juce::Image, std::list<juce::String>::iterator>> pictures;

        static juce::String keyFor (const juce::File& preset, const juce::File& sidecar)
        {
            // The key follows the file the picture is expected from, so adding, resaving or
            // removing a sidecar leads to a different key and a fresh lookup.
            const auto& source = sidecar.existsAsFile() ? sidecar : preset;
            return source.getFullPathName() + "|" + juce::String (source.getSize())
                 + "|" + juce::String (source.getLastModificationTime().toMilliseconds());
        }

        bool find (const juce::String& key, juce::Image& picture)
        {
            std::lock_guard<std::mutex> guard (lock);
            auto found = pictures.find (key);

            if (found == pictures.end())
                return false;

            // Moving the list node keeps the iterator stored in the map valid, so nothing there
            // needs updating.
            order.splice (order.begin(), order, found->second.second);
            picture = found->second.first;
            return true;
        }

        void store (const juce::String& key, const juce::Image& picture)
        {
            std::lock_guard<std::mutex> guard (lock);

            // Two threads may miss and decode the same key; the first picture stored stays, and
            // order keeps one entry per key.
            if (pictures.count (key) != 0)
                return;

            order.push_front (key);
            pictures[key] = { picture, order.begin() };

            while (pictures.size() > maxCachedPictures)
            {
                // The map entry goes first because its key is read from the list's last node,
                // which pop_back destroys.
                pictures.erase (order.back());
                order.pop_back();
            }
        }

        void clear()
        {
            std::lock_guard<std::mutex> guard (lock);
            pictures.clear();
            order.clear();
        }
    };

    Cache& cache()
    {
        static Cache instance;
        return instance;
    }

    // The pictures go with the last loader, before the framework's shutdown checks for leaks.
    std::atomic<int> liveLoaders { 0 };
}

struct PresetThumbnailLoader::Generation
{
    std::atomic<bool> cancelled { false };
    Delivery delivery;
};

PresetThumbnailLoader::PresetThumbnailLoader()
{
    ++liveLoaders;
}

PresetThumbnailLoader::~PresetThumbnailLoader()
{
    cancel();
    // A job already running may still store a picture, so the worker has to be idle before the
    // cache is emptied.
    pool.waitUntilIdle();

    if (--liveLoaders == 0)
        clearCache();
}

void PresetThumbnailLoader::cancel()
{
    if (current != nullptr)
        current->cancelled = true;

    current.reset();
    pool.dropPending();
}

bool PresetThumbnailLoader::isBusy() const
{
    return pool.isBusy();
}

void PresetThumbnailLoader::load (std::vector<Request> requests, Delivery delivery)
{
    cancel();

    auto generation = std::make_shared<Generation>();
    generation->delivery = std::move (delivery);
    current = generation;

    for (auto& request : requests)
    {
        // Jobs hold the generation and a copy of their request, not the loader, so a queued
        // delivery can outlive the loader and then finds the flag set.
        pool.add ([generation, request]
        {
            if (generation->cancelled)
                return;

            auto picture = cachedOrDecode (request.preset, request.sidecar);

            if (generation->cancelled)
                return;

            juce::MessageManager::callAsync ([generation, index = request.index, picture]
            {
                if (! generation->cancelled && generation->delivery)
                    generation->delivery (index, picture);
            });
        });
    }
}

juce::Image PresetThumbnailLoader::decode (const juce::File& preset, const juce::File& sidecar)
{
    juce::MemoryBlock sidecarBytes;

    if (sidecar.existsAsFile() && sidecar.getSize() <= maxSidecarBytes)
        sidecar.loadFileAsData (sidecarBytes);

    juce::FileInputStream input (preset);

    if (! input.openedOk())
        return decodeBytes (sidecarBytes.getData(), sidecarBytes.getSize());

    return decode (input, input.getTotalLength(), sidecarBytes);
}

juce::Image PresetThumbnailLoader::decode (juce::InputStream& preset, juce::int64 presetSize, const juce::MemoryBlock& sidecar)
{
    // A sidecar that fails to decode falls through to the embedded picture just like a missing
    // one.
    if (auto picture = decodeBytes (sidecar.getData(), sidecar.getSize()); picture.isValid())
        return picture;

    const auto jpeg = PresetFile::readPicture (preset, presetSize);
    return decodeBytes (jpeg.getData(), jpeg.getSize());
}

juce::Image PresetThumbnailLoader::cachedOrDecode (const juce::File& preset, const juce::File& sidecar)
{
    // Taken before decoding: if the file changes meanwhile, the picture lands under the old key
    // and the next lookup uses another.
    const auto key = Cache::keyFor (preset, sidecar);
    juce::Image picture;

    if (cache().find (key, picture))
        return picture;

    picture = decode (preset, sidecar);
    // A null result is stored too, so a preset without a picture is not read again until its key
    // changes or its entry is dropped.
    cache().store (key, picture);
    return picture;
}

void PresetThumbnailLoader::clearCache()
{
    cache().clear();
}
