/*
 * Holds the single installed host as a bare pointer, never deleting it.
 */
#include "layers/LayerHost.h"

namespace
{
    LayerHost* installedHost = nullptr;
}

LayerHost* LayerHost::current() noexcept
{
    return installedHost;
}

void LayerHost::setCurrent (LayerHost* host) noexcept
{
    installedHost = host;
}
