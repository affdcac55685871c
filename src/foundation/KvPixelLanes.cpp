/*
 * Decides whether 32-byte vector loops may run: the processor must support AVX2 and the
 * process-wide switch must be on.
 */
#include "foundation/KvPixelLanes.h"

#include <atomic>

namespace
{
    std::atomic<bool> wideAllowed { true };

    bool processorHasWideLanes() noexcept
    {
       #if defined (__x86_64__) && defined (__GNUC__)
        return __builtin_cpu_supports ("avx2");
       #else
        return false;
       #endif
    }
}

namespace KvPixelLanes
{
    bool useWide() noexcept
    {
        // Asked once; later calls only read the switch.
        static const bool available = processorHasWideLanes();
        return available && wideAllowed.load (std::memory_order_relaxed);
    }

    void allowWide (bool allowed) noexcept
    {
        wideAllowed = allowed;
    }
}
