/*
 * Turns a note's velocity and key, and the voice's settings, into exciter values; velocity enters
 * the cutoff and the pulse peak through the same form, 1 - amount x (1 - v).
 */
#include "StringExciter.h"

#include <algorithm>
#include <cmath>

namespace StringExciter
{
    namespace
    {
        constexpr float kRiseSecondsPerUnit = 0.0008f;
        constexpr float kMinimumRiseSeconds = 0.0001f;
        constexpr float kFallOffset = 0.6f;
        constexpr float kFallSecondsPerKey = 0.0005f;
        constexpr int kTopKey = 127;
        constexpr float kHighPassHzPerUnit = 1000.0f;
        constexpr float kHighPassMinimumHz = 20.0f;
        constexpr float kPiFloat = 3.1415927f;
    }

    // For example, velocity 64 gives 63 / 126 = 0.5.
    float NormalisedVelocity (int velocity) noexcept
    {
        // Velocity 0 (a release request at silence) would go negative, and a negative base turns the
        // velocity curve's power into NaN.
        return std::max (0.0f, static_cast<float> (velocity - 1) / 126.0f);
    }

    PulseProcessFunction ChoosePulseProcess (float pulseMode) noexcept
    {
        return pulseMode > 0.0f ? &CPulseGen::Envelope : &CPulseGen::ProcessLinear;
    }

    float FilterCutoff (float cutoff, float v, float cutoffVelocity) noexcept
    {
        // For example, cutoff 0.8, v 0.5 and cutoffVelocity 0.4 give 0.8 x 0.8 = 0.64; v 1 returns
        // the cutoff unchanged.
        return cutoff * (v * cutoffVelocity - cutoffVelocity + 1.0f);
    }

    void StartPulse (CPulseGen& pulse, float pulseLength, int note, float v, float pulseVelocity) noexcept
    {
        const float riseSeconds = pulseLength * kRiseSecondsPerUnit + kMinimumRiseSeconds;
        // Higher keys fall faster, and key 127 falls in 0 s; pulseLength 0.5 at key 60 gives a
        // 0.0005 s rise and a 1.1 x 67 x 0.0005 = 0.03685 s fall.
        const float fallSeconds = (pulseLength + kFallOffset) * static_cast<float> (kTopKey - note) * kFallSecondsPerKey;
        pulse.Start (riseSeconds, fallSeconds, v * pulseVelocity - pulseVelocity + 1.0f);
    }

    float HighPassCoefficient (float stringHighPass, float sampleRate) noexcept
    {
        return 2.0f * std::sin ((stringHighPass * kHighPassHzPerUnit + kHighPassMinimumHz) * kPiFloat / sampleRate);
    }

    // Balance 0.5 gives both strings full gain; 0 gives string 1 full gain and string 2 none, and
    // 0.75 gives 0.5 and 1.
    float String1Gain (float balance) noexcept
    {
        return std::min (1.0f, 2.0f - 2.0f * balance);
    }

    float String2Gain (float balance) noexcept
    {
        return std::min (1.0f, 2.0f * balance);
    }
}
