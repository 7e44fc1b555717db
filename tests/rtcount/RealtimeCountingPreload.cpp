// Loaded into corvala-host with LD_PRELOAD: counts the heap allocations, frees, blocking lock calls and calls that
// sleep or wait (rtcount/WaitInterposers.h) made on a thread while the host has switched counting on for it (around each call it makes into a plug-in on its
// rendering thread). The host finds the switch and the counters through the symbols below.

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <pthread.h>

namespace
{
// An LD_PRELOAD library's thread-local storage is set up with the program's, so reading it allocates nothing.
thread_local bool countingHere = false;
std::atomic<long> heapCalls { 0 };
std::atomic<long> lockCalls { 0 };
std::atomic<long> waitCalls { 0 };

inline void noteHeap() noexcept
{
    if (countingHere)
        heapCalls.fetch_add (1, std::memory_order_relaxed);
}

inline void noteLock() noexcept
{
    if (countingHere)
        lockCalls.fetch_add (1, std::memory_order_relaxed);
}

inline void noteWait() noexcept
{
    if (countingHere)
        waitCalls.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

#include "WaitInterposers.h"

extern "C"
{
/** Switches counting on (non-zero) or off for the calling thread. */
__attribute__ ((visibility ("default"))) void corvala_realtime_counting (int on) { countingHere = on != 0; }

/** Allocations and frees counted so far. */
__attribute__ ((visibility ("default"))) long corvala_realtime_heap_calls() { return heapCalls.load(); }

/** Blocking lock calls counted so far. */
__attribute__ ((visibility ("default"))) long corvala_realtime_lock_calls() { return lockCalls.load(); }

/** Calls that sleep or wait counted so far. */
__attribute__ ((visibility ("default"))) long corvala_realtime_wait_calls() { return waitCalls.load(); }

void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

// The C library's own entry points under their older names, bound by version, since only those are exported.
int corvalaRealMutexLock (pthread_mutex_t*);
int corvalaRealReadLock (pthread_rwlock_t*);
int corvalaRealWriteLock (pthread_rwlock_t*);
__asm__ (".symver corvalaRealMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__ (".symver corvalaRealReadLock, __pthread_rwlock_rdlock@GLIBC_2.2.5");
__asm__ (".symver corvalaRealWriteLock, __pthread_rwlock_wrlock@GLIBC_2.2.5");

__attribute__ ((visibility ("default"))) void* malloc (std::size_t size)
{
    noteHeap();
    return __libc_malloc (size);
}

__attribute__ ((visibility ("default"))) void* calloc (std::size_t count, std::size_t size)
{
    noteHeap();
    return __libc_calloc (count, size);
}

__attribute__ ((visibility ("default"))) void* realloc (void* p, std::size_t size)
{
    noteHeap();
    return __libc_realloc (p, size);
}

__attribute__ ((visibility ("default"))) void* memalign (std::size_t alignment, std::size_t size)
{
    noteHeap();
    return __libc_memalign (alignment, size);
}

__attribute__ ((visibility ("default"))) void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteHeap();
    return __libc_memalign (alignment, size);
}

__attribute__ ((visibility ("default"))) int posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
    noteHeap();
    void* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}

__attribute__ ((visibility ("default"))) void free (void* p)
{
    if (p != nullptr)
        noteHeap();
    __libc_free (p);
}

__attribute__ ((visibility ("default"))) int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    noteLock();
    return corvalaRealMutexLock (mutex);
}

__attribute__ ((visibility ("default"))) int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
{
    noteLock();
    return corvalaRealReadLock (lock);
}

__attribute__ ((visibility ("default"))) int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
{
    noteLock();
    return corvalaRealWriteLock (lock);
}
}
