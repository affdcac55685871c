/*
 * Pins down how work is shared between threads: the thread count a loop gets, single delivery of
 * each index, loops inside loops, and the way an exception gets back to the caller. Tests that
 * need a certain number of threads pass it to runOnThreads, while parallelFor and
 * parallelThreadCount are measured against availableProcessorCount so that the expectations hold
 * on machines of different sizes. The limit set by setRenderThreadLimit is shared state that
 * outlasts a call, so tests that change it rely on the fixture. The remaining tests feed text to
 * the quota and limit parsers and check how rows are cut into bands.
 */
#include "foundation/KvParallelFor.h"

#include "support/ScopedThreadLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
    /** Each test starts with no thread limit and leaves the limit as it found it. */
    class KvParallelForTest : public ::testing::Test
    {
    protected:
        // GoogleTest builds a new fixture object for each test, so this member brackets the test
        // body even when an ASSERT leaves it early.
        VeltraTest::ScopedThreadLimit threadLimit;
    };

    /** How often each index was handed to the work. */
    std::vector<int> callsPerIndex (int n, int threads)
    {
        // std::atomic can be neither copied nor moved, so the counters live in an array that never
        // grows. n must not be negative, as the cast would turn it into a huge length.
        std::unique_ptr<std::atomic<int>[]> counts (new std::atomic<int>[(size_t) n]);

        for (int i = 0; i < n; ++i)
            counts[(size_t) i] = 0;

        // With a plain int, an index handed out twice at the same moment would be a data race and
        // could lose the very duplicate the callers look for.
        KvParallelFor::runOnThreads (n, threads, [&] (int i) { counts[(size_t) i]++; });

        std::vector<int> result;

        for (int i = 0; i < n; ++i)
            result.push_back (counts[(size_t) i].load());

        return result;
    }

    // Carries the index as a number, so a handler can tell which call threw. Catching it as
    // Failure also shows that the exception kept its own type on the way between threads.
    struct Failure : std::runtime_error
    {
        explicit Failure (int indexToName) : std::runtime_error ("failed at " + std::to_string (indexToName)), index (indexToName) {}
        int index;
    };
}

// INT_MIN is among the inputs because arithmetic such as n - 1 overflows there.
TEST_F (KvParallelForTest, NoIndicesNeverCallTheWork)
{
    for (const int n : { 0, -1, INT_MIN })
    {
        int calls = 0;
        parallelFor (n, [&] (int) { ++calls; });
        EXPECT_EQ (0, KvParallelFor::runOnThreads (n, 8, [&] (int) { ++calls; })) << n;
        EXPECT_EQ (0, calls) << n;
        EXPECT_EQ (0, parallelThreadCount (n)) << n;
    }
}

TEST_F (KvParallelForTest, OneIndexRunsOnTheCallerWithoutThreads)
{
    std::vector<std::thread::id> seen;
    std::vector<int> indices;

    // The return value counts started threads without the caller, so one index gives 0 although 8
    // threads were allowed. The vectors have no lock, which works only while both calls stay on
    // this thread.
    EXPECT_EQ (0, KvParallelFor::runOnThreads (1, 8, [&] (int i) { seen.push_back (std::this_thread::get_id()); indices.push_back (i); }));
    parallelFor (1, [&] (int i) { seen.push_back (std::this_thread::get_id()); indices.push_back (i); });

    EXPECT_EQ ((std::vector<int> { 0, 0 }), indices);
    ASSERT_EQ (2u, seen.size());
    EXPECT_EQ (std::this_thread::get_id(), seen[0]);
    EXPECT_EQ (std::this_thread::get_id(), seen[1]);
    EXPECT_EQ (1, parallelThreadCount (1));
}

TEST_F (KvParallelForTest, ALimitOfOneRunsEveryIndexInOrderOnTheCaller)
{
    setRenderThreadLimit (1);
    ASSERT_EQ (1, parallelThreadCount (1000));

    std::vector<int> order;
    std::vector<std::thread::id> threads;
    // Keeps the vectors intact if the work does reach other threads, so the test then fails with a
    // readable message instead of corrupting memory.
    std::mutex lock;

    parallelFor (1000, [&] (int i)
    {
        std::lock_guard<std::mutex> guard (lock);
        order.push_back (i);
        threads.push_back (std::this_thread::get_id());
    });

    ASSERT_EQ (1000u, order.size());
    EXPECT_EQ ((size_t) 1000, (size_t) std::count (threads.begin(), threads.end(), std::this_thread::get_id()));
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (i, order[(size_t) i]);

    std::vector<int> alone;
    KvParallelFor::runOnThreads (5, 1, [&] (int i) { alone.push_back (i); });
    EXPECT_EQ ((std::vector<int> { 0, 1, 2, 3, 4 }), alone);
}

TEST_F (KvParallelForTest, ThreadCountFollowsProcessorsIndicesAndLimit)
{
    const auto processors = availableProcessorCount();
    ASSERT_GE (processors, 1);

    // The standard lets hardware_concurrency return 0 when the number is not known, and then there
    // is no upper bound to compare with.
    if (std::thread::hardware_concurrency() > 0)
        EXPECT_LE (processors, (int) std::thread::hardware_concurrency());

    struct Case { int limit, n, expected; };
    // The result is the smallest of the indices, the processors and a limit above zero. With 8
    // processors, limit 2 and 1000 indices give 2, limit 3 and 2 indices give 2, and limit 1000
    // still gives 8.
    const Case cases[] = {
        { 0, 1, 1 },
        { 0, 2, std::min (2, processors) },
        { 0, 1000, processors },
        { 0, INT_MAX, processors },
        { 1, 1000, 1 },
        { 2, 1000, std::min (2, processors) },
        { 3, 2, std::min (2, processors) },
        { 1000, 1000, processors },
        { -5, 1000, processors },       // a negative limit means none
    };

    for (const auto& c : cases)
    {
        setRenderThreadLimit (c.limit);
        EXPECT_EQ (c.expected, parallelThreadCount (c.n)) << "limit " << c.limit << ", n " << c.n;
    }
}

TEST_F (KvParallelForTest, ALoopInsideALoopStaysOnItsThread)
{
    const auto outer = std::min (4, availableProcessorCount());
    std::mutex lock;
    std::vector<int> innerCounts;
    bool innerOffThread = false;

    parallelFor (outer, [&] (int)
    {
        const auto self = std::this_thread::get_id();
        // These two are plain variables of one outer call. They need no lock as long as the inner
        // loop stays on the thread that runs that call.
        int calls = 0;
        bool offThread = false;

        parallelFor (50, [&] (int) { ++calls; offThread = offThread || std::this_thread::get_id() != self; });

        // Taken only after the inner loop, so that outer calls can run their inner loops at the
        // same time.
        std::lock_guard<std::mutex> guard (lock);
        innerCounts.push_back (parallelThreadCount (50));
        innerCounts.push_back (calls);
        innerOffThread = innerOffThread || offThread;
    });

    EXPECT_FALSE (innerOffThread);
    // Entries come in pairs pushed under one lock: the thread count seen inside the outer loop,
    // then the number of inner calls.
    for (size_t i = 0; i < innerCounts.size(); i += 2)
    {
        EXPECT_EQ (1, innerCounts[i]);
        EXPECT_EQ (50, innerCounts[i + 1]);
    }

    // Once the outer loop is over, the caller's loops use every processor again.
    EXPECT_EQ (std::min (50, availableProcessorCount()), parallelThreadCount (50));
}

TEST_F (KvParallelForTest, FewerIndicesThanThreadsStartOneThreadLessThanIndices)
{
    for (const int n : { 2, 3, 5 })
    {
        // Every call waits until all n calls run at once: that needs the caller and n - 1 threads.
        std::mutex lock;
        std::condition_variable arrived;
        int inside = 0;
        bool allMet = true;
        std::set<std::thread::id> threads;

        // With n = 5 the caller blocks inside one call, so the other four need a thread each and 4
        // is returned, however many of the 64 were allowed.
        const auto started = KvParallelFor::runOnThreads (n, 64, [&] (int)
        {
            std::unique_lock<std::mutex> guard (lock);
            threads.insert (std::this_thread::get_id());
            ++inside;
            // Each waiting call checks the count again when woken. The count never falls, so a
            // late waker still finds the condition true.
            arrived.notify_all();

            // The wait only guards against a hang when threads are missing.
            if (! arrived.wait_for (guard, std::chrono::seconds (60), [&] { return inside >= n; }))
                allMet = false;
        });

        EXPECT_EQ (n - 1, started) << n;
        EXPECT_TRUE (allMet) << n;
        EXPECT_EQ ((size_t) n, threads.size()) << n;
    }
}

TEST_F (KvParallelForTest, EveryIndexRunsExactlyOnceOnAnyNumberOfThreads)
{
    for (const int threads : { 1, 2, 8, 64 })
        for (const int n : { 1, 2, 7, 1000, 100000 })
        {
            const auto calls = callsPerIndex (n, threads);
            // Wrong indices are summed up so that a broken run reports one failure instead of up
            // to 100000.
            int wrong = 0;

            for (const auto c : calls)
                wrong += c != 1 ? 1 : 0;

            EXPECT_EQ (0, wrong) << n << " indices on " << threads << " threads";
        }
}

TEST_F (KvParallelForTest, AThrowReachesTheCallerAfterEveryThreadHasJoined)
{
    std::atomic<int> calls { 0 }, running { 0 };

    try
    {
        KvParallelFor::runOnThreads (1000, 8, [&] (int i)
        {
            running++;
            calls++;

            if (i == 17)
            {
                // Must come before the throw, which skips the decrement at the end. Otherwise
                // running would stay at 1 and the check for joined threads would fail.
                running--;
                throw Failure (17);
            }

            // Slows the calls down so that index 17 fails long before the last indices are due:
            // 1000 calls of 1 ms on 8 threads take about 125 ms.
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
            running--;
        });

        FAIL() << "the failure did not reach the caller";
    }
    catch (const Failure& failure)
    {
        EXPECT_EQ (17, failure.index);
        EXPECT_STREQ ("failed at 17", failure.what());
    }

    // Joined: no call is still running, and none starts later.
    EXPECT_EQ (0, running.load());
    const auto callsAtReturn = calls.load();
    // Gives a thread that was left behind time to make another call and change the count.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_EQ (callsAtReturn, calls.load());

    // No more indices were handed out once index 17 failed.
    EXPECT_LT (callsAtReturn, 1000);
    // Indices are handed out in ascending order, so 0 to 17 were taken by the time 17 threw, which
    // makes at least 18 calls.
    EXPECT_GE (callsAtReturn, 18);
}

TEST_F (KvParallelForTest, OnlyOneOfManyFailuresIsRethrown)
{
    for (const int threads : { 1, 8 })
    {
        std::atomic<int> calls { 0 };

        try
        {
            KvParallelFor::runOnThreads (500, threads, [&] (int i)
            {
                calls++;

                if (i >= 5)
                    throw Failure (i);
            });

            FAIL() << "no failure reached the caller";
        }
        catch (const Failure& failure)
        {
            // On 8 threads timing decides which failure is kept, so only the lower bound can be
            // checked.
            EXPECT_GE (failure.index, 5);

            // On the caller alone the indices run in order, so the first failure is index 5.
            if (threads == 1)
            {
                EXPECT_EQ (5, failure.index);
                // Indices 0 to 4 pass and 5 throws, which makes six calls and none after the
                // throw.
                EXPECT_EQ (6, calls.load());
            }
        }
    }
}

TEST_F (KvParallelForTest, CpuQuotaTextGivesWholeProcessors)
{
    struct Case { const char* text; int expected; };
    // The text is a quota and a period, and the result is their quotient rounded up: 150000 /
    // 100000 = 1.5 gives 2. Zero means no limit or unusable text. A quota too large for 64 bits
    // counts as unusable, while one that fits but gives too many processors is held at INT_MAX.
    const Case cases[] = {
        { "max 100000\n", 0 },
        { "200000 100000\n", 2 },
        { "150000 100000", 2 },
        { "100000 100000", 1 },
        { "100001 100000", 2 },
        { "50000 100000", 1 },
        { "1 100000", 1 },
        { "", 0 },
        { "garbage", 0 },
        { "200000", 0 },
        { "-200000 100000", 0 },
        { "0 100000", 0 },
        { "200000 0", 0 },
        { "200000 -5", 0 },
        { "20x 100000", 0 },
        { "99999999999999999999999 100000", 0 },
        { "9223372036854775807 1", INT_MAX },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.expected, KvParallelFor::processorsFromCpuMax (c.text)) << '"' << c.text << '"';
}

TEST_F (KvParallelForTest, ThreadLimitTextIsAWholeNumberAboveZero)
{
    struct Case { const char* text; int expected; };
    // Leading blanks are accepted but trailing characters are not. A number above INT_MAX gives 0
    // rather than being held at the maximum, unlike the processor count from a quota.
    const Case cases[] = {
        { nullptr, 0 }, { "", 0 }, { "4", 4 }, { "1", 1 }, { "0", 0 }, { "-2", 0 }, { "4x", 0 },
        { " 4", 4 }, { "2147483647", INT_MAX }, { "2147483648", 0 }, { "99999999999999999999", 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.expected, KvParallelFor::threadLimitFromText (c.text)) << (c.text != nullptr ? c.text : "(none)");
}

TEST_F (KvParallelForTest, BandsCoverEveryRowOnceAndInOrder)
{
    struct Case { int rows, width; bool onCaller; };
    // 100 x 100 is small enough to stay on the caller, and a single row cannot be split however
    // wide it is. A false onCaller demands nothing, since a machine with one processor would also
    // run those cases on the caller.
    const Case cases[] = {
        { 0, 100, true }, { 100, 0, true }, { 1, 1, true }, { 100, 100, true },
        { 1, 1000000, true }, { 3000, 4000, false }, { 257, 1031, false },
    };

    for (const auto& c : cases)
    {
        std::mutex lock;
        std::vector<int> covered ((size_t) std::max (c.rows, 0), 0);
        bool offCaller = false;
        bool badBand = false;
        const auto caller = std::this_thread::get_id();

        KvParallelFor::forEachBand (c.rows, c.width, [&] (int first, int end)
        {
            std::lock_guard<std::mutex> guard (lock);
            // A band is half open, from first up to but not including end, and must hold at least
            // one row.
            badBand = badBand || first >= end || first < 0 || end > c.rows;
            offCaller = offCaller || std::this_thread::get_id() != caller;

            // Once a bad band has been seen nothing more is counted, so wrong bounds cannot write
            // outside the vector.
            for (int y = first; y < end && ! badBand; ++y)
                covered[(size_t) y]++;
        });

        EXPECT_FALSE (badBand) << c.rows << " x " << c.width;

        if (c.width > 0)
            for (int y = 0; y < c.rows; ++y)
                ASSERT_EQ (1, covered[(size_t) y]) << "row " << y << " of " << c.rows << " x " << c.width;

        if (c.onCaller)
            EXPECT_FALSE (offCaller) << c.rows << " x " << c.width;
    }
}
