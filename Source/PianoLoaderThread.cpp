#include "PianoLoaderThread.h"

PianoLoaderThread::PianoLoaderThread (std::function<void (int)> load)
    : juce::Thread ("Corvala instrument loader"), loadFunction (std::move (load))
{
    startThread();
}

PianoLoaderThread::~PianoLoaderThread()
{
    signalThreadShouldExit();
    notify();
    stopThread (30000);
}

void PianoLoaderThread::request (int pianoType) noexcept
{
    requested.store (pianoType);
    notify();
}

void PianoLoaderThread::run()
{
    while (! threadShouldExit())
    {
        for (int type = requested.exchange (-1); type >= 0 && ! threadShouldExit(); type = requested.exchange (-1))
            loadFunction (type);
        wait (-1);
    }
}
