#pragma once

#include <juce_events/juce_events.h>
#include <atomic>
#include <cstdint>
#include <functional>

/**
    Carries notices from threads that must not post messages (the host's audio thread above all) to the
    message thread.

    Posting a message takes the message queue's lock and allocates, so such a thread only sets bits in atomic
    words; a timer on the message thread collects them every few milliseconds and delivers each notice there,
    in index order. Several marks of one notice before the timer comes round give one delivery.
*/
class ParameterMessageRelay : private juce::Timer
{
public:
    /** What the message thread does with each kind of notice; any of them may be empty. */
    struct Handlers
    {
        std::function<void (int)> parameterChanged; ///< tell the editor that parameter index changed
        std::function<void (int)> hostNotice;       ///< tell the host that parameter index changed
        std::function<void()> programChanged;       ///< a program was recalled
        std::function<void()> idle;                 ///< runs about every 200 ms
    };

    /** Starts the timer; the handlers run on the message thread. */
    explicit ParameterMessageRelay (Handlers h) : handlers (std::move (h)) { startTimer (timerMs); }
    ~ParameterMessageRelay() override { stopTimer(); }

    /** Marks parameter index (0..63) for the editor. Never waits, never allocates. */
    void mark (int index) noexcept { editorMarks.fetch_or (bit (index), std::memory_order_acq_rel); }

    /** Marks parameter index (0..63) for the host. Never waits, never allocates. */
    void markForHost (int index) noexcept { hostMarks.fetch_or (bit (index), std::memory_order_acq_rel); }

    /** Marks a program recall. Never waits, never allocates. */
    void markProgramChanged() noexcept { programMark.store (true, std::memory_order_release); }

    /** Delivers every notice marked so far, now. Message thread. */
    void deliverNow()
    {
        deliver (hostMarks, handlers.hostNotice);
        deliver (editorMarks, handlers.parameterChanged);
        if (programMark.load (std::memory_order_acquire) && programMark.exchange (false, std::memory_order_acq_rel)
            && handlers.programChanged)
            handlers.programChanged();
    }

private:
    static constexpr int timerMs = 10;
    static constexpr int idleTicks = 20;

    static std::uint64_t bit (int index) noexcept
    {
        return index >= 0 && index < 64 ? std::uint64_t { 1 } << index : 0;
    }

    static void deliver (std::atomic<std::uint64_t>& marks, const std::function<void (int)>& handler)
    {
        // Most ticks find nothing marked: a plain read keeps them from writing the shared word.
        if (marks.load (std::memory_order_acquire) == 0)
            return;
        const auto mask = marks.exchange (0, std::memory_order_acq_rel);
        if (handler)
            for (int i = 0; i < 64; ++i)
                if (mask & (std::uint64_t { 1 } << i))
                    handler (i);
    }

    void timerCallback() override
    {
        deliverNow();
        if (++ticks >= idleTicks)
        {
            ticks = 0;
            if (handlers.idle)
                handlers.idle();
        }
    }

    Handlers handlers;
    std::atomic<std::uint64_t> editorMarks { 0 };
    std::atomic<std::uint64_t> hostMarks { 0 };
    std::atomic<bool> programMark { false };
    int ticks = 0;

    JUCE_DECLARE_NON_COPYABLE (ParameterMessageRelay)
};
