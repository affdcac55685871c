/*
 * Counts references atomically and deletes the object with the last one.
 */
#include "foundation/KvSmartPtr.h"

KvSmartPtr::~KvSmartPtr() = default;

void KvSmartPtr::retain() noexcept
{
    referenceCount.fetch_add (1, std::memory_order_relaxed);
}

void KvSmartPtr::release() noexcept
{
    // The ordering makes other holders' earlier writes visible before deletion.
    if (referenceCount.fetch_sub (1, std::memory_order_acq_rel) == 1)
        delete this;
}

int KvSmartPtr::getReferenceCount() const noexcept
{
    return referenceCount.load (std::memory_order_relaxed);
}
