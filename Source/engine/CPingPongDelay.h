#pragma once
#include "DelayLine.h"
#include "RelaxedAtomic.h"

/** Stereo echo that bounces between the channels: the mono input enters the left line, the left tap
    feeds the right line, and the right tap returns into the left line through the feedback.

    It leaves the pair alone and only yields its taps and smoothed level; the reverb mixes them in.

    A new time or spread moves the taps to other places in their lines. Jumping there would step the echo,
    and sliding there would sweep its pitch (a sweep plays what it passes over faster, which steps as hard):
    each tap crossfades from its old place to its new one over a few milliseconds instead. A time or spread
    set again while a crossfade runs waits for it to end. At rest the taps read exactly where the settings
    put them.
*/
class CPingPongDelay
{
public:
    /** Builds the delay for a sample rate with two 500 ms lines, silent (level 0). */
    explicit CPingPongDelay (float sampleRate);

    /** Advances the delay by one stereo frame, updating leftOut, rightOut and smoothedLevel. */
    void Process (float left, float right) noexcept;

    /** Clears both lines and puts the taps where the time and spread settings say, without a crossfade. */
    void Clear() noexcept;

    /** The time the taps read at: the setting once a crossfade to it has begun. Audio thread. */
    float timeInUse() const noexcept { return place.time; }

    /** The spread the right tap reads at, as timeInUse. Audio thread. */
    float spreadInUse() const noexcept { return place.spread; }

    /** True while the taps crossfade from one place to another. Audio thread. */
    bool isCrossfading() const noexcept { return crossfadeRemaining > 0; }

    DelayLine left;                          ///< 500 ms
    DelayLine right;                         ///< 500 ms
    RelaxedAtomic<float> level { 0.0f };     ///< output level
    RelaxedAtomic<float> time { 0.0f };      ///< delay as a fraction of the line
    RelaxedAtomic<float> feedback { 0.0f };  ///< right tap back into the left line
    RelaxedAtomic<float> spread { 0.0f };    ///< right-hand time as a fraction of the left
    float leftOut = 0.0f;                    ///< left tap of the last frame
    float rightOut = 0.0f;                   ///< right tap of the last frame
    float sampleRate;
    float smoothedLevel = 0.0f;
    float levelKeep = 0.99f;
    float levelTake = 0.00999999f;

    static constexpr float kCrossfadeSeconds = 0.01f;

private:
    /** Where the taps read: the left one at time, the right one at time times spread. */
    struct TapPlace
    {
        float time = 0.0f;
        float spread = 0.0f;
    };

    float readLeft (const TapPlace& at) const noexcept;
    float readRight (const TapPlace& at) const noexcept;

    TapPlace place;                  // audio thread from here on
    TapPlace leaving;                // the place a crossfade leaves
    int crossfadeRemaining = -1;     // frames left in the crossfade; -1 before the first frame
    int crossfadeLength;
};
