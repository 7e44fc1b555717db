#pragma once

#include "VstPlugin.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class Watchdog;
struct _XDisplay;

/** A host's interface thread: it opens the plug-ins' editors in X windows of its own, idles them every 16 ms, and
    does what the other threads hand it (opening and closing an editor, answering a call-back) between idles. Its
    calls into the plug-in are watched by the watchdog. */
class InterfaceThread
{
public:
    using Clock = std::chrono::steady_clock;

    explicit InterfaceThread (Watchdog& dog);
    ~InterfaceThread();

    /** Runs `work` on the interface thread and returns when it has: at once when called there. */
    void runThere (const std::function<void()>& work);

    /** Answers a call-back there, as a host that answers its interface questions on its interface thread does. */
    VstIntPtr answer (const std::function<VstIntPtr()>& question);

    /** Opens the plug-in's editor in a window of its own and idles it from then on. */
    void openEditor (VstPlugin& plugin);

    /** Closes the editor and destroys its window, as a host does before it closes an instance. */
    void closeEditor (VstPlugin& plugin);

    /** Stops idling the editor without closing it (a host that leaves it to the instance's closing). */
    void forget (VstPlugin& plugin);

    /** From now on the instance is being closed with its editor open: it is idled on until the plug-in's window
        inside the host's has gone, and never after (a host that goes on idling an editor while another thread
        closes its instance, and sees the plug-in's window go with it). */
    void markClosing (VstPlugin& plugin);

    /** Switches the instance off and closes it here, between idles, without closing its editor first. */
    void closeHere (VstPlugin& plugin);

    /** Once the instance is closed: destroys the window the host gave its editor, if it is still there. */
    void forgetWindowOf (VstPlugin& plugin);

    /** Returns true once the interface thread has gone through `times` more rounds of idles, false when `bound`
        passed first. */
    bool waitForIdles (int times, std::chrono::seconds bound = std::chrono::hours (24));

    /** The plug-in windows found inside the host's windows as it destroyed them, since last asked. */
    int takeWindowsLeftBehind();

    /** "interface: idles N, longest idle MS ms, call-backs answered here N, longest wait MS ms" */
    void printSummary();

    InterfaceThread (const InterfaceThread&) = delete;
    InterfaceThread& operator= (const InterfaceThread&) = delete;

private:
    struct Task
    {
        const std::function<void()>& work;
        bool done = false;
    };

    struct Editor
    {
        VstPlugin* plugin;
        unsigned long window;
        bool closing = false;
    };

    /** Before any other use of the display library in the process: the host's threads and the plug-in's all use it. */
    static bool prepareDisplayLibrary();

    static std::vector<Editor>::iterator findIn (std::vector<Editor>& list, const VstPlugin& plugin);
    void moveToNotIdled (const VstPlugin& plugin);
    bool holdsPluginWindow (unsigned long window) const;
    void destroyWindow (unsigned long window);
    void idleEditors();
    void run();

    Watchdog& watchdog;
    _XDisplay* display = nullptr;
    std::vector<Editor> editors;  // idled; the interface thread's own
    std::vector<Editor> notIdled; // no longer idled, their windows still the host's; the interface thread's own

    std::mutex mutex;
    std::condition_variable wake, done, idled;
    std::deque<Task*> tasks;
    bool stopping = false;
    long long idles = 0, idleRounds = 0, answersHandedOver = 0;
    int windowsLeftBehind = 0;
    Clock::duration longestIdle {}, longestAnswerWait {};

    const bool displayLibraryReady = prepareDisplayLibrary();
    std::thread thread; // last: it starts once everything above is made
};
