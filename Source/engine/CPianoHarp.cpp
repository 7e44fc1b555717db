#include "CPianoHarp.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float kUndampedBase = 0.993f;
    constexpr float kUndampedPerString = 5.6e-5f;
    constexpr double kSemitone = 1.059463094359;
    constexpr float kDefaultTuningHz = 440.0f;
    constexpr double kStretchBase = 0.995;
    constexpr double kStretchPerKey = 1.0 / 12800.0;
    // A string line holds this many periods' worth of its integer delay.
    constexpr int kBufferPeriods = 4;
}

CPianoHarp::CPianoHarp (float rate)
    : sampleRate (rate)
{
    for (int k = 0; k < numStrings; ++k)
    {
        undamped[k] = kUndampedBase + static_cast<float> (k) * kUndampedPerString;
        held[k] = k >= numDampedStrings;
        strings[k].coefficient = held[k] ? undamped[k] : dampedCoefficient;
    }

    std::fill (std::begin (frequencies), std::end (frequencies), 0.0f);
    SetTuning (kDefaultTuningHz);
    bodyDelay = 1;
    setDelay (body, bodyDelaySeconds * sampleRate);
    // The line's room is made here, at its longest, once: a new instrument turns the delay on or off on the
    // render thread, which must not allocate.
    bodyBuffer.assign (static_cast<size_t> (kBufferPeriods * body.integerDelay), 0.0f);
    bodyLength = bodyBuffer.size();
}

bool CPianoHarp::isHeld (int k) const noexcept
{
    return k >= 0 && k < numStrings && held[k];
}

float CPianoHarp::getCoefficient (int k) const noexcept
{
    return k >= 0 && k < numStrings ? strings[k].coefficient : 0.0f;
}

float CPianoHarp::getUndampedCoefficient (int k) const noexcept
{
    return k >= 0 && k < numStrings ? undamped[k] : 0.0f;
}

const CPianoHarp::StringStruct& CPianoHarp::getString (int k) const noexcept
{
    return strings[std::clamp (k, 0, numStrings - 1)];
}

void CPianoHarp::HoldString (int k) noexcept
{
    if (k < 0 || k >= numDampedStrings)
        return;

    held[k] = true;
    strings[k].coefficient = undamped[k];
}

void CPianoHarp::ReleaseString (int k) noexcept
{
    // Only the strings with a damper follow the keys; the top strings always ring.
    if (k < 0 || k >= numDampedStrings)
        return;

    held[k] = false;

    if (pedal == 0)
        strings[k].coefficient = dampedCoefficient;
}

void CPianoHarp::SetPedal (bool down) noexcept
{
    pedal = down ? 1 : 0;

    for (int k = 0; k < numDampedStrings; ++k)
    {
        if (down)
            strings[k].coefficient = undamped[k];
        else if (! held[k])
            strings[k].coefficient = dampedCoefficient;
    }
}

void CPianoHarp::Clear() noexcept
{
    for (auto& s : strings)
    {
        s.writeIndex = 0;
        s.state[0] = s.state[1] = 0.0f;
    }

    body.writeIndex = 0;
    body.state[0] = body.state[1] = 0.0f;
    std::fill (bodyBuffer.begin(), bodyBuffer.end(), 0.0f);
    toneFilterA[2] = toneFilterB[2] = 0.0f;
}

void CPianoHarp::SetBodyDelay (bool on) noexcept
{
    const uint8_t flag = on ? 1 : 0;

    if (flag == bodyDelay)
        return;

    bodyDelay = flag;
    setDelay (body, on ? bodyDelaySeconds * sampleRate : 1.0f);
    bodyLength = std::min (bodyBuffer.size(), static_cast<size_t> (kBufferPeriods * body.integerDelay));
    std::fill (bodyBuffer.begin(), bodyBuffer.end(), 0.0f);
    body.writeIndex = 0;
    body.state[0] = body.state[1] = 0.0f;
}

float CPianoHarp::StretchFactor (int n) noexcept
{
    // Each key's factor is the float nearest to the exact value.
    return static_cast<float> (kStretchBase + n * kStretchPerKey);
}

void CPianoHarp::SetTuning (float hz) noexcept
{
    // Repeated multiplication by the semitone, in double, from five octaves and a tone below A4;
    // each entry is then stretched in single precision around key 64.
    double f = hz * 0.015625 * kSemitone * kSemitone;

    for (int n = 0; n < 128; ++n)
    {
        f *= kSemitone;
        frequencies[n] = static_cast<float> (f) * StretchFactor (n);
    }

    for (int k = 0; k < numStrings; ++k)
        updateStringDelay (k);
}

float CPianoHarp::getFrequency (int n) const noexcept
{
    return n >= 0 && n < 128 ? frequencies[n] : 0.0f;
}

void CPianoHarp::setFrequency (int n, float hz) noexcept
{
    if (n < 0 || n >= 128)
        return;

    frequencies[n] = hz;
    const int k = n - lowestKey;

    if (k >= 0 && k < numStrings)
        updateStringDelay (k);
}

void CPianoHarp::updateStringDelay (int k) noexcept
{
    const float hz = frequencies[k + lowestKey];
    setDelay (strings[k], hz > 0.0f ? 0.5f * sampleRate / hz - 1.0f : 1.0f);
}

void CPianoHarp::setDelay (StringStruct& s, float d) noexcept
{
    s.delay = std::isfinite (d) ? std::max (d, 1.0f) : 1.0f;
    s.integerDelay = std::max (1, static_cast<int32_t> (s.delay));
}
