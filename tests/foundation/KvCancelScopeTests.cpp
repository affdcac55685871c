#include "foundation/KvCancelScope.h"
#include "foundation/KvParallelFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

TEST (KvCancelScope, ALoopUnderAScopeThatAsksToStopHandsOutNoFurtherIndexAndThrowsCancelled)
{
    // The stop is raised by the index it names: no index after the loop has seen it may run,
    // beyond the ones other threads had already claimed.
    struct Case { int stopAt; };
    const Case cases[] = { { 0 }, { 1 }, { 499 } };

    for (const auto& c : cases)
    {
        std::atomic<bool> stop { false };
        std::atomic<int> ran { 0 }, ranAfterStop { 0 }, asks { 0 };
        const KvCancelScope scope ([&] { ++asks; return stop.load(); });

        bool cancelled = false;
        try
        {
            parallelFor (500, [&] (int i)
            {
                ++ran;
                if (stop.load())
                    ++ranAfterStop;
                if (i == c.stopAt)
                    stop = true;
            });
        }
        catch (const KvCancelled&)
        {
            cancelled = true;
        }

        // Only a stop raised by the last index to run leaves nothing to refuse.
        EXPECT_TRUE (cancelled || ran.load() == 500) << c.stopAt;
        EXPECT_GT (asks.load(), 0);
        // Each thread finishes at most the index it holds once the stop is seen. Counted
        // from the stop itself: on a busy machine the thread holding stopAt may run late,
        // while the others go on through indices handed out before it.
        EXPECT_LE (ranAfterStop.load(), availableProcessorCount()) << c.stopAt;
    }
}

TEST (KvCancelScope, NestedWorkAndCheckpointsOnTheLoopsThreadsSeeTheCallersScope)
{
    std::atomic<bool> stop { false };
    const KvCancelScope scope ([&] { return stop.load(); });
    std::atomic<int> checkpointsThrown { 0 };

    const auto work = [&] (int i)
    {
        EXPECT_NE (KvCancelScope::current(), nullptr);

        if (i == 3)
            stop = true;

        try
        {
            KvCancelScope::checkpoint();
        }
        catch (const KvCancelled&)
        {
            ++checkpointsThrown;
            throw;
        }
    };

    EXPECT_THROW (parallelFor (64, work), KvCancelled);

    EXPECT_GE (checkpointsThrown.load(), 1);
}

TEST (KvCancelScope, WithoutAScopeOrAfterItLoopsRunWholeAndScopesNest)
{
    EXPECT_EQ (KvCancelScope::current(), nullptr);
    EXPECT_FALSE (KvCancelScope::stopRequested());
    EXPECT_NO_THROW (KvCancelScope::checkpoint());

    {
        const KvCancelScope outer ([] { return true; });
        EXPECT_TRUE (KvCancelScope::stopRequested());

        {
            // The innermost scope counts: work inside a stopped one may still be asked to go on.
            const KvCancelScope inner ([] { return false; });
            std::atomic<int> ran { 0 };
            parallelFor (100, [&] (int) { ++ran; });
            EXPECT_EQ (ran.load(), 100);
        }

        EXPECT_THROW (parallelFor (10, [] (int) {}), KvCancelled);
    }

    EXPECT_EQ (KvCancelScope::current(), nullptr);
    std::atomic<int> ran { 0 };
    parallelFor (100, [&] (int) { ++ran; });
    EXPECT_EQ (ran.load(), 100);

    // A predicate that throws fails the loop with its own exception, as work that throws does.
    const KvCancelScope failing ([]() -> bool { throw std::runtime_error ("out of memory"); });
    EXPECT_THROW (parallelFor (10, [] (int) {}), std::runtime_error);
}
