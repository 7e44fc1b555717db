#pragma once
#include "RelaxedAtomic.h"

#include <cstdint>
#include <vector>

/** One stored phaser character: gains, input high-pass, sweep range, stage count, feedback and signs. */
struct PhaserPresetStruct
{
    float dryGain;
    float wetGain;
    float highPass;        ///< 0..1, mapped onto 20..2500 Hz
    float smoothing;       ///< 0..1, squared and scaled onto the sweep smoother's 80 Hz corner
    float sweepWidth;
    float sweepCentre;
    std::int32_t stages;
    float feedback;
    std::uint8_t flags[4]; ///< bit 0 of byte 0 inverts the feedback, bit 0 of byte 1 the wet path
};

/** The five phaser characters, selected by the phaser type 0..4. */
extern const PhaserPresetStruct PhaserPresets[5];

/** Phaser: an input high-pass, a chain of first-order all-pass stages swept by a smoothed triangle LFO,
    with feedback around the chain, mixed with the dry signal.
*/
class CPhaser
{
public:
    /** One first-order all-pass stage. */
    struct APF
    {
        float state = 0.0f;
        float coefficient = 0.0f;
    };

    /** One-pole high-pass ahead of the stages. */
    struct HighPass
    {
        float sampleRate;
        float coefficient;
        float state = 0.0f;
    };

    /** One-pole low-pass that smooths the sweep. */
    struct OnePoleSmoother
    {
        float sampleRate;
        float value = 0.0f;
        float inputWeight;
        float feedbackWeight;
    };

    /** Bipolar phase oscillator: phase in cycles, kept in (-0.5, 0.5]. */
    struct PhaseLfo
    {
        float secondsPerSample;
        float phase = 0.0f;
        RelaxedAtomic<float> increment;
    };

    /** Builds the phaser for a sample rate: on, eight zeroed stages, 2.5 Hz sweep. */
    explicit CPhaser (float sampleRate);

    /** Processes one sample; a bypassed phaser returns x and leaves its state standing. */
    float Process (float x) noexcept;

    /** Applies preset p (0..4) and returns true; any other p changes nothing and returns false.
        Never allocates: the stage storage is reserved for the largest preset. */
    bool ApplyPreset (int p) noexcept;

    /** Sets the sweep rate from the normalised setting v: 0.01 Hz to 20 Hz. */
    void SetRate (float v) noexcept;

    std::vector<APF> stages;            ///< the all-pass chain
    HighPass highPass;                  ///< high-pass before the chain
    OnePoleSmoother smoother;           ///< smoothing of the sweep
    PhaseLfo lfo;                       ///< sweep oscillator
    RelaxedAtomic<bool> bypassed;       ///< true: skipped, state stands still
    RelaxedAtomic<float> depth;         ///< sweep depth
    RelaxedAtomic<float> lfoValue;      ///< the smoothed sweep, also the stages' coefficient; shown by the editor
    float sweepScale = 0.5f;            ///< twice the preset's sweep width
    float sweepOffset = 0.34f;          ///< the preset's sweep centre mapped onto -1..1
    float feedbackState = 0.0f;         ///< last chain output times feedback
    float feedback = 0.6075f;           ///< 0.9 times the preset's feedback
    float dryGain = 1.0f;
    float wetGain = 1.0f;
    float feedbackSign = 1.0f;
    float wetSign = 1.0f;

    static constexpr int kMaxStages = 8;
    static constexpr int kNumPresets = 5;
};
