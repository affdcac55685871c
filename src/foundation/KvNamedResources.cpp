/*
 * Wraps the embedded-data lookup so that size is 0 whenever the result is null.
 */
#include "foundation/KvNamedResources.h"

#include <VeltraEmbeddedData.h>

const char* getNamedResource (const char* name, int& size)
{
    size = 0;
    if (name == nullptr || *name == 0)
        return nullptr;

    const auto* data = VeltraEmbedded::getNamedResource (name, size);
    if (data == nullptr)
        size = 0;
    return data;
}
