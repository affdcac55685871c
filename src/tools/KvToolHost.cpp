/*
 * Keeps the one installed host in an atomic pointer, null until one is set.
 */
#include "tools/KvToolHost.h"

#include <atomic>

namespace
{
    std::atomic<KvToolHost*> installedHost { nullptr };
}

KvToolHost* KvToolHost::current() noexcept
{
    return installedHost.load();
}

void KvToolHost::setCurrent (KvToolHost* host) noexcept
{
    installedHost = host;
}
