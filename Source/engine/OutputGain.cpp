/*
 * Each sample moves the volume one step toward its target, scales both channels by it, then tracks
 * the peak of their average, rising at once and falling exponentially.
 */
#include "OutputGain.h"

#include <cmath>

namespace
{
    constexpr float kLogOfHundred = 4.6051702f;
    constexpr float kPeakFallSeconds = 5.0f;
    constexpr float kDenormalGuard = 1.0e-06f;
}

// After 5 s the peak's excess over the level is multiplied by exp (-ln 100) = 0.01, a 40 dB fall.
OutputGain::OutputGain (float newSampleRate)
    : sampleRate (newSampleRate),
      peakDecay (std::exp (-kLogOfHundred / (kPeakFallSeconds * newSampleRate)))
{
}

void OutputGain::Process (float& left, float& right) noexcept
{
    current = target * take + (current + kDenormalGuard) * keep;
    left *= current;
    right *= current;

    const float p = std::abs ((left + right) * 0.5f);
    if (p > peak)
        peak = p;
    else
        peak = p + (peak - p) * peakDecay;

    peakLevel = peak;
}
