#pragma once
#include "RelaxedAtomic.h"

/** A unit's setting that the audio thread moves to each new value along a short straight glide instead of
    jumping to it, so that a program change or a host's automation does not step the sound.

    Any thread sets the value the setting heads for (its target); the audio thread asks once a sample for the
    value to use (next). A new target starts a glide from the value in use; after the glide's samples the
    value in use is the target itself, bit for bit, so a setting at rest computes exactly what it would with
    no glide. A target that changes again mid-way starts a new glide from where the old one had got to.

    Before its first sample a setting takes up its target at once: a unit no sound has passed through yet (one
    a rebuild has just made, with every setting re-applied) has nothing to glide from.

    The audio thread's side allocates nothing, never waits and costs one relaxed load and a comparison a
    sample once the setting is at rest.
*/
class SettingGlide
{
public:
    /** The glide's length unless a unit asks for another: short enough to follow a hand on a knob, long
        enough that no change steps the output. */
    static constexpr float kDefaultSeconds = 0.01f;

    /** Starts at rest at initial, gliding over the given time at the sample rate (at least one sample). */
    SettingGlide (float initial, float sampleRate, float seconds = kDefaultSeconds) noexcept;

    SettingGlide (const SettingGlide&) = delete;
    SettingGlide& operator= (const SettingGlide&) = delete;

    /** Sets the target. Any thread. */
    SettingGlide& operator= (float newTarget) noexcept
    {
        target = newTarget;
        return *this;
    }

    /** The target: the value as last set. Any thread. */
    operator float() const noexcept { return target.get(); }

    /** The target: the value as last set. Any thread. */
    float get() const noexcept { return target.get(); }

    /** The value to use for this sample, taking up a new target first. Audio thread. */
    float next() noexcept
    {
        const float wanted = target.get();
        if (wanted != heading)
            headFor (wanted);
        if (remaining != 0)
            advance();
        return value;
    }

    /** The value the last sample used. Audio thread. */
    float current() const noexcept { return value; }

    /** True while the value in use is on its way to a target. Audio thread. */
    bool isGliding() const noexcept { return remaining > 0; }

    /** The glide's length in samples. */
    int glideSamples() const noexcept { return length; }

private:
    static constexpr int kNotStarted = -1;

    void headFor (float wanted) noexcept;
    void advance() noexcept;

    RelaxedAtomic<float> target;
    float value;                  // audio thread from here on
    float heading;                // the target the glide under way, or the rest, ends on
    float step = 0.0f;
    int remaining = kNotStarted;  // samples left in the glide; kNotStarted before the first sample
    int length;
};
