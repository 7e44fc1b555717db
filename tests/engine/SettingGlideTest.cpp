/*
 * Checks SettingGlide's contract through its public calls. A value assigned before any next() is
 * taken up at once. After sound has passed, a new target is reached in equal steps over
 * glideSamples() samples and lands on it exactly. A new target set midway glides on from the value
 * reached, and setting the value already in use starts nothing.
 */
#include "SettingGlide.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (SettingGlide, TakesUpWhatWasSetBeforeItsFirstSampleAtOnce)
{
    SettingGlide glide (0.25f, 44100.0f);
    glide = 0.75f;
    glide = -3.0f;
    EXPECT_EQ (glide.next(), -3.0f) << "no sound has passed: nothing to glide from";
    EXPECT_FALSE (glide.isGliding());
    EXPECT_EQ (glide.next(), -3.0f);
}

TEST (SettingGlide, GlidesInEqualStepsAndEndsOnTheTargetBitForBit)
{
    struct Row { float from; float to; float sampleRate; float seconds; int samples; };
    // The sample count is seconds times rate, never below one. For example, 0.02 s at 96000 Hz
    // gives 1920, 0.005 s at 22050 Hz gives 110 (from 110.25), and 0 s gives 1.
    const Row rows[] = {
        { 0.0f, 2.9811f, 44100.0f, SettingGlide::kDefaultSeconds, 441 },
        { 1.0f, 0.1f, 48000.0f, SettingGlide::kDefaultSeconds, 480 },
        { 0.1f, 0.7f, 96000.0f, 0.02f, 1920 },
        { -0.5f, 0.3f, 44100.0f, 0.0f, 1 },          // never less than one sample
        { 0.3333f, 0.3334f, 22050.0f, 0.005f, 110 },  // steps far below the values' own spacing
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::to_string (row.from) + " to " + std::to_string (row.to) + " at " + std::to_string (row.sampleRate));
        SettingGlide glide (row.from, row.sampleRate, row.seconds);
        ASSERT_EQ (glide.glideSamples(), row.samples);
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ (glide.next(), row.from);

        glide = row.to;
        EXPECT_EQ (glide.get(), row.to) << "the setting reads back as set at once";
        const float step = (row.to - row.from) / (float) row.samples;
        float previous = row.from;
        // The loop stops one sample short so that the final sample is checked to land exactly on
        // the target, not merely near it.
        for (int i = 1; i < row.samples; ++i)
        {
            const float value = glide.next();
            ASSERT_TRUE (glide.isGliding());
            ASSERT_NEAR (value - previous, step, 1.0e-5f + std::abs (step) * 1.0e-3f) << "sample " << i;
            previous = value;
        }
        EXPECT_EQ (glide.next(), row.to);
        EXPECT_FALSE (glide.isGliding());
        EXPECT_EQ (glide.next(), row.to);
        EXPECT_EQ (glide.current(), row.to);
    }
}

TEST (SettingGlide, ANewTargetMidwayGlidesOnFromWhereTheValueHadGot)
{
    SettingGlide glide (0.0f, 44100.0f);
    (void) glide.next();
    glide = 1.0f;
    for (int i = 0; i < 100; ++i)
        (void) glide.next();
    const float reached = glide.current();
    ASSERT_NEAR (reached, 100.0f / 441.0f, 1.0e-5f);

    glide = -1.0f;
    const float first = glide.next();
    // The new glide again spans 441 samples, starting from about 0.227.
    EXPECT_NEAR (first, reached + (-1.0f - reached) / 441.0f, 1.0e-6f) << "no jump where the glide turned";
    for (int i = 1; i < glide.glideSamples(); ++i)
        (void) glide.next();
    EXPECT_EQ (glide.current(), -1.0f);
}

TEST (SettingGlide, SettingTheValueInUseAgainStartsNoGlide)
{
    SettingGlide glide (0.5f, 44100.0f);
    (void) glide.next();
    glide = 0.5f;
    EXPECT_EQ (glide.next(), 0.5f);
    EXPECT_FALSE (glide.isGliding());
}
