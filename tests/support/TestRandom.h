#pragma once

#include <cstdint>

/** A small seeded random sequence (linear congruential), the same on every machine and every run. */
struct TestRandom
{
    std::uint32_t state = 1;

    /** The next raw value. */
    std::uint32_t next() { return state = state * 1664525u + 1013904223u; }

    /** A whole number in [0, n). */
    int below (int n) { return (int) ((next() >> 8) % (std::uint32_t) n); }

    /** A value in [0, 1) with 24 bits, exact in float. */
    float unit() { return (float) (next() >> 8) / 16777216.0f; }

    /** A value in [-1, 1). */
    float bipolar() { return unit() * 2.0f - 1.0f; }
};
