#pragma once

#include <juce_core/juce_core.h>

/**
    The crash log: when the host process receives a fatal signal, "CrashLog.txt" in the user data folder records
    when it happened, on which system, the stack of the crashing thread and the signal; then the process dies of
    that signal.

    Everything that needs memory or the framework (the file path, the system line, the local time offset) is
    prepared by `install`; the handler itself uses only async-signal-safe calls (mkdir, open, write, rename,
    backtrace_symbols_fd), so a crash inside the memory allocator or under a held lock cannot hang the host.
*/
namespace CrashLog
{
/** Name of the log file inside the user data folder. */
constexpr const char* fileName = "CrashLog.txt";

/** Prepares the log's path and texts for the current user data folder and installs `crashLogHandler` for the
    fatal signals through the framework. May be called again (each processor does); the latest call counts. */
void install();
} // namespace CrashLog

/** Writes the crash log for the signal number carried by `signalNumber`, then ends the process with that signal.
    Called by the framework inside the signal handler. */
void crashLogHandler (void* signalNumber);
