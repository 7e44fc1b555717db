// Each call is made as the plug-in's code or the standard library would make it; the ones that could wait for ever
// are given what lets them return at once (a past deadline, a semaphore with a count, a futex word that differs, a
// thread that signals as soon as the caller waits), since what is counted is the call, not the time it takes.

#include "BlockingCalls.h"

#include <chrono>
#include <condition_variable>
#include <linux/futex.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/select.h>
#include <sys/syscall.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace BlockingCalls
{
namespace
{
const timespec longAgo { 0, 0 };
const timespec tiny { 0, 1 };

pthread_mutex_t plainMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t plainCondition = PTHREAD_COND_INITIALIZER;
pthread_rwlock_t plainRwlock = PTHREAD_RWLOCK_INITIALIZER;
std::mutex standardMutex;
std::condition_variable standardCondition;
std::unique_lock<std::mutex> heldStandardMutex (standardMutex, std::defer_lock);
bool signalled = false; // under the mutex of the case
std::thread helper;
sem_t semaphore;
int futexWord = 0;

void lockPlainMutex() { pthread_mutex_lock (&plainMutex); }
void unlockPlainMutex() { pthread_mutex_unlock (&plainMutex); }
void unlockPlainRwlock() { pthread_rwlock_unlock (&plainRwlock); }
void lockStandardMutex() { heldStandardMutex.lock(); }
void unlockStandardMutex() { heldStandardMutex.unlock(); }
void openSemaphore() { sem_init (&semaphore, 0, 1); }
void closeSemaphore() { sem_destroy (&semaphore); }

// The helper can take the mutex only once the caller waits on the condition and so lets go of it.
void holdPlainMutexAndStartSignaller()
{
    lockPlainMutex();
    signalled = false;
    helper = std::thread ([] {
        pthread_mutex_lock (&plainMutex);
        signalled = true;
        pthread_cond_signal (&plainCondition);
        pthread_mutex_unlock (&plainMutex);
    });
}

void holdStandardMutexAndStartSignaller()
{
    lockStandardMutex();
    signalled = false;
    helper = std::thread ([] {
        const std::lock_guard<std::mutex> lock (standardMutex);
        signalled = true;
        standardCondition.notify_one();
    });
}

void releasePlainMutexAndJoin()
{
    unlockPlainMutex();
    helper.join();
}

void releaseStandardMutexAndJoin()
{
    unlockStandardMutex();
    helper.join();
}

long futexCall (int operation, int expected)
{
    return syscall (SYS_futex, &futexWord, operation, expected, nullptr, nullptr, FUTEX_BITSET_MATCH_ANY);
}

const Case table[] = {
    { "nanosleep", 1, nullptr, [] { nanosleep (&tiny, nullptr); }, nullptr },
    { "clock_nanosleep", 1, nullptr, [] { clock_nanosleep (CLOCK_MONOTONIC, 0, &tiny, nullptr); }, nullptr },
    { "usleep", 1, nullptr, [] { usleep (1); }, nullptr },
    { "sleep", 1, nullptr, [] { sleep (0); }, nullptr },
    { "std::this_thread::sleep_for", 1, nullptr, [] { std::this_thread::sleep_for (std::chrono::nanoseconds (1)); }, nullptr },
    { "sched_yield", 1, nullptr, [] { sched_yield(); }, nullptr },
    { "std::this_thread::yield", 1, nullptr, [] { std::this_thread::yield(); }, nullptr },
    { "pthread_cond_wait", 1, holdPlainMutexAndStartSignaller,
      [] {
          while (! signalled)
              pthread_cond_wait (&plainCondition, &plainMutex);
      },
      releasePlainMutexAndJoin },
    { "pthread_cond_timedwait", 1, lockPlainMutex, [] { pthread_cond_timedwait (&plainCondition, &plainMutex, &longAgo); },
      unlockPlainMutex },
    { "pthread_cond_clockwait", 1, lockPlainMutex,
      [] { pthread_cond_clockwait (&plainCondition, &plainMutex, CLOCK_MONOTONIC, &longAgo); }, unlockPlainMutex },
    // std::condition_variable::wait lives in the shared C++ library, which calls pthread_cond_wait from there.
    { "std::condition_variable::wait", 1, holdStandardMutexAndStartSignaller,
      [] { standardCondition.wait (heldStandardMutex, [] { return signalled; }); }, releaseStandardMutexAndJoin },
    { "std::condition_variable::wait_for", 1, lockStandardMutex,
      [] { standardCondition.wait_for (heldStandardMutex, std::chrono::microseconds (1)); }, unlockStandardMutex },
    { "sem_wait", 1, openSemaphore, [] { sem_wait (&semaphore); }, closeSemaphore },
    { "sem_timedwait", 1, openSemaphore, [] { sem_timedwait (&semaphore, &longAgo); }, closeSemaphore },
    { "sem_clockwait", 1, openSemaphore, [] { sem_clockwait (&semaphore, CLOCK_MONOTONIC, &longAgo); }, closeSemaphore },
    // The word differs from the value given, so the kernel returns at once.
    { "syscall futex wait", 1, nullptr, [] { futexCall (FUTEX_WAIT_PRIVATE, 1); }, nullptr },
    { "syscall futex wait bitset", 1, nullptr,
      [] { futexCall (FUTEX_WAIT_BITSET_PRIVATE | FUTEX_CLOCK_REALTIME, 1); }, nullptr },
    { "poll", 1, nullptr, [] { poll (nullptr, 0, 0); }, nullptr },
    { "ppoll", 1, nullptr, [] { ppoll (nullptr, 0, &longAgo, nullptr); }, nullptr },
    { "select", 1, nullptr,
      [] {
          timeval none { 0, 0 };
          select (0, nullptr, nullptr, nullptr, &none);
      },
      nullptr },
    { "pselect", 1, nullptr, [] { pselect (0, nullptr, nullptr, nullptr, &longAgo, nullptr); }, nullptr },
    // std::thread::join lives in the shared C++ library too.
    { "std::thread::join", 1, [] { helper = std::thread ([] {}); }, [] { helper.join(); }, nullptr },
    { "pthread_mutex_timedlock", 1, nullptr, [] { pthread_mutex_timedlock (&plainMutex, &longAgo); }, unlockPlainMutex },
    { "pthread_mutex_clocklock", 1, nullptr, [] { pthread_mutex_clocklock (&plainMutex, CLOCK_MONOTONIC, &longAgo); },
      unlockPlainMutex },
    { "pthread_rwlock_timedrdlock", 1, nullptr, [] { pthread_rwlock_timedrdlock (&plainRwlock, &longAgo); }, unlockPlainRwlock },
    { "pthread_rwlock_timedwrlock", 1, nullptr, [] { pthread_rwlock_timedwrlock (&plainRwlock, &longAgo); }, unlockPlainRwlock },
    { "pthread_rwlock_clockrdlock", 1, nullptr,
      [] { pthread_rwlock_clockrdlock (&plainRwlock, CLOCK_MONOTONIC, &longAgo); }, unlockPlainRwlock },
    { "pthread_rwlock_clockwrlock", 1, nullptr,
      [] { pthread_rwlock_clockwrlock (&plainRwlock, CLOCK_MONOTONIC, &longAgo); }, unlockPlainRwlock },

    // Calls that never block.
    { "sem_trywait", 0, openSemaphore, [] { sem_trywait (&semaphore); }, closeSemaphore },
    { "sem_post", 0, openSemaphore, [] { sem_post (&semaphore); }, closeSemaphore },
    { "pthread_mutex_trylock", 0, nullptr, [] { pthread_mutex_trylock (&plainMutex); }, unlockPlainMutex },
    { "pthread_cond_signal", 0, nullptr, [] { pthread_cond_signal (&plainCondition); }, nullptr },
    { "syscall futex wake", 0, nullptr, [] { futexCall (FUTEX_WAKE_PRIVATE, 1); }, nullptr },
    { "syscall getpid", 0, nullptr, [] { syscall (SYS_getpid); }, nullptr },
};
} // namespace

const Case* cases (int& count) noexcept
{
    count = (int) (sizeof (table) / sizeof (table[0]));
    return table;
}
} // namespace BlockingCalls

const BlockingCalls::Case* corvala_blocking_call_cases (int* count)
{
    return BlockingCalls::cases (*count);
}
