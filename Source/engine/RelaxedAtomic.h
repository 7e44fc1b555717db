#pragma once
#include <atomic>
#include <cstdint>

/** A single 32-bit setting shared between the thread that changes it and the audio thread.

    Loads and stores are whole (never torn) and need no ordering: a unit may see the new value of one
    setting beside the old value of another for a sample, which every unit tolerates.
*/
template <typename T>
class RelaxedAtomic
{
public:
    /** Starts with the given value. */
    RelaxedAtomic (T initial = T()) noexcept : value (initial) {}

    RelaxedAtomic (const RelaxedAtomic&) = delete;
    RelaxedAtomic& operator= (const RelaxedAtomic&) = delete;

    /** Stores a new value. */
    RelaxedAtomic& operator= (T newValue) noexcept
    {
        value.store (newValue, std::memory_order_relaxed);
        return *this;
    }

    /** Loads the current value. */
    operator T() const noexcept { return value.load (std::memory_order_relaxed); }

    /** Loads the current value. */
    T get() const noexcept { return value.load (std::memory_order_relaxed); }

private:
    static_assert (sizeof (T) == 4, "shared settings are single 32-bit values");
    static_assert (std::atomic<T>::is_always_lock_free, "shared settings must be lock-free");
    std::atomic<T> value;
};

/** A two-state flag held as one 32-bit word, so a reader on another thread never sees a torn value. */
template <>
class RelaxedAtomic<bool>
{
public:
    /** Starts with the given state. */
    RelaxedAtomic (bool initial = false) noexcept : value (initial ? 1 : 0) {}

    RelaxedAtomic (const RelaxedAtomic&) = delete;
    RelaxedAtomic& operator= (const RelaxedAtomic&) = delete;

    /** Stores a new state. */
    RelaxedAtomic& operator= (bool newValue) noexcept
    {
        value.store (newValue ? 1 : 0, std::memory_order_relaxed);
        return *this;
    }

    /** Loads the current state. */
    operator bool() const noexcept { return value.load (std::memory_order_relaxed) != 0; }

    /** Loads the current state. */
    bool get() const noexcept { return value.load (std::memory_order_relaxed) != 0; }

private:
    std::atomic<std::int32_t> value;
};
