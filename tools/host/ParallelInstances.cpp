#include "ParallelInstances.h"

#include "VstPlugin.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
/** Lets every thread go at the same moment, once all of them are waiting. */
class StartLine
{
public:
    explicit StartLine (int runners) : waiting (runners) {}

    void arriveAndWait()
    {
        std::unique_lock<std::mutex> lock (mutex);
        if (--waiting == 0)
        {
            released.notify_all();
            return;
        }
        released.wait (lock, [this] { return waiting == 0; });
    }

private:
    std::mutex mutex;
    std::condition_variable released;
    int waiting;
};

/** What one thread's instance did; `error` is empty when it went through every step. */
struct InstanceRun
{
    std::string error;
    float peak = 0.0f;
    bool finite = true;
};

void runOneInstance (const ParallelInstancesOptions& options, StartLine& start, InstanceRun& run)
{
    // The host's interface thread opens, switches on and closes; the same thread renders in between, as a host
    // that loads a project's tracks each on a thread of its own does.
    VstPlugin::processLevelOnThisThread = 1;
    start.arriveAndWait();

    VstPlugin plugin;
    if (! plugin.load (options.plugin, run.error))
        return;

    plugin.dispatch (effOpen);
    plugin.dispatch (effSetSampleRate, 0, 0, nullptr, (float) options.rate);
    plugin.dispatch (effSetBlockSize, 0, options.block);
    plugin.resume();

    std::vector<float> left ((size_t) options.block), right ((size_t) options.block), silence ((size_t) options.block);
    float* inputs[] = { silence.data(), silence.data() };
    float* outputs[] = { left.data(), right.data() };

    VstPlugin::processLevelOnThisThread = 2;
    for (int b = 0; b < options.blocks; ++b)
    {
        std::vector<VstMidiEvent> events;
        if (b % 8 == 0)
        {
            VstMidiEvent note {};
            note.type = kVstMidiType;
            note.byteSize = sizeof (VstMidiEvent);
            const char key = (char) (48 + (b / 8) % 24);
            note.midiData[0] = (char) 0x90;
            note.midiData[1] = key;
            note.midiData[2] = 100;
            events.push_back (note);
        }
        plugin.processBlock (events, inputs, outputs, options.block);
        for (int i = 0; i < options.block; ++i)
        {
            run.finite = run.finite && std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i]);
            run.peak = std::max (run.peak, std::abs (left[(size_t) i]));
        }
    }
    VstPlugin::processLevelOnThisThread = 1;

    plugin.suspend();
    plugin.close();
}
} // namespace

int runParallelInstances (const ParallelInstancesOptions& options)
{
    std::vector<InstanceRun> runs ((size_t) options.threads);
    for (int round = 0; round < options.rounds; ++round)
    {
        StartLine start (options.threads);
        std::vector<std::thread> threads;
        for (int t = 0; t < options.threads; ++t)
            threads.emplace_back ([&options, &start, &runs, t] { runOneInstance (options, start, runs[(size_t) t]); });
        for (auto& thread : threads)
            thread.join();

        int failed = 0, silent = 0, notFinite = 0;
        for (const auto& run : runs)
        {
            if (! run.error.empty())
            {
                ++failed;
                std::fprintf (stderr, "error: %s\n", run.error.c_str());
            }
            silent += run.error.empty() && run.peak <= 0.0f ? 1 : 0;
            notFinite += run.finite ? 0 : 1;
        }
        std::printf ("round %d: instances %d, failed %d, silent %d, not-finite %d\n", round, options.threads, failed, silent, notFinite);
        std::fflush (stdout);
    }
    return 0;
}
