/*
 * Builds, reads and resizes the circular line. Reads interpolate linearly between two neighbouring
 * entries, and a length change stays within the buffer made at construction.
 */
#include "DelayLine.h"

#include <algorithm>
#include <cmath>

DelayLine::DelayLine (std::int32_t newLength, std::int32_t capacity)
    : buffer ((std::size_t) std::max ({ newLength, capacity, std::int32_t (1) }) + 1, 0.0f),
      length (std::max (newLength, std::int32_t (1)))
{
}

float DelayLine::read (float d) const noexcept
{
    const float last = (float) (length - 1);

    // The negated test also sends NaN to 0.
    if (! (d >= 0.0f))
        d = 0.0f;
    else if (d > last)
        d = last;

    // Example: length 10, writeIndex 7, d = 3.25. Then k = 3, r wraps from 10 to 0, r2 = 1, and
    // the result is buffer[0] plus a quarter of (buffer[1] - buffer[0]).
    const auto k = (std::int32_t) d;
    std::int32_t r = writeIndex + k;
    if (r >= length)
        r -= length;

    const std::int32_t r2 = (r + 1 >= length) ? 0 : r + 1;
    const float a = buffer[(std::size_t) r];
    return a + (d - (float) k) * (buffer[(std::size_t) r2] - a);
}

void DelayLine::setLength (std::int32_t newLength) noexcept
{
    // Clearing also puts writeIndex back to 0, which would otherwise lie past a shorter new
    // length.
    length = std::clamp (newLength, std::int32_t (1), capacity());
    clear();
}

void DelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}
