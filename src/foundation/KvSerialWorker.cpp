/*
 * Runs queued functions one at a time on a thread that the first add() starts. One mutex guards
 * the queue and flags; one condition variable wakes both the worker and callers waiting for idle,
 * hence notify_all throughout.
 */
#include "foundation/KvSerialWorker.h"

#include <pthread.h>

// Linux refuses thread names longer than 15 bytes plus the terminator.
KvSerialWorker::KvSerialWorker (std::string threadName) : name (threadName.substr (0, 15)) {}

KvSerialWorker::~KvSerialWorker()
{
    {
        std::lock_guard<std::mutex> guard (lock);
        jobs.clear();
        quitting = true;
    }

    changed.notify_all();

    if (thread.joinable())
        thread.join();
}

void KvSerialWorker::add (std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        jobs.push_back (std::move (job));

        if (! thread.joinable())
        {
            thread = std::thread ([this] { run(); });
            pthread_setname_np (thread.native_handle(), name.c_str());
        }
    }

    changed.notify_all();
}

void KvSerialWorker::dropPending()
{
    {
        std::lock_guard<std::mutex> guard (lock);
        jobs.clear();
    }

    changed.notify_all();
}

// Must not be called from a job: running stays true until that job returns.
void KvSerialWorker::waitUntilIdle()
{
    std::unique_lock<std::mutex> guard (lock);
    changed.wait (guard, [this] { return jobs.empty() && ! running; });
}

bool KvSerialWorker::isBusy() const
{
    std::lock_guard<std::mutex> guard (lock);
    return running || ! jobs.empty();
}

void KvSerialWorker::run()
{
    std::unique_lock<std::mutex> guard (lock);

    for (;;)
    {
        changed.wait (guard, [this] { return quitting || ! jobs.empty(); });

        // Waking with an empty queue means the destructor has set quitting.
        if (jobs.empty())
            return;

        auto job = std::move (jobs.front());
        jobs.pop_front();
        running = true;
        // Unlocked while the job runs, so others, and the job itself, can add more.
        guard.unlock();

        job();
        job = nullptr;    // what it captured goes before the lock is taken again

        guard.lock();
        running = false;
        changed.notify_all();
    }
}
