#pragma once

#include <atomic>
#include <thread>

/** Proof that a counter counts one thread only: another thread makes calls while the counting thread counts. */
namespace CountingOverlap
{
/**
    Runs `elsewhere` on a thread of its own entirely while the calling thread counts: `startCounting` runs before
    that thread is let go, then `here` runs on the calling thread, and `stopCounting` runs only once `elsewhere` has
    returned. So every call `elsewhere` makes falls inside the counting window, whatever the scheduler does.

    Meanwhile the calling thread makes no call of its own beyond `here`: it spins on an atomic flag, since a latch's
    wait, a yield or a join would be a blocking call of the counting thread itself. The other thread is started and
    joined outside the window (starting a thread allocates, joining one waits).
*/
template <typename Start, typename Here, typename Stop, typename Elsewhere>
void whileAnotherThreadCalls (Start startCounting, Here here, Stop stopCounting, Elsewhere elsewhere)
{
    enum Stage { waiting, go, done };
    std::atomic<int> stage { waiting };
    std::thread other ([&stage, &elsewhere] {
        while (stage.load (std::memory_order_acquire) != go)
        {
        }
        elsewhere();
        stage.store (done, std::memory_order_release);
    });

    startCounting();
    stage.store (go, std::memory_order_release);
    here();
    while (stage.load (std::memory_order_acquire) != done)
    {
    }
    stopCounting();
    other.join();
}
} // namespace CountingOverlap
