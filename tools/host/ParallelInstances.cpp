#include "ParallelInstances.h"

#include "VstPlugin.h"

#include <X11/Xlib.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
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
/** What one of the host's threads is doing, for the watchdog: the call into the plug-in it is inside, if any, and
    since when. */
struct Activity
{
    explicit Activity (std::string threadName) : name (std::move (threadName)) {}

    const std::string name;
    std::atomic<const char*> call { nullptr };
    std::atomic<Clock::rep> since { 0 };
};

thread_local Activity* activityOfThisThread = nullptr;

/** Marks the calling thread as inside a call into the plug-in while it lasts. */
class Inside
{
public:
    explicit Inside (const char* call) : activity (activityOfThisThread), previous (nullptr)
    {
        if (activity == nullptr)
            return;
        previous = activity->call.load();
        if (previous == nullptr)
            activity->since = Clock::now().time_since_epoch().count();
        activity->call = call;
    }

    ~Inside()
    {
        if (activity != nullptr)
            activity->call = previous;
    }

    Inside (const Inside&) = delete;
    Inside& operator= (const Inside&) = delete;

private:
    Activity* activity;
    const char* previous;
};

/** Fails the run, never hangs it: a call into the plug-in that has not returned within the bound means the host is
    frozen, as a musician's would be. Prints every thread's call and ends the process with 3. */
class Watchdog
{
public:
    explicit Watchdog (int seconds) : bound (std::chrono::seconds (seconds)), thread ([this] { watch(); }) {}

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        stopped.notify_all();
        thread.join();
    }

    /** A thread of the host's, watched from now on; the calling thread takes it as its own. */
    Activity& enter (const std::string& name)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        activities.push_back (std::make_unique<Activity> (name));
        activityOfThisThread = activities.back().get();
        return *activities.back();
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock (mutex);
        while (! stopped.wait_for (lock, std::chrono::milliseconds (250), [this] { return stopping; }))
        {
            const auto now = Clock::now();
            bool hung = false;
            for (const auto& a : activities)
                hung = hung || (a->call.load() != nullptr && now - Clock::time_point (Clock::duration (a->since.load())) > bound);
            if (! hung)
                continue;

            std::printf ("hung: a call into the plug-in has not returned within %lld s\n", (long long) bound.count());
            for (const auto& a : activities)
            {
                const char* call = a->call.load();
                const auto inside = std::chrono::duration_cast<std::chrono::milliseconds> (now - Clock::time_point (Clock::duration (a->since.load())));
                std::printf ("  %s: %s%s\n", a->name.c_str(), call != nullptr ? "inside " : "outside the plug-in",
                             call != nullptr ? (std::string (call) + " for " + std::to_string (inside.count()) + " ms").c_str() : "");
            }
            std::fflush (stdout);
            _exit (3);
        }
    }

    const std::chrono::seconds bound;
    std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    std::deque<std::unique_ptr<Activity>> activities;
    std::thread thread;
};

//==============================================================================
/** What one thread's instance did; `error` is empty when it went through every step. */
struct InstanceRun
{
    std::string error;
    float peak = 0.0f;
    bool finite = true;
};

VstMidiEvent noteOn (int key)
{
    VstMidiEvent note {};
    note.type = kVstMidiType;
    note.byteSize = sizeof (VstMidiEvent);
    note.midiData[0] = (char) 0x90;
    note.midiData[1] = (char) key;
    note.midiData[2] = 100;
    return note;
}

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

void switchOffAndClose (VstPlugin& plugin)
{
    {
        const Inside inside ("effMainsChanged 0");
        plugin.suspend();
    }
    const Inside inside ("effClose");
    plugin.close();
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
            events.push_back (noteOn (48 + (b / 8) % 24));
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

//==============================================================================
/** The host's interface thread: it opens the editors in X windows of its own, idles them every 16 ms, and does
    what the other threads hand it (opening and closing an editor, answering a call-back) between idles. */
class InterfaceThread
{
public:
    explicit InterfaceThread (Watchdog& dog) : watchdog (dog), thread ([this] { run(); }) {}

    ~InterfaceThread()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    /** Runs `work` on the interface thread and returns when it has: at once when called there. */
    void runThere (const std::function<void()>& work)
    {
        if (std::this_thread::get_id() == thread.get_id())
            return work();

        Task task { work };
        std::unique_lock<std::mutex> lock (mutex);
        tasks.push_back (&task);
        wake.notify_all();
        done.wait (lock, [&task] { return task.done; });
    }

    /** Answers a call-back there, as a host that answers its interface questions on its interface thread does. */
    VstIntPtr answer (const std::function<VstIntPtr()>& question)
    {
        if (std::this_thread::get_id() == thread.get_id())
            return question();

        const auto asked = Clock::now();
        VstIntPtr result = 0;
        runThere ([&] { result = question(); });
        const auto waited = Clock::now() - asked;
        const std::lock_guard<std::mutex> lock (mutex);
        ++answersHandedOver;
        longestAnswerWait = std::max (longestAnswerWait, waited);
        return result;
    }

    /** Opens the plug-in's editor in a window of its own and idles it from then on. */
    void openEditor (VstPlugin& plugin)
    {
        runThere ([this, &plugin] {
            int width = 1024, height = 512;
            ERect* rect = nullptr;
            {
                const Inside inside ("effEditGetRect");
                if (plugin.dispatch (effEditGetRect, 0, 0, &rect) != 0 && rect != nullptr)
                {
                    width = std::max (1, rect->right - rect->left);
                    height = std::max (1, rect->bottom - rect->top);
                }
            }
            const int screen = DefaultScreen (display);
            const Window window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, (unsigned) width,
                                                       (unsigned) height, 0, BlackPixel (display, screen),
                                                       BlackPixel (display, screen));
            XMapWindow (display, window);
            XSync (display, False);
            {
                const Inside inside ("effEditOpen");
                plugin.dispatch (effEditOpen, 0, 0, (void*) window);
            }
            editors.push_back ({ &plugin, window });
        });
    }

    /** Closes the editor and destroys its window, as a host does before it closes an instance. */
    void closeEditor (VstPlugin& plugin)
    {
        runThere ([this, &plugin] {
            const auto it = std::find_if (editors.begin(), editors.end(), [&plugin] (const Editor& e) { return e.plugin == &plugin; });
            if (it == editors.end())
                return;
            {
                const Inside inside ("effEditClose");
                plugin.dispatch (effEditClose);
            }
            XDestroyWindow (display, it->window);
            XSync (display, False);
            editors.erase (it);
        });
    }

    /** Stops idling the editor without closing it (a host that leaves it to the instance's closing); its window
        goes when the interface thread ends. */
    void forget (VstPlugin& plugin)
    {
        runThere ([this, &plugin] {
            const auto it = std::find_if (editors.begin(), editors.end(), [&plugin] (const Editor& e) { return e.plugin == &plugin; });
            if (it != editors.end())
            {
                forgotten.push_back (it->window);
                editors.erase (it);
            }
        });
    }

    /** "interface: idles N, longest idle MS ms, call-backs answered here N, longest wait MS ms" */
    void printSummary()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto ms = [] (Clock::duration d) { return (long long) std::chrono::duration_cast<std::chrono::milliseconds> (d).count(); };
        std::printf ("interface: idles %lld, longest idle %lld ms, call-backs answered here %lld, longest wait %lld ms\n",
                     idles, ms (longestIdle), answersHandedOver, ms (longestAnswerWait));
        std::fflush (stdout);
    }

private:
    struct Task
    {
        const std::function<void()>& work;
        bool done = false;
    };

    struct Editor
    {
        VstPlugin* plugin;
        Window window;
    };

    void run()
    {
        watchdog.enter ("interface thread");
        VstPlugin::processLevelOnThisThread = 1;
        display = XOpenDisplay (nullptr);

        auto nextIdle = Clock::now();
        std::unique_lock<std::mutex> lock (mutex);
        for (;;)
        {
            wake.wait_until (lock, nextIdle, [this] { return stopping || ! tasks.empty(); });
            while (! tasks.empty())
            {
                Task* task = tasks.front();
                tasks.pop_front();
                lock.unlock();
                if (display != nullptr)
                    task->work();
                lock.lock();
                task->done = true;
                done.notify_all();
            }
            if (stopping)
                break;
            if (Clock::now() < nextIdle)
                continue;

            lock.unlock();
            for (const auto& editor : editors)
            {
                const auto start = Clock::now();
                {
                    const Inside inside ("effEditIdle");
                    editor.plugin->dispatch (effEditIdle);
                }
                const auto took = Clock::now() - start;
                const std::lock_guard<std::mutex> counting (mutex);
                ++idles;
                longestIdle = std::max (longestIdle, took);
            }
            while (display != nullptr && XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
            }
            lock.lock();
            nextIdle = Clock::now() + std::chrono::milliseconds (16);
        }
        lock.unlock();

        if (display != nullptr)
        {
            for (const auto window : forgotten)
                XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
    }

    Watchdog& watchdog;
    Display* display = nullptr;
    std::vector<Editor> editors;   // the interface thread's own
    std::vector<Window> forgotten; // the interface thread's own

    std::mutex mutex;
    std::condition_variable wake, done;
    std::deque<Task*> tasks;
    bool stopping = false;
    long long idles = 0, answersHandedOver = 0;
    Clock::duration longestIdle {}, longestAnswerWait {};

    std::thread thread; // last: it starts once everything above is made
};

InterfaceThread* interfaceThreadForAnswers = nullptr;

/** Xvfb runs no window manager, and the server refuses some of the properties the framework sets without one:
    those errors are survived, as a desktop host survives them, instead of ending the process. */
int surviveXError (Display*, XErrorEvent*)
{
    return 0;
}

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
                        events.push_back (noteOn (48 + (int) ((block / 32) % 24)));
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

int runWithEditors (const ParallelInstancesOptions& options)
{
    XInitThreads();
    XSetErrorHandler (surviveXError);
    Watchdog watchdog (options.watchdogSeconds);
    watchdog.enter ("main thread");
    VstPlugin::processLevelOnThisThread = 1;

    InterfaceThread interface (watchdog);
    if (options.interfaceAnswers)
    {
        interfaceThreadForAnswers = &interface;
        VstPlugin::answerOnInterfaceThread = answerOnInterfaceThread;
    }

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

    // Meanwhile other threads add and remove tracks of their own, each round after round.
    std::vector<std::vector<InstanceRun>> runs ((size_t) options.rounds, std::vector<InstanceRun> ((size_t) options.threads));
    onInstanceThreadsAtOnce (watchdog, options.threads, [&] (int t) {
        for (int round = 0; round < options.rounds; ++round)
            runOneInstance (options, runs[(size_t) round][(size_t) t]);
    });
    for (int round = 0; round < options.rounds; ++round)
        printRound (round, runs[(size_t) round]);

    // The host quits. With more than one editor, the first instance is closed with its editor still open, the
    // interface thread idling the others meanwhile; every other one has its editor closed on the interface thread
    // first.
    for (size_t e = 0; e < withEditors.size(); ++e)
    {
        auto& plugin = *withEditors[e];
        audio->leaveOut (plugin);
        if (e == 0 && withEditors.size() > 1)
            interface.forget (plugin);
        else
            interface.closeEditor (plugin);
        switchOffAndClose (plugin);
    }
    const bool played = audio->allPlayed();
    audio.reset();
    std::printf ("editor instances: %d, all played: %s\n", options.editors, played ? "yes" : "no");
    interface.printSummary();
    VstPlugin::answerOnInterfaceThread = nullptr;
    return 0;
}
} // namespace

int runParallelInstances (const ParallelInstancesOptions& options)
{
    return options.editors > 0 ? runWithEditors (options) : runWithoutEditors (options);
}
