/*
 * Moves a phase in cycles through (-0.5, 0.5], folds it into a 0..1 triangle and shapes it;
 * tremolo scales both channels by 1 - m x depth, while auto-pan first cuts m to a square at 0.5
 * and rounds it with a one-pole of coefficient 2 pi x 20 / sampleRate.
 */
#include "TremoloUnit.h"

#include <cmath>

namespace
{
    constexpr float kTwoPi = 6.28318530717959f;
    constexpr float kPanCorner = 20.0f;
}

TremoloUnit::TremoloUnit (float newSampleRate)
    : sampleRate (newSampleRate),
      depth (0.0f, newSampleRate),
      panSmoothing (kTwoPi * kPanCorner / newSampleRate),
      secondsPerSample (1.0f / newSampleRate)
{
}

void TremoloUnit::Process (float& left, float& right) noexcept
{
    if (bypassed || ! (rate > kMinimumRate))
        return;

    phase += increment;
    if (phase > 0.5f)
        phase -= 1.0f;

    const float t = 2.0f * std::abs (phase);
    float m = t * shapeScale + shapeOffset;
    const float amount = depth.next();

    if (type == 1)
    {
        const float square = m > 0.5f ? 1.0f : 0.0f;
        panState = panState + (square - panState) * panSmoothing;
        m = panState;
    }

    modulation = m;
    const float g = m * amount;

    if (type == 1)
    {
        left *= 1.0f - g;
        // With depth 1 the left gain is 1 - m and the right gain is m; with depth 0 both gains
        // stay 1.
        right *= (1.0f - amount) + g;
    }
    else
    {
        left *= 1.0f - g;
        right *= 1.0f - g;
    }
}

void TremoloUnit::SetRate (float v) noexcept
{
    // v 0.5 gives 0.25 x 19.99 + 0.01 = 5.0075 Hz.
    const float hz = v * v * 19.99f + 0.01f;
    rate = hz;
    increment = hz * secondsPerSample;
}

void TremoloUnit::SetType (std::int32_t newType) noexcept
{
    type = newType;
    increment = rate * secondsPerSample;
}

float TremoloUnit::getDisplayValue() const noexcept
{
    return bypassed ? 0.0f : 1.0f - modulation;
}
