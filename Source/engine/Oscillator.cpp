#include "Oscillator.h"

#include "DSP_Utils.h"
#include "WLF_Sine.h"

#include <cmath>
#include <cstdlib>

namespace
{
    constexpr float kStartFrequency = 440.0f;
    // Random starting phases stay below this, so a phase never starts at the wrap point.
    constexpr float kMaxStartPhase = 0.99f;
}

Oscillator::Oscillator (float rate)
    : sampleRate (rate),
      secondsPerSample (1.0f / rate),
      phase (DSP_Utils::RandGen (0.0f, kMaxStartPhase)),
      increment (kStartFrequency / rate)
{
}

float Oscillator::getSine() noexcept
{
    return WLF_Sine::ofPhase (phase);
}

float Oscillator::getTriangle() noexcept
{
    return std::fabs (phase - 0.5f) * 4.0f - 1.0f;
}

float Oscillator::sawAt (float p) const noexcept
{
    // Difference of a parabola over one increment (scaled): the slope of x^2 is a saw, and differencing
    // instead of sampling a saw softens the aliasing of its jump.
    const float d = increment;
    const float x = 2.0f * p - 1.0f;
    float y = x + 4.0f * d;

    if (y > 1.0f)
        y -= 2.0f;

    return (y * y - x * x) / (8.0f * d);
}

float Oscillator::getSaw() noexcept
{
    // A non-positive increment would divide by zero; it has no pitch, so it is silent like the
    // increments at or above the sample rate.
    if (increment >= 1.0f || ! (increment > 0.0f))
        return 0.0f;

    return sawAt (phase);
}

float Oscillator::getPulse() noexcept
{
    if (increment >= 1.0f || ! (increment > 0.0f))
        return 0.0f;

    float shifted = phase + pulseWidth;

    if (shifted >= 1.0f)
        shifted -= 1.0f;

    return sawAt (phase) - sawAt (shifted);
}

float Oscillator::getNoise() noexcept
{
    return (static_cast<float> (std::rand()) * noiseScale - 0.5f) * 2.0f;
}
