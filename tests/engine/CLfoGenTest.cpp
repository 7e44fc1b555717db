#include "CLfoGen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
    std::unique_ptr<CLfoGen> makeLfo (int waveform)
    {
        auto lfo = std::make_unique<CLfoGen> (500.0f);
        lfo->CreateTables();
        lfo->setWaveform (waveform);
        return lfo;
    }

    /** Phase advance per tick for a frequency: (int) (f x 256 x secondsPerTick x 2^24), with the float
        1/500 s tick of the 500 Hz control rate (slightly above 0.002, so 1 Hz gives 8589935, not 2^32/500). */
    uint32_t incrementFor (double hz)
    {
        return (uint32_t) (int64_t) (hz * 256.0 * (double) (1.0f / 500.0f) * 16777216.0);
    }

    /** Entry k of a table before the final halving: sine sin (2 pi k/256) (entry 256 the float sine of 2 pi),
        triangle rising k/64 to 1 at 64 and falling to -1 at 192, square +1 up to 127, rising saw 2 k/255 - 1;
        entry 256 closes the cycle. */
    double tableEntry (int table, int k)
    {
        constexpr double pi = 3.14159265358979323846;
        const bool closing = k == 256;
        switch (table)
        {
            case CLfoGen::tableSine:
                return closing ? std::sin ((double) 6.2831855f) : std::sin (2.0 * pi * k / 256.0);
            case CLfoGen::tableTriangle:
                return closing ? 0.0 : k <= 64 ? k / 64.0 : k <= 192 ? (128 - k) / 64.0 : (k - 256) / 64.0;
            case CLfoGen::tableSquare:
                return closing || k <= 127 ? 1.0 : -1.0;
            case CLfoGen::tableRisingSaw:
                return closing ? -1.0 : 2.0 * (k / 255.0) - 1.0;
            case CLfoGen::tableFallingSaw:
                return closing ? 1.0 : 1.0 - 2.0 * (k / 255.0);
            default:
                return 0.0;
        }
    }
}

TEST (CLfoGenTest, ConstructionState)
{
    CLfoGen lfo (500.0f);
    EXPECT_EQ (lfo.phaseScale, 16777216.0f);
    EXPECT_FLOAT_EQ (lfo.secondsPerTick, 0.002f);
    EXPECT_EQ (lfo.fractionScale, std::ldexp (1.0f, -24));
    EXPECT_EQ (lfo.waveform, 0);
    EXPECT_EQ (lfo.phase, 0u);
    EXPECT_EQ (lfo.increment, incrementFor (1.0));
    EXPECT_EQ (lfo.table, lfo.tables[CLfoGen::tableTriangle]);
    for (double hz : { 0.0, 0.1, 2.5, 7.0, 20.0 })
        EXPECT_EQ (lfo.IncrementFor (hz), incrementFor (hz)) << hz;
}

TEST (CLfoGenTest, TableEntries)
{
    CLfoGen lfo (500.0f);
    lfo.CreateTables();

    // Every entry, from the formulas in double; the float code differs by its rounding only (the sine's by the
    // float value of 2 pi, below 2e-7).
    for (int table : { CLfoGen::tableSine, CLfoGen::tableTriangle, CLfoGen::tableSquare, CLfoGen::tableRisingSaw,
                       CLfoGen::tableFallingSaw })
        for (int k = 0; k <= 256; ++k)
            EXPECT_NEAR (lfo.tables[table][k], 0.5 * tableEntry (table, k), 2e-7) << table << " " << k;

    for (const auto& t : lfo.tables)
        for (float v : t)
            EXPECT_LE (std::fabs (v), 0.5f);
}

TEST (CLfoGenTest, WaveformChoosesTable)
{
    auto lfo = makeLfo (0);
    struct Case { int waveform, table; };
    const Case cases[] = {
        { 0, CLfoGen::tableTriangle }, { 1, CLfoGen::tableSine }, { 2, CLfoGen::tableRisingSaw },
        { 3, CLfoGen::tableFallingSaw }, { 4, CLfoGen::tableSquare }, { 5, CLfoGen::tableSquare },
    };

    for (const auto& c : cases)
    {
        lfo->setWaveform (c.waveform);
        EXPECT_EQ (lfo->waveform, c.waveform);
        EXPECT_EQ (lfo->table, lfo->tables[c.table]) << c.waveform;
    }

    // 6 and above keep whatever table was chosen before.
    lfo->setWaveform (2);
    lfo->setWaveform (7);
    EXPECT_EQ (lfo->waveform, 7);
    EXPECT_EQ (lfo->table, lfo->tables[CLfoGen::tableRisingSaw]);
}

TEST (CLfoGenTest, TickReturnsTheValueBeforeTheAdvance)
{
    struct Case { int waveform; uint32_t phase; float expected; };
    const Case cases[] = {
        { 1, 0x40000000u, 0.5f },                       // sine at a quarter cycle
        { 1, 0x00000000u, 0.0f },
        { 0, 0x20000000u, 0.25f },                      // triangle at k = 32
        { 0, 0x20800000u, 0.5f * (0.5f + 33.0f / 64.0f) * 0.5f },   // halfway between k 32 and 33
        { 4, 0x7F800000u, 0.0f },                       // halfway across the square's step
        { 2, 0xFFFFFFFFu, -0.5f },                      // rising saw interpolating into its closing entry
    };

    for (const auto& c : cases)
    {
        auto lfo = makeLfo (c.waveform);
        lfo->phase = c.phase;
        lfo->increment = 12345u;
        EXPECT_NEAR (lfo->Tick(), c.expected, 1e-6f) << c.waveform << " " << c.phase;
        EXPECT_EQ (lfo->phase, c.phase + 12345u);   // wraps modulo 2^32
    }
}

TEST (CLfoGenTest, OneHertzCyclesOncePerFiveHundredTicks)
{
    auto lfo = makeLfo (1);
    lfo->setFrequency (1.0);
    float first = lfo->Tick();

    for (int n = 1; n < 500; ++n)
        lfo->Tick();

    EXPECT_NEAR (lfo->Tick(), first, 1e-4f);
    EXPECT_EQ (first, 0.0f);
}

TEST (CLfoGenTest, RandomStepsAreHeldForOneCycle)
{
    for (int waveform : { 5, 7 })
    {
        auto lfo = makeLfo (waveform);
        lfo->setFrequency (1.0);
        int changes = 0;
        float previous = lfo->Tick();   // the first tick starts a cycle and draws
        EXPECT_GE (previous, -0.5f);
        EXPECT_LT (previous, 0.5f);

        for (int n = 1; n < 5000; ++n)
        {
            const float v = lfo->Tick();
            EXPECT_GE (v, -0.5f);
            EXPECT_LT (v, 0.5f);
            // A new value only appears on the tick where the phase wraps.
            if (v != previous)
            {
                EXPECT_LE (lfo->phase, lfo->increment);
            }

            changes += (lfo->phase <= lfo->increment) ? 1 : 0;
            previous = v;
        }

        EXPECT_EQ (changes, 10) << waveform;   // ticks 500, 1000, ..., 5000
    }
}
