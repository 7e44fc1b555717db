#pragma once

/** Cheap first-order high-pass: output x - state, then state follows x with the coefficient
    2 sin (pi fc / sampleRate).
*/
class OnePoleHighPass
{
public:
    /** Builds the filter for a sample rate with its corner at cornerHz and a zero state. */
    OnePoleHighPass (float sampleRate, float cornerHz);

    /** Moves the corner; the state is kept. */
    void setCorner (float cornerHz) noexcept;

    /** Coefficient for a corner at a sample rate: 2 sin (pi fc / sampleRate). */
    static float CoefficientFor (float cornerHz, float sampleRate) noexcept;

    /** Filters one sample. */
    float Process (float input) noexcept
    {
        const float out = input - state;
        state = state - (state - input) * coefficient;
        return out;
    }

    /** Clears the state. */
    void Reset() noexcept { state = 0.0f; }

    float sampleRate;            /**< samples per second */
    float coefficient;           /**< 2 sin (pi fc / sampleRate) */
    float state = 0.0f;          /**< low-passed input, subtracted from the input */
};
