#pragma once

#include <atomic>

/** Counts heap allocations and frees, blocking lock calls and calls that sleep or wait, made on threads that ask
    for it; only this test program's allocation, locking and waiting functions know about it. */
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

/** Allocations and frees counted since the last reset. */
long total() noexcept;

/** True when this build counts lock and wait calls (not under a sanitizer, which owns those functions). */
bool countsLocksAndWaits() noexcept;

/** Blocking lock calls (pthread_mutex_lock, read and write locks of pthread_rwlock) counted since the last
    reset, on any mutex except those marked as allowed. Try-locks never wait and are not counted. */
long locks() noexcept;

/** Lock calls counted on allowed mutexes since the last reset. */
long allowedLocks() noexcept;

/** Calls that sleep or may block counted since the last reset: sleeps, yields, condition-variable, semaphore and
    futex waits, poll and select, joins and timed locks (rtcount/WaitInterposers.h has the list). Calls that never
    block (sem_trywait, try-locks, futex wakes) are not counted. */
long waits() noexcept;

/** Records the mutexes locked on counting threads from now until stopRecordingAllowed as allowed ones. */
void startRecordingAllowed() noexcept;

/** Ends the recording; returns how many distinct mutexes are allowed now. */
int stopRecordingAllowed() noexcept;

/** Writes the call stacks of the first allocation, lock and wait counted since the last reset to the standard
    error. */
void printFirstStack() noexcept;

/** Starts the count again from 0. */
void reset() noexcept;
} // namespace AllocationCounter
