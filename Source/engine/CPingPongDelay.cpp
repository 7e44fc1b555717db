#include "CPingPongDelay.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float kLineSeconds = 0.5f;
    constexpr float kGlideSeconds = 0.25f;
    constexpr float kLogOfHundred = 4.6051702f;   // settles to 1 % within the glide time
    constexpr float kDenormalGuard = 1.0e-06f;

    std::int32_t lineLength (float sampleRate)
    {
        return std::max (std::int32_t (1), (std::int32_t) (kLineSeconds * sampleRate));
    }
}

CPingPongDelay::CPingPongDelay (float newSampleRate)
    : left (lineLength (newSampleRate)),
      right (lineLength (newSampleRate)),
      sampleRate (newSampleRate),
      timeSmoothing (std::exp (-kLogOfHundred / (kGlideSeconds * newSampleRate)))
{
}

void CPingPongDelay::Process (float inLeft, float inRight) noexcept
{
    const float target = time;
    smoothedTime = target + (smoothedTime - target) * timeSmoothing;

    const float mono = (inLeft + inRight) * 0.5f;

    // At a time of exactly 1 the distance is -1: the line's read keeps it at the longest delay.
    const auto leftLength = (float) left.length;
    leftOut = left.read (leftLength - smoothedTime * leftLength - 1.0f);
    left.write (rightOut * feedback + mono);

    const auto rightLength = (float) right.length;
    rightOut = right.read (rightLength - smoothedTime * spread * rightLength - 1.0f);
    right.write (leftOut);

    smoothedLevel = level * levelTake + (smoothedLevel + kDenormalGuard) * levelKeep;
}

void CPingPongDelay::Clear() noexcept
{
    left.clear();
    right.clear();
    smoothedTime = time;
}
