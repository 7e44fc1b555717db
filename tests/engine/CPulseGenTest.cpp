#include "CPulseGen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (CPulseGenTest, LinearPulseRisesFallsAndEnds)
{
    CPulseGen pulse (1000.0f);
    pulse.Start (0.01f, 0.02f, 1.0f);   // 10 steps up, 20 down

    std::vector<float> values;
    while (pulse.state != CPulseGen::stateIdle && values.size() < 100)
        values.push_back (pulse.ProcessLinear());

    // 10 steps up from 0 and 20 down; rounding may leave one more step just above 0.
    ASSERT_GE (values.size(), 31u);
    ASSERT_LE (values.size(), 32u);
    EXPECT_EQ (values[0], 0.0f);
    EXPECT_NEAR (values[5], 0.5f, 1e-5f);
    EXPECT_NEAR (values[10], 1.0f, 1e-5f);   // reaching the peak turns it round
    EXPECT_NEAR (values[20], 0.5f, 1e-5f);
    EXPECT_NEAR (values.back(), 0.0f, 1e-5f);   // the last value may be a hair below 0
    EXPECT_LE (values.back(), 0.0f);

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (pulse.ProcessLinear(), 0.0f);
}

TEST (CPulseGenTest, GateHoldsItsPeakUntilReleased)
{
    CPulseGen pulse (1000.0f);
    pulse.Start (0.004f, 0.008f, 0.8f);

    float v = 0.0f;
    for (int i = 0; i < 6; ++i)
        v = pulse.Envelope();

    EXPECT_EQ (v, 0.8f);
    EXPECT_EQ (pulse.state, CPulseGen::stateIdle);

    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ (pulse.Envelope(), 0.8f);

    pulse.Release();
    int steps = 0;
    while (pulse.state == CPulseGen::stateFalling)
    {
        v = pulse.Envelope();
        ++steps;
    }

    EXPECT_EQ (steps, 7);   // 0.8 at 0.125 per step
    EXPECT_EQ (v, 0.0f);
    EXPECT_EQ (pulse.Envelope(), 0.0f);
}

TEST (CPulseGenTest, IdleLinearPulseIsSilent)
{
    CPulseGen pulse (44100.0f);
    pulse.value = 0.3f;
    EXPECT_EQ (pulse.ProcessLinear(), 0.0f);
    EXPECT_EQ (pulse.value, 0.0f);
}
