/*
 * Tests CPhaser's construction values and its preset table, which sets stage count, feedback,
 * feedback and wet signs, and dry and wet gains. Presets outside the table are refused and leave
 * the phaser as it was. Other cases check that a preset keeps stage storage and the state of
 * surviving stages, that bypass freezes the sweep so output picks up where it stopped, the rate
 * range, and that the sweep value stays within ±1.
 */
#include "CPhaser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

TEST (CPhaser, StartsWithPresetZeroShape)
{
    const float sampleRate = 44100.0f;
    CPhaser phaser (sampleRate);

    EXPECT_EQ (phaser.stages.size(), 8u);
    EXPECT_FALSE (phaser.bypassed);
    EXPECT_FLOAT_EQ (phaser.depth, 1.15f);
    // Construction gives a 2.5 Hz sweep, a high-pass coefficient of 2 sin(π × 702 / rate) and a
    // smoother weight of exp(−2π × 80 / rate).
    EXPECT_FLOAT_EQ (phaser.lfo.increment, 2.5f / sampleRate);
    EXPECT_FLOAT_EQ (phaser.highPass.coefficient, 2.0f * std::sin (3.14159265f * 702.0f / sampleRate));
    EXPECT_FLOAT_EQ (phaser.smoother.feedbackWeight, std::exp (-2.0f * 3.14159265f * 80.0f / sampleRate));
    // 0.6075 is 0.9 × 0.675, the same feedback preset 0 gives in the table below.
    EXPECT_FLOAT_EQ (phaser.feedback, 0.6075f);

    // Applying preset 0 again changes none of this.
    ASSERT_TRUE (phaser.ApplyPreset (0));
    EXPECT_EQ (phaser.stages.size(), 8u);
    EXPECT_FLOAT_EQ (phaser.sweepScale, 0.5f);
    EXPECT_FLOAT_EQ (phaser.sweepOffset, 0.34f);
    EXPECT_FLOAT_EQ (phaser.highPass.coefficient, 2.0f * std::sin (3.14159265f * 702.0f / sampleRate));
}

TEST (CPhaser, PresetsSetStagesFeedbackAndSigns)
{
    struct Row { int preset; std::size_t stages; float feedback; float feedbackSign; float wetSign; float dry; float wet; };
    // Feedback is 0.9 times a per-preset amount, and preset 4 has none; presets 2 and 3 flip both
    // signs and lower the dry gain, where preset 1 lowers the wet gain.
    const Row rows[] = {
        { 0, 8, 0.9f * 0.675f, 1.0f, 1.0f, 1.0f, 1.0f },
        { 1, 4, 0.9f * 0.685f, 1.0f, 1.0f, 1.0f, 0.805f },
        { 2, 6, 0.9f * 0.765f, -1.0f, -1.0f, 0.765f, 1.0f },
        { 3, 5, 0.9f * 0.275f, -1.0f, -1.0f, 0.805f, 1.0f },
        { 4, 3, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    };

    for (const auto& row : rows)
    {
        CPhaser phaser (48000.0f);
        ASSERT_TRUE (phaser.ApplyPreset (row.preset));
        EXPECT_EQ (phaser.stages.size(), row.stages) << "preset " << row.preset;
        EXPECT_FLOAT_EQ (phaser.feedback, row.feedback) << "preset " << row.preset;
        EXPECT_EQ (phaser.feedbackSign, row.feedbackSign) << "preset " << row.preset;
        EXPECT_EQ (phaser.wetSign, row.wetSign) << "preset " << row.preset;
        EXPECT_EQ (phaser.dryGain, row.dry);
        EXPECT_EQ (phaser.wetGain, row.wet);
    }
}

TEST (CPhaser, PresetOutsideTheTableChangesNothing)
{
    // Each value lies outside presets 0 to 4, so preset 3's five stages and negative wet sign must
    // remain.
    for (int preset : { -1, 5, 100 })
    {
        CPhaser phaser (44100.0f);
        ASSERT_TRUE (phaser.ApplyPreset (3));
        EXPECT_FALSE (phaser.ApplyPreset (preset));
        EXPECT_EQ (phaser.stages.size(), 5u);
        EXPECT_EQ (phaser.wetSign, -1.0f);
    }
}

TEST (CPhaser, StagesKeptByAPresetKeepTheirStateAndNewOnesStartFresh)
{
    CPhaser phaser (44100.0f);
    // Preset 0 has eight stages; shrinking to three and growing to six must keep this buffer.
    const auto* storage = phaser.stages.data();
    for (int i = 0; i < 500; ++i)
        phaser.Process (std::sin (0.05f * (float) i));

    ASSERT_TRUE (phaser.ApplyPreset (4));
    const auto kept = phaser.stages;
    ASSERT_TRUE (phaser.ApplyPreset (2));

    ASSERT_EQ (phaser.stages.size(), 6u);
    EXPECT_EQ (phaser.stages.data(), storage) << "changing the stage count must not reallocate";
    for (std::size_t i = 0; i < 3; ++i)
    {
        // The three stages shared by presets 4 and 2 keep their state and coefficient; the three
        // added ones start at state 0 and coefficient 0.5.
        EXPECT_EQ (phaser.stages[i].state, kept[i].state);
        EXPECT_EQ (phaser.stages[i].coefficient, kept[i].coefficient);
    }
    for (std::size_t i = 3; i < 6; ++i)
    {
        EXPECT_EQ (phaser.stages[i].state, 0.0f);
        EXPECT_EQ (phaser.stages[i].coefficient, 0.5f);
    }
}

TEST (CPhaser, SwitchingOffAndOnResumesTheSweepWhereItStopped)
{
    CPhaser switched (44100.0f);
    // Same rate and same input give identical output, so exact equality can be asserted.
    CPhaser steady (44100.0f);
    switched.SetRate (0.6f);
    steady.SetRate (0.6f);

    std::mt19937 random (3);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);

    for (int i = 0; i < 3000; ++i)
    {
        const float x = value (random);
        ASSERT_EQ (switched.Process (x), steady.Process (x));
    }

    const float phase = switched.lfo.phase;
    const float sweep = switched.lfoValue;
    switched.bypassed = true;
    for (int i = 0; i < 4000; ++i)
    {
        const float x = value (random);
        ASSERT_EQ (switched.Process (x), x) << "a bypassed phaser passes its input";
    }
    EXPECT_EQ (switched.lfo.phase, phase);
    EXPECT_EQ (switched.lfoValue, sweep);

    switched.bypassed = false;
    // steady never sees the 4000 bypassed samples, so matching it afterwards shows bypass left
    // every part of the state that affects output as it was.
    for (int i = 0; i < 3000; ++i)
    {
        const float x = value (random);
        ASSERT_EQ (switched.Process (x), steady.Process (x)) << "sample " << i << " after switching on";
    }
}

TEST (CPhaser, RateRunsFromOneHundredthToTwentyHertz)
{
    CPhaser phaser (50000.0f);
    phaser.SetRate (0.0f);
    // SetRate maps 0 to 0.01 Hz and 1 to 20 Hz; at 50000 Hz that is 2e-7 and 4e-4 cycles per
    // sample.
    EXPECT_FLOAT_EQ (phaser.lfo.increment, 0.01f / 50000.0f);
    phaser.SetRate (1.0f);
    EXPECT_FLOAT_EQ (phaser.lfo.increment, 20.0f / 50000.0f);
}

TEST (CPhaser, SweepStaysWithinTheAllPassRange)
{
    for (int preset = 0; preset < CPhaser::kNumPresets; ++preset)
    {
        CPhaser phaser (44100.0f);
        ASSERT_TRUE (phaser.ApplyPreset (preset));
        phaser.SetRate (1.0f);
        // At 20 Hz, 20000 samples at 44100 Hz cover about nine sweep cycles for each preset.
        for (int i = 0; i < 20000; ++i)
        {
            phaser.Process (0.0f);
            ASSERT_LE (std::abs (phaser.lfoValue.get()), 1.0f);
        }
    }
}
