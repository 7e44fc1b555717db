/*
 * Each sample advances a triangle LFO, shapes and clamps it to -1..1, smooths it with a one-pole
 * low-pass, and uses the result as the coefficient of every all-pass stage. The input, scaled by
 * the dry gain, loses its low end in the high-pass, runs through the chain with the previous
 * output fed back, and the wet result is added to the dry. ApplyPreset loads one PhaserPresets row
 * into the gains, filters, sweep range, stage count, feedback and signs, and SetRate sets the LFO
 * speed.
 */
#include "CPhaser.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float kPi = 3.14159265358979f;
    constexpr float kSmootherCorner = 80.0f;
    constexpr float kInitialRate = 2.5f;
    constexpr float kInitialDepth = 1.15f;
    constexpr float kInitialHighPassCorner = 702.0f;
    constexpr float kNewStageCoefficient = 0.5f;

    // For example, 702 Hz at 48 kHz gives 2 × sin(0.04595), which is about 0.0919.
    float highPassCoefficient (float corner, float sampleRate)
    {
        return 2.0f * std::sin (kPi * corner / sampleRate);
    }
}

const PhaserPresetStruct PhaserPresets[5] = {
    { 1.0f,   1.0f,   0.275f, 1.0f,   0.25f,  0.67f,  8, 0.675f, { 0, 0, 0, 0 } },
    { 1.0f,   0.805f, 0.175f, 0.265f, 0.18f,  0.79f,  4, 0.685f, { 0, 0, 0, 0 } },
    { 0.765f, 1.0f,   0.2f,   1.0f,   0.17f,  0.755f, 6, 0.765f, { 1, 1, 0, 0 } },
    { 0.805f, 1.0f,   0.125f, 0.5f,   0.155f, 0.785f, 5, 0.275f, { 1, 1, 0, 0 } },
    { 1.0f,   1.0f,   0.115f, 0.58f,  0.515f, 0.415f, 3, 0.0f,   { 0, 0, 0, 0 } },
};

static_assert (sizeof (PhaserPresetStruct) == 36, "a preset row is nine 32-bit fields");

CPhaser::CPhaser (float sampleRate)
    : highPass { sampleRate, highPassCoefficient (kInitialHighPassCorner, sampleRate) },
      smoother { sampleRate, 0.0f, 0.0f, std::exp (-2.0f * kPi * kSmootherCorner / sampleRate) },
      lfo { 1.0f / sampleRate, 0.0f, kInitialRate / sampleRate },
      bypassed (false),
      depth (kInitialDepth),
      lfoValue (0.0f)
{
    // A weight pair that sums to 1 gives the smoother unity gain at DC.
    smoother.inputWeight = 1.0f - smoother.feedbackWeight;
    stages.reserve (kMaxStages);
    stages.resize (kMaxStages);
}

float CPhaser::Process (float x) noexcept
{
    if (bypassed)
        return x;

    lfo.phase += lfo.increment;
    if (lfo.phase > 0.5f)
        lfo.phase -= 1.0f;

    // Folds the phase into a 0..1 triangle that peaks at both ends of the cycle.
    const float t = 2.0f * std::abs (lfo.phase);
    // With the default values, t = 1 gives 1.15 × 0.5 + 0.34 = 0.915, and t = 0 gives 0.34.
    float m = std::pow (t, 0.25f) * depth * sweepScale + sweepOffset;
    m = std::min (m, 1.0f);
    if (m < -1.0f)
        m = -1.0f;

    smoother.value = smoother.inputWeight * m + smoother.feedbackWeight * smoother.value;
    const float c = smoother.value;
    lfoValue = c;

    const float d = x * dryGain;

    const float h = d - highPass.state;
    // The state tracks the dry signal as a low-pass, so h is the input minus its low end.
    highPass.state = highPass.state - (highPass.state - d) * highPass.coefficient;

    float u = h + feedbackState * feedbackSign;

    for (auto& stage : stages)
    {
        stage.coefficient = c;
        const float y = stage.state - c * u;
        stage.state = c * y + u;
        u = y;
    }

    feedbackState = feedback * u;
    return d + u * wetSign * wetGain;
}

bool CPhaser::ApplyPreset (int p) noexcept
{
    if (p < 0 || p >= kNumPresets)
        return false;

    const auto& preset = PhaserPresets[p];
    dryGain = preset.dryGain;
    wetGain = preset.wetGain;
    // Preset 0 maps 0.275 to 2480 × 0.275 + 20 = 702 Hz, the constructor's corner.
    highPass.coefficient = highPassCoefficient (2480.0f * preset.highPass + 20.0f, highPass.sampleRate);

    smoother.feedbackWeight = std::exp (-2.0f * kPi * kSmootherCorner * preset.smoothing * preset.smoothing
                                        / smoother.sampleRate);
    smoother.inputWeight = 1.0f - smoother.feedbackWeight;

    sweepScale = 2.0f * preset.sweepWidth;
    // Preset 0 maps a width of 0.25 to a scale of 0.5 and a centre of 0.67 to an offset of 0.34,
    // the member defaults.
    sweepOffset = 2.0f * preset.sweepCentre - 1.0f;

    // The capacity was reserved for the largest preset, so this never allocates.
    const auto count = (std::size_t) std::clamp<std::int32_t> (preset.stages, 1, kMaxStages);
    // Added stages start with zero state and a coefficient of 0.5, and surplus stages are dropped.
    stages.resize (count, APF { 0.0f, kNewStageCoefficient });

    feedback = 0.9f * preset.feedback;
    feedbackSign = (preset.flags[0] & 1) != 0 ? -1.0f : 1.0f;
    wetSign = (preset.flags[1] & 1) != 0 ? -1.0f : 1.0f;
    return true;
}

void CPhaser::SetRate (float v) noexcept
{
    // For example, v = 0.5 gives 0.25 × 19.99 + 0.01 = 5.0075 Hz, which is converted to cycles per
    // sample.
    lfo.increment = (v * v * 19.99f + 0.01f) * lfo.secondsPerSample;
}
