/*
 * Checks StringExciter's static helpers and the pulse they set up: velocity mapping, filter
 * cutoff, gains for the balance of the two strings, high-pass coefficient, and the choice and
 * timing of the pulse.
 */
#include "StringExciter.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (StringExciterTest, NormalisedVelocity)
{
    struct Case { int velocity; float v; };
    // The cases fit (velocity - 1) / 126 held at 0 or above, e.g. 64 gives 63 / 126 = 0.5.
    const Case cases[] = { { 0, 0.0f }, { 1, 0.0f }, { 64, 0.5f }, { 127, 1.0f } };

    for (const auto& c : cases)
    {
        const float v = StringExciter::NormalisedVelocity (c.velocity);
        EXPECT_FLOAT_EQ (v, c.v) << c.velocity;
        // A curve power on it stays a number even for velocity 0.
        EXPECT_FALSE (std::isnan (std::pow (v, 3.7f)));
    }
}

TEST (StringExciterTest, CutoffGainsAndHighPass)
{
    // The cases fit cutoff × (1 - amount × (1 - velocity)): 0.8 × (1 - 0.5) = 0.4, and amount 0
    // leaves 0.8.
    EXPECT_FLOAT_EQ (StringExciter::FilterCutoff (0.8f, 1.0f, 0.5f), 0.8f);
    EXPECT_FLOAT_EQ (StringExciter::FilterCutoff (0.8f, 0.0f, 0.5f), 0.4f);
    EXPECT_FLOAT_EQ (StringExciter::FilterCutoff (0.8f, 0.0f, 0.0f), 0.8f);

    struct Balance { float b, g1, g2; };
    // Each string keeps full gain up to the middle and falls linearly to 0 at the far end, e.g.
    // balance 0.25 gives string 2 2 × 0.25 = 0.5.
    const Balance balances[] = { { 0.0f, 1.0f, 0.0f }, { 0.25f, 1.0f, 0.5f }, { 0.5f, 1.0f, 1.0f },
                                 { 0.75f, 0.5f, 1.0f }, { 1.0f, 0.0f, 1.0f } };

    for (const auto& c : balances)
    {
        EXPECT_FLOAT_EQ (StringExciter::String1Gain (c.b), c.g1) << c.b;
        EXPECT_FLOAT_EQ (StringExciter::String2Gain (c.b), c.g2) << c.b;
    }

    struct HighPass { float setting, sampleRate, coefficient; };
    const HighPass highPasses[] = { { 0.0f, 44100.0f, 0.0028495162f }, { 0.5f, 44100.0f, 0.074070506f },
                                    { 1.0f, 48000.0f, 0.13341855f } };

    for (const auto& c : highPasses)
        EXPECT_NEAR (StringExciter::HighPassCoefficient (c.setting, c.sampleRate), c.coefficient, c.coefficient * 1e-6f);
}

TEST (StringExciterTest, PulseChoiceAndShape)
{
    // A setting of 0 or below selects the linear pulse; a positive one selects Envelope.
    EXPECT_EQ (StringExciter::ChoosePulseProcess (0.0f), &CPulseGen::ProcessLinear);
    EXPECT_EQ (StringExciter::ChoosePulseProcess (-1.0f), &CPulseGen::ProcessLinear);
    EXPECT_EQ (StringExciter::ChoosePulseProcess (0.5f), &CPulseGen::Envelope);

    CPulseGen pulse (44100.0f);
    StringExciter::StartPulse (pulse, 0.5f, 60, 1.0f, 0.5f);
    // 1 / (0.0005 s × 44100) = 1 / 22.05 ≈ 0.04535.
    EXPECT_NEAR (pulse.riseStep, 0.045351475f, 1e-7f);   // rise 0.5 ms
    // 67 is 127 - 60; 1.1 × 67 × 0.5 ms = 36.85 ms, about 1625 samples.
    EXPECT_NEAR (pulse.fallStep, 0.00061535236f, 1e-9f); // fall (0.5 + 0.6) x 67 x 0.5 ms
    EXPECT_FLOAT_EQ (pulse.peak, 1.0f);
    EXPECT_EQ (pulse.state, CPulseGen::stateRising);
    EXPECT_EQ (pulse.ProcessLinear(), 0.0f);             // the first step lands on 0

    StringExciter::StartPulse (pulse, 0.5f, 60, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ (pulse.peak, 0.5f);
}

TEST (StringExciterTest, TopKeyPulseFallsToZeroInOneStep)
{
    // Key 127 has no fall time; the pulse must not turn that into an infinite value.
    for (PulseProcessFunction process : { &CPulseGen::ProcessLinear, &CPulseGen::Envelope })
    {
        CPulseGen pulse (44100.0f);
        StringExciter::StartPulse (pulse, 0.3f, 127, 1.0f, 1.0f);

        // Runs the whole rise before the release, so the fall starts from the peak.
        while (pulse.state == CPulseGen::stateRising)
            ASSERT_TRUE (std::isfinite ((pulse.*process)()));

        pulse.Release();
        const float fallen = (pulse.*process)();
        EXPECT_EQ (fallen, 0.0f);
        EXPECT_EQ (pulse.state, CPulseGen::stateIdle);
        EXPECT_EQ ((pulse.*process)(), 0.0f);
    }
}
