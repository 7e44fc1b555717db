#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

/** Runs switch-type changes at silence: after 50 ms without a further change the output fades out over
    50 ms, the waiting changes run in the order they were asked for, and the output fades back in.

    Each change names the setting it belongs to; a newer change of the same setting replaces one still
    waiting, so the waiting room never holds more than one change per setting and a burst of changes
    ends in one fade cycle that applies the latest state of each.

    Hand-over: every setting has one mailbox, an atomic pointer. MuteQ (on any thread, the audio thread
    included) swaps its change in; the audio thread swaps the mailboxes empty at the silent sample. A
    change is owned by exactly one side at a time, nobody ever waits, and a run change's storage is given
    back for the next MuteQ of that setting to reuse.
*/
class CMutingSystem
{
public:
    /** A deferred change. */
    using Action = std::function<void()>;

    /** Number of settings that can have a change waiting. */
    static constexpr int kMaxSettings = 8;

    /** Builds the system open at gain 1 for a sample rate. */
    explicit CMutingSystem (float sampleRate);

    /** Drops every waiting change without running it. */
    ~CMutingSystem();

    CMutingSystem (const CMutingSystem&) = delete;
    CMutingSystem& operator= (const CMutingSystem&) = delete;

    /** Queues action as the latest change of setting (0 .. kMaxSettings - 1) and restarts the wait.

        Safe on any thread. Returns false, queuing nothing, for an empty action or a setting out of
        range. May allocate the first time a setting is used (or while the audio thread holds that
        setting's spare storage); afterwards the storage is reused.
    */
    bool MuteQ (Action action, int setting);

    /** The per-sample step on the audio thread: scales the frame by the muting gain, advances the fade,
        runs the waiting changes at silence and counts down the wait. */
    void Process (float& left, float& right);

    /** True while at least one change waits. */
    bool hasPendingActions() const noexcept;

    float gain = 1.0f;              ///< muting gain, 0 .. 1
    float gainStep;                 ///< gain change per sample: a full fade takes 50 ms
    int state = 0;                  ///< 0 open (gain rising to 1), 1 muting (gain falling, then the changes run)
    std::atomic<int> countdown { 0 }; ///< samples left before waiting changes start a fade-out
    int countdownLength;            ///< the wait, 50 ms in samples

    static constexpr int kOpen = 0;
    static constexpr int kMuting = 1;

private:
    struct Node
    {
        Action action;
        std::uint64_t order = 0;
    };

    void runPendingActions();
    void recycle (int setting, Node* node) noexcept;

    std::atomic<Node*> pending[kMaxSettings] {};
    std::atomic<Node*> spare[kMaxSettings] {};
    std::atomic<std::uint64_t> nextOrder { 0 };
};
