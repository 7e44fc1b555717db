#include "CStiffString.h"
#include "DSP_Utils.h"
#include "support/StringPitch.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    /** Estimated period in samples of a signal, by normalised autocorrelation with parabolic refinement. */
    double measurePeriod (const std::vector<float>& x, double minLag, double maxLag)
    {
        const int n = static_cast<int> (x.size());
        const int lo = std::max (1, static_cast<int> (minLag));
        const int hi = std::min (n / 2, static_cast<int> (maxLag) + 1);
        std::vector<double> r (static_cast<size_t> (hi + 2), 0.0);

        for (int lag = lo - 1; lag <= hi + 1; ++lag)
        {
            double s = 0.0;
            for (int i = 0; i + lag < n; ++i)
                s += static_cast<double> (x[static_cast<size_t> (i)]) * x[static_cast<size_t> (i + lag)];
            r[static_cast<size_t> (lag)] = s / (n - lag);
        }

        int best = lo;
        for (int lag = lo; lag <= hi; ++lag)
            if (r[static_cast<size_t> (lag)] > r[static_cast<size_t> (best)])
                best = lag;

        const double a = r[static_cast<size_t> (best - 1)], b = r[static_cast<size_t> (best)], c = r[static_cast<size_t> (best + 1)];
        const double denom = a - 2.0 * b + c;
        return best + (denom != 0.0 ? 0.5 * (a - c) / denom : 0.0);
    }

    std::vector<float> pluck (CStiffString& s, int samples)
    {
        std::vector<float> out (static_cast<size_t> (samples));
        for (int i = 0; i < samples; ++i)
            out[static_cast<size_t> (i)] = s.Process (i < 8 ? 1.0 - i / 8.0 : 0.0);
        return out;
    }
}

TEST (CStiffStringTest, BufferIsSizedForTheLowestKey)
{
    struct Case { double sampleRate; int length; };
    const Case cases[] = { { 44100.0, 5393 }, { 48000.0, 5870 }, { 96000.0, 11741 } };

    for (const auto& c : cases)
        EXPECT_EQ (CStiffString (c.sampleRate).getLength(), c.length) << c.sampleRate;
}

TEST (CStiffStringTest, SetupFromZoneFields)
{
    struct Case { float feedbackControl, stiffness, damping; int note; int stages; double a, feedback, d; };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.3f, 20, 0, 0.0, 0.9, 0.3 },
        { 1.0f, 0.5f, 0.3f, 28, 1, 0.4995, 1.0, 0.3 },
        { 0.5f, 0.34f, 0.3f, 64, 1, 0.33966, 0.95, 0.3 * 0.5 + 0.001 * 0.5 },
        { 0.2f, 1.0f, 0.3f, 100, 3, 0.999, 0.92, 0.001 },
        { 0.2f, 0.99f, 0.5f, 127, 2, 0.98901, 0.92, 0.001 },
        // Only four stage slots exist: stiffer data is limited to them, and its coefficient stays below 1
        // so the sections stay stable; negative data has no sections.
        { 0.0f, 2.0f, 0.3f, 60, 4, 0.999, 0.9, 0.3 * (1.0 - 32.0 / 72.0) + 0.001 * 32.0 / 72.0 },
        { 0.0f, 1.5f, 0.3f, 60, 4, 0.999, 0.9, 0.3 * (1.0 - 32.0 / 72.0) + 0.001 * 32.0 / 72.0 },
        { 0.0f, -0.5f, 0.3f, 60, 0, -0.4995, 0.9, 0.3 * (1.0 - 32.0 / 72.0) + 0.001 * 32.0 / 72.0 },
    };

    for (const auto& c : cases)
    {
        CStiffString s (44100.0);
        s.Setup (c.feedbackControl, c.stiffness, c.damping, c.note);
        SCOPED_TRACE (c.note);
        EXPECT_EQ (s.getStages(), c.stages);
        EXPECT_NEAR (s.getStiffnessCoefficient(), c.a, 1e-6);
        EXPECT_NEAR (s.getFeedback(), c.feedback, 1e-6);
        EXPECT_NEAR (s.getDamping(), c.d, 1e-6);
    }
}

TEST (CStiffStringTest, DampingByKey)
{
    struct Case { int note; double expected; };
    const Case cases[] = {
        { 0, 0.4 }, { 27, 0.4 }, { 28, 0.4 }, { 46, 0.4 * 0.75 + 0.001 * 0.25 }, { 64, 0.2005 },
        { 100, 0.001 }, { 101, 0.001 }, { 127, 0.001 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (CStiffString::DampingForNote (0.4, c.note), c.expected, 1e-12) << c.note;
}

namespace
{
    /** Gain of the loss filter (1 - d) / (1 - d z^-1) at w. */
    double lossGain (double d, double w)
    {
        return (1.0 - d) / std::sqrt (1.0 - 2.0 * d * std::cos (w) + d * d);
    }
}

TEST (CStiffStringTest, DampingForGainMatchesTheVoicedGainAtTheNewFrequency)
{
    for (double d : { 0.001, 0.05, 0.3, 0.6, 0.95, 0.999 })
    {
        for (double voicedW : { 0.001, 0.05, 0.3, 1.0 })
        {
            EXPECT_NEAR (CStiffString::DampingForGain (d, voicedW, voicedW), d, 1.0e-9) << d << " " << voicedW;

            for (double ratio : { 1.378, 2.0, 3.0 })
            {
                const double w = std::min (M_PI, voicedW * ratio);
                const double adapted = CStiffString::DampingForGain (d, voicedW, w);
                SCOPED_TRACE (std::to_string (d) + " at " + std::to_string (voicedW) + " x " + std::to_string (ratio));
                EXPECT_GT (adapted, 0.0);
                EXPECT_LT (adapted, d);
                EXPECT_NEAR (lossGain (adapted, w), lossGain (d, voicedW), 1.0e-9);
            }
        }
    }

    // No loss stays no loss; coefficients outside 0..1 are not a low-pass to adapt.
    for (double d : { 0.0, -0.3, 1.0, 1.5 })
        EXPECT_EQ (CStiffString::DampingForGain (d, 0.1, 0.2), d);
}

TEST (CStiffStringTest, TuneAdaptsTheDampingOnlyBelowTheVoicedRate)
{
    // At and above the rate the data is voiced for, the damping by key stands as it is; below it, the loss
    // filter takes the same share of the note's fundamental per pass as it does at the voiced rate.
    for (double rate : { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        for (int note : { 21, 60, 84, 88, 96, 100, 108 })
        {
            CStiffString s (rate);
            s.Setup (0.99f, 0.0f, 0.95f, note);
            s.Tune (note, 1.0f, 1.0, 0.0f, 0.0f);
            const double voiced = CStiffString::DampingForNote (0.95f, note);
            const double hz = static_cast<float> (440.0 * std::pow (2.0, (note - 69) / 12.0));
            SCOPED_TRACE (std::to_string (rate) + " Hz, note " + std::to_string (note));

            if (rate >= CStiffString::voicedSampleRate)
            {
                EXPECT_EQ (s.getDamping(), voiced);
            }
            else
            {
                EXPECT_NEAR (lossGain (s.getDamping(), 2.0 * M_PI * hz / rate),
                             lossGain (voiced, 2.0 * M_PI * hz / CStiffString::voicedSampleRate), 1.0e-9);
            }

            // A note retuned without a new set-up adapts from the damping set up, not from its own last value.
            s.Tune (note, 1.0f, 1.0, 0.0f, 0.0f);
            const double again = s.getDamping();
            s.Tune (note, 1.0f, 1.0, 0.0f, 0.0f);
            EXPECT_EQ (s.getDamping(), again);
        }
    }
}

TEST (CStiffStringTest, DelayEdgeCases)
{
    struct Case { int note; double sampleRate; float stiffness, coarse; double pitchRatio, baseDelay; };
    const Case cases[] = {
        { 127, 44100.0, 0.0f, 96.0f, 1.0, 1.0 },     // a period shorter than 2 samples
        { 0, 44100.0, 0.0f, 0.0f, 1.0, 5392.0 },     // key 0 fills the line
        { 0, 44100.0, 1.0f, -24.0f, 1.0, 5392.0 },   // and a lower pitch cannot lengthen it further
        { 60, 44100.0, 0.5f, 0.0f, 0.0, 5392.0 },    // nor can no pitch at all
    };

    for (const auto& c : cases)
    {
        CStiffString s (c.sampleRate);
        s.Setup (0.5f, c.stiffness, 0.1f, c.note);
        s.Tune (c.note, 1.0f, c.pitchRatio, c.coarse, 0.0f);
        EXPECT_DOUBLE_EQ (s.getBaseDelay(), c.baseDelay) << c.note << " " << c.coarse;
        EXPECT_EQ (s.getDelay(), s.getBaseDelay());
    }
}

TEST (CStiffStringTest, InterpolatedReadHasTheDelayItsSettingAsksFor)
{
    // The read, measured: a sinusoid through a plain string (no sections, no loss, no feedback) comes out
    // later by exactly the read's phase delay.
    for (double setting : { 1.0, 1.25, 3.5, 7.999, 40.3 })
    {
        // Whole cycles in the measured half, so the products average without leakage.
        for (int cycles : { 130, 1565, 5215 })
        {
            const int samples = 2 * 16384;
            const double w = 2.0 * M_PI * cycles / (samples / 2);
            CStiffString s (44100.0);
            s.Setup (-9.0f, 0.0f, 0.0f, 20);    // feedback 0: the input passes once
            s.setPitchFactor (setting);          // base delay 1 scaled to the setting

            double sumSin = 0.0, sumCos = 0.0;

            for (int n = 0; n < samples; ++n)
            {
                const double y = s.Process (std::sin (w * n));

                if (n >= samples / 2)
                {
                    sumSin += y * std::sin (w * n);
                    sumCos += y * std::cos (w * n);
                }
            }

            const double lag = -std::atan2 (sumCos, sumSin) / w;
            const double expected = CStiffString::ReadPhaseDelay (setting, w);
            const double period = 2.0 * M_PI / w;
            const double wrapped = expected - period * std::round ((expected - lag) / period);
            EXPECT_NEAR (lag, wrapped, 1.0e-3) << setting << " at " << w;
        }
    }
}

namespace
{
    struct StringTuningCase
    {
        const char* name;
        double sampleRate, pitchRatio;
        float coarse, fine;
    };

    const StringTuningCase stringTuningCases[] = {
        { "22050 Hz in tune", 22050.0, 1.0, 0.0f, 0.0f },
        { "32000 Hz retuned", 32000.0, 1.0137, 0.5f, -0.2f },
        { "44100 Hz in tune", 44100.0, 1.0, 0.0f, 0.0f },
        { "44100 Hz retuned", 44100.0, 1.0137, 0.5f, -0.2f },
        { "48000 Hz retuned", 48000.0, 0.9862, -1.0f, 0.25f },
        { "96000 Hz retuned", 96000.0, 1.0045, 2.0f, -0.1f },
    };

    class StringTuningTable : public ::testing::TestWithParam<StringTuningCase>
    {
    };
}

// Each rate and tuning is a case of its own: every key at every stiffness is a long render, and the cases run
// side by side.
TEST_P (StringTuningTable, EveryKeySoundsWithinACentAtEveryStiffness)
{
    // Keys 21..108 with the zone's and sample's tuning (pitch ratio) and the string's own offsets, across
    // the stiffness the data files may hold (below 5/3). The loop's phase delay at the note's frequency is
    // a whole number of periods, one wherever the sections leave room; the rendered partial at the note's
    // pitch is measured.
    const float stiffnesses[] = { 0.0f, 0.2f, 0.34f, 0.5f, 0.67f, 0.8f, 0.9f, 0.99f, 1.0f, 1.4f, 1.66f };
    const auto& tuning = GetParam();

    for (float stiffness : stiffnesses)
    {
        CStiffString s (tuning.sampleRate);
        double worst = 0.0;
        int worstKey = 0;

        for (int key = 21; key <= 108; ++key)
        {
            s.Setup (0.9f, stiffness, 0.3f, key);
            s.Tune (key, 1.0f, tuning.pitchRatio, tuning.coarse, tuning.fine);

            const double hz = static_cast<float> (440.0 * std::pow (2.0, (key - 69) / 12.0) * tuning.pitchRatio
                                                  * DSP_Utils::Exp256 ((tuning.coarse + tuning.fine) * 0.693147 / 12.0));
            const double period = tuning.sampleRate / hz;

            // The loop, by its formulas: a whole number of periods, and one when that is possible.
            const double w = 2.0 * M_PI / period;
            const double filters = s.getStages() * CStiffString::StagePhaseDelay (s.getStiffnessCoefficient(), w)
                                 + CStiffString::LossPhaseDelay (s.getDamping(), w);
            const double loop = (CStiffString::ReadPhaseDelay (s.getDelay(), w) + filters) / period;
            ASSERT_NEAR (loop, std::round (loop), 1.0e-6) << key;

            if (period - filters >= 2.0)
            {
                ASSERT_EQ (std::round (loop), 1.0) << key;
            }

            // And by ear: the partial at the note's pitch.
            std::vector<float> out (static_cast<size_t> (StringPitch::samplesNeeded (hz, tuning.sampleRate, 1)));

            for (size_t i = 0; i < out.size(); ++i)
                out[i] = s.Process (i == 0 ? 1.0 : 0.0);

            const double cents = StringPitch::cents (StringPitch::measure (out, 1, hz, tuning.sampleRate), hz);

            if (std::fabs (cents) > std::fabs (worst))
            {
                worst = cents;
                worstKey = key;
            }
        }

        EXPECT_LT (std::fabs (worst), 1.0) << "rate " << tuning.sampleRate << " stiffness " << stiffness
                                           << ": key " << worstKey << " is " << worst << " cents off";
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, StringTuningTable, ::testing::ValuesIn (stringTuningCases), CaseName());

TEST (CStiffStringTest, PlainStringSoundsAtTheNotePitch)
{
    // Without stiffness the waveform repeats at the note's period.
    struct Case { int note; double sampleRate; };
    const Case cases[] = { { 45, 44100.0 }, { 57, 44100.0 }, { 69, 48000.0 }, { 81, 96000.0 } };

    for (const auto& c : cases)
    {
        CStiffString s (c.sampleRate);
        s.Setup (1.0f, 0.0f, 0.0f, c.note);
        s.Tune (c.note, 1.0f, 1.0, 0.0f, 0.0f);
        const auto out = pluck (s, 16384);
        const double period = c.sampleRate / (440.0 * std::pow (2.0, (c.note - 69) / 12.0));
        const double measured = measurePeriod (out, period * 0.6, period * 1.5);
        const double cents = 1200.0 * std::log2 (measured / period);
        EXPECT_LT (std::fabs (cents), 5.0) << c.note << " measured " << measured << " expected " << period;
    }
}

TEST (CStiffStringTest, PitchFactorScalesTheDelay)
{
    CStiffString s (44100.0);
    s.Setup (0.5f, 0.0f, 0.1f, 69);
    s.Tune (69, 1.0f, 1.0, 0.0f, 0.0f);
    const double base = s.getBaseDelay();

    s.setPitchFactor (0.5);
    EXPECT_DOUBLE_EQ (s.getDelay(), base * 0.5);
    s.setPitchFactor (2.0);
    EXPECT_DOUBLE_EQ (s.getDelay(), base * 2.0);
    EXPECT_DOUBLE_EQ (s.getBaseDelay(), base);

    EXPECT_DOUBLE_EQ (CStiffString::PitchFactor (0.0), 1.0);
    EXPECT_NEAR (CStiffString::PitchFactor (0.5), 0.5, 0.002);    // half an octave pair: an octave up
    EXPECT_NEAR (CStiffString::PitchFactor (-0.5), 2.0, 0.01);
}

TEST (CStiffStringTest, DelayStaysInsideTheLineWhateverTheScaling)
{
    const double factors[] = { 0.0, -3.0, 1.0e-9, 1.0e9, std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                               CStiffString::PitchFactor (1551.0), CStiffString::PitchFactor (-1.0e6) };

    for (int note : { 0, 69, 127 })
    {
        CStiffString s (44100.0);
        s.Setup (1.0f, 1.0f, 0.2f, note);
        s.Tune (note, 1.0f, 1.0, 0.0f, 0.0f);

        for (double factor : factors)
        {
            s.setPitchFactor (factor);
            EXPECT_GE (s.getDelay(), 1.0) << factor;
            EXPECT_LE (s.getDelay(), s.getLength() - 1.0) << factor;

            for (int i = 0; i < s.getLength() * 2; ++i)
                ASSERT_TRUE (std::isfinite (s.Process (i % 50 == 0 ? 0.5 : 0.0)));
        }
    }

    // A wide downward glide shortens the delay to its minimum rather than overflowing.
    EXPECT_EQ (CStiffString::PitchFactor (1551.0), 0.0);
}

TEST (CStiffStringTest, SilentOnSilenceAndSetupClearsRinging)
{
    CStiffString s (44100.0);
    s.Setup (0.8f, 0.3f, 0.2f, 50);
    s.Tune (50, 1.0f, 1.0, 0.0f, 0.0f);

    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ (s.Process (0.0), 0.0f);

    pluck (s, 2000);
    s.Setup (0.8f, 0.3f, 0.2f, 50);
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ (s.Process (0.0), 0.0f);
}

TEST (CStiffStringTest, RingsBoundedAndDecays)
{
    for (float stiffness : { 0.0f, 0.34f, 0.67f, 1.0f, 1.2f, 1.6f })
    {
        CStiffString s (48000.0);
        s.Setup (0.0f, stiffness, 0.5f, 40);
        s.Tune (40, 1.0f, 1.0, 0.0f, 0.0f);
        const auto out = pluck (s, 48000);
        double early = 0.0, late = 0.0;

        for (size_t i = 0; i < out.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (out[i]));
            ASSERT_LT (std::fabs (out[i]), 10.0f);
            (i < 4800 ? early : late) = std::max (i < 4800 ? early : late, static_cast<double> (std::fabs (out[i])));
        }

        EXPECT_GT (early, 0.1) << stiffness;
        EXPECT_LT (late, early * 0.5) << stiffness;
    }
}
