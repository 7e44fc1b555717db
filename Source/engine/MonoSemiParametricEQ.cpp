/*
 * Three state-variable bands in series. Each reads its coefficient and gain from gliding settings
 * every sample and adds gain times one of its filter outputs back into the signal.
 */
#include "MonoSemiParametricEQ.h"

#include <algorithm>
#include <cmath>

// The coefficient c = 4f / sr is at most 1. For example, 1350 Hz at 48 kHz gives c = 0.1125.
EqBand::EqBand (float sampleRate, float frequency)
    : coefficientScale (4.0f / sampleRate),
      maxFrequency (sampleRate / 4.0f),
      coefficient (std::min (sampleRate / 4.0f, frequency) * (4.0f / sampleRate), sampleRate),
      gain (0.0f, sampleRate)
{
}

void EqBand::setFrequency (float frequency) noexcept
{
    coefficient = std::min (maxFrequency, frequency) * coefficientScale;
}

void EqBand::tick (float x) noexcept
{
    const float c = coefficient.next();
    // low uses the band state from the previous sample; high then uses the new low, and band uses
    // the new high.
    low = low + c * band;
    high = x - low - band;
    band = band + c * high;
}

void EqBand::clear() noexcept
{
    low = band = high = 0.0f;
}

float EqBand::gainForSetting (float v) noexcept
{
    // v = 1 gives 10^(12/20) - 1, about 2.98; v = 0 gives about -0.75; v = 0.5 gives exactly 0.
    return std::pow (10.0f, (24.0f * v - 12.0f) / 20.0f) - 1.0f;
}

MonoSemiParametricEQ::MonoSemiParametricEQ (float sampleRate)
    : midFrequency (kMidFrequency),
      lowBand (sampleRate, kLowFrequency),
      midBand (sampleRate, kMidFrequency),
      highBand (sampleRate, kHighFrequency)
{
}

float MonoSemiParametricEQ::Process (float x) noexcept
{
    lowBand.tick (x);
    x = x + lowBand.gain.next() * lowBand.low;

    midBand.tick (x);
    x = x + midBand.gain.next() * midBand.band;

    highBand.tick (x);
    return x + highBand.gain.next() * highBand.high;
}

void MonoSemiParametricEQ::Clear() noexcept
{
    lowBand.clear();
    midBand.clear();
    highBand.clear();
}

void MonoSemiParametricEQ::SetMidFrequency (float frequency) noexcept
{
    constexpr float kLowestFrequency = 20.0f;
    // midFrequency keeps the value as given, even below 20 Hz; only the filter gets the floor.
    midFrequency = frequency;
    midBand.setFrequency (std::max (kLowestFrequency, frequency));
}
