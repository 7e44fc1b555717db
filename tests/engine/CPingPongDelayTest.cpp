#include "CPingPongDelay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

TEST (CPingPongDelay, NewTimeAndSpreadCrossfadeTheTapsToTheirNewPlaces)
{
    // A rising ramp in: a tap's value tells how far back it reads.
    constexpr float rate = 44100.0f;
    CPingPongDelay delay (rate);
    delay.time = 0.2f;
    delay.spread = 0.5f;
    const int fade = (int) std::lround (CPingPongDelay::kCrossfadeSeconds * rate);
    const auto lineLength = (float) delay.left.length;

    int frame = 0;
    const auto step = [&] { delay.Process ((float) frame, (float) frame); ++frame; };
    while (frame < 15000)
        step();

    // The left tap lags the input of the frame just processed by time * length + 1 frames; the right tap lags the
    // left one by time * spread * length + 1 more, once its line holds left taps read at that time.
    const auto leftAt = [&] (float time) { return (float) (frame - 1) - (time * lineLength + 1.0f); };
    const auto rightAt = [&] (float time, float spread) { return leftAt (time) - (time * spread * lineLength + 1.0f); };
    ASSERT_FLOAT_EQ (delay.leftOut, leftAt (0.2f));
    ASSERT_FLOAT_EQ (delay.rightOut, rightAt (0.2f, 0.5f));

    delay.time = 0.4f;
    delay.spread = 0.9f;
    float largestRightStep = 0.0f;
    for (int k = 1; k < fade; ++k)
    {
        const float right = delay.rightOut;
        step();
        const float taken = (float) k / (float) fade;
        ASSERT_NEAR (delay.leftOut, leftAt (0.2f) + (leftAt (0.4f) - leftAt (0.2f)) * taken, 0.02f) << "frame " << k;
        largestRightStep = std::max (largestRightStep, std::abs (delay.rightOut - right));
    }
    step();
    EXPECT_FALSE (delay.isCrossfading());
    EXPECT_FLOAT_EQ (delay.leftOut, leftAt (0.4f)) << "the last frame reads the new place alone";
    EXPECT_LT (largestRightStep, 1.0f + 2.0f * 0.5f * lineLength / (float) fade) << "the right tap moved without a jump";

    while (frame < 15000 + 20000)
        step();
    EXPECT_FLOAT_EQ (delay.rightOut, rightAt (0.4f, 0.9f));

    // A time set while a crossfade runs waits for it to end.
    delay.time = 0.1f;
    step();
    delay.time = 0.3f;
    for (int k = 1; k < fade; ++k)
        step();
    EXPECT_EQ (delay.timeInUse(), 0.1f);
    step();
    step();
    EXPECT_EQ (delay.timeInUse(), 0.3f);

    delay.Clear();
    delay.time = 0.7f;
    step();
    EXPECT_FALSE (delay.isCrossfading()) << "cleared lines have no echo to fade";
    EXPECT_EQ (delay.timeInUse(), 0.7f);
}
