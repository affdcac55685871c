#pragma once

#include <cstdint>
#include <functional>
#include <string>

/**
    Runs work (i) for every i in 0 .. n - 1 on several threads at once and returns when
    every call has finished. The caller works as one of the threads; the others wait
    between calls in a pool kept for the process (a call that finds the pool busy starts
    threads of its own), and every one has left the call before it returns, so nothing
    the work captured is touched after the return.

    Indices are claimed one at a time, in increasing order, from one shared atomic
    counter: a slow index never holds back more than itself. The work is called
    concurrently and must write only what belongs to its own index.

    Threads used: min (max (1, processors), n), further limited by the process-wide
    thread limit; a parallelFor called from inside the work of another runs on its
    caller alone. A thread that cannot be started is no error: the indices are shared
    among those that run. When a call of work throws, no further index is handed out,
    every thread is joined, and the first exception is rethrown on the caller. Under a
    KvCancelScope that asks to stop, the next index throws KvCancelled the same way.
*/
void parallelFor (int n, const std::function<void (int)>& work);

/**
    Limits the threads of every later parallelFor, the caller included; 0 (or less)
    means no limit. Without a call, the limit is read once from the environment
    variable VELTRA_RENDER_THREADS (a whole number; anything else means no limit).
*/
void setRenderThreadLimit (int maximumThreads) noexcept;

/** The limit in force; 0 when there is none. */
int renderThreadLimit() noexcept;

/** The processors this process may run on: its CPU affinity, cut to its cgroup's CPU quota. */
int availableProcessorCount() noexcept;

/** The number of threads, caller included, that parallelFor (n, ...) uses now on this thread. */
int parallelThreadCount (int n) noexcept;

namespace KvParallelFor
{
    /**
        The loop behind parallelFor with its thread count given: asks threadCount - 1
        other threads to take part (fewer when starting one fails) and returns how many.
    */
    int runOnThreads (int n, int threadCount, const std::function<void (int)>& work);

    /**
        The whole processors a cgroup v2 "cpu.max" text allows ("200000 100000" allows 2,
        "150000 100000" allows 2, "max 100000" no limit): 0 when it sets no limit or
        cannot be read.
    */
    int processorsFromCpuMax (const std::string& text) noexcept;

    /** The limit a VELTRA_RENDER_THREADS value gives: its whole number when it is one above 0, else 0. */
    int threadLimitFromText (const char* text) noexcept;

    /**
        Splits rows 0 .. rowCount - 1 into bands of at least defaultBandPixels pixels (of
        rowWidth each) and runs rows (first, end) for every band through parallelFor:
        small pictures stay on the caller's thread.
    */
    void forEachBand (int rowCount, int rowWidth, const std::function<void (int, int)>& rows);

    /** Pictures below this many pixels per band are not worth a thread. */
    constexpr std::int64_t defaultBandPixels = 32768;

    /** forEachBand with bands of at least minimumPixels pixels: for kernels whose bands
        carry work over from row to row. */
    void forEachBand (int rowCount, int rowWidth, std::int64_t minimumPixels, const std::function<void (int, int)>& rows);
}
