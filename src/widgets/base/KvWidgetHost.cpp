/*
 * Keeps the installed host in one atomic pointer, null until setCurrent is first given one.
 */
#include "widgets/base/KvWidgetHost.h"

#include <atomic>

namespace
{
    std::atomic<KvWidgetHost*> installedHost { nullptr };
}

KvWidgetHost* KvWidgetHost::current() noexcept
{
    return installedHost.load();
}

void KvWidgetHost::setCurrent (KvWidgetHost* host) noexcept
{
    installedHost.store (host);
}
