#pragma once
#include "RelaxedAtomic.h"
#include "SettingGlide.h"

/** One band of the equaliser: a state-variable filter with unit damping.

    The band adds gain times one of its outputs (low-pass, band-pass or high-pass) to its input, so a
    gain of 0 leaves the signal exactly as it was. The frequency and the gain glide to a new setting.
*/
struct EqBand
{
    /** Builds a band at the given frequency for the sample rate. */
    EqBand (float sampleRate, float frequency);

    /** Sets the band frequency, limited to a quarter of the sample rate so the filter stays stable; the
        coefficient glides there. */
    void setFrequency (float frequency) noexcept;

    /** Advances the filter by one sample of input x, and the coefficient's glide with it. */
    void tick (float x) noexcept;

    /** Sets the filter state to zero. */
    void clear() noexcept;

    /** Linear gain minus one for a normalised band setting v: -12 dB at 0, flat at 0.5, +12 dB at 1. */
    static float gainForSetting (float v) noexcept;

    float coefficientScale;               ///< 4 / sample rate
    float maxFrequency;                   ///< highest usable frequency, a quarter of the sample rate
    SettingGlide coefficient;             ///< band frequency times coefficientScale, never above 1
    SettingGlide gain;                    ///< linear band gain minus 1; 0 is flat
    float low = 0.0f;                     ///< low-pass state
    float band = 0.0f;                    ///< band-pass state
    float high = 0.0f;                    ///< high-pass output of the last sample
};

/** Three-band equaliser: a low shelf-like band, a sweepable mid band and a high band, in series. */
class MonoSemiParametricEQ
{
public:
    /** Builds the equaliser for a sample rate, flat, with bands at 220, 1350 and 3600 Hz. */
    explicit MonoSemiParametricEQ (float sampleRate);

    /** Processes one sample through the low, mid and high bands. */
    float Process (float x) noexcept;

    /** Sets the state of all three bands to zero. */
    void Clear() noexcept;

    /** Sets the mid band's frequency in Hz (kept at 20 Hz or above for the filter). */
    void SetMidFrequency (float frequency) noexcept;

    RelaxedAtomic<float> midFrequency;   ///< mid band frequency in Hz as last set
    EqBand lowBand;                      ///< low band, output from its low-pass
    EqBand midBand;                      ///< mid band, output from its band-pass
    EqBand highBand;                     ///< high band, output from its high-pass

    static constexpr float kLowFrequency = 220.0f;
    static constexpr float kMidFrequency = 1350.0f;
    static constexpr float kHighFrequency = 3600.0f;
};
