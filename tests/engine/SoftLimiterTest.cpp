/*
 * Checks how SoftLimiter maps its limit setting to an input gain and a threshold, and how its
 * envelope behaves. Under loud input the envelope falls by a fixed step each sample until it stops
 * at 0.5; in silence it climbs back towards 1. Each output is the input times the envelope, taken
 * after that sample's update.
 */
#include "SoftLimiter.h"

#include <gtest/gtest.h>

TEST (SoftLimiter, SettingMovesGainAndThreshold)
{
    struct Row { float v; float inputGain; float threshold; };
    // The rows give inputGain = 1 + v and threshold = 0.25 - 0.2v, e.g. v = 0.5 gives 1.5 and
    // 0.15.
    const Row rows[] = { { 0.0f, 1.0f, 0.25f }, { 0.5f, 1.5f, 0.15f }, { 1.0f, 2.0f, 0.05f } };

    for (const auto& row : rows)
    {
        SoftLimiter limiter (44100.0f);
        limiter.SetLimit (row.v);
        EXPECT_FLOAT_EQ (limiter.inputGain, row.inputGain);
        EXPECT_FLOAT_EQ (limiter.threshold, row.threshold);
    }
}

TEST (SoftLimiter, LoudSteadyInputIsHeldAtTheSixDecibelFloor)
{
    const float sampleRate = 44100.0f;
    SoftLimiter limiter (sampleRate);
    limiter.SetLimit (0.0f);

    // At 44100 Hz, fall = 7.5 / 4410 ≈ 0.0017 per sample, so the envelope reaches 0.5 in about 294
    // samples.
    const float fall = 0.75f * 10.0f / (0.1f * sampleRate);
    EXPECT_FLOAT_EQ (limiter.Process (1.0f), 1.0f - fall);
    EXPECT_FLOAT_EQ (limiter.Process (1.0f), 1.0f - 2.0f * fall);

    // 0.5 / fall samples bring the envelope to the floor, where it stays.
    for (int i = 0; i < 1000; ++i)
        limiter.Process (1.0f);

    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (limiter.Process (1.0f), 0.5f);

    // With the envelope held at 0.5, an input of 4 comes out as 4 × 0.5 = 2.
    EXPECT_EQ (limiter.Process (4.0f), 2.0f) << "beyond the floor the output grows with the input";
}

TEST (SoftLimiter, QuietInputIsOnlyScaledByTheInputGain)
{
    SoftLimiter limiter (48000.0f);
    limiter.SetLimit (1.0f);

    // The largest input, 0.024, is 0.048 after the gain of 2, still under the 0.05 threshold that
    // setting 1 gives.
    for (float x : { 0.02f, -0.024f, 0.0f, 0.01f })
        EXPECT_EQ (limiter.Process (x), 2.0f * x);
}

TEST (SoftLimiter, EnvelopeRecoversTowardsUnity)
{
    SoftLimiter limiter (44100.0f);
    for (int i = 0; i < 2000; ++i)
        limiter.Process (1.0f);
    ASSERT_EQ (limiter.envelope, 0.5f);

    for (int i = 0; i < 44100; ++i)
        limiter.Process (0.0f);
    EXPECT_GT (limiter.envelope, 0.999f);
    EXPECT_LE (limiter.envelope, 1.0f);
}
