#pragma once

#include "foundation/KvSerialWorker.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

/**
    Decodes preset pictures off the message thread: the picture beside a preset (a ".jpg"
    of the same name) when there is one, else the JPEG inside a "VER3" preset. Decoded
    pictures are kept by path, size and date while any loader lives, so a rebuild of an
    unchanged folder decodes nothing. Each finished picture is handed over on the message thread.
*/
class PresetThumbnailLoader
{
public:
    struct Request
    {
        int index = 0;
        juce::File preset;
        juce::File sidecar;     // may not exist
    };

    /** Called on the message thread with the request's index and its picture (null when
        the preset has none). Not called after cancel() or destruction. */
    using Delivery = std::function<void (int index, const juce::Image& picture)>;

    PresetThumbnailLoader();
    ~PresetThumbnailLoader();

    /** Drops every request not yet decoded, then decodes these in order. */
    void load (std::vector<Request> requests, Delivery delivery);

    /** Drops every pending request; pictures already on their way are not delivered. */
    void cancel();

    /** Whether requests are still being decoded. */
    bool isBusy() const;

    /** The picture of one preset, read and decoded on the calling thread. */
    static juce::Image decode (const juce::File& preset, const juce::File& sidecar);

    /** The same from a preset's bytes and a sidecar's (empty when there is none). */
    static juce::Image decode (juce::InputStream& preset, juce::int64 presetSize, const juce::MemoryBlock& sidecar);

    /** The cached picture, decoding on a miss. */
    static juce::Image cachedOrDecode (const juce::File& preset, const juce::File& sidecar);

    /** Forgets every cached picture. */
    static void clearCache();

    /** Pictures above this many pixels a side are scaled down when decoded. */
    static constexpr int maxSide = 400;

private:
    struct Generation;

    KvSerialWorker pool { "Thumbnails" };
    std::shared_ptr<Generation> current;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetThumbnailLoader)
};
