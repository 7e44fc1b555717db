/*
 * Checks the one-pole high-pass: its coefficient from corner and rate, that its output is the
 * input minus the state held before the sample, and its response to DC, alternating samples and
 * silence.
 */
#include "OnePoleHighPass.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (OnePoleHighPassTest, CoefficientForCorner)
{
    struct Case { float sampleRate, corner, coefficient; };
    // The coefficients equal 2π · corner / rate. For example, 2π · 100 / 44100 = 0.0142475.
    const Case cases[] = {
        { 44100.0f, 100.0f, 0.014247465f },
        { 44100.0f, 702.0f, 0.099976368f },
        { 48000.0f, 20.0f, 0.0026179932f },
    };

    for (const auto& c : cases)
    {
        OnePoleHighPass hp (c.sampleRate, c.corner);
        EXPECT_NEAR (hp.coefficient, c.coefficient, c.coefficient * 1e-6f);
        EXPECT_EQ (hp.state, 0.0f);
    }

    OnePoleHighPass hp (44100.0f, 100.0f);
    hp.setCorner (702.0f);
    EXPECT_NEAR (hp.coefficient, 0.099976368f, 1e-7f);
}

TEST (OnePoleHighPassTest, OutputUsesTheStateBeforeTheSample)
{
    OnePoleHighPass hp (44100.0f, 1000.0f);
    const float c = hp.coefficient;
    // The state starts at zero, so the first output is the input itself. The state then moves by c
    // toward the input, which makes the second output 1 - c.
    EXPECT_EQ (hp.Process (1.0f), 1.0f);
    EXPECT_FLOAT_EQ (hp.state, c);
    EXPECT_FLOAT_EQ (hp.Process (1.0f), 1.0f - c);
}

TEST (OnePoleHighPassTest, BlocksDcPassesHighsSilentOnSilence)
{
    OnePoleHighPass hp (44100.0f, 100.0f);
    float out = 0.0f;

    for (int i = 0; i < 44100; ++i)
        out = hp.Process (0.8f);

    EXPECT_NEAR (out, 0.0f, 1e-5f);

    // Alternating samples (the highest frequency) pass nearly unchanged.
    hp.Reset();
    float peak = 0.0f;
    for (int i = 0; i < 4410; ++i)
        peak = std::max (peak, std::fabs (hp.Process ((i & 1) ? 0.5f : -0.5f)));
    EXPECT_NEAR (peak, 0.5f, 0.01f);

    hp.Reset();
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (hp.Process (0.0f), 0.0f);
}
