#pragma once

#include <cmath>

/** What the bar meters share: the mapping from a linear gain to the part of the meter that is lit, and the look of
    their outline. */
namespace ZanMeterScale
{
/** The shown level, 0 to 1, for a linear gain: the gain itself on a linear scale, else its place in the dB range
    dbMin to dbMax. A range without width lights the meter fully once the gain reaches dbMax and not at all below;
    a gain that is not a number, or is 0 or less, shows nothing. */
inline float levelFromGain (float gain, bool linearScale, float dbMin, float dbMax)
{
    const auto limitToUnit = [] (float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; };

    if (! std::isfinite (gain) || gain <= 0.0f)
        return 0.0f;

    if (linearScale)
        return limitToUnit (gain);

    const auto db = 20.0f * std::log10 (gain);

    if (! (dbMax > dbMin))
        return db >= dbMax ? 1.0f : 0.0f;

    const auto limited = db < dbMin ? dbMin : (db > dbMax ? dbMax : db);
    return limitToUnit ((limited - dbMin) / (dbMax - dbMin));
}

/** A level limited to 0 to 1, with anything that is not a number taken as 0. */
inline float safeLevel (float level)
{
    return level > 0.0f ? (level < 1.0f ? level : 1.0f) : 0.0f;
}

/** How much brighter than its background a meter's outline is drawn (as juce::Colour::brighter takes it). */
constexpr float outlineBrightening = 0.4f;
} // namespace ZanMeterScale
