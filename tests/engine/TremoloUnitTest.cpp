/*
 * Checks TremoloUnit through its public fields and Process. A new unit (type 1, rate 0) leaves
 * samples untouched. The phase moves only above a minimum rate and while not bypassed. Type 0
 * applies one triangle gain to both channels, while the default type moves the two channel gains
 * in opposite directions. SetRate and SetType keep increment equal to rate divided by the sample
 * rate. Tests that assign rate directly must set increment themselves to match.
 */
#include "TremoloUnit.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (TremoloUnit, StartsAsAnIdleAutoPan)
{
    TremoloUnit tremolo (44100.0f);
    EXPECT_EQ (tremolo.type, 1);
    EXPECT_FALSE (tremolo.bypassed);
    EXPECT_EQ (tremolo.rate, 0.0f);

    float left = 0.4f, right = 0.6f;
    tremolo.Process (left, right);
    EXPECT_EQ (left, 0.4f);
    EXPECT_EQ (right, 0.6f);
    EXPECT_EQ (tremolo.getDisplayValue(), 1.0f);
}

TEST (TremoloUnit, IdleAtOrBelowTheMinimumRateAndWhileBypassed)
{
    struct Row { float rate; bool bypassed; bool moves; };
    // A rate of 0.001 still counts as idle while 0.0011 moves, so the minimum rate itself is
    // inclusive. Bypass stops the phase even at 5.
    const Row rows[] = { { 0.001f, false, false }, { 0.0011f, false, true }, { 5.0f, true, false }, { 5.0f, false, true } };

    for (const auto& row : rows)
    {
        TremoloUnit tremolo (44100.0f);
        tremolo.SetType (0);
        tremolo.depth = 1.0f;
        tremolo.rate = row.rate;
        // Assigning rate does not touch increment, so each row sets both, as rate divided by the
        // sample rate.
        tremolo.increment = row.rate / 44100.0f;
        tremolo.bypassed = row.bypassed;

        for (int i = 0; i < 10; ++i)
        {
            float left = 1.0f, right = 1.0f;
            tremolo.Process (left, right);
        }
        // A phase still exactly 0 after ten samples is how the test tells an idle unit from a
        // moving one.
        EXPECT_EQ (tremolo.phase != 0.0f, row.moves) << "rate " << row.rate << ", bypassed " << row.bypassed;
    }
}

TEST (TremoloUnit, TremoloGainFollowsTheTriangle)
{
    const float sampleRate = 1000.0f;
    TremoloUnit tremolo (sampleRate);
    tremolo.SetType (0);
    tremolo.depth = 1.0f;
    tremolo.rate = 10.0f;
    // 10 Hz at a sample rate of 1000 is a step of 0.01 per sample, so 250 samples cover two and a
    // half cycles of phase.
    tremolo.increment = 10.0f / sampleRate;

    for (int i = 0; i < 250; ++i)
    {
        float left = 1.0f, right = 1.0f;
        tremolo.Process (left, right);
        // The input is 1, so the output is the gain itself, checked against the phase as it stands
        // after Process.
        const float expected = 1.0f - 2.0f * std::abs (tremolo.phase);
        ASSERT_FLOAT_EQ (left, expected) << "sample " << i;
        ASSERT_FLOAT_EQ (right, expected) << "sample " << i;
        ASSERT_EQ (tremolo.getDisplayValue(), 1.0f - tremolo.modulation);
    }
}

TEST (TremoloUnit, AutoPanSwingsTheChannelsInOppositeDirections)
{
    struct Row { float depth; float high; float low; };
    const Row rows[] = { { 1.0f, 1.0f, 0.0f }, { 0.5f, 1.0f, 0.5f } };

    for (const auto& row : rows)
    {
        const float sampleRate = 44100.0f;
        TremoloUnit tremolo (sampleRate);
        tremolo.depth = row.depth;
        tremolo.SetRate (0.2f);   // about 0.8 Hz: long halves, so the 20 Hz rounding settles
        // The phase advances by increment each sample, so half a unit of phase takes 0.5 /
        // increment samples.
        const int halfCycle = (int) (0.5f / tremolo.increment);

        float minLeft = 2.0f, maxLeft = -1.0f;
        for (int i = 0; i < 4 * halfCycle; ++i)
        {
            float left = 1.0f, right = 1.0f;
            tremolo.Process (left, right);
            ASSERT_NEAR (left + right, 2.0f - row.depth, 1.0e-5f) << "the two gains move oppositely";
            // Extremes are gathered only after the first half cycle, over the three halves that
            // follow, so both the peak and the trough are reached.
            if (i > halfCycle)
            {
                minLeft = std::min (minLeft, left);
                maxLeft = std::max (maxLeft, left);
            }
        }
        EXPECT_NEAR (maxLeft, row.high, 1.0e-3f);
        EXPECT_NEAR (minLeft, row.low, 1.0e-3f);
    }
}

TEST (TremoloUnit, RateAndTypeKeepTheIncrementInStep)
{
    TremoloUnit tremolo (48000.0f);
    // A rate setting of 1.0 comes out as 20 Hz, giving an increment of 20 / 48000.
    tremolo.SetRate (1.0f);
    EXPECT_FLOAT_EQ (tremolo.rate, 20.0f);
    EXPECT_FLOAT_EQ (tremolo.increment, 20.0f / 48000.0f);

    // Increment is zeroed to show that SetType recomputes it from rate.
    tremolo.increment = 0.0f;
    tremolo.SetType (0);
    EXPECT_EQ (tremolo.type, 0);
    EXPECT_FLOAT_EQ (tremolo.increment, 20.0f / 48000.0f);

    tremolo.bypassed = true;
    // Bypassed, the display value is 0, not the 1 that the idle unit showed in the first test.
    EXPECT_EQ (tremolo.getDisplayValue(), 0.0f);
}
