#pragma once

#include <atomic>

/** Counts heap allocations made on threads that ask for it; only this test program's allocation functions
    know about it. */
namespace AllocationCounter
{
/** Counts the allocations of the calling thread while it exists. */
class ScopedCount
{
public:
    ScopedCount() noexcept;
    ~ScopedCount();
    ScopedCount (const ScopedCount&) = delete;
    ScopedCount& operator= (const ScopedCount&) = delete;

private:
    bool previous;
};

/** Allocations counted since the last reset. */
long total() noexcept;

/** Writes the call stack of the first allocation counted since the last reset to the standard error. */
void printFirstStack() noexcept;

/** Starts the count again from 0. */
void reset() noexcept;
} // namespace AllocationCounter
