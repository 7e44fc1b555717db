#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

/** Runs switch-type changes at silence: after 50 ms without a further change the output fades out over
    50 ms, every waiting change runs in the order it was asked for, and the output fades back in.

    Hand-over: a bounded ring of slots made at construction, filled by MuteQ on any thread (the audio
    thread included) and emptied by the audio thread at the silent sample. Nobody waits and nothing is
    allocated after construction, as long as the changes' own callables fit the small-object storage of
    std::function (a pointer and a value or two do).

    A full ring: kCapacity changes waiting means more than a thousand switch changes with never 50 ms
    of rendering without one. The change that finds the ring full is not stored; its setting is marked
    instead, and at the silent sample, after the stored changes, the catch-up function given at
    construction runs once for each marked setting, so that it can apply that setting's latest state.
*/
class CMutingSystem
{
public:
    /** A deferred change. */
    using Action = std::function<void()>;

    /** Applies the latest state of a setting whose change found the ring full. */
    using CatchUp = std::function<void (int setting)>;

    /** Number of settings whose changes can be queued. */
    static constexpr int kMaxSettings = 8;

    /** Changes that can wait at once. */
    static constexpr int kCapacity = 1024;

    /** Builds the system open at gain 1 for a sample rate; catchUp (may be empty) serves a full ring. */
    explicit CMutingSystem (float sampleRate, CatchUp catchUp = {});

    /** Drops every waiting change without running it. */
    ~CMutingSystem();

    CMutingSystem (const CMutingSystem&) = delete;
    CMutingSystem& operator= (const CMutingSystem&) = delete;

    /** Queues action as a change of setting (0 .. kMaxSettings - 1) and restarts the wait.

        Safe on any thread; never waits and allocates nothing of its own. Returns false, queuing
        nothing, for an empty action or a setting out of range. On a full ring the setting is marked
        for the catch-up instead (see the class notes) and the result is true.
    */
    bool MuteQ (Action action, int setting);

    /** The per-sample step on the audio thread: scales the frame by the muting gain, advances the fade,
        runs the waiting changes at silence and counts down the wait. The first step of all runs the changes
        queued so far at once, without a fade: no sound has passed yet. */
    void Process (float& left, float& right);

    /** Process without the frame: advances the fade, runs the waiting changes at silence, counts down the
        wait, and returns the gain of this frame. For a render that needs the gain before the end of its chain
        (the echoes and the tail take in what the fade lets through). Audio thread. */
    float NextGain();

    /** True while at least one change waits. */
    bool hasPendingActions() const noexcept;

    /** The frames Process (or NextGain) can be given, counting from the next, up to and including the one in
        which the waiting changes will run, as far as the changes queued so far tell; 0 when none is coming (or
        the very first frame runs them). A wait restarted meanwhile only puts them later. Audio thread.

        A render that works on blocks before the muting gain (the amplifier stage, the mono chain) ends a
        stretch there, so that changes made at the silent frame act on those from the next frame on too,
        instead of from the next block, well into the fade-in. */
    int framesUntilChanges() const noexcept;

    float gain = 1.0f;              ///< muting gain, 0 .. 1
    float gainStep;                 ///< gain change per sample: a full fade takes 50 ms
    int state = 0;                  ///< 0 open (gain rising to 1), 1 muting (gain falling, then the changes run)
    std::atomic<int> countdown { 0 }; ///< samples left before waiting changes start a fade-out
    int countdownLength;            ///< the wait, 50 ms in samples
    bool passedSound = false;       ///< true once the first sample has gone through

    static constexpr int kOpen = 0;
    static constexpr int kMuting = 1;

private:
    struct Slot
    {
        std::atomic<std::uint64_t> sequence { 0 };
        Action action;
    };

    void runPendingActions();

    std::unique_ptr<Slot[]> slots;
    std::atomic<std::uint64_t> enqueuePosition { 0 };
    std::atomic<std::uint64_t> dequeuePosition { 0 }; // written by the audio thread only
    std::atomic<std::uint32_t> overflowedSettings { 0 };
    CatchUp catchUp;
};
