// corvala-host: a small VST2 host for tests and demos. It drives a plug-in only through its entry point.

#include "CorvalaRequests.h"
#include "EditorWindow.h"
#include "MidiFile.h"
#include "ParallelInstances.h"
#include "Validate.h"
#include "VstPlugin.h"
#include "WavWriter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <map>
#include <string>
#include <sched.h>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
int usage()
{
    std::fprintf (stderr,
                  "usage:\n"
                  "  corvala-host info PLUGIN.so [--end close|quit|unload]\n"
                  "  corvala-host render PLUGIN.so --midi IN.mid --out OUT.wav [--rate HZ] [--block N]\n"
                  "                      [--tail SECONDS] [--param INDEX=VALUE]... [--program N] [--stats]\n"
                  "                      [--offline] [--automate] [--count-realtime] [--render-thread [--realtime-priority]]\n"
                  "                      [--level N] [--switch-from HZ] [--model-state] [--paced]\n"
                  "                      [--program-at SECONDS=N]... [--param-at SECONDS=INDEX=VALUE]...\n"
                  "                      [--pause-at SECONDS]... [--automate-at SECONDS:INDEX=VALUE]...\n"
                  "  corvala-host validate PLUGIN.so [--only GROUP]\n"
                  "  corvala-host instances PLUGIN.so [--threads N] [--rounds N] [--blocks N] [--editors N]\n"
                  "                      [--interface-answers] [--quit editors-open|editors-open-here]\n"
                  "                      [--sessions N] [--watchdog SECONDS]\n"
                  "  corvala-host editor PLUGIN.so [--screenshot OUT.png [--settle MS]]\n");
    return 2;
}

std::string fourCC (int32_t id)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const char c = (char) ((id >> shift) & 0xff);
        s += (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

std::string categoryName (VstIntPtr category)
{
    switch (category)
    {
        case kPlugCategEffect: return "effect";
        case kPlugCategSynth: return "synth";
        case kPlugCategAnalysis: return "analysis";
        case kPlugCategGenerator: return "generator";
        default: return "other(" + std::to_string (category) + ")";
    }
}

/** The number of threads this process runs. */
int countThreads()
{
    int count = 0;
    if (DIR* tasks = opendir ("/proc/self/task"))
    {
        while (const dirent* entry = readdir (tasks))
            count += entry->d_name[0] != '.' ? 1 : 0;
        closedir (tasks);
    }
    return count;
}

/** Waits, a minute at most, until this process runs no more threads than `threads`; the threads above it. */
int waitForThreadsToEnd (int threads)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes (1);
    while (countThreads() > threads && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    return std::max (0, countThreads() - threads);
}

/** How `info` leaves the plug-in: closed before the process ends (what a plug-in scan does), left open while the
    process ends (a host that quits without closing it), or closed and its library unloaded (then the host lives on
    until every thread the plug-in started has ended, as a host that goes on working does). */
enum class InfoEnd
{
    close,
    quit,
    unload
};

int commandInfo (const std::string& path, InfoEnd end)
{
    // A sanitizer's runtime starts a helper thread of its own when the process starts its first thread; start one
    // first, so that helper is part of what the process ran before the plug-in.
    std::thread ([] {}).join();
    const int hostThreads = countThreads();
    VstPlugin plugin;
    std::string error;
    if (! plugin.load (path, error))
        return std::fprintf (stderr, "error: %s\n", error.c_str()), 1;

    plugin.start (44100.0, 512);
    auto* e = plugin.effect;

    std::printf ("name: %s\n", plugin.getString (effGetEffectName).c_str());
    std::printf ("vendor: %s\n", plugin.getString (effGetVendorString).c_str());
    std::printf ("product: %s\n", plugin.getString (effGetProductString).c_str());
    std::printf ("unique-id: %s\n", fourCC (e->uniqueID).c_str());
    std::printf ("version: %d\n", (int) plugin.dispatch (effGetVendorVersion));
    std::printf ("vst-version: %d\n", (int) plugin.dispatch (effGetVstVersion));
    std::printf ("category: %s\n", categoryName (plugin.dispatch (effGetPlugCategory)).c_str());

    std::string flags;
    const std::pair<int, const char*> flagNames[] = { { effFlagsHasEditor, "editor" },
                                                      { effFlagsCanReplacing, "replacing" },
                                                      { effFlagsProgramChunks, "program-chunks" },
                                                      { effFlagsIsSynth, "synth" },
                                                      { effFlagsNoSoundInStop, "no-sound-in-stop" },
                                                      { effFlagsCanDoubleReplacing, "double-replacing" } };
    for (auto& [bit, name] : flagNames)
        if (e->flags & bit)
            flags += (flags.empty() ? "" : " ") + std::string (name);
    std::printf ("flags: %s\n", flags.c_str());

    std::printf ("receives-midi: %s\n", plugin.dispatch (effCanDo, 0, 0, (void*) "receiveVstMidiEvent") > 0 ? "yes" : "no");
    std::printf ("sends-midi: %s\n", plugin.dispatch (effCanDo, 0, 0, (void*) "sendVstMidiEvent") > 0 ? "yes" : "no");
    std::printf ("inputs: %d\n", e->numInputs);
    std::printf ("outputs: %d\n", e->numOutputs);
    std::printf ("tail-size: %d\n", (int) plugin.dispatch (effGetTailSize));

    for (int i = 0; i < e->numOutputs; ++i)
    {
        VstPinProperties pin {};
        if (plugin.dispatch (effGetOutputProperties, i, 0, &pin) != 0)
            std::printf ("output.%d: label=%s flags=%d arrangement=%d\n", i, pin.label, pin.flags, pin.arrangementType);
    }

    std::printf ("parameters: %d\n", e->numParams);
    for (int i = 0; i < e->numParams; ++i)
        std::printf ("parameter.%d: %s | %s | %s | %g\n", i, plugin.getString (effGetParamName, i).c_str(),
                     plugin.getString (effGetParamDisplay, i).c_str(), plugin.getString (effGetParamLabel, i).c_str(),
                     (double) e->getParameter (e, i));

    std::printf ("programs: %d\n", e->numPrograms);
    for (int i = 0; i < e->numPrograms; ++i)
    {
        std::vector<char> name (kVstMaxProgNameLen + 64, 0);
        plugin.dispatch (effGetProgramNameIndexed, i, 0, name.data());
        std::printf ("program.%d: %s\n", i, name.data());
    }

    if (e->numPrograms > 1)
    {
        const int before = VstPlugin::updateDisplayCalls.load();
        plugin.dispatch (effSetProgram, 0, 1);
        plugin.dispatch (effSetProgram, 0, 0);
        std::printf ("update-display-after-program-change: %s\n", VstPlugin::updateDisplayCalls.load() > before ? "yes" : "no");
    }

    std::fflush (stdout);
    if (end == InfoEnd::quit)
        std::exit (0); // the plug-in is still open

    plugin.close();
    if (end == InfoEnd::unload)
    {
        dlclose (plugin.library);
        void* still = dlopen (path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        std::printf ("unloaded: %s\n", still == nullptr ? "yes" : "no");
        if (still != nullptr)
            dlclose (still);
        plugin.library = nullptr;
        std::fflush (stdout);
        std::printf ("threads-left: %d\n", waitForThreadsToEnd (hostThreads));
    }
    return 0;
}

struct RenderOptions
{
    std::string plugin, midi, out;
    double rate = 44100.0;
    int block = 512;
    double tail = 2.0;
    int program = -1;
    bool stats = false;
    std::vector<std::pair<int, float>> params;
    bool offline = false;       // answer "offline" when the plug-in asks for the process level
    bool automate = false;      // set one parameter (each in turn) before every block, on the rendering thread
    bool countRealtime = false; // count heap, lock and wait calls on the rendering thread (needs the counting library)
    bool renderThread = false;  // render on a thread of its own, started for the render
    bool realtimePriority = false; // run that thread at real-time priority, as hosts run their audio threads
    int level = -1;             // what the host answers for its process level on every thread (0: no answer)
    double switchFrom = 0.0;    // switch on at this rate first, then off, and on again at the render rate
    bool modelState = false;    // print the plug-in's model state once the calls before the render return
    bool paced = false;         // render no faster than the audio plays, as a live host's audio thread does
    std::vector<std::pair<double, int>> programsAt; // programs the host's interface thread chooses while it plays
    std::vector<std::tuple<double, int, float>> paramsAt; // parameters it sets while it plays
    std::vector<double> pausesAt; // the audio thread stops calling process at each until the changes due by then are made
    struct TimedParameter
    {
        double seconds;
        int index;
        float value;
    };
    std::vector<TimedParameter> automateAt; // automation: set on the rendering thread before the block holding its time
};

/** The counting library's entry points, found in the process when it was preloaded. */
struct RealtimeCounting
{
    void (*setCounting) (int) = nullptr;
    long (*heapCalls)() = nullptr;
    long (*lockCalls)() = nullptr;
    long (*waitCalls)() = nullptr;

    bool find()
    {
        setCounting = (void (*) (int)) dlsym (RTLD_DEFAULT, "corvala_realtime_counting");
        heapCalls = (long (*)()) dlsym (RTLD_DEFAULT, "corvala_realtime_heap_calls");
        lockCalls = (long (*)()) dlsym (RTLD_DEFAULT, "corvala_realtime_lock_calls");
        waitCalls = (long (*)()) dlsym (RTLD_DEFAULT, "corvala_realtime_wait_calls");
        return setCounting != nullptr && heapCalls != nullptr && lockCalls != nullptr && waitCalls != nullptr;
    }
};

// The exit status of a render asked to run at real-time priority by a user who may not.
constexpr int kNoRealtimePriority = 3;

int commandRender (const RenderOptions& o)
{
    std::vector<TimedMidiMessage> messages;
    std::string error;
    if (! readMidiFile (o.midi, messages, error))
        return std::fprintf (stderr, "error: %s\n", error.c_str()), 1;

    RealtimeCounting counting;
    if (o.countRealtime && ! counting.find())
        return std::fprintf (stderr, "error: --count-realtime needs the counting library in LD_PRELOAD\n"), 1;

    VstPlugin::processLevel = o.level >= 0 ? o.level : o.offline ? 4 : 2;
    VstPlugin plugin;
    if (! plugin.load (o.plugin, error))
        return std::fprintf (stderr, "error: %s\n", error.c_str()), 1;

    // As a host does before it plays: switch on (or on, off and on again at a new rate), choose the program,
    // set the parameters; then the render starts at once, as fast as the plug-in allows.
    auto* e = plugin.effect;
    if (o.modelState)
        std::printf ("model-state after open: %lld\n", (long long) plugin.dispatch (effVendorSpecific, CorvalaRequests::modelState));
    if (o.switchFrom > 0.0)
    {
        plugin.start (o.switchFrom, o.block);
        plugin.suspend();
        VstPlugin::hostSampleRate = o.rate;
        plugin.dispatch (effSetSampleRate, 0, 0, nullptr, (float) o.rate);
        plugin.resume();
    }
    else
    {
        plugin.start (o.rate, o.block);
    }
    if (o.modelState)
        std::printf ("model-state after switch-on: %lld\n", (long long) plugin.dispatch (effVendorSpecific, CorvalaRequests::modelState));
    if (o.program >= 0)
        plugin.dispatch (effSetProgram, 0, o.program);
    for (auto [index, value] : o.params)
    {
        if (index < 0 || index >= e->numParams)
            return std::fprintf (stderr, "error: no parameter %d\n", index), 1;
        e->setParameter (e, index, value);
    }
    for (const auto& p : o.automateAt)
        if (p.index < 0 || p.index >= e->numParams)
            return std::fprintf (stderr, "error: no parameter %d\n", p.index), 1;
    if (o.modelState)
        std::printf ("model-state before render: %lld\n", (long long) plugin.dispatch (effVendorSpecific, CorvalaRequests::modelState));
    // An instrument with nothing to play would only write silence.
    if (const auto missing = CorvalaRequests::missingModel (plugin); ! missing.empty())
        return std::fprintf (stderr, "error: %s\n", missing.c_str()), 1;

    const double lastSeconds = messages.empty() ? 0.0 : messages.back().seconds;
    const auto totalFrames = (int64_t) std::ceil ((lastSeconds + o.tail) * o.rate);
    const int channels = std::max (e->numOutputs, 1);

    std::vector<std::vector<float>> in ((size_t) std::max (e->numInputs, 1), std::vector<float> ((size_t) o.block, 0.0f));
    std::vector<std::vector<float>> out ((size_t) channels, std::vector<float> ((size_t) o.block, 0.0f));
    std::vector<float*> inPtrs, outPtrs;
    for (auto& c : in)
        inPtrs.push_back (c.data());
    for (auto& c : out)
        outPtrs.push_back (c.data());

    WavWriter wav (o.out, (int) o.rate, std::min (channels, 2));
    if (! wav.isOpen())
        return std::fprintf (stderr, "error: cannot write %s\n", o.out.c_str()), 1;

    size_t next = 0;
    std::vector<VstMidiEvent> events;
    std::vector<float> interleaved;
    events.reserve (messages.size());
    interleaved.reserve ((size_t) o.block * 2);
    long blocks = 0, automations = 0, changes = 0;
    if (o.countRealtime)
        VstPlugin::countingSwitch = counting.setCounting;
    // The blocks, with the automation before each: on this thread, or on a fresh one as a host's audio thread.
    std::atomic<int64_t> framesRendered { 0 };
    std::atomic<int> changesMade { 0 };
    int64_t timedChangesDoneAt = -1; // frames rendered when the interface thread had made its last change
    const auto changesDueBy = [&o] (double seconds) {
        int due = 0;
        for (const auto& at : o.programsAt)
            due += at.first <= seconds ? 1 : 0;
        for (const auto& at : o.paramsAt)
            due += std::get<0> (at) <= seconds ? 1 : 0;
        return due;
    };
    const auto startedAt = std::chrono::steady_clock::now();
    auto pacedFrom = startedAt;
    int64_t pacedFromFrame = 0;
    auto pausesAt = o.pausesAt;
    std::sort (pausesAt.begin(), pausesAt.end());
    const auto renderAll = [&]() -> int {
        size_t nextPause = 0;
        for (int64_t start = 0; start < totalFrames; start += o.block)
        {
            // A host whose transport stops for a moment: no process call until the interface thread has made
            // the changes due by then (each of which waits for the model it chooses).
            bool paused = false;
            while (nextPause < pausesAt.size() && start >= (int64_t) std::llround (pausesAt[nextPause] * o.rate))
            {
                const int due = changesDueBy (pausesAt[nextPause++]);
                while (changesMade.load() < due)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                paused = true;
            }
            if (paused)
            {
                pacedFrom = std::chrono::steady_clock::now();
                pacedFromFrame = start;
            }
            if (o.paced)
                std::this_thread::sleep_until (pacedFrom + std::chrono::duration<double> ((double) (start - pacedFromFrame) / o.rate));

            if (o.automate && e->numParams > 0)
            {
                // Each parameter in turn, as a host's automation lane plays, on the thread that renders.
                const int index = (int) (blocks % e->numParams);
                const float value = (float) ((blocks * 29) % 101) / 100.0f;
                changes += e->getParameter (e, index) != value ? 1 : 0; // only a change reaches the listeners
                if (o.countRealtime)
                    counting.setCounting (1);
                e->setParameter (e, index, value);
                if (o.countRealtime)
                    counting.setCounting (0);
                ++automations;
            }
            ++blocks;

            const int frames = (int) std::min<int64_t> (o.block, totalFrames - start);
            for (const auto& p : o.automateAt)
            {
                const auto frame = (int64_t) std::llround (p.seconds * o.rate);
                if (frame >= start && frame < start + frames)
                    e->setParameter (e, p.index, p.value);
            }
            events.clear();
            while (next < messages.size() && (int64_t) std::llround (messages[next].seconds * o.rate) < start + frames)
            {
                VstMidiEvent ev {};
                ev.type = kVstMidiType;
                ev.byteSize = sizeof (VstMidiEvent);
                ev.deltaFrames = (int) std::max<int64_t> (0, std::llround (messages[next].seconds * o.rate) - start);
                for (int b = 0; b < messages[next].size; ++b)
                    ev.midiData[b] = (char) messages[next].bytes[b];
                events.push_back (ev);
                ++next;
            }

            for (auto& c : out)
                std::fill (c.begin(), c.end(), 0.0f);
            plugin.processBlock (events, inPtrs.data(), outPtrs.data(), frames);

            interleaved.clear();
            for (int i = 0; i < frames; ++i)
                for (int c = 0; c < std::min (channels, 2); ++c)
                {
                    const float v = out[(size_t) c][(size_t) i];
                    if (! std::isfinite (v))
                    {
                        std::fprintf (stderr, "error: the plug-in produced %s at frame %lld, channel %d\n",
                                      std::isnan (v) ? "NaN" : "infinity", (long long) (start + i), c);
                        return 1;
                    }
                    interleaved.push_back (v);
                }
            wav.write (interleaved.data(), frames);
            framesRendered.store (start + frames);
        }
        return 0;
    };

    // The host's interface thread (this one) chooses each program and sets each parameter once the audio thread
    // has played up to its time, while it goes on playing, in the order of their times.
    struct TimedChange
    {
        double seconds;
        int program;
        int parameter;
        float value;
    };
    std::vector<TimedChange> timedChanges;
    for (auto [seconds, program] : o.programsAt)
        timedChanges.push_back ({ seconds, program, -1, 0.0f });
    for (auto [seconds, parameter, value] : o.paramsAt)
    {
        if (parameter < 0 || parameter >= e->numParams)
            return std::fprintf (stderr, "error: no parameter %d\n", parameter), 1;
        timedChanges.push_back ({ seconds, -1, parameter, value });
    }
    std::stable_sort (timedChanges.begin(), timedChanges.end(),
                      [] (const TimedChange& a, const TimedChange& b) { return a.seconds < b.seconds; });
    const auto makeTimedChanges = [&] {
        VstPlugin::processLevelOnThisThread = 1;
        for (const auto& change : timedChanges)
        {
            const auto frame = (int64_t) std::llround (change.seconds * o.rate);
            while (framesRendered.load() < std::min (frame, totalFrames))
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            if (change.program >= 0)
                plugin.dispatch (effSetProgram, 0, change.program);
            else
                e->setParameter (e, change.parameter, change.value);
            changesMade.fetch_add (1);
        }
        timedChangesDoneAt = framesRendered.load();
    };
    int status = 0;
    if (! timedChanges.empty() && ! o.renderThread)
        return std::fprintf (stderr, "error: --program-at and --param-at need --render-thread\n"), 1;
    if (o.renderThread)
    {
        std::thread audio ([&] {
            sched_param priority {};
            priority.sched_priority = sched_get_priority_min (SCHED_FIFO);
            if (o.realtimePriority && sched_setscheduler (0, SCHED_FIFO, &priority) != 0)
            {
                std::fprintf (stderr, "error: this user may not run a thread at real-time priority\n");
                status = kNoRealtimePriority;
                return;
            }
            status = renderAll();
        });
        makeTimedChanges();
        audio.join();
    }
    else
    {
        status = renderAll();
    }
    if (status != 0)
        return status;

    VstPlugin::countingSwitch = nullptr;
    const auto peakVoices = o.stats ? plugin.dispatch (effVendorSpecific, CorvalaRequests::voiceStatistics) : 0;
    if (o.modelState)
    {
        std::printf ("model-state after render: %lld\n", (long long) plugin.dispatch (effVendorSpecific, CorvalaRequests::modelState));
        std::printf ("model-in-place after render: %lld\n", (long long) plugin.dispatch (effVendorSpecific, CorvalaRequests::modelInPlace));
    }
    if (! timedChanges.empty())
        std::printf ("timed-changes-done-at-frame: %lld\n", (long long) timedChangesDoneAt);
    // A load that was still on its way when the render started and then found nothing.
    const auto missing = CorvalaRequests::missingModel (plugin);
    plugin.close();
    if (! missing.empty())
        return std::fprintf (stderr, "error: %s: %s holds silence\n", missing.c_str(), o.out.c_str()), 1;
    std::printf ("wrote %s: %lld frames at %g Hz\n", o.out.c_str(), (long long) totalFrames, o.rate);
    if (o.stats)
        std::printf ("peak sounding voices: %lld\n", (long long) peakVoices);
    if (o.countRealtime)
    {
        std::printf ("realtime-blocks: %ld\n", blocks);
        std::printf ("realtime-parameter-calls: %ld\n", automations);
        std::printf ("realtime-parameter-changes: %ld\n", changes);
        std::printf ("realtime-heap-calls: %ld\n", counting.heapCalls());
        std::printf ("realtime-lock-calls: %ld\n", counting.lockCalls());
        std::printf ("realtime-wait-calls: %ld\n", counting.waitCalls());
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
        return usage();

    const std::string command = argv[1];
    if (command == "info")
    {
        InfoEnd end = InfoEnd::close;
        if (argc == 5 && std::strcmp (argv[3], "--end") == 0)
        {
            const std::string how = argv[4];
            if (how == "quit")
                end = InfoEnd::quit;
            else if (how == "unload")
                end = InfoEnd::unload;
            else if (how != "close")
                return usage();
        }
        else if (argc != 3)
        {
            return usage();
        }
        return commandInfo (argv[2], end);
    }

    if (command == "editor")
        return argc >= 3 ? commandEditor (argc, argv) : usage();

    if (command == "validate")
    {
        // --only runs the groups of steps whose name holds its text ("threads", "parameter thread safety").
        if (argc == 5 && std::strcmp (argv[3], "--only") == 0)
            return runValidation (argv[2], argv[4]);
        return argc == 3 ? runValidation (argv[2]) : usage();
    }

    if (command == "instances")
    {
        ParallelInstancesOptions o;
        o.plugin = argv[2];
        for (int i = 3; i < argc; ++i)
        {
            const std::string a = argv[i];
            if (a == "--interface-answers")
            {
                o.interfaceAnswers = true;
                continue;
            }
            if (a == "--quit" && i + 1 < argc)
            {
                const std::string how = argv[++i];
                if (how == "editors-open")
                    o.quit = ParallelInstancesOptions::Quit::editorsOpen;
                else if (how == "editors-open-here")
                    o.quit = ParallelInstancesOptions::Quit::editorsOpenOnInterfaceThread;
                else
                    return usage();
                continue;
            }
            const int n = i + 1 < argc ? std::atoi (argv[++i]) : -1;
            // No other threads at all is a layout of its own when editors are open.
            if (n < (a == "--threads" ? 0 : 1))
                return usage();
            if (a == "--threads") o.threads = n;
            else if (a == "--rounds") o.rounds = n;
            else if (a == "--blocks") o.blocks = n;
            else if (a == "--editors") o.editors = n;
            else if (a == "--watchdog") o.watchdogSeconds = n;
            else if (a == "--sessions") o.sessions = n;
            else return usage();
        }
        return runParallelInstances (o);
    }

    if (command == "render")
    {
        RenderOptions o;
        o.plugin = argv[2];
        for (int i = 3; i < argc; ++i)
        {
            const std::string a = argv[i];
            if (a == "--stats" || a == "--model-state")
            {
                (a == "--stats" ? o.stats : o.modelState) = true;
                continue;
            }
            if (a == "--realtime-priority" || a == "--paced")
            {
                (a == "--paced" ? o.paced : o.realtimePriority) = true;
                continue;
            }
            if (a == "--offline" || a == "--automate" || a == "--count-realtime" || a == "--render-thread")
            {
                (a == "--offline" ? o.offline : a == "--automate" ? o.automate : a == "--count-realtime" ? o.countRealtime : o.renderThread) = true;
                continue;
            }
            auto value = [&] () -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
            const char* v = value();
            if (v == nullptr)
                return usage();
            if (a == "--midi") o.midi = v;
            else if (a == "--out") o.out = v;
            else if (a == "--rate") o.rate = std::atof (v);
            else if (a == "--block") o.block = std::atoi (v);
            else if (a == "--tail") o.tail = std::atof (v);
            else if (a == "--program") o.program = std::atoi (v);
            else if (a == "--level") o.level = std::atoi (v);
            else if (a == "--switch-from") o.switchFrom = std::atof (v);
            else if (a == "--program-at")
            {
                const char* eq = std::strchr (v, '=');
                if (eq == nullptr)
                    return usage();
                o.programsAt.push_back ({ std::atof (v), std::atoi (eq + 1) });
            }
            else if (a == "--param-at")
            {
                const char* first = std::strchr (v, '=');
                const char* second = first != nullptr ? std::strchr (first + 1, '=') : nullptr;
                if (second == nullptr)
                    return usage();
                o.paramsAt.push_back ({ std::atof (v), std::atoi (first + 1), (float) std::atof (second + 1) });
            }
            else if (a == "--pause-at") o.pausesAt.push_back (std::atof (v));
            else if (a == "--automate-at")
            {
                const char* colon = std::strchr (v, ':');
                const char* eq = colon != nullptr ? std::strchr (colon, '=') : nullptr;
                if (eq == nullptr)
                    return usage();
                o.automateAt.push_back ({ std::atof (v), std::atoi (colon + 1), (float) std::atof (eq + 1) });
            }
            else if (a == "--param")
            {
                const char* eq = std::strchr (v, '=');
                if (eq == nullptr)
                    return usage();
                o.params.push_back ({ std::atoi (v), (float) std::atof (eq + 1) });
            }
            else
                return usage();
        }
        if (o.midi.empty() || o.out.empty() || o.rate <= 0 || o.block <= 0 || o.tail < 0)
            return usage();
        return commandRender (o);
    }

    return usage();
}
