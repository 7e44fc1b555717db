// The C library's calls by which a thread can sleep or block, replaced in the including program or library so that
// each one is noted before it is handed to the C library's own: sleeps (std::this_thread::sleep_for goes through
// nanosleep or clock_nanosleep), yields (std::this_thread::yield), condition-variable and semaphore waits, futex
// waits made through syscall (C++20 atomic waits, one-time initialisation under contention), poll and select,
// joining a thread, and timed locks. Calls that never block (sem_trywait, the try-locks, a futex wake) are not
// noted. The C library's internal calls (pthread_cond_wait taking its mutex again, sleep calling nanosleep) do not
// pass through here, so each wait is noted once.
//
// The including file defines `void noteWait() noexcept` before it includes this one; it must neither allocate nor
// call any of the functions below. The C library's own functions are found once, before main where possible.

#pragma once

#include <atomic>
#include <cstdarg>
#include <dlfcn.h>
#include <linux/futex.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/select.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace
{
/** One of the C library's own functions, looked up past the one defined here. */
template <typename Function>
struct RealWaitFunction
{
    const char* name;
    std::atomic<Function> function { nullptr };

    Function get() noexcept
    {
        auto f = function.load (std::memory_order_acquire);
        if (f == nullptr)
        {
            f = reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
            function.store (f, std::memory_order_release);
        }
        return f;
    }
};

RealWaitFunction<int (*) (const timespec*, timespec*)> realNanosleep { "nanosleep" };
RealWaitFunction<int (*) (clockid_t, int, const timespec*, timespec*)> realClockNanosleep { "clock_nanosleep" };
RealWaitFunction<int (*) (useconds_t)> realUsleep { "usleep" };
RealWaitFunction<unsigned (*) (unsigned)> realSleep { "sleep" };
RealWaitFunction<int (*)()> realSchedYield { "sched_yield" };
RealWaitFunction<int (*) (pthread_cond_t*, pthread_mutex_t*)> realCondWait { "pthread_cond_wait" };
RealWaitFunction<int (*) (pthread_cond_t*, pthread_mutex_t*, const timespec*)> realCondTimedWait { "pthread_cond_timedwait" };
RealWaitFunction<int (*) (pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*)> realCondClockWait { "pthread_cond_clockwait" };
RealWaitFunction<int (*) (sem_t*)> realSemWait { "sem_wait" };
RealWaitFunction<int (*) (sem_t*, const timespec*)> realSemTimedWait { "sem_timedwait" };
RealWaitFunction<int (*) (sem_t*, clockid_t, const timespec*)> realSemClockWait { "sem_clockwait" };
RealWaitFunction<long (*) (long, ...)> realSyscall { "syscall" };
RealWaitFunction<int (*) (pollfd*, nfds_t, int)> realPoll { "poll" };
RealWaitFunction<int (*) (pollfd*, nfds_t, const timespec*, const sigset_t*)> realPpoll { "ppoll" };
RealWaitFunction<int (*) (int, fd_set*, fd_set*, fd_set*, timeval*)> realSelect { "select" };
RealWaitFunction<int (*) (int, fd_set*, fd_set*, fd_set*, const timespec*, const sigset_t*)> realPselect { "pselect" };
RealWaitFunction<int (*) (pthread_t, void**)> realJoin { "pthread_join" };
RealWaitFunction<int (*) (pthread_mutex_t*, const timespec*)> realMutexTimedLock { "pthread_mutex_timedlock" };
RealWaitFunction<int (*) (pthread_mutex_t*, clockid_t, const timespec*)> realMutexClockLock { "pthread_mutex_clocklock" };
RealWaitFunction<int (*) (pthread_rwlock_t*, const timespec*)> realRwlockTimedRead { "pthread_rwlock_timedrdlock" };
RealWaitFunction<int (*) (pthread_rwlock_t*, const timespec*)> realRwlockTimedWrite { "pthread_rwlock_timedwrlock" };
RealWaitFunction<int (*) (pthread_rwlock_t*, clockid_t, const timespec*)> realRwlockClockRead { "pthread_rwlock_clockrdlock" };
RealWaitFunction<int (*) (pthread_rwlock_t*, clockid_t, const timespec*)> realRwlockClockWrite { "pthread_rwlock_clockwrlock" };

// Looked up before main, so that no lookup (and whatever the dynamic linker does for it) happens on a counted
// thread; a call made before this runs looks its function up itself.
__attribute__ ((constructor)) void findRealWaitFunctions()
{
    realNanosleep.get();
    realClockNanosleep.get();
    realUsleep.get();
    realSleep.get();
    realSchedYield.get();
    realCondWait.get();
    realCondTimedWait.get();
    realCondClockWait.get();
    realSemWait.get();
    realSemTimedWait.get();
    realSemClockWait.get();
    realSyscall.get();
    realPoll.get();
    realPpoll.get();
    realSelect.get();
    realPselect.get();
    realJoin.get();
    realMutexTimedLock.get();
    realMutexClockLock.get();
    realRwlockTimedRead.get();
    realRwlockTimedWrite.get();
    realRwlockClockRead.get();
    realRwlockClockWrite.get();
}

/** The futex operations that put the caller to sleep (FUTEX_TRYLOCK_PI, the wakes and requeues do not). */
bool isFutexWait (long operation) noexcept
{
    switch (operation & FUTEX_CMD_MASK)
    {
        case FUTEX_WAIT:
        case FUTEX_WAIT_BITSET:
        case FUTEX_LOCK_PI:
        case FUTEX_WAIT_REQUEUE_PI:
#ifdef FUTEX_LOCK_PI2
        case FUTEX_LOCK_PI2:
#endif
            return true;
        default:
            return false;
    }
}
} // namespace

#define CORVALA_WAIT_EXPORT __attribute__ ((visibility ("default")))

extern "C"
{
CORVALA_WAIT_EXPORT int nanosleep (const timespec* duration, timespec* remaining)
{
    noteWait();
    return realNanosleep.get() (duration, remaining);
}

CORVALA_WAIT_EXPORT int clock_nanosleep (clockid_t clock, int flags, const timespec* time, timespec* remaining)
{
    noteWait();
    return realClockNanosleep.get() (clock, flags, time, remaining);
}

CORVALA_WAIT_EXPORT int usleep (useconds_t microseconds)
{
    noteWait();
    return realUsleep.get() (microseconds);
}

CORVALA_WAIT_EXPORT unsigned sleep (unsigned seconds)
{
    noteWait();
    return realSleep.get() (seconds);
}

CORVALA_WAIT_EXPORT int sched_yield() noexcept
{
    noteWait();
    return realSchedYield.get()();
}

CORVALA_WAIT_EXPORT int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    noteWait();
    return realCondWait.get() (condition, mutex);
}

CORVALA_WAIT_EXPORT int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* deadline)
{
    noteWait();
    return realCondTimedWait.get() (condition, mutex, deadline);
}

CORVALA_WAIT_EXPORT int pthread_cond_clockwait (pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock,
                                                const timespec* deadline)
{
    noteWait();
    return realCondClockWait.get() (condition, mutex, clock, deadline);
}

CORVALA_WAIT_EXPORT int sem_wait (sem_t* semaphore)
{
    noteWait();
    return realSemWait.get() (semaphore);
}

CORVALA_WAIT_EXPORT int sem_timedwait (sem_t* semaphore, const timespec* deadline)
{
    noteWait();
    return realSemTimedWait.get() (semaphore, deadline);
}

CORVALA_WAIT_EXPORT int sem_clockwait (sem_t* semaphore, clockid_t clock, const timespec* deadline)
{
    noteWait();
    return realSemClockWait.get() (semaphore, clock, deadline);
}

// The C library's syscall takes the call's number and up to six arguments, all passed as longs in registers; it
// reads all six whatever the call, and so does this one.
CORVALA_WAIT_EXPORT long syscall (long number, ...) noexcept
{
    va_list list;
    va_start (list, number);
    long a[6];
    for (auto& argument : a)
        argument = va_arg (list, long);
    va_end (list);

    bool waits = number == SYS_futex && isFutexWait (a[1]);
#ifdef SYS_futex_waitv
    waits = waits || number == SYS_futex_waitv;
#endif
    if (waits)
        noteWait();
    return realSyscall.get() (number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

CORVALA_WAIT_EXPORT int poll (pollfd* descriptors, nfds_t count, int timeout)
{
    noteWait();
    return realPoll.get() (descriptors, count, timeout);
}

CORVALA_WAIT_EXPORT int ppoll (pollfd* descriptors, nfds_t count, const timespec* timeout, const sigset_t* mask)
{
    noteWait();
    return realPpoll.get() (descriptors, count, timeout, mask);
}

CORVALA_WAIT_EXPORT int select (int count, fd_set* reading, fd_set* writing, fd_set* failing, timeval* timeout)
{
    noteWait();
    return realSelect.get() (count, reading, writing, failing, timeout);
}

CORVALA_WAIT_EXPORT int pselect (int count, fd_set* reading, fd_set* writing, fd_set* failing, const timespec* timeout,
                                 const sigset_t* mask)
{
    noteWait();
    return realPselect.get() (count, reading, writing, failing, timeout, mask);
}

CORVALA_WAIT_EXPORT int pthread_join (pthread_t thread, void** result)
{
    noteWait();
    return realJoin.get() (thread, result);
}

CORVALA_WAIT_EXPORT int pthread_mutex_timedlock (pthread_mutex_t* mutex, const timespec* deadline) noexcept
{
    noteWait();
    return realMutexTimedLock.get() (mutex, deadline);
}

CORVALA_WAIT_EXPORT int pthread_mutex_clocklock (pthread_mutex_t* mutex, clockid_t clock, const timespec* deadline) noexcept
{
    noteWait();
    return realMutexClockLock.get() (mutex, clock, deadline);
}

CORVALA_WAIT_EXPORT int pthread_rwlock_timedrdlock (pthread_rwlock_t* lock, const timespec* deadline) noexcept
{
    noteWait();
    return realRwlockTimedRead.get() (lock, deadline);
}

CORVALA_WAIT_EXPORT int pthread_rwlock_timedwrlock (pthread_rwlock_t* lock, const timespec* deadline) noexcept
{
    noteWait();
    return realRwlockTimedWrite.get() (lock, deadline);
}

CORVALA_WAIT_EXPORT int pthread_rwlock_clockrdlock (pthread_rwlock_t* lock, clockid_t clock, const timespec* deadline) noexcept
{
    noteWait();
    return realRwlockClockRead.get() (lock, clock, deadline);
}

CORVALA_WAIT_EXPORT int pthread_rwlock_clockwrlock (pthread_rwlock_t* lock, clockid_t clock, const timespec* deadline) noexcept
{
    noteWait();
    return realRwlockClockWrite.get() (lock, clock, deadline);
}
}

#undef CORVALA_WAIT_EXPORT
