/*
 * Checks the oscillator's construction defaults, each waveform's value at chosen phases and
 * increments, the pulse duty cycle, bounds and mean over the audio range, and the phase step that
 * setFrequency sets. A waveform is chosen by assigning a member-function pointer, read with
 * getValue and stepped with Advance.
 */
#include "Oscillator.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (OscillatorTest, ConstructionState)
{
    for (float sampleRate : { 44100.0f, 48000.0f })
    {
        Oscillator osc (sampleRate);
        // A new oscillator steps at 440 Hz as a saw with a half-width pulse, and its phase starts
        // somewhere below 0.99.
        EXPECT_FLOAT_EQ (osc.secondsPerSample, 1.0f / sampleRate);
        EXPECT_FLOAT_EQ (osc.increment, 440.0f / sampleRate);
        EXPECT_EQ (osc.pulseWidth, 0.5f);
        EXPECT_EQ (osc.waveform, &Oscillator::getSaw);
        EXPECT_GE (osc.phase, 0.0f);
        EXPECT_LT (osc.phase, 0.99f);
    }
}

TEST (OscillatorTest, WaveformValues)
{
    struct Case { Oscillator::WaveformFunction wave; float phase, increment, expected; };
    // Sine is sin(2πp), and the triangle falls from 1 at phase 0 to -1 at 0.5. For the first saw
    // row, 2 · 0.25 - 1 = -0.5, plus 2 · 0.01, gives -0.48. The pulse is -1 below its width of 0.5
    // and +1 above it. In the row near the jump the formula works out to 0, since 0.98 + 0.04 - 2
    // = -0.98.
    const Case cases[] = {
        { &Oscillator::getSine, 0.0f, 0.01f, 0.0f },
        { &Oscillator::getSine, 0.25f, 0.01f, 1.0f },
        { &Oscillator::getSine, 0.75f, 0.01f, -1.0f },
        { &Oscillator::getTriangle, 0.0f, 0.01f, 1.0f },
        { &Oscillator::getTriangle, 0.25f, 0.01f, 0.0f },
        { &Oscillator::getTriangle, 0.5f, 0.01f, -1.0f },
        { &Oscillator::getTriangle, 0.875f, 0.01f, 0.5f },
        // Away from the jump the differenced parabola is the saw 2p - 1 shifted by 2d.
        { &Oscillator::getSaw, 0.25f, 0.01f, -0.48f },
        { &Oscillator::getSaw, 0.5f, 0.001f, 0.002f },
        { &Oscillator::getSaw, 0.9f, 0.02f, 0.84f },
        // Within 2d of the jump: y wraps, ((x + 4d - 2)^2 - x^2) / 8d.
        { &Oscillator::getSaw, 0.99f, 0.01f, ((0.98f + 0.04f - 2.0f) * (0.98f + 0.04f - 2.0f) - 0.98f * 0.98f) / 0.08f },
        { &Oscillator::getPulse, 0.25f, 0.01f, -1.0f },
        { &Oscillator::getPulse, 0.75f, 0.01f, 1.0f },
        // Increments at or above the sample rate are silent, and so is a zero increment.
        { &Oscillator::getSaw, 0.3f, 1.0f, 0.0f },
        { &Oscillator::getSaw, 0.3f, 3.5f, 0.0f },
        { &Oscillator::getPulse, 0.3f, 1.0f, 0.0f },
        { &Oscillator::getSaw, 0.3f, 0.0f, 0.0f },
        { &Oscillator::getPulse, 0.3f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        // Each row gets a fresh oscillator, so only the waveform, phase and increment set here
        // decide the value.
        Oscillator osc (44100.0f);
        osc.waveform = c.wave;
        osc.phase = c.phase;
        osc.increment = c.increment;
        EXPECT_NEAR (osc.getValue(), c.expected, 2e-4f) << c.phase << " " << c.increment;
    }
}

TEST (OscillatorTest, PulseWidthSetsTheDutyCycle)
{
    for (float width : { 0.25f, 0.5f, 0.75f })
    {
        Oscillator osc (44100.0f);
        osc.waveform = &Oscillator::getPulse;
        osc.pulseWidth = width;
        osc.phase = 0.0f;
        osc.setFrequency (100.0f);

        int high = 0;
        // At 100 Hz a cycle is 441 samples at 44100, so 4410 samples hold exactly ten cycles. The
        // share of positive samples must then match the width within 1%.
        const int n = 4410;   // ten cycles
        for (int i = 0; i < n; ++i)
        {
            high += osc.getValue() > 0.0f ? 1 : 0;
            osc.Advance();
        }

        EXPECT_NEAR (static_cast<float> (high) / n, width, 0.01f) << width;
    }
}

TEST (OscillatorTest, EveryWaveformStaysBoundedOverTheAudioRange)
{
    const Oscillator::WaveformFunction waves[] = { &Oscillator::getSine, &Oscillator::getTriangle, &Oscillator::getSaw,
                                                   &Oscillator::getPulse, &Oscillator::getNoise };

    for (auto wave : waves)
    {
        for (float hz : { 1.0f, 55.0f, 440.0f, 5000.0f, 20000.0f })
        {
            Oscillator osc (44100.0f);
            osc.waveform = wave;
            osc.setFrequency (hz);
            double sum = 0.0;

            for (int i = 0; i < 44100; ++i)
            {
                const float v = osc.getValue();
                ASSERT_TRUE (std::isfinite (v));
                // The bound allows values up to about twice full scale, while the phase must stay
                // within 0 to 1 after every Advance.
                ASSERT_LE (std::fabs (v), 2.01f) << hz;
                sum += v;
                osc.Advance();
                ASSERT_GE (osc.phase, 0.0f);
                ASSERT_LE (osc.phase, 1.0f);
            }

            // No waveform carries a large offset.
            EXPECT_LT (std::fabs (sum / 44100.0), 0.1) << hz;
        }
    }
}

TEST (OscillatorTest, FrequencyGivesThePhaseStepAtTheSampleRate)
{
    for (float sampleRate : { 44100.0f, 48000.0f, 96000.0f })
    {
        Oscillator osc (sampleRate);
        osc.setFrequency (442.0f);
        // The increment is frequency divided by rate, for example 442 / 48000 = 0.0092083.
        EXPECT_FLOAT_EQ (osc.increment, 442.0f / sampleRate) << sampleRate;
    }
}
