/*
 * Sums the pair into mono, feeds it to three short lines, and adds two taps per side to the dry
 * samples. One triangle LFO sweeps all four taps at different phase offsets. Process advances the
 * depth's glide on every frame, and below the least depth it only feeds the lines.
 */
#include "CZanSimpleChorus.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float kRate = 0.67f;
    constexpr float kInputScale = 0.35f;

    // At least one sample, so a tiny rate still gets a line.
    std::int32_t lineLength (float seconds, float sampleRate)
    {
        return std::max (std::int32_t (1), (std::int32_t) (seconds * sampleRate));
    }
}

CZanSimpleChorus::CZanSimpleChorus (float sampleRate)
    : lines { DelayLine (lineLength (0.006f, sampleRate)),
              DelayLine (lineLength (0.004f, sampleRate)),
              DelayLine (lineLength (0.005f, sampleRate)) },
      secondsPerSample (1.0f / sampleRate),
      increment (kRate / sampleRate),
      depth (1.0f, sampleRate)
{
}

float CZanSimpleChorus::tap (const DelayLine& line, float offset) const noexcept
{
    float p = phase + offset;
    if (p > 0.5f)
        p -= 1.0f;

    // Folds the phase into a triangle from 0 to 1: p = -0.25 gives t = 0.5.
    const float t = 2.0f * std::abs (p);
    const auto n = (float) line.length;
    // The sweep spans 0.15 to 0.85 of the line: with n = 264 and t = 0 the argument is 264 - 39.6
    // - 1 = 223.4.
    return line.read (n - (t * sweepWidth + sweepOffset) * n - 1.0f);
}

void CZanSimpleChorus::Process (float& left, float& right) noexcept
{
    const float in = (left + right) * kInputScale;
    lines[0].write (in);
    lines[1].write (in);

    const float wet = depth.next();
    // A NaN depth also takes this path.
    if (! (wet >= kMinimumDepth))
    {
        lines[2].write (in);
        return;
    }

    phase += increment;
    if (phase > 0.5f)
        phase -= 1.0f;

    const float tapA = tap (lines[0], 0.0f);
    const float tapB = tap (lines[1], 0.49f);

    lines[2].write (in);
    const float tapC1 = tap (lines[2], 0.24f);
    const float tapC2 = tap (lines[2], 0.76f);

    left = left + wet * (tapA + tapC1);
    right = right + wet * (tapB + tapC2);
}

void CZanSimpleChorus::Clear() noexcept
{
    for (auto& line : lines)
        line.clear();
}
