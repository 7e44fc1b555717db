/*
 * Applies the gliding input gain, then lowers the gain envelope by the excess over the gliding
 * threshold times attackRate, or lets it recover toward 1 by releaseRate, and clamps it to 0.5..1.
 */
#include "SoftLimiter.h"

#include <cmath>

SoftLimiter::SoftLimiter (float sampleRate)
    : inputGain (1.0f, sampleRate),
      threshold (0.25f, sampleRate),
      attackRate (10.0f / (0.1f * sampleRate)),
      releaseRate (10.0f / (0.15f * sampleRate))
{
}

float SoftLimiter::Process (float x) noexcept
{
    const float z = x * inputGain.next();
    const float level = std::abs (z);
    const float limit = threshold.next();

    if (level > limit)
        envelope = envelope - (level - limit) * attackRate;
    else
        envelope = envelope + (1.0f - envelope) * releaseRate;

    if (envelope > 1.0f)
        envelope = 1.0f;

    if (envelope < kFloor)
        envelope = kFloor;

    return z * envelope;
}

void SoftLimiter::SetLimit (float v) noexcept
{
    // v 0 gives gain 1 and threshold 0.25; v 1 gives gain 2 and threshold 0.05.
    inputGain = 1.0f + v;
    threshold = (1.0f - v) * 0.2f + 0.05f;
}
