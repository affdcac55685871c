/*
 * Exercises a worker that runs queued jobs one after another on a thread of its own. A gate job
 * holds that thread at a known point, so the tests can drop pending jobs or destroy the worker
 * while a job is certainly running. In the tests that queue jobs, the data they use is declared
 * before the worker or outlives its destruction.
 */
#include "foundation/KvSerialWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <vector>

namespace
{
    /** A job that holds the worker until the test opens the gate. */
    struct Gate
    {
        // The job fulfils "entered" and the test fulfils "open". A promise can be set only once,
        // so a gate serves a single run of a single job.
        std::promise<void> entered, open;
        // Must be declared after "open", from which it is initialised.
        std::shared_future<void> opened { open.get_future().share() };

        std::function<void()> job()
        {
            // Captures the gate by address, so the gate has to outlive the job.
            return [this] { entered.set_value(); opened.wait(); };
        }
    };
}

TEST (KvSerialWorker, RunsJobsOneAtATimeInTheOrderAdded)
{
    // Has no lock: it relies on jobs not overlapping and on waitUntilIdle() returning only after
    // the last one.
    std::vector<int> order;
    std::atomic<int> inside { 0 }, mostInside { 0 };
    KvSerialWorker worker ("test");

    for (int i = 0; i < 50; ++i)
        worker.add ([&, i]
        {
            mostInside = std::max (mostInside.load(), ++inside);
            order.push_back (i);
            --inside;
        });

    worker.waitUntilIdle();

    ASSERT_EQ (order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ (order[(size_t) i], i);
    EXPECT_EQ (mostInside.load(), 1);
    EXPECT_FALSE (worker.isBusy());
}

TEST (KvSerialWorker, DroppingPendingJobsLetsTheRunningOneFinish)
{
    Gate gate;
    std::atomic<int> ran { 0 };
    KvSerialWorker worker ("test");

    worker.add (gate.job());
    worker.add ([&] { ++ran; });
    // Without this wait the gate's job might still be pending and would be dropped as well.
    gate.entered.get_future().wait();
    EXPECT_TRUE (worker.isBusy());

    worker.dropPending();
    EXPECT_TRUE (worker.isBusy()) << "the gate's job is still running";
    // Has to come before waitUntilIdle(), which would otherwise wait forever for the held job.
    gate.open.set_value();
    worker.waitUntilIdle();

    EXPECT_EQ (ran.load(), 0);
    worker.add ([&] { ++ran; });
    worker.waitUntilIdle();
    EXPECT_EQ (ran.load(), 1) << "the worker takes jobs again after a drop";
}

TEST (KvSerialWorker, DestructionWaitsForTheRunningJobAndDropsTheRest)
{
    Gate gate;
    std::atomic<bool> finished { false };
    auto dropped = std::make_shared<int> (0);
    // Expires only once the queued job that owns the pointer has itself been destroyed, which
    // shows that the job was discarded and not just skipped.
    std::weak_ptr<int> droppedWatch = dropped;
    std::future<void> destroyed;

    {
        auto worker = std::make_unique<KvSerialWorker> ("test");
        worker->add ([&, inner = gate.job()] { inner(); finished = true; });
        worker->add ([dropped = std::move (dropped)] { ++*dropped; });
        gate.entered.get_future().wait();

        // The destructor blocks until the gate opens, so it runs on another thread and leaves this
        // one free to open it.
        destroyed = std::async (std::launch::async, [w = std::move (worker)]() mutable { w.reset(); });
        EXPECT_EQ (destroyed.wait_for (std::chrono::milliseconds (50)), std::future_status::timeout)
            << "the destructor returned while a job was still running";
        gate.open.set_value();
        destroyed.get();
    }

    EXPECT_TRUE (finished.load());
    EXPECT_TRUE (droppedWatch.expired()) << "the dropped job and what it held are gone";
}

TEST (KvSerialWorker, AWorkerThatNeverRanJobsIsDestroyedAtOnce)
{
    KvSerialWorker worker ("test");
    EXPECT_FALSE (worker.isBusy());
    // With nothing queued this has to return instead of waiting for a first job.
    worker.waitUntilIdle();
}
