/*
 * Serves pictures through the image cache, so decoding or drawing is repeated only when the cache
 * no longer holds them.
 */
#include "widgets/base/KvWidgetImages.h"

#include "foundation/KvNamedResources.h"

namespace KvWidgetImages
{
juce::Image get (const char* resourceName)
{
    int size = 0;
    const char* data = getNamedResource (resourceName, size);
    if (data == nullptr || size <= 0)
        return {};
    return juce::ImageCache::getFromMemory (data, size);
}

juce::Image drawnOnce (juce::int64 key, const std::function<juce::Image()>& draw)
{
    // Keys must be unique across the whole cache, as a hit returns whatever image is stored under
    // that key.
    auto image = juce::ImageCache::getFromHashCode (key);

    if (! image.isValid())
    {
        image = draw();
        juce::ImageCache::addImageToCache (image, key);
    }

    return image;
}
}
