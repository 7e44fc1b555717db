#include "PianoLoaderThread.h"

PianoLoaderThread::PianoLoaderThread (std::function<void (int)> load) : loadFunction (std::move (load))
{
    sem_init (&wakeUp, 0, 0);
    thread = std::thread ([this] { run(); });
}

PianoLoaderThread::~PianoLoaderThread()
{
    {
        const std::lock_guard<std::mutex> lock (doneMutex);
        shouldExit.store (true);
    }
    loadEnded.notify_all();
    sem_post (&wakeUp);
    if (thread.joinable())
        thread.join();
    sem_destroy (&wakeUp);
}

std::uint64_t PianoLoaderThread::request (int pianoType) noexcept
{
    const auto ticket = lastTicket.fetch_add (1) + 1;
    const auto word = (ticket << 8) | (std::uint64_t) (pianoType & 0xff);

    // A later ticket always wins over an earlier one that is still waiting, whichever stores first.
    auto current = pending.load();
    while ((current >> 8) < ticket && ! pending.compare_exchange_weak (current, word))
    {
    }
    sem_post (&wakeUp);
    return ticket;
}

bool PianoLoaderThread::waitFor (std::uint64_t ticket, Clock::time_point deadline) const
{
    std::unique_lock<std::mutex> lock (doneMutex);
    for (;;)
    {
        if (completed.load() >= ticket || shouldExit.load())
            return completed.load() >= ticket;

        const auto inProgress = running.load();
        if (inProgress != 0 && inProgress == givenUp.load())
            return false;

        if (loadEnded.wait_until (lock, deadline) == std::cv_status::timeout && completed.load() < ticket)
        {
            // Whatever the loader is stuck in now is not waited for again.
            givenUp.store (running.load());
            return false;
        }
    }
}

bool PianoLoaderThread::isBusy() const noexcept
{
    return completed.load() < lastTicket.load();
}

void PianoLoaderThread::run()
{
    while (! shouldExit.load())
    {
        const auto word = pending.exchange (0);
        if (word != 0)
        {
            running.store (word >> 8);
            loadFunction ((int) (word & 0xff));
            {
                // Under the lock, so a waiter cannot miss the signal between its check and its wait.
                const std::lock_guard<std::mutex> lock (doneMutex);
                running.store (0);
                // Every ticket up to this one is served: later ones carry the newest wish.
                auto done = completed.load();
                while (done < (word >> 8) && ! completed.compare_exchange_weak (done, word >> 8))
                {
                }
            }
            loadEnded.notify_all();
            continue;
        }
        while (sem_wait (&wakeUp) != 0)
        {
        }
    }
}
