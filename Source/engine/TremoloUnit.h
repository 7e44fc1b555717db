#pragma once
#include "RelaxedAtomic.h"
#include "SettingGlide.h"

#include <cstdint>

/** Tremolo (both channels follow a triangle) or auto-pan (a rounded square wave moves the signal
    between the channels). The depth glides to a new setting while the unit runs.
*/
class TremoloUnit
{
public:
    /** Builds the unit for a sample rate: on, auto-pan, rate and depth 0 (so idle). */
    explicit TremoloUnit (float sampleRate);

    /** Processes one stereo frame; bypassed, or at a rate of 0.001 Hz or less, the pair passes and the
        unit stands still. */
    void Process (float& left, float& right) noexcept;

    /** Sets the rate from the normalised setting v (0.01 Hz to 20 Hz) with the matching increment. */
    void SetRate (float v) noexcept;

    /** Sets the kind, 0 tremolo or 1 auto-pan, and recomputes the increment from the rate. */
    void SetType (std::int32_t newType) noexcept;

    /** The editor's view of the modulation: 1 - modulation while on, 0 while bypassed. */
    float getDisplayValue() const noexcept;

    float sampleRate;
    SettingGlide depth;                         ///< modulation depth 0..1
    RelaxedAtomic<float> rate { 0.0f };         ///< Hz
    RelaxedAtomic<float> modulation { 0.0f };   ///< current modulation value, shown by the editor
    std::int32_t type = 1;                      ///< 0 tremolo, 1 auto-pan
    RelaxedAtomic<bool> bypassed { false };     ///< true skips the unit
    float panSmoothing;                         ///< one-pole coefficient rounding the auto-pan square wave
    float panState = 0.0f;
    float secondsPerSample;
    float phase = 0.0f;                         ///< LFO phase in cycles, in (-0.5, 0.5]
    RelaxedAtomic<float> increment { 0.0f };    ///< rate times secondsPerSample
    float shapeScale = 1.0f;
    float shapeOffset = 0.0f;

    static constexpr float kMinimumRate = 0.001f;
};
