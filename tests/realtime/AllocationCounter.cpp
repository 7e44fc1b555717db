// Replaces the global allocation functions of this test program, its blocking lock calls and every call by which
// a thread can sleep or block, so that those made on a thread that has counting switched on are counted.
// Everything else behaves as the standard library's own.

#include "realtime/AllocationCounter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <pthread.h>
#include <cstdlib>
#include <execinfo.h>
#include <new>
#include <unistd.h>

// C allocations (the framework's heap blocks, FFTW) are counted too, where no sanitizer owns malloc; the C++
// allocation functions below then count through malloc.
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
 #define CORVALA_COUNT_C_ALLOCATIONS 1
#else
 // With 0, a sanitizer keeps the C allocation functions, so allocate and allocateAligned count
 // each C++ allocation themselves, and countsLocksAndWaits returns false.
 #define CORVALA_COUNT_C_ALLOCATIONS 0
#endif

namespace
{
// Set only by ScopedCount on the calling thread. Each capture below also switches it off for a
// moment, so the capture's own allocations and locks go uncounted.
thread_local bool countingHere = false;
std::atomic<long> counted { 0 };
std::atomic<long> lockCount { 0 };
std::atomic<long> allowedLockCount { 0 };
std::atomic<long> waitCount { 0 };

// Mutexes the framework locks itself around a host's call (recorded by the test); fixed storage, so that the
// locking functions below never allocate.
std::array<std::atomic<const void*>, 256> allowedMutexes {};
// Grows only: entries are never removed, and reset leaves them, so one recording serves every
// later count. Past 256 mutexes, new ones are not recorded and are counted as ordinary locks.
std::atomic<int> numAllowed { 0 };
std::atomic<bool> recordingAllowed { false };

void* firstLockStack[32];
int firstLockStackDepth = 0;

// Scans only the first numAllowed slots. A slot is stored before numAllowed is raised to include
// it, so every slot scanned already holds its mutex.
bool isAllowed (const void* mutex) noexcept
{
    const int n = numAllowed.load();
    for (int i = 0; i < n; ++i)
        if (allowedMutexes[(size_t) i].load() == mutex)
            return true;
    return false;
}

// While recording, each new mutex takes the next slot and nothing is counted. Otherwise a recorded
// mutex adds to allowedLockCount and any other adds to lockCount. Example: after recording A and
// B, locking A twice and C once gives allowedLocks 2 and locks 1.
inline void noteLock (const void* mutex) noexcept
{
    if (! countingHere)
        return;

    if (recordingAllowed.load())
    {
        if (! isAllowed (mutex))
        {
            const int slot = numAllowed.load();
            if (slot < (int) allowedMutexes.size())
            {
                allowedMutexes[(size_t) slot].store (mutex);
                numAllowed.store (slot + 1);
            }
        }
        return;
    }

    if (isAllowed (mutex))
    {
        allowedLockCount.fetch_add (1);
        return;
    }

    // fetch_add returns the old value, so only the call that takes the count from 0 to 1 keeps its
    // stack.
    if (lockCount.fetch_add (1) == 0)
    {
        countingHere = false;
        firstLockStackDepth = ::backtrace (firstLockStack, 32);
        countingHere = true;
    }
}

void* firstWaitStack[32];
int firstWaitStackDepth = 0;

// Called by the replaced sleeping and waiting functions (rtcount/WaitInterposers.h).
inline void noteWait() noexcept
{
    if (! countingHere)
        return;

    if (waitCount.fetch_add (1) == 0)
    {
        countingHere = false;
        firstWaitStackDepth = ::backtrace (firstWaitStack, 32);
        countingHere = true;
    }
}

void* firstStack[32];
int firstStackDepth = 0;

inline void noteAllocation() noexcept
{
    if (! countingHere)
        return;

    // The first counted allocation keeps its call stack, to show where it came from; the capture itself
    // runs uncounted.
    if (counted.fetch_add (1, std::memory_order_relaxed) == 0)
    {
        countingHere = false;
        firstStackDepth = ::backtrace (firstStack, 32);
        countingHere = true;
    }
}

// A size of 0 becomes 1, so every new returns its own non-null block, and a failure throws as
// operator new must. When the C functions count, malloc already counts this call, so it is not
// counted again here.
void* allocate (std::size_t size)
{
    if (! CORVALA_COUNT_C_ALLOCATIONS)
        noteAllocation();
    if (void* p = std::malloc (size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (! CORVALA_COUNT_C_ALLOCATIONS)
        noteAllocation();
    void* p = nullptr;
    // posix_memalign needs at least pointer alignment: a request for 4 becomes 8 where pointers
    // take 8 bytes.
    const auto a = std::max ((std::size_t) alignment, sizeof (void*));
    if (::posix_memalign (&p, a, size != 0 ? size : 1) == 0)
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace AllocationCounter
{
// Keeps the thread's earlier flag, so a nested scope hands back the outer scope's state when it
// ends.
ScopedCount::ScopedCount() noexcept : previous (countingHere) { countingHere = true; }
ScopedCount::~ScopedCount() { countingHere = previous; }
long total() noexcept { return counted.load(); }
long locks() noexcept { return lockCount.load(); }
long allowedLocks() noexcept { return allowedLockCount.load(); }
long waits() noexcept { return waitCount.load(); }
void startRecordingAllowed() noexcept { recordingAllowed.store (true); }
// The number returned also includes mutexes from earlier recordings, since the list is never
// cleared.
int stopRecordingAllowed() noexcept
{
    recordingAllowed.store (false);
    return numAllowed.load();
}

void reset() noexcept
{
    // The first backtrace on a thread may load code and allocate. Calling it here keeps that cost
    // out of the first counted capture.
    void* warmUp[1];
    ::backtrace (warmUp, 1); // loads what the first capture needs now, outside any counted region
    counted.store (0);
    lockCount.store (0);
    allowedLockCount.store (0);
    waitCount.store (0);
    firstStackDepth = 0;
    firstLockStackDepth = 0;
    firstWaitStackDepth = 0;
}

// Writes straight to the descriptor with write and backtrace_symbols_fd, without building strings
// on the heap. Each stack is printed only if something set its depth since the last reset.
void printFirstStack() noexcept
{
    if (firstStackDepth > 0)
        ::backtrace_symbols_fd (firstStack, firstStackDepth, STDERR_FILENO);
    if (firstLockStackDepth > 0)
    {
        static const char heading[] = "first counted lock:\n";
        (void) ::write (STDERR_FILENO, heading, sizeof (heading) - 1);
        ::backtrace_symbols_fd (firstLockStack, firstLockStackDepth, STDERR_FILENO);
    }
    if (firstWaitStackDepth > 0)
    {
        static const char heading[] = "first counted wait:\n";
        (void) ::write (STDERR_FILENO, heading, sizeof (heading) - 1);
        ::backtrace_symbols_fd (firstWaitStack, firstWaitStackDepth, STDERR_FILENO);
    }
}
} // namespace AllocationCounter

#if CORVALA_COUNT_C_ALLOCATIONS
 #include "rtcount/WaitInterposers.h"

namespace AllocationCounter
{
bool countsLocksAndWaits() noexcept { return true; }
}

extern "C"
{
// The C library's own entry points under their older names, bound by version, since only those are exported.
int corvalaRealMutexLock (pthread_mutex_t*);
int corvalaRealReadLock (pthread_rwlock_t*);
int corvalaRealWriteLock (pthread_rwlock_t*);
// Calling the exported pthread names here would land in the replacements below again. The
// versioned names reach the C library's own locking.
__asm__ (".symver corvalaRealMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__ (".symver corvalaRealReadLock, __pthread_rwlock_rdlock@GLIBC_2.2.5");
__asm__ (".symver corvalaRealWriteLock, __pthread_rwlock_wrlock@GLIBC_2.2.5");

// Notes the lock before it can block, then returns the real call's result unchanged. Try-locks are
// not replaced, so they never reach noteLock.
int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    noteLock (mutex);
    return corvalaRealMutexLock (mutex);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
{
    noteLock (lock);
    return corvalaRealReadLock (lock);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
{
    noteLock (lock);
    return corvalaRealWriteLock (lock);
}

void __libc_free (void*);

// free(nullptr) does nothing, so it is not counted. Every other free adds to the same total as the
// allocations.
void free (void* p)
{
    if (p != nullptr)
        noteAllocation();
    __libc_free (p);
}

void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);

// Each replacement counts, then forwards to the C library's internal entry point. Calling malloc
// here would come back into this function.
void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

// Served by memalign, like the other aligned requests.
void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

// On failure it returns ENOMEM and leaves *out unchanged. On success it stores the block and
// returns 0, as the standard call does.
int posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
    noteAllocation();
    void* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}
}
#endif

// Every form of new goes through allocate or allocateAligned. The nothrow forms turn bad_alloc
// into nullptr.
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }

#if ! CORVALA_COUNT_C_ALLOCATIONS
namespace AllocationCounter
{
bool countsLocksAndWaits() noexcept { return false; }
}
#endif

// Every form of delete, aligned ones included, releases through std::free. That is valid because
// the aligned blocks come from posix_memalign.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
