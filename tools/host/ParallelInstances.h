#pragma once

#include <string>

/** How `instances` runs: this many threads, each with an instance of its own, all starting at the same moment. */
struct ParallelInstancesOptions
{
    std::string plugin;
    int threads = 20;
    int rounds = 1;
    double rate = 44100.0;
    int block = 256;
    int blocks = 64;
    /** Instances whose editors stay open meanwhile: created and switched on by the host's main thread, their
        editors opened and idled every 16 ms by an interface thread of the host's own, and rendered with notes by
        an audio thread; 0 for none. */
    int editors = 0;
    /** The call-backs a host answers from its interface thread are handed to it and waited for. */
    bool interfaceAnswers = false;
    /** How the host closes the instances with editors when it quits. */
    enum class Quit
    {
        /** The first instance is closed from the main thread with its editor still open but no longer idled,
            while the interface thread idles the others; every other one after its editor is closed. */
        someEditorsClosedFirst,
        /** Each instance in turn is closed from the main thread with its editor still open, the interface thread
            idling it meanwhile, until the plug-in's window inside the host's has gone. */
        editorsOpen,
        /** Each instance in turn is closed by the interface thread itself, between idles, with its editor still
            open. */
        editorsOpenOnInterfaceThread
    };
    Quit quit = Quit::someEditorsClosedFirst;
    /** The whole time with editors (opening them, playing, the other threads' rounds, quitting) this many times
        over in one process. */
    int sessions = 1;
    /** A call into the plug-in that has not returned after this long fails the run as hung. */
    int watchdogSeconds = 120;
};

/** Opens, switches on, renders and closes one instance on each of `threads` threads at once, `rounds` times over;
    prints one line a round: the instances that could not be loaded, rendered silence or anything not finite.
    With editors, the threads start together once the editors are open and have been idled, and go through their
    rounds on their own; then the host quits as `quit` says, and prints how many plug-in windows it found left in
    its own when it destroyed them. It prints what the interface thread waited for. A call that hangs makes it
    print what every thread was doing and exit with 3. */
int runParallelInstances (const ParallelInstancesOptions& options);
