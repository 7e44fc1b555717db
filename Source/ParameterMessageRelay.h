#pragma once

#include <juce_events/juce_events.h>
#include <atomic>
#include <cstdint>
#include <functional>

/**
    Carries "this parameter changed" notices from the audio thread to the message thread.

    Posting an action message allocates, which the audio thread must not do while notes play (a mapped MIDI
    controller changes parameters there). The audio thread only marks the parameter and triggers one update;
    the message thread then sends the notices of every marked parameter, in index order.
*/
class ParameterMessageRelay : private juce::AsyncUpdater
{
public:
    /** `send` runs on the message thread with the index of each marked parameter. */
    explicit ParameterMessageRelay (std::function<void (int)> send) : sendNotice (std::move (send)) {}
    ~ParameterMessageRelay() override { cancelPendingUpdate(); }

    /** Marks parameter index (0..63) as changed; never waits and never allocates. */
    void mark (int index) noexcept
    {
        marked.fetch_or (std::uint64_t { 1 } << index, std::memory_order_acq_rel);
        triggerAsyncUpdate();
    }

private:
    void handleAsyncUpdate() override
    {
        const auto mask = marked.exchange (0, std::memory_order_acq_rel);
        for (int i = 0; i < 64; ++i)
            if (mask & (std::uint64_t { 1 } << i))
                sendNotice (i);
    }

    std::atomic<std::uint64_t> marked { 0 };
    std::function<void (int)> sendNotice;

    JUCE_DECLARE_NON_COPYABLE (ParameterMessageRelay)
};
