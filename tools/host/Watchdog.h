#pragma once

#include "VstPlugin.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

/** What one of the host's threads is doing, for the watchdog: the call into the plug-in it is inside, if any, and
    since when. */
struct Activity
{
    using Clock = std::chrono::steady_clock;

    explicit Activity (std::string threadName) : name (std::move (threadName)) {}

    const std::string name;
    std::atomic<const char*> call { nullptr };
    std::atomic<Clock::rep> since { 0 };
};

/** Marks the calling thread as inside a call into the plug-in while it lasts, when the thread is watched. */
class Inside
{
public:
    explicit Inside (const char* call);
    ~Inside();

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
    explicit Watchdog (int seconds);
    ~Watchdog();

    /** A thread of the host's, watched from now on; the calling thread takes it as its own. */
    Activity& enter (const std::string& name);

    Watchdog (const Watchdog&) = delete;
    Watchdog& operator= (const Watchdog&) = delete;

private:
    void watch();

    const std::chrono::seconds bound;
    std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    std::deque<std::unique_ptr<Activity>> activities;
    std::thread thread;
};

/** Switches the instance off and closes it, as a host removing it does; watched. */
void switchOffAndClose (VstPlugin& plugin);
