#pragma once

#include <juce_events/juce_events.h>
#include <atomic>
#include <functional>

/**
    Hands a program recall from the audio thread to the message thread.

    A recall reads the bank file and may load instrument data, which the audio thread must never wait for; the
    audio thread only stores the wanted index and triggers an asynchronous update (no allocation, no file access),
    and the recall itself runs on the message thread. Several requests before the message thread gets to it
    collapse into the latest one, as a fast run of program changes should.
*/
class ProgramRecallRequest : private juce::AsyncUpdater
{
public:
    /** `recall` runs on the message thread with the requested index. */
    explicit ProgramRecallRequest (std::function<void (int)> recall) : performRecall (std::move (recall)) {}

    ~ProgramRecallRequest() override { cancelPendingUpdate(); }

    /** Asks for a recall of the program at `index`; callable from any thread, the audio thread included. */
    void request (int index) noexcept
    {
        pendingIndex.store (index, std::memory_order_release);
        triggerAsyncUpdate();
    }

private:
    void handleAsyncUpdate() override
    {
        const int index = pendingIndex.exchange (noRequest, std::memory_order_acq_rel);
        if (index != noRequest && performRecall != nullptr)
            performRecall (index);
    }

    static constexpr int noRequest = -1;
    std::atomic<int> pendingIndex { noRequest };
    std::function<void (int)> performRecall;

    JUCE_DECLARE_NON_COPYABLE (ProgramRecallRequest)
};
