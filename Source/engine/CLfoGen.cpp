/*
 * Implements the control-rate oscillator. CreateTables fills shared waveform tables and
 * setWaveform points `table` at one of them. Tick reads the table through a 32-bit phase
 * accumulator, or holds a random value per cycle for waveforms 5 and up. The tables start zeroed,
 * so CreateTables must run before Tick gives any shape.
 */
#include "CLfoGen.h"

#include <cmath>
#include <cstdlib>

namespace
{
    constexpr float kTableScale = 0.5f;          // every waveform spans -0.5..+0.5
    constexpr float kRandomScale = 3.051757e-05f; // about 2^-15: 15-bit values to 0..<1
    constexpr double kStartFrequency = 1.0;
}

CLfoGen::CLfoGen (float rate)
    : controlRate (rate),
      secondsPerTick (1.0f / rate),
      increment (0),
      table (tables[tableTriangle])
{
    increment = IncrementFor (kStartFrequency);
}

void CLfoGen::CreateTables() noexcept
{
    for (int k = 0; k < tableSize - 1; ++k)
    {
        const float kf = static_cast<float> (k);

        // The step is 1/256 of a cycle, so entry 64 is a quarter cycle.
        tables[tableSine][k] = std::sin ((kf * 0.00390625f) * 6.2831855f);

        // The triangle rises from 0 to 1 at entry 64, falls to -1 at entry 192 and climbs back
        // toward 0.
        if (k <= 64)
            tables[tableTriangle][k] = kf / 64.0f;
        else if (k <= 192)
            tables[tableTriangle][k] = (128.0f - kf) / 64.0f;
        else
            tables[tableTriangle][k] = (kf - 256.0f) / 64.0f;

        tables[tableSquare][k] = k <= 127 ? 1.0f : -1.0f;
        // The rising saw goes from -1 at entry 0 to +1 at entry 255. Its closing entry then jumps
        // back to -1.
        tables[tableRisingSaw][k] = 2.0f * (kf / 255.0f) - 1.0f;
        tables[tableFallingSaw][k] = -tables[tableRisingSaw][k];
    }

    // The closing entries: the sine's is the single-precision sine of 2 pi; the saws jump back.
    const int last = tableSize - 1;
    tables[tableSine][last] = std::sin (6.2831855f);
    tables[tableTriangle][last] = 0.0f;
    tables[tableSquare][last] = 1.0f;
    tables[tableRisingSaw][last] = -1.0f;
    tables[tableFallingSaw][last] = 1.0f;

    for (auto& t : tables)
        for (auto& v : t)
            v *= kTableScale;
}

void CLfoGen::setWaveform (int32_t newWaveform) noexcept
{
    waveform = newWaveform;

    switch (newWaveform)
    {
        case waveTriangle:   table = tables[tableTriangle];   break;
        case waveSine:       table = tables[tableSine];       break;
        case waveRisingSaw:  table = tables[tableRisingSaw];  break;
        case waveFallingSaw: table = tables[tableFallingSaw]; break;
        case waveSquare:
        case waveRandom:     table = tables[tableSquare];     break;
        default:             break;
    }
}

uint32_t CLfoGen::IncrementFor (double hz) const noexcept
{
    // Worked example: 1 Hz at 500 ticks per second gives 256 * 0.002 * 16777216, which truncates
    // to 8589934. That is about 2^32 / 500, so one cycle every 500 ticks. Passing through int64
    // makes oversized values wrap modulo 2^32.
    return static_cast<uint32_t> (static_cast<int64_t> (hz * 256.0 * secondsPerTick * phaseScale));
}

float CLfoGen::Tick() noexcept
{
    const uint32_t p = phase;
    phase += increment;

    if (waveform <= waveSquare)
    {
        // The index is at most 255, so i + 1 reaches only the closing entry 256. For example, a
        // phase of 0x40800000 reads halfway between entries 64 and 65.
        const uint32_t i = p >> 24;
        const float f = static_cast<float> (p & 0xFFFFFFu) * fractionScale;
        return (1.0f - f) * table[i] + f * table[i + 1];
    }

    // After the unsigned add, a phase no larger than the increment means it just wrapped past
    // zero. A new step is drawn only then, once per cycle, within -0.5 to just under +0.5.
    if (phase <= increment)
        heldValue = static_cast<float> (std::rand() & 0x7FFF) * kRandomScale - 0.5f;

    return heldValue;
}
