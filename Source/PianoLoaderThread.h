#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>

/**
    A thread that carries out piano-model loads asked for where loading is not allowed: the host's audio
    thread never reads a data file, so a model change that arrives there is handed over here.
*/
class PianoLoaderThread : private juce::Thread
{
public:
    /** Starts the thread; load is called on it with each requested piano type. */
    explicit PianoLoaderThread (std::function<void (int)> load);

    /** Stops the thread after the load in progress, if any. */
    ~PianoLoaderThread() override;

    /** Asks for a load of pianoType; a newer request replaces one not yet started. Never waits or allocates. */
    void request (int pianoType) noexcept;

private:
    void run() override;

    std::function<void (int)> loadFunction;
    std::atomic<int> requested { -1 };
};
