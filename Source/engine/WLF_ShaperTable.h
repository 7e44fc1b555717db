#pragma once

#include <algorithm>

/** Reading a zone's 512-entry waveshaper table: the index of an input of 0 for the zone's offset, and the
    Catmull-Rom interpolation around it. Shared by the voice and the side-by-side voice render, which must
    compute the same values.
*/
namespace WLF_ShaperTable
{
    /** Index of an input of 0 for an offset of 0. */
    constexpr float centre = 256.0f;
    /** Lowest index read: interpolation reads one entry below it. */
    constexpr float lowestIndex = 1.0f;
    /** Highest index read: interpolation reads two entries above it. */
    constexpr float highestIndex = 508.0f;

    /** The table index for an input of 0. The offset is meant for -0.5..0.5. Any other value (not-a-number
        included) is held to the range the interpolation can read around, so the table is never left and an
        input of 0 still gives 0.
    */
    inline int centreIndex (float offset) noexcept
    {
        const float c = centre - centre * offset;
        return static_cast<int> (c >= lowestIndex ? std::min (c, highestIndex) : lowestIndex);
    }

    /** Catmull-Rom interpolation of the table at input x, less its value at index c. */
    inline float shapeAround (const float* table, int c, float x) noexcept
    {
        const float scaled = static_cast<float> (c) * (x + 1.0f);
        const float index = scaled >= lowestIndex ? std::min (scaled, highestIndex) : lowestIndex;
        const int i = static_cast<int> (index);
        const float t = index - static_cast<float> (i);

        const float p0 = table[i - 1], p1 = table[i], p2 = table[i + 1], p3 = table[i + 2];
        const float y = ((((3.0f * p2 - 3.0f * p1 + p0 - p3) * -0.5f * t - 0.5f * p3 + 2.0f * p2 - 2.5f * p1 + p0) * t
                          + (p2 - p0) * 0.5f) * t + p1);
        return y - table[c];
    }
}
