#include "CPingPongDelay.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float kLineSeconds = 0.5f;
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
      crossfadeLength (std::max (1, (int) std::lround (kCrossfadeSeconds * newSampleRate)))
{
}

float CPingPongDelay::readLeft (const TapPlace& at) const noexcept
{
    // At a time of exactly 1 the distance is -1: the line's read keeps it at the longest delay.
    const auto length = (float) left.length;
    return left.read (length - at.time * length - 1.0f);
}

float CPingPongDelay::readRight (const TapPlace& at) const noexcept
{
    const auto length = (float) right.length;
    return right.read (length - at.time * at.spread * length - 1.0f);
}

void CPingPongDelay::Process (float inLeft, float inRight) noexcept
{
    // Before the first frame the taps go straight to their place: there is no echo yet to fade.
    const TapPlace wanted { time, spread };
    if (crossfadeRemaining < 0)
    {
        place = wanted;
        crossfadeRemaining = 0;
    }
    else if (crossfadeRemaining == 0 && (wanted.time != place.time || wanted.spread != place.spread))
    {
        leaving = place;
        place = wanted;
        crossfadeRemaining = crossfadeLength;
    }

    // The crossfade's last frame reads the new places alone, as every frame after it does.
    const bool crossfading = crossfadeRemaining > 0 && --crossfadeRemaining > 0;
    const float taken = (float) (crossfadeLength - crossfadeRemaining) / (float) crossfadeLength;
    const auto blend = [taken] (float from, float to) { return from + (to - from) * taken; };

    const float mono = (inLeft + inRight) * 0.5f;

    leftOut = readLeft (place);
    if (crossfading)
        leftOut = blend (readLeft (leaving), leftOut);
    left.write (rightOut * feedback + mono);

    rightOut = readRight (place);
    if (crossfading)
        rightOut = blend (readRight (leaving), rightOut);
    right.write (leftOut);

    smoothedLevel = level * levelTake + (smoothedLevel + kDenormalGuard) * levelKeep;
}

void CPingPongDelay::Clear() noexcept
{
    left.clear();
    right.clear();
    crossfadeRemaining = -1; // empty lines have no echo to fade: the next frame puts the taps in place at once
}
