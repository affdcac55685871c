#include "foundation/KvParallelFor.h"

#include "foundation/KvCancelScope.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#if defined (__linux__)
 #include <sched.h>
#endif

namespace
{
    std::atomic<int>& threadLimit() noexcept
    {
        static std::atomic<int> limit { KvParallelFor::threadLimitFromText (std::getenv ("VELTRA_RENDER_THREADS")) };
        return limit;
    }

    int affinityProcessors() noexcept
    {
       #if defined (__linux__)
        // A set of 1024 CPUs covers nearly every machine; larger ones need a bigger set.
        for (int cpus = 1024; cpus <= 1024 * 64; cpus *= 4)
        {
            auto* set = CPU_ALLOC ((size_t) cpus);

            if (set == nullptr)
                break;

            const auto size = CPU_ALLOC_SIZE ((size_t) cpus);
            CPU_ZERO_S (size, set);
            const auto status = sched_getaffinity (0, size, set);
            const auto count = status == 0 ? CPU_COUNT_S (size, set) : 0;
            const auto error = errno;
            CPU_FREE (set);

            if (status == 0)
                return count;

            if (error != EINVAL)
                break;
        }
       #endif

        return juce::SystemStats::getNumCpus();
    }

    std::string readSmallFile (const std::string& path)
    {
        std::ifstream in (path);
        std::ostringstream text;
        text << in.rdbuf();
        return in ? text.str() : std::string();
    }

    /** The tightest CPU quota of this process's cgroup and its parents; 0 when there is none. */
    int quotaProcessors()
    {
        int tightest = 0;

        auto consider = [&tightest] (const std::string& folder)
        {
            const auto limit = KvParallelFor::processorsFromCpuMax (readSmallFile (folder + "/cpu.max"));

            if (limit > 0 && (tightest == 0 || limit < tightest))
                tightest = limit;
        };

        consider ("/sys/fs/cgroup");

        // Outside a cgroup namespace the process's own group lies below the mount point.
        std::istringstream groups (readSmallFile ("/proc/self/cgroup"));

        for (std::string line; std::getline (groups, line);)
        {
            if (line.rfind ("0::/", 0) != 0)
                continue;

            auto path = line.substr (3);

            while (path.size() > 1 && path.find ("..") == std::string::npos)
            {
                consider ("/sys/fs/cgroup" + path);
                path = path.substr (0, path.find_last_of ('/'));
            }
        }

        return tightest;
    }

    int countProcessors() noexcept
    {
        int processors = affinityProcessors();

        try
        {
            const auto quota = quotaProcessors();

            if (quota > 0)
                processors = std::min (processors, quota);
        }
        catch (...) {}      // an unreadable quota leaves the affinity count

        return std::max (1, processors);
    }

    /** Set on every thread while it runs the indices of a loop. */
    thread_local bool insideLoop = false;

    /** Marks the current thread as running a loop for as long as it lives. */
    struct LoopMark
    {
        LoopMark() noexcept : previous (insideLoop)    { insideLoop = true; }
        ~LoopMark()                                    { insideLoop = previous; }
        const bool previous;
    };

    /** What the threads of one call share: it lives on the caller's stack. */
    struct SharedLoop
    {
        SharedLoop (int count, const std::function<void (int)>& workToRun)
            : n (count), work (workToRun), cancel (KvCancelScope::current()) {}

        void run() noexcept
        {
            const LoopMark mark;
            const KvCancelScope::Carry carried (cancel);

            // A 64-bit counter: claims past the end by every thread can never wrap round.
            for (auto i = next.fetch_add (1); i < n && ! failed.load(); i = next.fetch_add (1))
            {
                try
                {
                    if (cancel != nullptr && cancel->asksToStop())
                        throw KvCancelled();

                    work ((int) i);
                }
                catch (...)
                {
                    fail (std::current_exception());
                }
            }
        }

        void fail (std::exception_ptr exception) noexcept
        {
            std::lock_guard<std::mutex> lock (firstErrorLock);

            if (firstError == nullptr)
                firstError = exception;

            failed = true;
        }

        const std::int64_t n;
        const std::function<void (int)>& work;
        const KvCancelScope* const cancel;
        std::atomic<std::int64_t> next { 0 };
        std::atomic<bool> failed { false };
        std::mutex firstErrorLock;
        std::exception_ptr firstError;
    };

    /**
        Threads kept waiting between loops, so that a loop over a picture does not pay for
        starting and joining threads each time. One loop uses them at a time; a loop that
        finds them busy starts threads of its own. The pool lives as long as the process.
    */
    class WorkerPool
    {
    public:
        /** Runs the loop on the caller and up to extra waiting threads, and returns once
            every thread that took part has left it; false when the pool is busy. */
        bool run (SharedLoop& loop, int extra, int& offered)
        {
            std::unique_lock<std::mutex> use (inUse, std::try_to_lock);

            if (! use.owns_lock())
                return false;

            grow (extra);

            {
                const std::lock_guard<std::mutex> guard (lock);
                job = &loop;
                offered = wanted = std::min (extra, (int) workers.size());
                claimed = 0;
                ++generation;
            }

            wake.notify_all();
            loop.run();

            std::unique_lock<std::mutex> guard (lock);
            wanted = claimed;       // threads that have not woken yet stay out of it
            finished.wait (guard, [this] { return busy == 0; });
            job = nullptr;
            return true;
        }

    private:
        std::mutex inUse, lock;
        std::condition_variable wake, finished;
        std::vector<std::thread> workers;     // never joined: they wait until the process ends
        SharedLoop* job = nullptr;
        std::uint64_t generation = 0;
        int wanted = 0, claimed = 0, busy = 0;

        void grow (int count)
        {
            try
            {
                while ((int) workers.size() < count)
                    workers.emplace_back ([this] { serve(); });
            }
            catch (const std::system_error&) {}     // fewer threads share the work
            catch (const std::bad_alloc&) {}
        }

        void serve() noexcept
        {
            std::uint64_t seen = 0;
            std::unique_lock<std::mutex> guard (lock);

            for (;;)
            {
                wake.wait (guard, [&] { return generation != seen; });
                seen = generation;

                if (job == nullptr || claimed >= wanted)
                    continue;

                ++claimed;
                ++busy;
                auto* loop = job;
                guard.unlock();
                loop->run();
                guard.lock();

                if (--busy == 0)
                    finished.notify_all();
            }
        }
    };

    WorkerPool& workerPool()
    {
        static auto* pool = new WorkerPool();     // left to the end of the process, threads and all
        return *pool;
    }
}

//==============================================================================
void parallelFor (int n, const std::function<void (int)>& work)
{
    KvParallelFor::runOnThreads (n, parallelThreadCount (n), work);
}

void setRenderThreadLimit (int maximumThreads) noexcept
{
    threadLimit() = std::max (0, maximumThreads);
}

int renderThreadLimit() noexcept
{
    return threadLimit().load();
}

int availableProcessorCount() noexcept
{
    static const int processors = countProcessors();
    return processors;
}

int parallelThreadCount (int n) noexcept
{
    if (n <= 0)
        return 0;

    // A loop inside a loop's work stays on its thread: the outer loop already keeps
    // every processor busy, and threads of threads would multiply.
    if (insideLoop)
        return 1;

    auto count = std::min (availableProcessorCount(), n);
    const auto limit = renderThreadLimit();

    if (limit > 0)
        count = std::min (count, limit);

    return std::max (1, count);
}

namespace KvParallelFor
{
int runOnThreads (int n, int threadCount, const std::function<void (int)>& work)
{
    if (n <= 0)
        return 0;

    SharedLoop loop (n, work);
    std::vector<std::thread> threads;
    const auto extra = std::max (0, std::min (threadCount, n) - 1);

    if (extra > 0)
    {
        int offered = 0;

        if (workerPool().run (loop, extra, offered))
        {
            if (loop.firstError != nullptr)
                std::rethrow_exception (loop.firstError);

            return offered;
        }
    }

    try
    {
        threads.reserve ((size_t) extra);

        for (int i = 0; i < extra; ++i)
            threads.emplace_back ([&loop] { loop.run(); });
    }
    catch (const std::system_error&) {}     // fewer threads share the work
    catch (const std::bad_alloc&) {}

    loop.run();

    for (auto& thread : threads)
        thread.join();

    if (loop.firstError != nullptr)
        std::rethrow_exception (loop.firstError);

    return (int) threads.size();
}

int processorsFromCpuMax (const std::string& text) noexcept
{
    std::istringstream in (text);
    std::string quotaText;
    long long period = 0;

    if (! (in >> quotaText >> period) || quotaText == "max" || period <= 0)
        return 0;

    char* end = nullptr;
    errno = 0;
    const auto quota = std::strtoll (quotaText.c_str(), &end, 10);

    if (errno != 0 || end == quotaText.c_str() || *end != 0 || quota <= 0)
        return 0;

    // A share of a processor still needs a thread of its own.
    const auto whole = quota / period + (quota % period != 0 ? 1 : 0);
    return (int) std::min<long long> (whole, INT_MAX);
}

int threadLimitFromText (const char* text) noexcept
{
    if (text == nullptr || *text == 0)
        return 0;

    char* end = nullptr;
    errno = 0;
    const auto value = std::strtol (text, &end, 10);

    if (errno != 0 || end == text || *end != 0 || value <= 0 || value > INT_MAX)
        return 0;

    return (int) value;
}

void forEachBand (int rowCount, int rowWidth, const std::function<void (int, int)>& rows)
{
    forEachBand (rowCount, rowWidth, defaultBandPixels, rows);
}

void forEachBand (int rowCount, int rowWidth, std::int64_t minimumPixels, const std::function<void (int, int)>& rows)
{
    if (rowCount <= 0 || rowWidth <= 0)
        return;

    const auto pixels = (std::int64_t) rowCount * rowWidth;
    const auto bands = (int) std::max<std::int64_t> (1, std::min<std::int64_t> (rowCount, pixels / std::max<std::int64_t> (1, minimumPixels)));

    if (bands == 1)
    {
        rows (0, rowCount);
        return;
    }

    parallelFor (bands, [&] (int band)
    {
        const auto first = (int) ((std::int64_t) band * rowCount / bands);
        const auto end = (int) ((std::int64_t) (band + 1) * rowCount / bands);
        rows (first, end);
    });
}
}
