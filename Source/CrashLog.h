#pragma once

#include <juce_core/juce_core.h>

#include <csignal>

/**
    The crash log: when the host process receives a fatal signal, "CrashLog.txt" in the user data folder records
    when it happened, on which system, the stack of the crashing thread and the signal; then the signal goes on to
    the handler that was there before ours (the host's), or, where there was none, the process dies of it.

    The handler is the process's, not an instance's: the first `install` puts it in place and keeps what it
    replaced, every instance counts once, and the last `remove` puts back what was there before, so nothing of
    the plug-in stays in the process's signal table once its library can be unloaded.

    Everything that needs memory or the framework (the file path, the system line, the local time offset) is
    prepared by `install`; the handler itself uses only async-signal-safe calls (mkdir, open, write, rename,
    backtrace_symbols_fd), so a crash inside the memory allocator or under a held lock cannot hang the host.
*/
namespace CrashLog
{
/** Name of the log file inside the user data folder. */
constexpr const char* fileName = "CrashLog.txt";

/** Prepares the log's path and texts for the current user data folder and, on the first call (or the first after
    the last `remove`), installs `crashLogHandler` for the fatal signals, keeping the handlers it replaces. Each call
    counts once; the latest call's folder is the one written to. Thread-safe. */
void install();

/** Undoes one `install`. The last one puts back the handlers the first replaced, for each signal whose handler is
    still ours (a handler installed over ours since is left alone). Thread-safe. */
void remove();
} // namespace CrashLog

/** Writes the crash log for `signalNumber`, then hands the signal to the handler installed before ours: calls it,
    ignores the signal as it did (one sent to the process; a fault of the crashing thread ends it all the same), or,
    for the default action, restores that and raises the signal again, so the process dies of it. Runs inside the
    signal handler, on the thread that received the signal. */
void crashLogHandler (int signalNumber, siginfo_t* info, void* context);
