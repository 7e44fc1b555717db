#pragma once
#include "SettingGlide.h"

/** Peak limiter whose gain envelope falls while the signal is above the threshold and recovers below it.

    The envelope never goes under 0.5, so the limiter takes off at most 6 dB; louder input passes through
    that fixed reduction. The input gain and the threshold glide to a new setting.
*/
class SoftLimiter
{
public:
    /** Builds the limiter for a sample rate with input gain 1 and threshold 0.25. */
    explicit SoftLimiter (float sampleRate);

    /** Processes one sample. */
    float Process (float x) noexcept;

    /** Sets input gain and threshold from the normalised limit setting v (more gain, lower threshold). */
    void SetLimit (float v) noexcept;

    SettingGlide inputGain;                     ///< gain before limiting
    SettingGlide threshold;                     ///< level above which the envelope falls
    float attackRate;                           ///< envelope fall per sample and per unit of excess
    float releaseRate;                          ///< fraction of the distance to 1 regained per sample
    float envelope = 1.0f;                      ///< gain factor, within 0.5 .. 1

    static constexpr float kFloor = 0.5f;
};
