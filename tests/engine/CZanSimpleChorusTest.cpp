/*
 * Tests for the three-line chorus. Line lengths and the sweep step follow the sample rate. The
 * lines take the mono sum (left + right) x 0.35, and two taps from them are added back to both
 * channels. A depth this small passes the pair unchanged, and the sweep stands still while the
 * lines keep filling.
 */
#include "CZanSimpleChorus.h"

#include <gtest/gtest.h>

TEST (CZanSimpleChorus, LineLengthsFollowTheRate)
{
    struct Row { float sampleRate; int a; int b; int c; };
    // At 44100 Hz the lengths are 6, 4 and 5 ms, which scale exactly at 48000 Hz. At 100 Hz each
    // length comes out as 1 sample.
    const Row rows[] = { { 44100.0f, 264, 176, 220 }, { 48000.0f, 288, 192, 240 }, { 100.0f, 1, 1, 1 } };

    for (const auto& row : rows)
    {
        CZanSimpleChorus chorus (row.sampleRate);
        EXPECT_EQ (chorus.lines[0].length, row.a) << row.sampleRate;
        EXPECT_EQ (chorus.lines[1].length, row.b) << row.sampleRate;
        EXPECT_EQ (chorus.lines[2].length, row.c) << row.sampleRate;
        // The sweep phase moves by 0.67 / rate per sample, for 0.67 cycles per second.
        EXPECT_FLOAT_EQ (chorus.increment, 0.67f / row.sampleRate);
    }
}

TEST (CZanSimpleChorus, NegligibleDepthPassesThePairAndStandsStillButTakesTheInput)
{
    CZanSimpleChorus chorus (44100.0f);
    chorus.depth = 0.0005f;

    for (int i = 0; i < 100; ++i)
    {
        float left = 0.3f, right = -0.7f;
        chorus.Process (left, right);
        ASSERT_EQ (left, 0.3f);
        ASSERT_EQ (right, -0.7f);
    }
    EXPECT_EQ (chorus.phase, 0.0f) << "the sweep stands still";
    for (const auto& line : chorus.lines)
    {
        EXPECT_EQ (line.writeIndex, 100 % line.length) << "the lines go on taking the input";
        // The newest sample is the mono sum times 0.35: (0.3 - 0.7) x 0.35 gives -0.14.
        EXPECT_EQ (line.buffer[(std::size_t) (line.writeIndex + line.length - 1) % (std::size_t) line.length], (0.3f - 0.7f) * 0.35f);
    }
}

TEST (CZanSimpleChorus, SteadyMonoInputGetsTwoTapsOfSeventyPercent)
{
    CZanSimpleChorus chorus (44100.0f);
    const float x = 0.25f;

    float left = 0.0f, right = 0.0f;
    // 1000 frames exceed the longest line of 264, so both taps read only the steady input.
    for (int i = 0; i < 1000; ++i)
    {
        left = right = x;
        chorus.Process (left, right);
    }

    // Each tap is 0.5 x 0.35 = 0.175, so each output is 0.25 + 0.35 = 0.6.
    const float tap = (x + x) * 0.35f;
    EXPECT_FLOAT_EQ (left, x + (tap + tap));
    EXPECT_FLOAT_EQ (right, x + (tap + tap));
}

// An impulse at frame 0; the first non-zero output marks the tap's delay at each starting phase.
TEST (CZanSimpleChorus, TapsLieBetweenFifteenAndEightyFivePercentOfTheLine)
{
    for (float offset : { 0.0f, 0.3f, 0.45f })
    {
        CZanSimpleChorus chorus (44100.0f);
        chorus.phase = offset;
        const int length = chorus.lines[0].length;

        int firstEcho = -1;
        for (int i = 0; i < length + 2 && firstEcho < 0; ++i)
        {
            float left = i == 0 ? 1.0f : 0.0f;
            float right = left;
            chorus.Process (left, right);
            if (i > 0 && left != 0.0f)
                firstEcho = i;
        }

        ASSERT_GE (firstEcho, 0);
        // The lower bound is 15 percent of the shortest line, 220, less a sample; the upper bound
        // is 85 percent of this line, 264, plus a sample.
        EXPECT_GE (firstEcho, (int) (0.15f * 220.0f) - 1) << "phase " << offset;
        EXPECT_LE (firstEcho, (int) (0.85f * (float) length) + 1) << "phase " << offset;
    }
}
