#pragma once

#include "CPulseGen.h"

/** The per-note numbers of a voice's string exciter: velocity scaling, the exciter filter's cutoff, the
    pulse gate's shape, the string high-pass coefficient and the balance of the two strings. The voice
    owns the objects; these functions only compute and apply the settings.
*/
namespace StringExciter
{
    /** Velocity 1..127 as 0..1: (velocity - 1) / 126, never below 0 (a velocity of 0 gives 0). */
    float NormalisedVelocity (int velocity) noexcept;

    /** ProcessLinear (self-ending pulse) for a pulse mode of 0 or less, else Envelope (held gate). */
    PulseProcessFunction ChoosePulseProcess (float pulseMode) noexcept;

    /** Exciter low-pass cutoff: cutoff x (v x cutoffVelocity - cutoffVelocity + 1). */
    float FilterCutoff (float cutoff, float v, float cutoffVelocity) noexcept;

    /** Starts the exciter pulse for a note: rise pulseLength x 0.0008 + 0.0001 s, fall
        (pulseLength + 0.6) x (127 - note) x 0.0005 s, peak v x pulseVelocity - pulseVelocity + 1.
    */
    void StartPulse (CPulseGen& pulse, float pulseLength, int note, float v, float pulseVelocity) noexcept;

    /** String output high-pass coefficient: 2 sin ((stringHighPass x 1000 + 20) pi / sampleRate). */
    float HighPassCoefficient (float stringHighPass, float sampleRate) noexcept;

    /** Gain of string 1 for a balance b: min (1, 2 - 2b). */
    float String1Gain (float balance) noexcept;

    /** Gain of string 2 for a balance b: min (1, 2b); 0 means string 2 is not processed. */
    float String2Gain (float balance) noexcept;
}
