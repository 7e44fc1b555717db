#include "PianoLoaderThread.h"

#include <chrono>

PianoLoaderThread::PianoLoaderThread (std::function<void (int)> load) : loadFunction (std::move (load))
{
    sem_init (&wakeUp, 0, 0);
    thread = std::thread ([this] { run(); });
}

PianoLoaderThread::~PianoLoaderThread()
{
    shouldExit.store (true);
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

void PianoLoaderThread::waitFor (std::uint64_t ticket, const std::function<bool()>& giveUp) const
{
    while (completed.load() < ticket && ! shouldExit.load())
    {
        if (giveUp && giveUp())
            return;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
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
            loadFunction ((int) (word & 0xff));
            // Every ticket up to this one is served: later ones carry the newest wish.
            auto done = completed.load();
            while (done < (word >> 8) && ! completed.compare_exchange_weak (done, word >> 8))
            {
            }
            continue;
        }
        while (sem_wait (&wakeUp) != 0)
        {
        }
    }
}
