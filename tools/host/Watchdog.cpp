/*
 * Detects a call into the plug-in that never returns: each watched thread records in its Activity
 * which call it is inside and since when, and a background thread checks every quarter second
 * whether any such call has lasted past the bound. On a hang it prints every watched thread's
 * state and ends the process at once with status 3. A thread must call Watchdog::enter before its
 * Inside markers take effect; until then they do nothing.
 */
#include "Watchdog.h"

#include <unistd.h>

#include <cstdio>

namespace
{
using Clock = Activity::Clock;

// Set by enter; Inside reads it to find its Activity, so a thread that never entered stays
// unwatched.
thread_local Activity* activityOfThisThread = nullptr;
} // namespace

Inside::Inside (const char* call) : activity (activityOfThisThread), previous (nullptr)
{
    if (activity == nullptr)
        return;
    // Only the outermost Inside starts the clock, so a nested call is timed from the outermost
    // one; the destructor restores the outer call's name.
    previous = activity->call.load();
    if (previous == nullptr)
        activity->since = Clock::now().time_since_epoch().count();
    activity->call = call;
}

Inside::~Inside()
{
    if (activity != nullptr)
        activity->call = previous;
}

// The thread starts in the initialiser list and watch locks mutex at once, so bound, mutex and
// stopped must be declared before thread, as they are.
Watchdog::Watchdog (int seconds) : bound (std::chrono::seconds (seconds)), thread ([this] { watch(); }) {}

Watchdog::~Watchdog()
{
    {
        // Set under the mutex so the watcher cannot miss it between testing the predicate and
        // going to sleep.
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }
    stopped.notify_all();
    thread.join();
}

Activity& Watchdog::enter (const std::string& name)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Activities are heap-allocated and never removed, so the pointer kept per thread stays valid
    // for the watchdog's lifetime.
    activities.push_back (std::make_unique<Activity> (name));
    activityOfThisThread = activities.back().get();
    return *activities.back();
}

void Watchdog::watch()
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
        // _exit skips destructors and atexit handlers, so a stuck plug-in thread cannot hold up
        // shutdown; stdout is flushed by hand first because of that.
        _exit (3);
    }
}

void switchOffAndClose (VstPlugin& plugin)
{
    {
        // Each step is marked separately, so a hang report names whether switching off or closing
        // is stuck; suspend's effStopProcess falls under the first label.
        const Inside inside ("effMainsChanged 0");
        plugin.suspend();
    }
    const Inside inside ("effClose");
    plugin.close();
}
