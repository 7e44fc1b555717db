/*
 * headFor starts a straight ramp of length samples from the value in use, and advance steps along
 * it, ending exactly on heading rather than on the summed steps.
 */
#include "SettingGlide.h"

#include <algorithm>
#include <cmath>

// For example, 0.01 s at 44100 Hz gives 441 samples, and a time under half a sample still gives
// one.
SettingGlide::SettingGlide (float initial, float sampleRate, float seconds) noexcept
    : target (initial),
      value (initial),
      heading (initial),
      length (std::max (1, (int) std::lround (seconds * sampleRate)))
{
}

void SettingGlide::headFor (float wanted) noexcept
{
    heading = wanted;
    if (remaining == kNotStarted)
        return; // no sound has passed: advance takes the target up at once

    remaining = length;
    step = (wanted - value) / (float) length;
}

void SettingGlide::advance() noexcept
{
    if (remaining == kNotStarted)
    {
        remaining = 0;
        value = heading;
        return;
    }

    --remaining;
    value = remaining == 0 ? heading : value + step;
}
