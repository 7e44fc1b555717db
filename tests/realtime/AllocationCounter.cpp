// Replaces the global allocation functions of this test program so that allocations made on a thread that
// has counting switched on are counted. Everything else behaves as the standard library's own.

#include "realtime/AllocationCounter.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <execinfo.h>
#include <new>
#include <unistd.h>

// C allocations (the framework's heap blocks, FFTW) are counted too, where no sanitizer owns malloc; the C++
// allocation functions below then count through malloc.
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
 #define CORVALA_COUNT_C_ALLOCATIONS 1
#else
 #define CORVALA_COUNT_C_ALLOCATIONS 0
#endif

namespace
{
thread_local bool countingHere = false;
std::atomic<long> counted { 0 };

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
    const auto a = std::max ((std::size_t) alignment, sizeof (void*));
    if (::posix_memalign (&p, a, size != 0 ? size : 1) == 0)
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace AllocationCounter
{
ScopedCount::ScopedCount() noexcept : previous (countingHere) { countingHere = true; }
ScopedCount::~ScopedCount() { countingHere = previous; }
long total() noexcept { return counted.load(); }
void reset() noexcept
{
    void* warmUp[1];
    ::backtrace (warmUp, 1); // loads what the first capture needs now, outside any counted region
    counted.store (0);
    firstStackDepth = 0;
}

void printFirstStack() noexcept
{
    if (firstStackDepth > 0)
        ::backtrace_symbols_fd (firstStack, firstStackDepth, STDERR_FILENO);
}
} // namespace AllocationCounter

#if CORVALA_COUNT_C_ALLOCATIONS
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);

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

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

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
