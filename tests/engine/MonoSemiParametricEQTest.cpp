/*
 * Checks the three-band equaliser through its public fields: the curve from a setting to a band
 * gain, exact pass-through when every band is flat, the DC level with full bass, how each band's
 * coefficient follows its frequency and the sample rate, and that Clear empties every band's
 * state. The tests write band gains directly and then call Process one sample at a time.
 */
#include "MonoSemiParametricEQ.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

TEST (MonoSemiParametricEQ, BandGainFollowsTheSettingInDecibels)
{
    struct Row { float v; float gain; };
    // The rows fit gain = 10^(dB/20) - 1, with the setting spanning -12 to +12 dB: 1.0 gives
    // 3.9811 - 1 = 2.9811 and 0.0 gives 0.2512 - 1 = -0.7488.
    const Row rows[] = { { 0.0f, -0.7488f }, { 0.5f, 0.0f }, { 1.0f, 2.9811f } };

    for (const auto& row : rows)
        EXPECT_NEAR (EqBand::gainForSetting (row.v), row.gain, 1.0e-4f) << "v = " << row.v;

    // Exact equality, not a tolerance: the flat test below compares Process output with its input
    // bit for bit.
    EXPECT_EQ (EqBand::gainForSetting (0.5f), 0.0f) << "the middle setting must be exactly flat";
}

TEST (MonoSemiParametricEQ, FlatSettingsReturnTheInputExactly)
{
    for (float sampleRate : { 22050.0f, 44100.0f, 96000.0f })
    {
        MonoSemiParametricEQ eq (sampleRate);
        eq.lowBand.gain = EqBand::gainForSetting (0.5f);
        eq.midBand.gain = EqBand::gainForSetting (0.5f);
        eq.highBand.gain = EqBand::gainForSetting (0.5f);

        std::mt19937 random (7);
        std::uniform_real_distribution<float> value (-1.0f, 1.0f);
        for (int i = 0; i < 5000; ++i)
        {
            const float x = value (random);
            ASSERT_EQ (eq.Process (x), x) << "sample " << i << " at " << sampleRate;
        }
    }
}

TEST (MonoSemiParametricEQ, FullBassAddsAboutThreeTimesTheLowPass)
{
    MonoSemiParametricEQ eq (44100.0f);
    eq.lowBand.gain = EqBand::gainForSetting (1.0f);

    float y = 0.0f;
    // One second of a constant 0.1 lets every band settle at DC before the last output is kept.
    for (int i = 0; i < 44100; ++i)
        y = eq.Process (0.1f);

    // At DC the low-pass passes everything and the other bands nothing: 0.1 * 10^(12/20).
    EXPECT_NEAR (y, 0.1f * std::pow (10.0f, 0.6f), 1.0e-4f);
}

TEST (MonoSemiParametricEQ, BandFrequenciesStayBelowAQuarterOfTheRate)
{
    struct Row { float sampleRate; float midHz; float expectedMidCoefficient; float expectedHighCoefficient; };
    // Each coefficient is frequency * 4 / rate, held at 1. For example, 8000 Hz at 22050 gives
    // 1.45, so 1, and the high band's 3600 Hz at 8000 gives 1.8, so 1. A 5 Hz mid request is
    // computed as 20 Hz, and the low band stays at 220 Hz at every rate.
    const Row rows[] = {
        { 44100.0f, 8000.0f, 8000.0f * 4.0f / 44100.0f, 3600.0f * 4.0f / 44100.0f },
        { 44100.0f, 400.0f, 400.0f * 4.0f / 44100.0f, 3600.0f * 4.0f / 44100.0f },
        { 22050.0f, 8000.0f, 1.0f, 3600.0f * 4.0f / 22050.0f },
        { 8000.0f, 1350.0f, 1350.0f * 4.0f / 8000.0f, 1.0f },
        { 44100.0f, 5.0f, 20.0f * 4.0f / 44100.0f, 3600.0f * 4.0f / 44100.0f },
    };

    for (const auto& row : rows)
    {
        MonoSemiParametricEQ eq (row.sampleRate);
        eq.SetMidFrequency (row.midHz);
        // The stored frequency is the request as given, even where its coefficient was held at 1
        // or raised to the 20 Hz floor.
        EXPECT_EQ (eq.midFrequency.get(), row.midHz);
        EXPECT_FLOAT_EQ (eq.midBand.coefficient, row.expectedMidCoefficient) << row.sampleRate << " Hz, mid " << row.midHz;
        EXPECT_FLOAT_EQ (eq.highBand.coefficient, row.expectedHighCoefficient) << row.sampleRate << " Hz";
        EXPECT_FLOAT_EQ (eq.lowBand.coefficient, 220.0f * 4.0f / row.sampleRate);
    }
}

TEST (MonoSemiParametricEQ, ClearEmptiesEveryBand)
{
    MonoSemiParametricEQ eq (44100.0f);
    eq.midBand.gain = 1.0f;
    for (int i = 0; i < 100; ++i)
        eq.Process (i % 2 == 0 ? 1.0f : -0.5f);

    eq.Clear();
    for (const EqBand* band : { &eq.lowBand, &eq.midBand, &eq.highBand })
    {
        EXPECT_EQ (band->low, 0.0f);
        EXPECT_EQ (band->band, 0.0f);
        EXPECT_EQ (band->high, 0.0f);
    }
    EXPECT_EQ (eq.Process (0.0f), 0.0f);
}
