/*
 * Checks how the output gain smooths toward its target, how its peak meter falls, and that the
 * meter reads the mid signal of the two channels.
 */
#include "OutputGain.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (OutputGain, RisesFromSilenceAfterConstruction)
{
    OutputGain gain (44100.0f);
    gain.target = 0.5f;

    // The gain starts at 1e-6 and moves 1% of the way to its target each frame. A 1e-6 guard is
    // added before each step, so the second frame gives 0.5 · 0.01 + (first + 1e-6) · 0.99.
    const float expected[] = { 0.5f * 0.00999999f + 1.0e-6f * 0.99f, 0.0f };
    float left = 1.0f, right = 1.0f;
    gain.Process (left, right);
    EXPECT_FLOAT_EQ (left, expected[0]);
    EXPECT_FLOAT_EQ (right, expected[0]);

    left = right = 1.0f;
    gain.Process (left, right);
    EXPECT_FLOAT_EQ (left, 0.5f * 0.00999999f + (expected[0] + 1.0e-6f) * 0.99f);

    for (int i = 0; i < 5000; ++i)
    {
        left = right = 1.0f;
        gain.Process (left, right);
    }
    // The guard settles at 1e-6 · 0.99 / 0.01, about 1e-4 above the target.
    EXPECT_NEAR (gain.current, 0.5f + 1.0e-4f, 1.0e-5f) << "the guard keeps it just above its target";
}

TEST (OutputGain, PeakFallsFortyDecibelsInFiveSeconds)
{
    for (float sampleRate : { 44100.0f, 48000.0f, 96000.0f })
    {
        OutputGain gain (sampleRate);
        for (int i = 0; i < 10000; ++i)
        {
            float left = 0.0f, right = 0.0f;
            gain.Process (left, right);
        }

        float left = 1.0f / gain.target, right = left;
        gain.Process (left, right);
        EXPECT_NEAR (gain.peakLevel, 1.0f, 2.0e-4f);

        const int fiveSeconds = (int) (5.0f * sampleRate);
        for (int i = 0; i < fiveSeconds; ++i)
        {
            float l = 0.0f, r = 0.0f;
            gain.Process (l, r);
        }
        // Forty decibels down is a factor of 0.01, and the meter must reach it after five seconds
        // of silence at every rate.
        EXPECT_NEAR (gain.peakLevel, 0.01f, 3.0e-4f) << sampleRate;
        EXPECT_EQ (gain.peakLevel.get(), gain.peak);
    }
}

TEST (OutputGain, PeakIsTheMidSignalMagnitude)
{
    OutputGain gain (44100.0f);
    for (int i = 0; i < 20000; ++i)
    {
        float left = 0.0f, right = 0.0f;
        gain.Process (left, right);
    }

    float left = 0.8f, right = -0.8f;
    gain.Process (left, right);
    // The meter takes |left + right| / 2: 0.8 and -0.8 cancel to 0, while 0.6 and 0.2 give 0.4.
    EXPECT_EQ (gain.peak, 0.0f) << "opposite channels cancel in the meter";

    left = 0.6f;
    right = 0.2f;
    gain.Process (left, right);
    EXPECT_NEAR (gain.peak, 0.4f, 1.0e-4f);
}
