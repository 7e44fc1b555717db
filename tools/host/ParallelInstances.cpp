#include "ParallelInstances.h"

#include "InterfaceThread.h"
#include "VstPlugin.h"
#include "Watchdog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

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

//==============================================================================
/** What one thread's instance did; `error` is empty when it went through every step. */
struct InstanceRun
{
    std::string error;
    float peak = 0.0f;
    bool finite = true;
};

/** Opens an instance and switches it on, as the host's thread that adds a plug-in does. */
bool openAndSwitchOn (VstPlugin& plugin, const ParallelInstancesOptions& options, std::string& error)
{
    {
        const Inside inside ("VSTPluginMain");
        if (! plugin.load (options.plugin, error))
            return false;
    }
    {
        const Inside inside ("effOpen");
        plugin.dispatch (effOpen);
    }
    {
        const Inside inside ("effSetSampleRate and effSetBlockSize");
        plugin.dispatch (effSetSampleRate, 0, 0, nullptr, (float) options.rate);
        plugin.dispatch (effSetBlockSize, 0, options.block);
    }
    const Inside inside ("effMainsChanged 1");
    plugin.resume();
    return true;
}

void runOneInstance (const ParallelInstancesOptions& options, InstanceRun& run)
{
    // The host's interface thread opens, switches on and closes; the same thread renders in between, as a host
    // that loads a project's tracks each on a thread of its own does.
    VstPlugin::processLevelOnThisThread = 1;

    VstPlugin plugin;
    if (! openAndSwitchOn (plugin, options, run.error))
        return;

    std::vector<float> left ((size_t) options.block), right ((size_t) options.block), silence ((size_t) options.block);
    float* inputs[] = { silence.data(), silence.data() };
    float* outputs[] = { left.data(), right.data() };

    VstPlugin::processLevelOnThisThread = 2;
    for (int b = 0; b < options.blocks; ++b)
    {
        std::vector<VstMidiEvent> events;
        if (b % 8 == 0)
            events.push_back (VstPlugin::noteOn (48 + (b / 8) % 24));
        {
            const Inside inside ("processReplacing");
            plugin.processBlock (events, inputs, outputs, options.block);
        }
        for (int i = 0; i < options.block; ++i)
        {
            run.finite = run.finite && std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i]);
            run.peak = std::max (run.peak, std::abs (left[(size_t) i]));
        }
    }
    VstPlugin::processLevelOnThisThread = 1;

    switchOffAndClose (plugin);
}

/** Prints one round's line: how many instances could not be opened, played silence or anything not finite. */
void printRound (int round, const std::vector<InstanceRun>& runs)
{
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
    std::printf ("round %d: instances %d, failed %d, silent %d, not-finite %d\n", round, (int) runs.size(), failed,
                 silent, notFinite);
    std::fflush (stdout);
}

/** Runs `work` (with the thread's number) on this many threads of the host's, watched, all starting at the same
    moment; returns once every one has ended. */
void onInstanceThreadsAtOnce (Watchdog& watchdog, int count, const std::function<void (int)>& work)
{
    StartLine start (count);
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t)
        threads.emplace_back ([&, t] {
            watchdog.enter ("instance thread " + std::to_string (t));
            start.arriveAndWait();
            work (t);
        });
    for (auto& thread : threads)
        thread.join();
}

int runWithoutEditors (const ParallelInstancesOptions& options)
{
    Watchdog watchdog (options.watchdogSeconds);
    for (int round = 0; round < options.rounds; ++round)
    {
        std::vector<InstanceRun> runs ((size_t) options.threads);
        onInstanceThreadsAtOnce (watchdog, options.threads, [&] (int t) { runOneInstance (options, runs[(size_t) t]); });
        printRound (round, runs);
    }
    return 0;
}

InterfaceThread* interfaceThreadForAnswers = nullptr;

VstIntPtr answerOnInterfaceThread (const std::function<VstIntPtr()>& question)
{
    return interfaceThreadForAnswers->answer (question);
}

/** The host's audio thread: renders the instances with open editors, at the pace of the audio, with a note now and
    then, until stopped or told to leave one out. */
class AudioThread
{
public:
    AudioThread (Watchdog& dog, const ParallelInstancesOptions& o, const std::vector<std::unique_ptr<VstPlugin>>& plugins)
        : watchdog (dog), options (o)
    {
        for (const auto& p : plugins)
            playing.push_back (p.get());
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        thread.join();
    }

    /** Stops rendering the instance; returns once its last block has ended. */
    void leaveOut (VstPlugin& plugin)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        playing.erase (std::remove (playing.begin(), playing.end(), &plugin), playing.end());
    }

    /** True when every instance rendered so far played something, all of it finite. */
    bool allPlayed() const { return ! silentOrNotFinite; }

private:
    void run()
    {
        watchdog.enter ("audio thread");
        VstPlugin::processLevelOnThisThread = 2;
        std::vector<float> left ((size_t) options.block), right ((size_t) options.block), silence ((size_t) options.block);
        float* inputs[] = { silence.data(), silence.data() };
        float* outputs[] = { left.data(), right.data() };
        const auto blockTime = std::chrono::duration<double> (options.block / options.rate);
        std::vector<float> peaks;

        auto next = Clock::now();
        for (long block = 0;; ++block)
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                if (stopping)
                    break;
                peaks.resize (playing.size());
                for (size_t i = 0; i < playing.size(); ++i)
                {
                    std::vector<VstMidiEvent> events;
                    if (block % 32 == 0)
                        events.push_back (VstPlugin::noteOn (48 + (int) ((block / 32) % 24)));
                    {
                        const Inside inside ("processReplacing");
                        playing[i]->processBlock (events, inputs, outputs, options.block);
                    }
                    for (int s = 0; s < options.block; ++s)
                    {
                        silentOrNotFinite = silentOrNotFinite || ! std::isfinite (left[(size_t) s]) || ! std::isfinite (right[(size_t) s]);
                        peaks[i] = std::max (peaks[i], std::abs (left[(size_t) s]));
                    }
                }
                // Every instance has played a note or two by now, or it never will.
                if (block == 256)
                    for (const float peak : peaks)
                        silentOrNotFinite = silentOrNotFinite || peak <= 0.0f;
            }
            next += std::chrono::duration_cast<Clock::duration> (blockTime);
            std::this_thread::sleep_until (next);
            if (Clock::now() > next + std::chrono::seconds (1))
                next = Clock::now(); // a busy machine: go on from now rather than catch up
        }
    }

    Watchdog& watchdog;
    const ParallelInstancesOptions& options;
    std::mutex mutex;
    std::vector<VstPlugin*> playing;
    bool stopping = false;
    std::atomic<bool> silentOrNotFinite { false };
    std::thread thread;
};

/** Closes the instances with editors as the host quits, as `options.quit` says. */
void quitWithEditors (const ParallelInstancesOptions& options, InterfaceThread& interface, AudioThread& audio,
                      const std::vector<std::unique_ptr<VstPlugin>>& withEditors)
{
    using Quit = ParallelInstancesOptions::Quit;
    for (size_t e = 0; e < withEditors.size(); ++e)
    {
        auto& plugin = *withEditors[e];
        audio.leaveOut (plugin);
        switch (options.quit)
        {
            case Quit::someEditorsClosedFirst:
                // With more than one editor, the first instance is closed with its editor still open, the interface
                // thread idling the others meanwhile; every other one has its editor closed first.
                if (e == 0 && withEditors.size() > 1)
                    interface.forget (plugin);
                else
                    interface.closeEditor (plugin);
                switchOffAndClose (plugin);
                break;
            case Quit::editorsOpen:
                interface.markClosing (plugin);
                switchOffAndClose (plugin);
                break;
            case Quit::editorsOpenOnInterfaceThread:
                interface.closeHere (plugin);
                break;
        }
        interface.forgetWindowOf (plugin);
    }
}

/** Opens the instances with editors, plays them while the other threads go through their rounds, and quits.
    Returns 0, or the exit status when an instance could not be opened. */
int runSessionWithEditors (const ParallelInstancesOptions& options, Watchdog& watchdog, InterfaceThread& interface)
{
    // The host adds its tracks on its main thread; their editors open on the interface thread.
    std::vector<std::unique_ptr<VstPlugin>> withEditors;
    for (int e = 0; e < options.editors; ++e)
    {
        withEditors.push_back (std::make_unique<VstPlugin>());
        std::string error;
        if (! openAndSwitchOn (*withEditors.back(), options, error))
            return std::fprintf (stderr, "error: %s\n", error.c_str()), 1;
        interface.openEditor (*withEditors.back());
    }
    auto audio = std::make_unique<AudioThread> (watchdog, options, withEditors);
    // The editors have shown themselves and have something to paint before anything else happens.
    interface.waitForIdles (4);

    // Meanwhile other threads add and remove tracks of their own, each round after round.
    std::vector<std::vector<InstanceRun>> runs ((size_t) options.rounds, std::vector<InstanceRun> ((size_t) options.threads));
    onInstanceThreadsAtOnce (watchdog, options.threads, [&] (int t) {
        for (int round = 0; round < options.rounds; ++round)
            runOneInstance (options, runs[(size_t) round][(size_t) t]);
    });
    for (int round = 0; round < options.rounds; ++round)
        printRound (round, runs[(size_t) round]);

    quitWithEditors (options, interface, *audio, withEditors);
    const bool played = audio->allPlayed();
    audio.reset();
    std::printf ("editor instances: %d, all played: %s, plug-in windows left: %d\n", options.editors,
                 played ? "yes" : "no", interface.takeWindowsLeftBehind());
    std::fflush (stdout);
    return 0;
}

int runWithEditors (const ParallelInstancesOptions& options)
{
    Watchdog watchdog (options.watchdogSeconds);
    watchdog.enter ("main thread");
    VstPlugin::processLevelOnThisThread = 1;

    InterfaceThread interface (watchdog);
    if (options.interfaceAnswers)
    {
        interfaceThreadForAnswers = &interface;
        VstPlugin::answerOnInterfaceThread = answerOnInterfaceThread;
    }

    for (int session = 0; session < options.sessions; ++session)
        if (const int failed = runSessionWithEditors (options, watchdog, interface); failed != 0)
            return failed;
    interface.printSummary();
    VstPlugin::answerOnInterfaceThread = nullptr;
    return 0;
}
} // namespace

int runParallelInstances (const ParallelInstancesOptions& options)
{
    return options.editors > 0 ? runWithEditors (options) : runWithoutEditors (options);
}
