#pragma once

/** Oscillator of the oscillator zones: sine, triangle, a differenced-parabola saw and pulse (softer
    aliasing than a naive saw), and noise. The caller advances the phase after reading a value (Advance),
    and sets `increment` from a frequency through `secondsPerSample`.
*/
class Oscillator
{
public:
    /** A waveform member. */
    using WaveformFunction = float (Oscillator::*)();

    /** Builds a saw oscillator at 440 Hz with a random starting phase. */
    explicit Oscillator (float sampleRate);

    /** Sine of the phase. */
    float getSine() noexcept;
    /** Triangle from -1 to 1. */
    float getTriangle() noexcept;
    /** Differentiated parabolic saw; 0 when the increment is 1 or more (or not positive). */
    float getSaw() noexcept;
    /** Difference of two saws offset by the pulse width; 0 when the increment is 1 or more. */
    float getPulse() noexcept;
    /** White noise from rand(), -1..1. */
    float getNoise() noexcept;

    /** Value of the current waveform at the current phase. */
    float getValue() noexcept { return (this->*waveform)(); }

    /** Advances the phase by the increment, wrapping above 1.0 by subtracting 1.0. */
    void Advance() noexcept
    {
        phase += increment;
        if (phase > 1.0f)
            phase -= 1.0f;
    }

    /** Sets the increment for a frequency in Hz (frequency x secondsPerSample). */
    void setFrequency (float hz) noexcept { increment = hz * secondsPerSample; }

    float sampleRate;              /**< samples per second */
    float secondsPerSample;        /**< 1 / sampleRate: the step of 1 Hz. The global tuning is already in the frequency a voice asks for, so it is not applied here a second time */
    float phase;                   /**< 0..1 */
    float increment;               /**< phase per sample */
    float pulseWidth = 0.5f;       /**< offset of the second saw of the pulse, 0..1 */
    float noiseScale = 4.656612873077393e-10f;   /**< 2^-31 */
    WaveformFunction waveform = &Oscillator::getSaw;   /**< the waveform member in use */

private:
    float sawAt (float p) const noexcept;
};
