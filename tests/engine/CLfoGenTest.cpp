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
}

TEST (CLfoGenTest, ConstructionState)
{
    CLfoGen lfo (500.0f);
    EXPECT_EQ (lfo.phaseScale, 16777216.0f);
    EXPECT_FLOAT_EQ (lfo.secondsPerTick, 0.002f);
    EXPECT_EQ (lfo.fractionScale, std::ldexp (1.0f, -24));
    EXPECT_EQ (lfo.waveform, 0);
    EXPECT_EQ (lfo.phase, 0u);
    EXPECT_EQ (lfo.increment, 8589935u);   // 1 Hz: 2^32 / 500, truncated
    EXPECT_EQ (lfo.table, lfo.tables[CLfoGen::tableTriangle]);
    EXPECT_EQ (lfo.IncrementFor (2.5), 21474837u);
}

TEST (CLfoGenTest, TableEntries)
{
    CLfoGen lfo (500.0f);
    lfo.CreateTables();

    struct Case { int table, k; float expected; };
    const Case cases[] = {
        { CLfoGen::tableSine, 0, 0.0f },
        { CLfoGen::tableSine, 32, 0.35355338f },
        { CLfoGen::tableSine, 64, 0.5f },
        { CLfoGen::tableSine, 100, 0.31719664f },
        { CLfoGen::tableSine, 192, -0.5f },
        { CLfoGen::tableSine, 256, 8.7422777e-08f },
        { CLfoGen::tableTriangle, 0, 0.0f },
        { CLfoGen::tableTriangle, 32, 0.25f },
        { CLfoGen::tableTriangle, 64, 0.5f },
        { CLfoGen::tableTriangle, 128, 0.0f },
        { CLfoGen::tableTriangle, 192, -0.5f },
        { CLfoGen::tableTriangle, 255, -0.0078125f },
        { CLfoGen::tableTriangle, 256, 0.0f },
        { CLfoGen::tableSquare, 0, 0.5f },
        { CLfoGen::tableSquare, 127, 0.5f },
        { CLfoGen::tableSquare, 128, -0.5f },
        { CLfoGen::tableSquare, 255, -0.5f },
        { CLfoGen::tableSquare, 256, 0.5f },
        { CLfoGen::tableRisingSaw, 0, -0.5f },
        { CLfoGen::tableRisingSaw, 255, 0.5f },
        { CLfoGen::tableRisingSaw, 256, -0.5f },
        { CLfoGen::tableFallingSaw, 0, 0.5f },
        { CLfoGen::tableFallingSaw, 255, -0.5f },
        { CLfoGen::tableFallingSaw, 256, 0.5f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (lfo.tables[c.table][c.k], c.expected, 1e-7f) << c.table << " " << c.k;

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
