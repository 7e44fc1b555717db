/*
 * Per-sample plate reverb whose size can change without locks. Any thread calls MakeRevBuffers to
 * publish a size and bump requestCount. On the audio thread, Process first calls advanceSizeFade,
 * which compares that count with appliedCount, fades the wet part to zero, calls applySize to set
 * every line's length and then fades back in. Each line's capacity is fixed at construction for
 * kMaxSize, so setLength runs without allocating. Process then diffuses a mono sum through four
 * all-passes into two cross-fed damped tanks.
 */
#include "FX_Reverb.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Because lengthScale = sample rate / kLengthUnit, base lengths count samples at 32768 Hz.
    constexpr float kLengthUnit = 32768.0f;
    constexpr float kAllPassGain = 0.5f;

    // Schroeder all-pass with gain 0.5: the line's oldest entry v gives output y = v - 0.5a, and a
    // + 0.5y goes back into the line.
    float allPass (DelayLine& line, float a) noexcept
    {
        const float v = line.buffer[(std::size_t) line.writeIndex];
        const float y = v - kAllPassGain * a;
        line.write (a + kAllPassGain * y);
        return y;
    }

    float limitSize (float size) noexcept
    {
        // Negative sizes and NaN become 0; lineLength then raises the line to 1 sample.
        if (! (size >= 0.0f))
            return 0.0f;
        return std::min (size, FX_Reverb::kMaxSize);
    }
}

std::int32_t FX_Reverb::lineLength (float scale, int base, float size) noexcept
{
    // Example at 48 kHz: lengthScale is 1.46484375, so D1 (base 123) gets 180 samples at size 1
    // and 270 at size 1.5.
    return std::max (std::int32_t (1), (std::int32_t) ((scale * (float) base) * limitSize (size)));
}

// Every line starts at size 1 with capacity for kMaxSize. wetFadeStep spreads the fade over 480
// samples at 48 kHz; the floor of one sample keeps the step finite at very low rates.
FX_Reverb::FX_Reverb (float sampleRate)
    : lengthScale (sampleRate / kLengthUnit),
      level (0.25f, sampleRate),
      decay (0.425f, sampleRate),
      D1 (lineLength (lengthScale, kBaseLengths[0], 1.0f), lineLength (lengthScale, kBaseLengths[0], kMaxSize)),
      D2 (lineLength (lengthScale, kBaseLengths[1], 1.0f), lineLength (lengthScale, kBaseLengths[1], kMaxSize)),
      D3 (lineLength (lengthScale, kBaseLengths[2], 1.0f), lineLength (lengthScale, kBaseLengths[2], kMaxSize)),
      D4 (lineLength (lengthScale, kBaseLengths[3], 1.0f), lineLength (lengthScale, kBaseLengths[3], kMaxSize)),
      A1 (lineLength (lengthScale, kBaseLengths[4], 1.0f), lineLength (lengthScale, kBaseLengths[4], kMaxSize)),
      A2 (lineLength (lengthScale, kBaseLengths[5], 1.0f), lineLength (lengthScale, kBaseLengths[5], kMaxSize)),
      B1 (lineLength (lengthScale, kBaseLengths[6], 1.0f), lineLength (lengthScale, kBaseLengths[6], kMaxSize)),
      B2 (lineLength (lengthScale, kBaseLengths[7], 1.0f), lineLength (lengthScale, kBaseLengths[7], kMaxSize)),
      A3 (lineLength (lengthScale, kBaseLengths[8], 1.0f), lineLength (lengthScale, kBaseLengths[8], kMaxSize)),
      B3 (lineLength (lengthScale, kBaseLengths[9], 1.0f), lineLength (lengthScale, kBaseLengths[9], kMaxSize)),
      dampA (0.5f, sampleRate),
      dampInputA (0.5f, sampleRate),
      dampB (0.5f, sampleRate),
      dampInputB (0.5f, sampleRate),
      lines { &D1, &D2, &D3, &D4, &A1, &A2, &B1, &B2, &A3, &B3 },
      wetFadeStep (1.0f / std::max (1.0f, std::round (kSizeFadeSeconds * sampleRate)))
{
}

void FX_Reverb::MakeRevBuffers (float size) noexcept
{
    // The size goes first: whoever sees the new count also sees this size or a later one.
    requestedSize.store (limitSize (size), std::memory_order_relaxed);
    requestCount.fetch_add (1, std::memory_order_release);
}

void FX_Reverb::applySize (float size) noexcept
{
    // lines and kBaseLengths share one order, so index i pairs each line with its base length.
    for (int i = 0; i < kNumLines; ++i)
        lines[i]->setLength (lineLength (lengthScale, kBaseLengths[i], size));
}

float FX_Reverb::advanceSizeFade() noexcept
{
    const auto requests = requestCount.load (std::memory_order_acquire);
    if (requests != appliedCount)
    {
        // No tail to cut before the first sample: the size goes in at once.
        if (! passedSound)
        {
            appliedCount = requests;
            applySize (requestedSize.load (std::memory_order_relaxed));
        }
        else
        {
            // A request that arrives during a fade-in restarts the fade-out from the current
            // wetFade, so the gain does not jump.
            fadingForSize = true;
        }
    }
    passedSound = true;

    if (fadingForSize)
    {
        // At 48 kHz the gain takes 480 samples to reach 0, and as many to climb back to 1.
        wetFade -= wetFadeStep;
        if (wetFade <= 0.0f)
        {
            // The latest size asked for by now; one asked for later starts a fade of its own.
            wetFade = 0.0f;
            fadingForSize = false;
            appliedCount = requestCount.load (std::memory_order_acquire);
            applySize (requestedSize.load (std::memory_order_relaxed));
        }
    }
    else if (wetFade < 1.0f)
    {
        wetFade = std::min (1.0f, wetFade + wetFadeStep);
    }
    return wetFade;
}

void FX_Reverb::Process (float& left, float& right, float tapLeft, float tapRight, float tapLevel, float inputGain) noexcept
{
    const float fade = advanceSizeFade();

    const float l = left + tapLevel * tapLeft;
    const float r = right + tapLevel * tapRight;
    // Both tanks take a mono feed: the mean of the two channels.
    const float x = (l + r) * 0.5f * inputGain;

    float y = allPass (D1, x);
    y = allPass (D2, y);
    y = allPass (D3, y);
    y = allPass (D4, y);

    const float feedback = decay.next();

    // Cross-coupling: tank A hears tank B's delay output and B hears A's, both scaled by the
    // gliding decay.
    const float a = y + feedback * B3.oldest();
    const float e = allPass (A2, allPass (A1, a));
    // One-pole low-pass: with damping v the new state is (1 - v) e + v state. So v = 1 holds the
    // state and v = 0 passes e straight through.
    dampStateA = e * dampInputA.next() + dampStateA * dampA.next();
    A3.write (dampStateA);

    const float b = y + feedback * A3.oldest();
    const float f = allPass (B2, allPass (B1, b));
    dampStateB = f * dampInputB.next() + dampStateB * dampB.next();
    B3.write (dampStateB);

    // At rest the fade is exactly 1, and the wet level is the level itself.
    const float wet = level.next() * fade;
    // The wet signal is added to the dry frame, taps included.
    left = l + wet * dampStateA;
    right = r + wet * dampStateB;
}

void FX_Reverb::Clear() noexcept
{
    for (auto* line : lines)
        line->clear();
}

void FX_Reverb::SetDamp (float v) noexcept
{
    // Input and feedback weights sum to 1, so once the glides settle each damping filter has unity
    // gain at DC.
    dampA = v;
    dampB = v;
    dampInputA = 1.0f - v;
    dampInputB = 1.0f - v;
}
