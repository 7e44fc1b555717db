#pragma once
#include "DelayLine.h"
#include "RelaxedAtomic.h"

/** Stereo echo that bounces between the channels: the mono input enters the left line, the left tap
    feeds the right line, and the right tap returns into the left line through the feedback.

    It leaves the pair alone and only yields its taps and smoothed level; the reverb mixes them in.
*/
class CPingPongDelay
{
public:
    /** Builds the delay for a sample rate with two 500 ms lines, silent (level 0). */
    explicit CPingPongDelay (float sampleRate);

    /** Advances the delay by one stereo frame, updating leftOut, rightOut and smoothedLevel. */
    void Process (float left, float right) noexcept;

    /** Clears both lines and jumps the smoothed time to the time setting. */
    void Clear() noexcept;

    DelayLine left;                          ///< 500 ms
    DelayLine right;                         ///< 500 ms
    RelaxedAtomic<float> level { 0.0f };     ///< output level
    RelaxedAtomic<float> time { 0.0f };      ///< delay as a fraction of the line
    RelaxedAtomic<float> feedback { 0.0f };  ///< right tap back into the left line
    RelaxedAtomic<float> spread { 0.0f };    ///< right-hand time as a fraction of the left
    float leftOut = 0.0f;                    ///< left tap of the last frame
    float rightOut = 0.0f;                   ///< right tap of the last frame
    float sampleRate;
    float smoothedTime = 0.0f;
    float timeSmoothing;                     ///< 250 ms glide to within 1 %
    float smoothedLevel = 0.0f;
    float levelKeep = 0.99f;
    float levelTake = 0.00999999f;
};
