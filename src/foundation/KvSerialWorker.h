#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

/**
    One background thread that runs jobs in the order they were added.

    Unlike a framework thread pool, it never gives up on a thread after a time-out: the
    destructor drops the jobs not yet started, lets the running one finish and joins. A
    pool killed by force on a loaded machine leaves its locks behind and can take the
    process with it.
*/
class KvSerialWorker
{
public:
    /** The thread starts with the first job and is named for debuggers (15 bytes at most). */
    explicit KvSerialWorker (std::string threadName);
    ~KvSerialWorker();

    void add (std::function<void()> job);

    /** Forgets the jobs not yet started; the running one carries on. */
    void dropPending();

    /** Returns once no job is queued or running. Jobs added meanwhile are waited for too. */
    void waitUntilIdle();

    /** True while a job is queued or running. */
    bool isBusy() const;

private:
    void run();

    const std::string name;
    mutable std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void()>> jobs;
    bool running = false, quitting = false;
    std::thread thread;

    KvSerialWorker (const KvSerialWorker&) = delete;
    KvSerialWorker& operator= (const KvSerialWorker&) = delete;
};
