#include "CMutingSystem.h"

#include <algorithm>

namespace
{
    constexpr float kFadeSeconds = 0.05f;
    constexpr std::uint64_t kMask = CMutingSystem::kCapacity - 1;
    static_assert ((CMutingSystem::kCapacity & (CMutingSystem::kCapacity - 1)) == 0, "the ring's size is a power of two");
}

CMutingSystem::CMutingSystem (float sampleRate, CatchUp catchUpFunction)
    : gainStep (1.0f / (kFadeSeconds * sampleRate)),
      countdownLength ((int) (kFadeSeconds * sampleRate)),
      slots (new Slot[kCapacity]),
      catchUp (std::move (catchUpFunction))
{
    // Each slot's sequence says whose turn it is: equal to a position, the slot is free for the producer
    // of that position; one more, it holds that position's change for the consumer.
    for (std::uint64_t i = 0; i < kCapacity; ++i)
        slots[i].sequence.store (i, std::memory_order_relaxed);
}

CMutingSystem::~CMutingSystem() = default;

bool CMutingSystem::MuteQ (Action action, int setting)
{
    if (! action || setting < 0 || setting >= kMaxSettings)
        return false;

    auto position = enqueuePosition.load (std::memory_order_relaxed);
    for (;;)
    {
        auto& slot = slots[position & kMask];
        const auto sequence = slot.sequence.load (std::memory_order_acquire);
        const auto difference = (std::int64_t) (sequence - position);

        if (difference == 0)
        {
            if (enqueuePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
            {
                slot.action = std::move (action);
                slot.sequence.store (position + 1, std::memory_order_release);
                break;
            }
        }
        else if (difference < 0)
        {
            overflowedSettings.fetch_or (1u << setting, std::memory_order_acq_rel);
            break;
        }
        else
        {
            position = enqueuePosition.load (std::memory_order_relaxed);
        }
    }

    // The change is in place before the wait restarts, so a countdown never expires without it.
    countdown.store (countdownLength, std::memory_order_release);
    return true;
}

bool CMutingSystem::hasPendingActions() const noexcept
{
    return enqueuePosition.load (std::memory_order_acquire) != dequeuePosition.load (std::memory_order_relaxed)
        || overflowedSettings.load (std::memory_order_acquire) != 0;
}

int CMutingSystem::framesUntilChanges() const noexcept
{
    if (! passedSound || ! hasPendingActions())
        return 0;

    // The fade under way, frame by frame as Process takes it: the changes run in the first frame that finds the
    // gain at 0.
    if (state == kMuting)
    {
        int frames = 1;
        for (float g = gain; g > 0.0f; g = std::max (0.0f, g - gainStep))
            ++frames;
        return frames;
    }

    // Still waiting: the fade starts once the countdown reaches 1, and the next stretch knows the rest.
    const int remaining = countdown.load (std::memory_order_acquire);
    return remaining > 1 ? remaining - 1 : 0;
}

void CMutingSystem::runPendingActions()
{
    // Changes run front to back; one still being written by its producer ends this run, and what follows
    // it waits for the next silence (its own MuteQ restarts the wait).
    for (auto position = dequeuePosition.load (std::memory_order_relaxed);; ++position)
    {
        auto& slot = slots[position & kMask];
        if (slot.sequence.load (std::memory_order_acquire) != position + 1)
        {
            dequeuePosition.store (position, std::memory_order_relaxed);
            break;
        }

        Action action (std::move (slot.action));
        slot.action = nullptr;
        slot.sequence.store (position + kCapacity, std::memory_order_release);
        action();
    }

    const auto overflowed = overflowedSettings.exchange (0, std::memory_order_acq_rel);
    for (int setting = 0; setting < kMaxSettings; ++setting)
        if ((overflowed & (1u << setting)) != 0 && catchUp)
            catchUp (setting);
}

void CMutingSystem::Process (float& left, float& right)
{
    const float g = NextGain();
    left *= g;
    right *= g;
}

float CMutingSystem::NextGain()
{
    // Before its first sample the output has passed no sound, so there is nothing to fade: changes queued since
    // the system was built (a host choosing a program right after switching on) take effect at once.
    if (! passedSound)
    {
        passedSound = true;
        if (hasPendingActions())
            runPendingActions();
    }

    if (state == kMuting)
    {
        if (gain > 0.0f)
        {
            gain = std::max (0.0f, gain - gainStep);
        }
        else
        {
            gain = 0.0f;
            runPendingActions();
            state = kOpen;
        }
    }
    else if (state == kOpen)
    {
        if (gain < 1.0f)
            gain = std::min (1.0f, gain + gainStep);
    }

    // A restart from MuteQ between the load and the exchange wins: the decrement is then dropped.
    int remaining = countdown.load (std::memory_order_acquire);
    if (remaining > 0 && countdown.compare_exchange_strong (remaining, remaining - 1, std::memory_order_acq_rel))
    {
        if (remaining - 1 == 1 && hasPendingActions())
            state = kMuting;
    }
    return gain;
}
