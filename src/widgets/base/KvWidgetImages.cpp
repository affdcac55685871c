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
}
