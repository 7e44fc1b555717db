/*
 * Checks the three filters behind the WLF_Filter interface: the state-variable filter, the ladder
 * and the resonant one-pole. Their coefficients are checked against formulas recomputed in double
 * here after setCutoff and setResonance, and their outputs are checked after constant or noise
 * input is run through Process. settle feeds one constant stereo pair for n samples, so a test can
 * read the output the filter converges to at DC. The last test drives all three through base-class
 * pointers and checks that silence stays silent and that noise stays finite and bounded.
 */
#include "WLF_Filter.h"
#include "support/TestRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
    /** Runs a constant input through a filter for n samples and returns the last (left, right). */
    std::pair<float, float> settle (WLF_Filter& filter, float left, float right, int n)
    {
        // These starting values matter only when n is 0, in which case the inputs come back
        // unchanged.
        float l = left, r = right;

        for (int i = 0; i < n; ++i)
        {
            // Process works in place, so the input is restored each pass; otherwise each output
            // would become the next input.
            l = left;
            r = right;
            filter.Process (l, r);
        }

        return { l, r };
    }

    float sine (int i, float hz, float sampleRate)
    {
        // 6.2831853 is 2 pi, so this is sample i of a unit sine at hz.
        return std::sin (6.2831853f * hz * static_cast<float> (i) / sampleRate);
    }

    constexpr double pi = 3.14159265358979323846;

    /** The state-variable filter's damping for a resonance: sqrt (1 - 2 atan (sqrt (1000 r^4)) / pi). */
    double svfDamping (double resonance)
    {
        // Worked example: resonance 0 gives atan(0) = 0 and a damping of exactly 1; resonance 0.5
        // gives sqrt(62.5) = 7.906, atan = 1.445, 1 - 0.9199 = 0.0801, and a damping of about
        // 0.283.
        return std::sqrt (1.0 - 2.0 * std::atan (std::sqrt (1000.0 * std::pow (resonance, 4.0))) / pi);
    }

    /** The ladder's per-stage gain, 1 - (1 - w/256)^256, for its corner of 1 Hz (cutoff 0) to 20 kHz (cutoff 1). */
    double ladderStageGain (double cutoff, double sampleRate)
    {
        // w is the corner in radians per sample: at 44100 Hz and cutoff 1, w = 20000 x 2 pi /
        // 44100, about 2.85.
        const double w = (cutoff * 19999.0 + 1.0) * 2.0 * pi / sampleRate;
        return 1.0 - std::pow (1.0 - w / 256.0, 256.0);
    }

    /** The one-pole's coefficient a = w / (w + 1), with w = (17990 c^2 + 10) 2 pi / sampleRate. */
    double onePoleCoefficient (double cutoff, double sampleRate)
    {
        // The corner runs from 10 Hz at cutoff 0 to 18000 Hz at cutoff 1; at 44100 Hz and cutoff
        // 1, w is about 2.565 and a is about 0.719.
        const double w = (17990.0 * cutoff * cutoff + 10.0) * 2.0 * pi / sampleRate;
        return w / (w + 1.0);
    }
}

//==============================================================================
TEST (StereoSVF12Test, ResonanceGivesDampingAndInputGain)
{
    for (float resonance : { 0.0f, 0.25f, 0.5f, 1.0f })
    {
        StereoSVF12 svf (44100.0f);
        // setResonance skips a value equal to the current one (next test), so setting 0 straight
        // away would check only the constructor's values.
        svf.setResonance (0.75f);   // move away first, 0 is the construction value
        svf.setResonance (resonance);
        const double q = svfDamping (resonance);
        EXPECT_NEAR (svf.q, q, 1e-6) << resonance;
        // The input gain is the square root of the damping.
        EXPECT_NEAR (svf.inputGain, std::sqrt (q), 1e-6) << resonance;
        EXPECT_EQ (svf.resonance, resonance);
    }
    // Pins the helper itself: zero resonance must give a damping of exactly 1.
    EXPECT_EQ (svfDamping (0.0), 1.0);
}

TEST (StereoSVF12Test, SameResonanceTwiceComputesOnce)
{
    StereoSVF12 svf (44100.0f);
    svf.setResonance (0.5f);
    svf.q = 0.123f;   // a recomputation would overwrite this
    // An equal value must return early and leave the planted q in place.
    svf.setResonance (0.5f);
    EXPECT_EQ (svf.q, 0.123f);
}

TEST (StereoSVF12Test, ExtremeResonanceStaysFinite)
{
    StereoSVF12 svf (44100.0f);

    // These push 1000 r^4 far beyond 1, where the square root's argument approaches zero; -5
    // checks the even power with a negative input.
    for (float r : { 10.0f, 1.0e4f, 1.0e8f, -5.0f })
    {
        svf.setResonance (r);
        EXPECT_TRUE (std::isfinite (svf.q)) << r;
        EXPECT_GE (svf.q, 0.0f) << r;
    }
}

TEST (StereoSVF12Test, CutoffIsLimitedToZeroToOne)
{
    StereoSVF12 svf (48000.0f);
    svf.setCutoff (0.3f);
    // An in-range cutoff is stored as given, and out-of-range values are clamped to 1 and to
    // exactly 0.
    EXPECT_NEAR (svf.f, 0.3f, 1e-6f);
    svf.setCutoff (2.0f);
    EXPECT_NEAR (svf.f, 1.0f, 1e-6f);
    svf.setCutoff (-1.0f);
    EXPECT_EQ (svf.f, 0.0f);
}

TEST (StereoSVF12Test, OutputsSplitTheInputAtDc)
{
    // With a constant input the low-pass settles at the input scaled by the input gain (sqrt q), the
    // band-pass and high-pass at 0; the input choice passes it unchanged.
    struct Case { int type; float resonance, expected; };
    // Types 1, 2 and 3 are the low-, band- and high-pass; types 0 and 9 both expect the input
    // unchanged. At resonance 0.5 the low-pass expects 0.7 x sqrt(0.283), about 0.372.
    const Case cases[] = {
        { 1, 0.0f, 0.7f }, { 1, 0.5f, 0.7f * (float) std::sqrt (svfDamping (0.5)) }, { 2, 0.2f, 0.0f }, { 3, 0.2f, 0.0f },
        { 0, 0.2f, 0.7f }, { 9, 0.2f, 0.7f },
    };

    for (const auto& c : cases)
    {
        StereoSVF12 svf (44100.0f);
        svf.setOutput (c.type);
        svf.setCutoff (0.2f);
        svf.setResonance (c.resonance);
        // 20000 samples at cutoff 0.2 are enough to settle within 1e-3.
        auto [l, r] = settle (svf, 0.7f, 0.7f, 20000);
        EXPECT_NEAR (l, c.expected, 1e-3f) << c.type << " " << c.resonance;
        EXPECT_NEAR (r, c.expected, 1e-3f) << c.type << " " << c.resonance;
    }
}

TEST (StereoSVF12Test, MonoCopiesLeftAndStereoKeepsChannelsApart)
{
    StereoSVF12 mono (44100.0f);
    mono.setStereo (false);
    mono.setCutoff (0.1f);
    // Opposite-sign inputs make any copying or crosstalk between channels visible.
    float l = 1.0f, r = -1.0f;
    mono.Process (l, r);
    EXPECT_EQ (l, r);
    EXPECT_EQ (mono.lowRight, mono.lowLeft);

    StereoSVF12 stereo (44100.0f);
    stereo.setCutoff (0.1f);
    l = 1.0f;
    r = -1.0f;
    stereo.Process (l, r);
    // Independent channels starting from zero state turn a negated input into a negated output.
    EXPECT_EQ (l, -r);
}

TEST (StereoSVF12Test, ResetClearsStatesButKeepsInputs)
{
    StereoSVF12 svf (44100.0f);
    svf.setCutoff (0.5f);
    // Ten samples only serve to leave the states nonzero before Reset.
    settle (svf, 0.5f, 0.25f, 10);
    svf.Reset();
    EXPECT_EQ (svf.lowLeft, 0.0f);
    EXPECT_EQ (svf.bandRight, 0.0f);
    EXPECT_EQ (svf.highLeft, 0.0f);
    // The input fields hold the last pair given to Process, and Reset leaves them alone.
    EXPECT_EQ (svf.inputLeft, 0.5f);
    EXPECT_EQ (svf.inputRight, 0.25f);
}

//==============================================================================
TEST (LadderFilterTest, CutoffMapsToOneHertzUpToTwentyKilohertz)
{
    struct Case { float sampleRate, cutoff, limitedCutoff; };
    // limitedCutoff is the clamped cutoff the filter should keep: 7 becomes 1 and -3 becomes 0.
    const Case cases[] = {
        { 44100.0f, 0.0f, 0.0f }, { 44100.0f, 0.5f, 0.5f }, { 44100.0f, 1.0f, 1.0f }, { 48000.0f, 0.0f, 0.0f },
        { 48000.0f, 1.0f, 1.0f }, { 44100.0f, 7.0f, 1.0f }, { 44100.0f, -3.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        WLF_LadderFilter ladder (c.sampleRate);
        ladder.setCutoff (c.cutoff);
        const double expected = ladderStageGain (c.limitedCutoff, c.sampleRate);
        EXPECT_NEAR (ladder.getStageGain(), expected, expected * 1e-5) << c.sampleRate << " " << c.cutoff;
        EXPECT_EQ (ladder.cutoff, c.limitedCutoff);

        // The power of 256 stands for the exponential: 1 - exp (-w), the one-pole gain of the stage's corner.
        const double corner = c.limitedCutoff * 19999.0 + 1.0;
        // The 1% tolerance covers the gap between the power of 256 and the true exponential, which
        // grows with w (about 2.85 at the top of the range).
        EXPECT_NEAR (ladder.getStageGain(), 1.0 - std::exp (-2.0 * pi * corner / c.sampleRate), expected * 1e-2);
    }
}

TEST (LadderFilterTest, ResonanceMapsToFeedback)
{
    struct Case { float resonance, k; };
    // k is 0.5 plus the resonance clamped to [0, 1]: 0.3 gives 0.8, and -1 and 4 give 0.5 and 1.5.
    const Case cases[] = { { -1.0f, 0.5f }, { 0.0f, 0.5f }, { 0.3f, 0.8f }, { 1.0f, 1.5f }, { 4.0f, 1.5f } };

    for (const auto& c : cases)
    {
        WLF_LadderFilter ladder (44100.0f);
        ladder.setResonance (c.resonance);
        EXPECT_FLOAT_EQ (ladder.k, c.k) << c.resonance;
    }
}

TEST (LadderFilterTest, DcGainIsPointSixOverFeedback)
{
    // The first stage integrates, so a stable loop settles where k x s4 equals the input.
    for (float resonance : { 0.0f, 0.25f, 0.5f })
    {
        WLF_LadderFilter ladder (44100.0f);
        // Cutoff 0.05 puts the corner at 0.05 x 19999 + 1, about 1001 Hz; 200000 samples leave
        // time to settle.
        ladder.setCutoff (0.05f);
        ladder.setResonance (resonance);
        const float k = ladder.k;
        auto [l, r] = settle (ladder, 0.3f, -0.2f, 200000);
        // Example: resonance 0 gives k = 0.5, so the left output settles at 0.6 x 0.3 / 0.5 =
        // 0.36.
        EXPECT_NEAR (l, 0.6f * 0.3f / k, 1e-4f) << resonance;
        EXPECT_NEAR (r, -0.6f * 0.2f / k, 1e-4f) << resonance;
    }
}

TEST (LadderFilterTest, MonoCopiesLeftAndResetClears)
{
    WLF_LadderFilter ladder (44100.0f);
    ladder.setStereo (false);
    ladder.setCutoff (0.3f);
    float l = 0.5f, r = 0.9f;
    ladder.Process (l, r);
    EXPECT_EQ (l, r);
    // In mono, the right channel's state is not advanced.
    EXPECT_EQ (ladder.s1Right, 0.0f);
    ladder.Reset();
    EXPECT_EQ (ladder.s1Left, 0.0f);
    EXPECT_EQ (ladder.s4Left, 0.0f);
}

//==============================================================================
TEST (ResonantLowPass1PoleTest, CoefficientFollowsSquaredCutoff)
{
    struct Case { float sampleRate, cutoff; };
    const Case cases[] = { { 44100.0f, 0.0f }, { 44100.0f, 0.5f }, { 44100.0f, 1.0f }, { 96000.0f, 0.5f },
                           { 96000.0f, 1.0f } };

    for (const auto& c : cases)
    {
        ResonantLowPass1Pole filter (c.sampleRate);
        filter.setCutoff (c.cutoff);
        const double a = onePoleCoefficient (c.cutoff, c.sampleRate);
        EXPECT_NEAR (filter.a, a, a * 1e-5) << c.sampleRate << " " << c.cutoff;
        // setCutoff keeps the squared cutoff that the coefficient formula uses.
        EXPECT_FLOAT_EQ (filter.cutoffSquared, c.cutoff * c.cutoff);
    }

    // Construction sets the 18000 Hz coefficient, the same as cutoff 1.
    for (float sampleRate : { 44100.0f, 96000.0f })
        EXPECT_NEAR (ResonantLowPass1Pole (sampleRate).a, onePoleCoefficient (1.0, sampleRate), 1e-6) << sampleRate;
}

TEST (ResonantLowPass1PoleTest, DcGainIsOneOverOneMinusResonance)
{
    struct Case { float resonance, gain; };
    // The gain is 1 / (1 - resonance) with the resonance clamped to [0, 0.5]: 0.25 gives 4/3, 0.9
    // is held at 2 and -1 at 1.
    const Case cases[] = { { 0.0f, 1.0f }, { 0.25f, 4.0f / 3.0f }, { 0.5f, 2.0f }, { 0.9f, 2.0f }, { -1.0f, 1.0f } };

    for (const auto& c : cases)
    {
        ResonantLowPass1Pole filter (44100.0f);
        filter.setResonance (c.resonance);
        filter.setCutoff (0.6f);   // resonance takes effect here
        // 5000 samples settle the output to within 1e-4 at this cutoff.
        auto [l, r] = settle (filter, 0.5f, 0.25f, 5000);
        EXPECT_NEAR (l, 0.5f * c.gain, 1e-4f) << c.resonance;
        EXPECT_NEAR (r, 0.25f * c.gain, 1e-4f) << c.resonance;
    }
}

TEST (ResonantLowPass1PoleTest, ResonanceWaitsForTheNextCutoff)
{
    ResonantLowPass1Pole filter (44100.0f);
    filter.setResonance (0.5f);
    // The constructor's feedback of 1 holds until setCutoff applies the stored resonance.
    EXPECT_EQ (filter.feedback, 1.0f);
    filter.setCutoff (1.0f);
    EXPECT_EQ (filter.feedback, 0.5f);
}

TEST (ResonantLowPass1PoleTest, LeftOnlyPathMatchesTheLeftChannel)
{
    // Two filters with equal settings share the same history, so their left outputs can be
    // compared exactly.
    ResonantLowPass1Pole a (44100.0f), b (44100.0f);
    a.setCutoff (0.3f);
    b.setCutoff (0.3f);

    for (int i = 0; i < 100; ++i)
    {
        const float x = sine (i, 300.0f, 44100.0f);
        float l = x, r = 0.0f;
        a.Process (l, r);
        // Exact equality requires ProcessLeft to compute the left channel the same way Process
        // does, independent of the right input.
        EXPECT_EQ (b.ProcessLeft (x), l);
    }
}

//==============================================================================
TEST (WLF_FilterFamilyTest, EveryFilterIsSilentOnSilenceAndBoundedOnNoise)
{
    for (float sampleRate : { 44100.0f, 96000.0f })
    {
        StereoSVF12 svf (sampleRate);
        WLF_LadderFilter ladder (sampleRate);
        ResonantLowPass1Pole onePole (sampleRate);
        // Each filter is driven through the base pointer, so the virtual setters, Reset and
        // Process are the ones tested.
        WLF_Filter* filters[] = { &svf, &ladder, &onePole };

        for (WLF_Filter* filter : filters)
        {
            for (bool stereo : { true, false })
            {
                filter->setStereo (stereo);
                filter->setCutoff (0.4f);
                filter->setResonance (0.5f);
                // Reset comes after the settings so that state from the previous pass does not
                // carry over.
                filter->Reset();

                auto [l0, r0] = settle (*filter, 0.0f, 0.0f, 1000);
                // Exact zero: silence in must give silence out, with no offset.
                EXPECT_EQ (l0, 0.0f);
                EXPECT_EQ (r0, 0.0f);

                float peak = 0.0f;
                TestRandom random;

                for (int i = 0; i < 20000; ++i)
                {
                    float l = random.bipolar();
                    // An anti-correlated pair differs between channels, unlike mono.
                    float r = -l;
                    filter->Process (l, r);
                    // ASSERT stops at the first non-finite sample instead of repeating the failure
                    // 20000 times.
                    ASSERT_TRUE (std::isfinite (l) && std::isfinite (r));
                    peak = std::max (peak, std::max (std::fabs (l), std::fabs (r)));
                }

                // A loose ceiling: resonance 0.5 may amplify the noise, but the output must not
                // run away.
                EXPECT_LT (peak, 20.0f);
            }
        }
    }
}
