#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <semaphore.h>
#include <thread>

/**
    A thread of the plug-in's own that carries out piano-model loads: no host thread that may be rendering
    ever reads a data file, so a model change asked for there is handed over here.

    Handing over never waits and never allocates: the request is one atomic word, and the thread is woken
    by a semaphore post, which takes no lock. A newer request replaces one not yet started. Threads that may
    block wait for a load to end on a condition the loader signals, so a waiter returns as soon as the load
    has ended.
*/
class PianoLoaderThread
{
public:
    using Clock = std::chrono::steady_clock;

    /** Starts the thread; load is called on it with each requested piano type. */
    explicit PianoLoaderThread (std::function<void (int)> load);

    /** Stops the thread after the load in progress, if any. */
    ~PianoLoaderThread();

    /** Asks for a load of pianoType (0..255) and returns a ticket for waitFor. Never waits or allocates. */
    std::uint64_t request (int pianoType) noexcept;

    /** Blocks until the request of ticket (or a later one that replaced it) has been carried out, or until
        deadline; true when it was carried out. A load that has kept a waiter past its deadline is given up
        on: while the loader is still inside that load, every later wait returns false at once instead of
        waiting out its own time for the same stuck load. Only for threads that may block. */
    bool waitFor (std::uint64_t ticket, Clock::time_point deadline) const;

    /** The ticket of the newest request so far (0 before the first): waiting for it waits for every load asked for. */
    std::uint64_t latestTicket() const noexcept { return lastTicket.load(); }

    /** True while a request waits or a load runs. */
    bool isBusy() const noexcept;

    PianoLoaderThread (const PianoLoaderThread&) = delete;
    PianoLoaderThread& operator= (const PianoLoaderThread&) = delete;

private:
    void run();

    std::function<void (int)> loadFunction;
    std::atomic<std::uint64_t> lastTicket { 0 };
    std::atomic<std::uint64_t> pending { 0 };   // ticket << 8 | piano type, 0 for none
    std::atomic<std::uint64_t> running { 0 };   // ticket of the load in progress, 0 between loads
    std::atomic<std::uint64_t> completed { 0 }; // ticket of the last request carried out
    mutable std::atomic<std::uint64_t> givenUp { 0 }; // a load a waiter's deadline passed in, 0 for none
    std::atomic<bool> shouldExit { false };
    mutable std::mutex doneMutex;
    mutable std::condition_variable loadEnded;
    sem_t wakeUp;
    std::thread thread;
};
