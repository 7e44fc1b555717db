/*
 * Implements three voice filters behind WLF_Filter's per-sample calls: a Chamberlin state-variable
 * filter whose output is a pointer into its states, a four-stage ladder with a saturating feedback
 * loop, and a one-pole low-pass with feedback. Each one switches, through a member-function
 * pointer set by setStereo, between stereo and a mono path that filters left and copies it to
 * right.
 */
#include "WLF_Filter.h"

#include "DSP_Utils.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Float pi: with it, an extreme resonance gives a damping of exactly 0 rather than the square root
    // of a tiny negative number.
    constexpr float kPiFloat = 3.1415927f;
}

//==============================================================================
StereoSVF12::StereoSVF12 (float sampleRate)
    : coefficientScale (4.0f / sampleRate),
      maxFrequency (sampleRate / 4.0f),
      outputLeft (&lowLeft),
      outputRight (&lowRight)
{
}

void StereoSVF12::setCutoff (float cutoff)
{
    // As coefficientScale x maxFrequency is 1 up to rounding, f is simply the cutoff clamped to
    // 0..1.
    const float c = cutoff < 0.0f ? 0.0f : std::min (cutoff, 1.0f);
    f = c * coefficientScale * maxFrequency;
}

void StereoSVF12::setResonance (float r)
{
    // The defaults q 1 and input gain 1 are what r 0 yields, so skipping the unchanged initial 0
    // leaves them consistent.
    if (r == resonance)
        return;

    // The atan angle lies in 0..pi/2, so the radicand falls from 1 at r 0 to about 0.02 at r 1,
    // where q is about 0.14 and the input gain about 0.38.
    const double spread = std::sqrt (1000.0 * std::pow (static_cast<double> (r), 4.0));
    const float angle = std::atan (static_cast<float> (spread));
    const double radicand = 1.0 - 2.0 * angle / static_cast<double> (kPiFloat);
    q = static_cast<float> (std::sqrt (std::max (0.0, radicand)));
    inputGain = std::sqrt (q);
    resonance = r;
}

void StereoSVF12::setStereo (bool stereo)
{
    calc = stereo ? &StereoSVF12::CalcStereo : &StereoSVF12::CalcMono;
}

void StereoSVF12::ProcessFrames (float* left, float* right, int numFrames)
{
    for (int i = 0; i < numFrames; ++i)
        StereoSVF12::Process (left[i], right[i]);
}

void StereoSVF12::Process (float& left, float& right)
{
    // The inputs are stored in members so that the unfiltered output choice can point at them as
    // it would at a state.
    inputLeft = left;
    inputRight = right;
    (this->*calc)();
    left = *outputLeft;
    right = *outputRight;
}

void StereoSVF12::Reset()
{
    lowLeft = bandLeft = highLeft = 0.0f;
    lowRight = bandRight = highRight = 0.0f;
}

void StereoSVF12::setOutput (int filterType)
{
    switch (filterType)
    {
        case outputLowPass:  outputLeft = &lowLeft;   outputRight = &lowRight;   break;
        case outputHighPass: outputLeft = &highLeft;  outputRight = &highRight;  break;
        case outputBandPass: outputLeft = &bandLeft;  outputRight = &bandRight;  break;
        default:             outputLeft = &inputLeft; outputRight = &inputRight; break;
    }
}

void StereoSVF12::CalcStereo()
{
    // Chamberlin order: low uses the previous band, high uses the new low, and band integrates the
    // new high.
    lowLeft += f * bandLeft;
    highLeft = inputGain * inputLeft - lowLeft - q * bandLeft;
    bandLeft += f * highLeft;

    lowRight += f * bandRight;
    highRight = inputGain * inputRight - lowRight - q * bandRight;
    bandRight += f * highRight;
}

void StereoSVF12::CalcMono()
{
    lowLeft += f * bandLeft;
    highLeft = inputGain * inputLeft - lowLeft - q * bandLeft;
    bandLeft += f * highLeft;

    lowRight = lowLeft;
    bandRight = bandLeft;
    highRight = highLeft;
}

//==============================================================================
WLF_LadderFilter::WLF_LadderFilter (float rate)
    : sampleRate (rate)
{
    // g starts at 0, which would freeze every stage, so the gain for the default cutoff is
    // computed here.
    updateStageGain();
}

void WLF_LadderFilter::setCutoff (float c)
{
    cutoff = std::clamp (c, 0.0f, 1.0f);
    updateStageGain();
}

void WLF_LadderFilter::setResonance (float r)
{
    k = r < 0.0f ? 0.5f : std::min (r, 1.0f) + 0.5f;
}

void WLF_LadderFilter::setStereo (bool stereo)
{
    process = stereo ? &WLF_LadderFilter::ProcessStereo : &WLF_LadderFilter::ProcessMono;
}

void WLF_LadderFilter::Process (float& left, float& right)
{
    (this->*process) (left, right);
}

void WLF_LadderFilter::ProcessFrames (float* left, float* right, int numFrames)
{
    for (int i = 0; i < numFrames; ++i)
        (this->*process) (left[i], right[i]);
}

void WLF_LadderFilter::Reset()
{
    s1Left = s2Left = s3Left = s4Left = 0.0f;
    s1Right = s2Right = s3Right = s4Right = 0.0f;
}

void WLF_LadderFilter::updateStageGain()
{
    // Cutoff 0..1 spans 1..20000 Hz; 1 - (1 - w)^n approximates 1 - exp (-w) cheaply.
    const double w = (static_cast<double> (cutoff) * 19999.0 + 1.0) * twoPi / sampleRate;
    g = static_cast<float> (1.0 - DSP_Utils::Exp256 (-w));
}

float WLF_LadderFilter::processChannel (float input, float& s1, float& s2, float& s3, float& s4) const noexcept
{
    const float u = input - k * s4;
    float t;

    // Past plus or minus 3 the curve clips to -1 or 1; at u = 3 the rational form already gives 3
    // x 36 / 108 = 1, so there is no jump.
    if (u < -3.0f)
        t = -1.0f;
    else if (u > 3.0f)
        t = 1.0f;
    else
        t = u * (u * u + 27.0f) / (9.0f * u * u + 27.0f);

    // Four one-pole stages in series, each pulled toward the one before it by g; s4 feeds back
    // through k.
    s1 += g * t;
    s2 += g * (s1 - s2);
    s3 += g * (s2 - s3);
    s4 += g * (s3 - s4);
    return 0.6f * s4;
}

void WLF_LadderFilter::ProcessStereo (float& left, float& right)
{
    left = processChannel (left, s1Left, s2Left, s3Left, s4Left);
    right = processChannel (right, s1Right, s2Right, s3Right, s4Right);
}

void WLF_LadderFilter::ProcessMono (float& left, float& right)
{
    left = processChannel (left, s1Left, s2Left, s3Left, s4Left);
    right = left;
}

//==============================================================================
ResonantLowPass1Pole::ResonantLowPass1Pole (float rate)
    : sampleRate (rate)
{
    // 113097.33 is 2 pi x 18000, the value setCutoff gives at cutoff 1.
    const float w = 113097.33f / sampleRate;   // 18000 Hz
    a = w / (w + 1.0f);
}

void ResonantLowPass1Pole::setCutoff (float c)
{
    cutoffSquared = c * c;
    // c 0 gives 10 Hz and c 1 gives 18000 Hz; feedback picks up the stored resonance only here.
    const float w = (17990.0f * cutoffSquared + 10.0f) * 6.283185f / sampleRate;
    a = w / (w + 1.0f);
    feedback = 1.0f - resonance;
}

void ResonantLowPass1Pole::setResonance (float r)
{
    resonance = std::clamp (r, 0.0f, 0.5f);
}

void ResonantLowPass1Pole::setStereo (bool stereo)
{
    process = stereo ? &ResonantLowPass1Pole::ProcessStereo : &ResonantLowPass1Pole::ProcessMono;
}

void ResonantLowPass1Pole::Process (float& left, float& right)
{
    (this->*process) (left, right);
}

void ResonantLowPass1Pole::ProcessFrames (float* left, float* right, int numFrames)
{
    // The path is tested once for the block, and the member is then called directly for every
    // frame.
    if (process == &ResonantLowPass1Pole::ProcessMono)
    {
        for (int i = 0; i < numFrames; ++i)
            ProcessMono (left[i], right[i]);
    }
    else
    {
        for (int i = 0; i < numFrames; ++i)
            ProcessStereo (left[i], right[i]);
    }
}

void ResonantLowPass1Pole::Reset()
{
    stateLeft = stateRight = 0.0f;
}

void ResonantLowPass1Pole::ProcessStereo (float& left, float& right)
{
    // For a steady input x the state settles at x / feedback, so resonance 0.5 doubles the
    // low-frequency gain.
    stateLeft = stateLeft + a * (left - feedback * stateLeft);
    stateRight = stateRight + a * (right - feedback * stateRight);
    left = stateLeft;
    right = stateRight;
}

void ResonantLowPass1Pole::ProcessMono (float& left, float& right)
{
    stateLeft = stateLeft + a * (left - feedback * stateLeft);
    left = stateLeft;
    right = stateLeft;
}
