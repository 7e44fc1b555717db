#pragma once
#include "RelaxedAtomic.h"

/** Smoothed output volume with the peak follower that the editor shows. */
class OutputGain
{
public:
    /** Builds the stage for a sample rate: target 1, rising from silence. */
    explicit OutputGain (float sampleRate);

    /** Scales one stereo frame by the smoothed volume and follows its peak. */
    void Process (float& left, float& right) noexcept;

    RelaxedAtomic<float> target { 1.0f };    ///< volume 0..1
    float current = 0.0f;                    ///< smoothed volume
    float keep = 0.99f;
    float take = 0.00999999f;
    float sampleRate;
    float peak = 0.0f;
    float peakDecay;                         ///< the peak falls 40 dB in 5 s
    RelaxedAtomic<float> peakLevel { 0.0f }; ///< copy of peak for the editor
};
