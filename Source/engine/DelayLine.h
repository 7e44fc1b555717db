#pragma once
#include <cstdint>
#include <vector>

/** Circular sample store of the chorus, the delay and the reverb.

    The buffer holds one entry more than the positions in use; the write index wraps at length. A line
    may be built with room for more positions than it uses, so that its length can change later on the
    audio thread without allocating.
*/
struct DelayLine
{
    /** Builds a zeroed line of the given length (at least 1), with room for capacity positions. */
    explicit DelayLine (std::int32_t length, std::int32_t capacity = 0);

    /** Stores x at the write index and advances it. */
    void write (float x) noexcept
    {
        buffer[(std::size_t) writeIndex] = x;
        if (++writeIndex >= length)
            writeIndex = 0;
    }

    /** The entry at the write index: the oldest sample, written length samples ago. */
    float oldest() const noexcept { return buffer[(std::size_t) writeIndex]; }

    /** Reads between two positions at fractional distance d from the write index.

        Distance length - 1 is the newest sample and 0 the oldest. Distances outside 0 .. length - 1 are
        brought to the nearest end, so no read ever leaves the line.
    */
    float read (float d) const noexcept;

    /** Changes the number of positions in use (1 .. capacity) and clears the line. Never allocates. */
    void setLength (std::int32_t newLength) noexcept;

    /** Sets every entry to 0 and the write index to 0. */
    void clear() noexcept;

    /** The largest length the line can take without allocating. */
    std::int32_t capacity() const noexcept { return (std::int32_t) buffer.size() - 1; }

    std::vector<float> buffer;   ///< length + 1 entries or more, the last in use never read
    std::int32_t length;         ///< positions in use
    std::int32_t writeIndex = 0; ///< next position to write
};
