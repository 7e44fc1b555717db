#include "CPingPongDelay.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    struct Taps
    {
        std::vector<float> left, right;
    };

    // Feeds a unit impulse (both channels) followed by silence and records the taps.
    Taps impulseTaps (CPingPongDelay& delay, int frames)
    {
        Taps taps;
        for (int i = 0; i < frames; ++i)
        {
            const float x = i == 0 ? 1.0f : 0.0f;
            delay.Process (x, x);
            taps.left.push_back (delay.leftOut);
            taps.right.push_back (delay.rightOut);
        }
        return taps;
    }

    int firstNonZero (const std::vector<float>& values)
    {
        for (std::size_t i = 0; i < values.size(); ++i)
            if (values[i] != 0.0f)
                return (int) i;
        return -1;
    }
}

TEST (CPingPongDelay, LinesHoldHalfASecond)
{
    for (float sampleRate : { 44100.0f, 96000.0f, 1.0f })
    {
        CPingPongDelay delay (sampleRate);
        EXPECT_EQ (delay.left.length, std::max (1, (int) (0.5f * sampleRate)));
        EXPECT_EQ (delay.right.length, delay.left.length);
    }
}

TEST (CPingPongDelay, TapDelaysFollowTimeAndSpread)
{
    struct Row { float time; float spread; int leftDelay; int rightDelay; };
    const Row rows[] = {
        { 0.0f, 0.0f, 1, 2 },                 // one sample; the right tap echoes the left at once
        { 0.5f, 0.0f, 11026, 11027 },
        { 0.5f, 1.0f, 11026, 22052 },
        { 1.0f, 1.0f, 22050, 44100 },         // exactly 1: the longest delay, never before the line
    };

    for (const auto& row : rows)
    {
        CPingPongDelay delay (44100.0f);
        delay.time = row.time;
        delay.spread = row.spread;
        delay.Clear();

        const auto taps = impulseTaps (delay, 44200);
        EXPECT_EQ (firstNonZero (taps.left), row.leftDelay) << "time " << row.time;
        EXPECT_EQ (firstNonZero (taps.right), row.rightDelay) << "time " << row.time << ", spread " << row.spread;
        EXPECT_EQ (taps.left[(std::size_t) row.leftDelay], 1.0f);
    }
}

TEST (CPingPongDelay, EchoBouncesBackThroughTheFeedback)
{
    CPingPongDelay delay (44100.0f);
    delay.feedback = 0.5f;

    const auto taps = impulseTaps (delay, 8);
    // Left tap, right tap one sample later, back into the left line on the next sample.
    const std::vector<float> left { 0.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.25f };
    const std::vector<float> right { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f };
    EXPECT_EQ (taps.left, left);
    EXPECT_EQ (taps.right, right);
}

TEST (CPingPongDelay, LevelRisesByOnePercentPerSampleWhileTheLinesKeepFilling)
{
    CPingPongDelay delay (44100.0f);
    delay.Process (1.0f, 1.0f);
    EXPECT_NEAR (delay.smoothedLevel, 1.0e-6f * 0.99f, 1.0e-9f);

    delay.level = 1.0f;
    const float before = delay.smoothedLevel;
    delay.Process (0.0f, 0.0f);
    EXPECT_FLOAT_EQ (delay.smoothedLevel, 0.00999999f + (before + 1.0e-6f) * 0.99f);
    EXPECT_EQ (delay.leftOut, 1.0f) << "the echo was stored while the level was 0";
}

TEST (CPingPongDelay, TimeGlidesTowardsItsSetting)
{
    CPingPongDelay delay (44100.0f);
    delay.time = 1.0f;
    for (int i = 0; i < 11025; ++i)   // 250 ms
        delay.Process (0.0f, 0.0f);
    EXPECT_NEAR (delay.smoothedTime, 0.99f, 1.0e-3f);

    delay.Clear();
    EXPECT_EQ (delay.smoothedTime, 1.0f);
}
