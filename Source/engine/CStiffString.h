#pragma once

#include <cstdint>
#include <vector>

/** One waveguide string: a delay line read with a first-order fractional-delay interpolator, up to four
    all-pass sections for stiffness (inharmonic dispersion), a one-pole loss filter and a feedback gain.
    Everything runs in double. The buffer is sized once for the lowest key's period and never reallocated,
    so the per-note calls are safe on the audio thread.
*/
class CStiffString
{
public:
    /** All-pass state slots that exist; the stage count never exceeds it. */
    static constexpr int maxStages = 4;

    /** Frequency of key 0, which sets the buffer length. */
    static constexpr double lowestKeyHz = 8.1757989156;

    /** The rate the instrument data's damping fields are voiced for. Below it the loss filter's
        coefficient is adapted to the note (see Tune); at and above it the field is used as it stands.
    */
    static constexpr double voicedSampleRate = 44100.0;

    /** Builds a silent string for a sample rate: buffer sized for key 0 and zeroed, all states 0. */
    explicit CStiffString (double sampleRate);

    /** Per-note set-up from the zone's fields for this string: stage count from the stiffness, all-pass
        coefficient, feedback from the 0..1 feedback control, damping by key; clears the buffer and states.
    */
    void Setup (float feedbackControl, float stiffness, float dampingField, int note) noexcept;

    /** Sets base delay and delay for a note so that the loop (read, all-pass sections and loss filter)
        takes a whole number of the note's periods at the note's frequency: the string sounds at the
        note's pitch. keyTrack 1.0 gives equal temperament; pitchRatio holds the zone's and sample's
        tuning; coarse and fine (semitones) are this string's offsets. Call after Setup, which sets the
        sections and the loss filter. Below voicedSampleRate the loss filter is first given the coefficient
        that takes as much of the note's fundamental per pass as the damping set up takes at
        voicedSampleRate, so a string rings as long at a low rate as its data was voiced to.
    */
    void Tune (int note, float keyTrack, double pitchRatio, float coarse, float fine) noexcept;

    /** The delay to set for a period (in samples, 2 or more) with stageCount sections of coefficient a and
        loss coefficient d: the read's phase delay plus the filters' is one period at 2 pi / period, or
        the fewest whole periods the filters leave room for. Not limited to the line's length.
    */
    static double DelayForPeriod (double period, int32_t stageCount, double a, double d) noexcept;

    /** The loss coefficient whose gain at w equals the gain of coefficient voicedDamping at voicedW (both in
        radians per sample, 0 < voicedW <= w <= pi). A coefficient outside 0..1 (exclusive), or a frequency
        that is not above 0, leaves voicedDamping unchanged.
    */
    static double DampingForGain (double voicedDamping, double voicedW, double w) noexcept;

    /** Phase delay in samples at w (radians per sample) of one all-pass section with coefficient a. */
    static double StagePhaseDelay (double a, double w) noexcept;

    /** Phase delay in samples at w of the loss filter with coefficient d. */
    static double LossPhaseDelay (double d, double w) noexcept;

    /** Phase delay in samples at w of the interpolating read for a delay setting (1 or more). */
    static double ReadPhaseDelay (double delayInSamples, double w) noexcept;

    /** Scales the delay for pitch bend, modulation and glide: delay = base delay x factor, kept within
        the buffer (1 .. length - 1) whatever the factor, infinite or NaN included.
    */
    void setPitchFactor (double factor) noexcept;

    /** The control tick's delay factor for a pitch offset y (octaves / 2): (1 - 2 x ln2 x y / 256)^256,
        about 2^(-2y). The base of the power is kept at 0 or above, so a wide glide shortens the delay
        towards its minimum instead of overflowing.
    */
    static double PitchFactor (double y) noexcept;

    /** Damping for a note: the zone value below key 28, moving linearly to 0.001 at key 100, 0.001 above. */
    static double DampingForNote (double dampingField, int note) noexcept;

    /** Runs one sample with input x and returns the string's output (after the all-pass sections). */
    float Process (double x) noexcept;

    /** Zeroes the buffer and every state, write position 0. */
    void Clear() noexcept;

    /** Current delay in samples. */
    double getDelay() const noexcept { return delay; }
    /** Delay for the note before pitch scaling. */
    double getBaseDelay() const noexcept { return baseDelay; }
    /** Wrap length of the delay line. */
    int32_t getLength() const noexcept { return length; }
    /** All-pass sections in use. */
    int32_t getStages() const noexcept { return stages; }
    /** All-pass coefficient. */
    double getStiffnessCoefficient() const noexcept { return stiffnessCoefficient; }
    /** Loss-filter coefficient. */
    double getDamping() const noexcept { return damping; }
    /** Feedback gain. */
    double getFeedback() const noexcept { return feedback; }

private:
    double damping = 0.0;
    double dampingComplement = 1.0;
    double voicedDamping = 0.0;     // damping by key as set up, before Tune adapts it to a low rate
    double lossState = 0.0;
    std::vector<double> buffer;
    int32_t length;
    int32_t writeIndex = 0;
    double baseDelay = 1.0;
    double delay = 1.0;
    double interpolationState = 0.0;
    double sampleRate;
    double feedback = 0.9;
    double stiffnessCoefficient = 0.0;
    double stageStates[maxStages] = {};
    int32_t stages = 0;

    double clampDelay (double d) const noexcept;
};
