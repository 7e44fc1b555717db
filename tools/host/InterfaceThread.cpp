/*
 * Runs one thread that owns an X display and makes the editor calls on it. Other threads hand work
 * over through runThere, which queues a task held on the caller's stack and blocks until the
 * thread has run it; answer also times that wait. Between tasks the thread idles each editor about
 * every 16 ms and drains the display's events. Editors move from the idled list to notIdled before
 * their window is destroyed, and destroyWindow counts windows still holding a child. The mutex
 * guards the counters, queue and stop flag; the editor lists are touched only on the thread.
 */
#include "InterfaceThread.h"

#include "Watchdog.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace
{
/** Xvfb runs no window manager, and the server refuses some of the properties the framework sets without one:
    those errors are survived, as a desktop host survives them, instead of ending the process. */
int surviveXError (Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

bool InterfaceThread::prepareDisplayLibrary()
{
    // Xlib requires XInitThreads before any other Xlib call; the static initialiser runs the pair
    // once, however many threads call this.
    static const bool prepared = [] {
        XInitThreads();
        XSetErrorHandler (surviveXError);
        return true;
    }();
    return prepared;
}

InterfaceThread::InterfaceThread (Watchdog& dog) : watchdog (dog), thread ([this] { run(); }) {}

InterfaceThread::~InterfaceThread()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Set under the lock so the thread's wait predicate cannot miss it; tasks already queued
        // still run before the loop sees it.
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

void InterfaceThread::runThere (const std::function<void()>& work)
{
    // On the interface thread the work runs at once: queueing it and waiting would deadlock, since
    // the waiting thread is the only one that runs tasks.
    if (std::this_thread::get_id() == thread.get_id())
        return work();

    // The task may live on this stack frame because this call does not return until the thread has
    // set done under the same mutex.
    Task task { work };
    std::unique_lock<std::mutex> lock (mutex);
    tasks.push_back (&task);
    wake.notify_all();
    done.wait (lock, [&task] { return task.done; });
}

VstIntPtr InterfaceThread::answer (const std::function<VstIntPtr()>& question)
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

void InterfaceThread::openEditor (VstPlugin& plugin)
{
    runThere ([this, &plugin] {
        // Without a rectangle from the plug-in the window is 1024 by 512; an empty rectangle still
        // gives sides of 1, as right 0 minus left 0 gives max (1, 0) = 1.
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
        // Mapped and synced first, so effEditOpen receives a window that already exists on the
        // server.
        XSync (display, False);
        {
            const Inside inside ("effEditOpen");
            plugin.dispatch (effEditOpen, 0, 0, (void*) window);
        }
        // The editor enters the idled list only after effEditOpen, so effEditIdle never comes
        // before it.
        editors.push_back ({ &plugin, window });
    });
}

void InterfaceThread::closeEditor (VstPlugin& plugin)
{
    runThere ([this, &plugin] {
        // Removed from idling first and then looked up in notIdled, so an editor that was
        // forgotten or marked closing earlier is closed as well; one in neither list gets no
        // effEditClose.
        moveToNotIdled (plugin);
        const auto it = findIn (notIdled, plugin);
        if (it == notIdled.end())
            return;
        {
            const Inside inside ("effEditClose");
            plugin.dispatch (effEditClose);
        }
        destroyWindow (it->window);
        notIdled.erase (it);
    });
}

void InterfaceThread::forget (VstPlugin& plugin)
{
    // The editor stays open and its window stays in notIdled, to be destroyed later by
    // forgetWindowOf, closeEditor or the end of the thread.
    runThere ([this, &plugin] { moveToNotIdled (plugin); });
}

void InterfaceThread::markClosing (VstPlugin& plugin)
{
    runThere ([this, &plugin] {
        const auto it = findIn (editors, plugin);
        // idleEditors keeps idling it only while its host window still holds a child window.
        if (it != editors.end())
            it->closing = true;
    });
}

void InterfaceThread::closeHere (VstPlugin& plugin)
{
    runThere ([this, &plugin] {
        moveToNotIdled (plugin);
        // switchOffAndClose runs on the interface thread after idling has stopped and before the
        // host window is destroyed.
        switchOffAndClose (plugin);
        forgetWindowOf (plugin);
    });
}

void InterfaceThread::forgetWindowOf (VstPlugin& plugin)
{
    runThere ([this, &plugin] {
        moveToNotIdled (plugin);
        const auto it = findIn (notIdled, plugin);
        if (it != notIdled.end())
        {
            destroyWindow (it->window);
            notIdled.erase (it);
        }
    });
}

bool InterfaceThread::waitForIdles (int times, std::chrono::seconds bound)
{
    std::unique_lock<std::mutex> lock (mutex);
    // The target counts from the rounds already done: with 10 done and times 3 it waits for round
    // 13; false when bound passes first.
    const long long target = idleRounds + times;
    return idled.wait_for (lock, bound, [&] { return idleRounds >= target; });
}

int InterfaceThread::takeWindowsLeftBehind()
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Read and reset in one step, so each window left behind is reported once.
    return std::exchange (windowsLeftBehind, 0);
}

void InterfaceThread::printSummary()
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto ms = [] (Clock::duration d) { return (long long) std::chrono::duration_cast<std::chrono::milliseconds> (d).count(); };
    std::printf ("interface: idles %lld, longest idle %lld ms, call-backs answered here %lld, longest wait %lld ms\n",
                 idles, ms (longestIdle), answersHandedOver, ms (longestAnswerWait));
    std::fflush (stdout);
}

std::vector<InterfaceThread::Editor>::iterator InterfaceThread::findIn (std::vector<Editor>& list, const VstPlugin& plugin)
{
    // Matched by address: the same VstPlugin object, not an equal one.
    return std::find_if (list.begin(), list.end(), [&plugin] (const Editor& e) { return e.plugin == &plugin; });
}

void InterfaceThread::moveToNotIdled (const VstPlugin& plugin)
{
    // Does nothing when the plug-in is not being idled, so repeated calls are harmless.
    const auto it = findIn (editors, plugin);
    if (it != editors.end())
    {
        notIdled.push_back (*it);
        editors.erase (it);
    }
}

bool InterfaceThread::holdsPluginWindow (unsigned long window) const
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return false;
    if (children != nullptr)
        XFree (children);
    return count > 0;
}

void InterfaceThread::destroyWindow (unsigned long window)
{
    // A child still inside the host window means the editor did not remove its own window; the
    // count takes the lock because other threads read it.
    if (holdsPluginWindow (window))
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ++windowsLeftBehind;
    }
    XDestroyWindow (display, window);
    XSync (display, False);
}

void InterfaceThread::idleEditors()
{
    // Indexes rather than iterators, because a close run on this thread during a dispatch can
    // shrink editors; e advances only after an idle, since erasing shifts the next editor into
    // place.
    for (size_t e = 0; e < editors.size();)
    {
        // A close may have run inside any idle, this editor's or another's: an instance being closed is idled only
        // while its editor is still there.
        if (editors[e].closing && ! holdsPluginWindow (editors[e].window))
        {
            moveToNotIdled (*editors[e].plugin);
            continue;
        }
        const auto start = Clock::now();
        {
            const Inside inside ("effEditIdle");
            editors[e].plugin->dispatch (effEditIdle);
        }
        const auto took = Clock::now() - start;
        // The lock covers only the counters, never effEditIdle, so other threads can queue tasks
        // while an idle runs.
        const std::lock_guard<std::mutex> counting (mutex);
        ++idles;
        longestIdle = std::max (longestIdle, took);
        ++e;
    }
    while (display != nullptr && XPending (display) > 0)
    {
        XEvent event;
        XNextEvent (display, &event);
    }
}

void InterfaceThread::run()
{
    watchdog.enter ("interface thread");
    VstPlugin::processLevelOnThisThread = 1;
    // If the display fails to open, queued tasks are marked done without running, so callers never
    // hang, and no editor is ever added to idle.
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
            // Work runs with the lock released, since it may take the lock itself, as
            // destroyWindow does.
            lock.unlock();
            if (display != nullptr)
                task->work();
            lock.lock();
            task->done = true;
            done.notify_all();
        }
        if (stopping)
            break;
        // A task woke the loop before idle time, so it goes back to waiting until nextIdle.
        if (Clock::now() < nextIdle)
            continue;

        lock.unlock();
        idleEditors();
        lock.lock();
        ++idleRounds;
        idled.notify_all();
        // Counted from the end of a round, so rounds are 16 ms apart plus however long the idles
        // took.
        nextIdle = Clock::now() + std::chrono::milliseconds (16);
    }
    lock.unlock();

    if (display != nullptr)
    {
        for (const auto& editor : notIdled)
            XDestroyWindow (display, editor.window);
        XCloseDisplay (display);
    }
}
