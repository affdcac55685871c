/*
 * Keeps a stack of cancel scopes per thread, linked through their previous pointers with innermost
 * on top. Scopes and Carry objects put themselves on top and restore what they found, so they must
 * be destroyed in reverse order on the thread that made them.
 */
#include "foundation/KvCancelScope.h"

namespace
{
    thread_local const KvCancelScope* innermost = nullptr;
}

KvCancelScope::KvCancelScope (std::function<bool()> shouldStop)
    : predicate (std::move (shouldStop)), previous (innermost)
{
    innermost = this;
}

KvCancelScope::~KvCancelScope()
{
    innermost = previous;
}

bool KvCancelScope::asksToStop() const
{
    return predicate != nullptr && predicate();
}

bool KvCancelScope::stopRequested()
{
    return innermost != nullptr && innermost->asksToStop();
}

void KvCancelScope::checkpoint()
{
    if (stopRequested())
        throw KvCancelled();
}

const KvCancelScope* KvCancelScope::current() noexcept
{
    return innermost;
}

KvCancelScope::Carry::Carry (const KvCancelScope* scope) noexcept : previous (innermost)
{
    innermost = scope;
}

KvCancelScope::Carry::~Carry()
{
    innermost = previous;
}
