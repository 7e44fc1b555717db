// The crash log, written by a child process that crashes on purpose.

#include "CrashLog.h"
#include "ScratchHome.h"

#include <gtest/gtest.h>
#include <csignal>
#include <regex>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
enum class Crash { nullWrite, abort, floatingPointSignal, trap, nullWriteOnOtherThread };

// The null write must reach the processor as a real SIGSEGV, also in a build with the undefined-behaviour checker.
[[noreturn]] __attribute__ ((no_sanitize ("undefined"))) void crashNow (Crash how)
{
    switch (how)
    {
        case Crash::nullWrite:
        {
            volatile int* nowhere = nullptr;
            *nowhere = 1;
            break;
        }
        case Crash::abort:
            std::abort();
        case Crash::floatingPointSignal:
            // Sent rather than provoked: not every machine traps an integer division by zero.
            raise (SIGFPE);
            break;
        case Crash::trap:
            __builtin_trap();
        case Crash::nullWriteOnOtherThread:
        {
            std::thread worker ([] { crashNow (Crash::nullWrite); });
            worker.join();
            break;
        }
    }
    _exit (3); // the crash did not happen
}

struct ChildResult
{
    bool finished = false;
    int status = 0;
};

/** Runs a child that installs the crash log and crashes; waits at most 20 s, then kills it as hung. */
ChildResult crashInChild (Crash how)
{
    const pid_t child = fork();
    if (child == 0)
    {
        struct rlimit noCore { 0, 0 };
        setrlimit (RLIMIT_CORE, &noCore);
        CrashLog::install();
        crashNow (how);
    }

    ChildResult result;
    for (int waited = 0; waited < 2000; ++waited)
    {
        if (waitpid (child, &result.status, WNOHANG) == child)
        {
            result.finished = true;
            return result;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    kill (child, SIGKILL);
    waitpid (child, &result.status, 0);
    return result;
}
} // namespace

TEST (CrashLog, FatalSignalsWriteTheLogAndKillTheProcess)
{
    ScratchHome home; // the user data folder does not exist yet: the handler makes it
    const auto logFile = home.userDataFile ("CrashLog.txt");

    struct utsname running {};
    uname (&running);

    struct Case { Crash how; int signal; };
    for (auto c : { Case { Crash::nullWrite, SIGSEGV }, Case { Crash::abort, SIGABRT },
                    Case { Crash::floatingPointSignal, SIGFPE }, Case { Crash::trap, SIGILL },
                    Case { Crash::nullWriteOnOtherThread, SIGSEGV } })
    {
        SCOPED_TRACE ("signal " + std::to_string (c.signal));
        const auto result = crashInChild (c.how);
        ASSERT_TRUE (result.finished) << "the crashing process hung";
        ASSERT_TRUE (WIFSIGNALED (result.status)) << "status " << result.status;
        EXPECT_EQ (WTERMSIG (result.status), c.signal);

        ASSERT_TRUE (logFile.existsAsFile());
        const auto text = logFile.loadFileAsString();

        // CR LF everywhere, and no line end after the signal number.
        EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n"));
        EXPECT_FALSE (text.endsWith ("\r\n"));

        const auto lines = juce::StringArray::fromTokens (text.replace ("\r\n", "\n"), "\n", "");
        ASSERT_GE (lines.size(), 7) << text;
        EXPECT_TRUE (std::regex_match (lines[0].toStdString(),
                                       std::regex ("Stack trace recorded on [0-9]{1,2} [A-Z][a-z]{2} [0-9]{4} "
                                                   "([1-9]|1[0-2]):[0-5][0-9]:[0-5][0-9](am|pm)")))
            << lines[0];
        EXPECT_EQ (lines[1], juce::String ("Operating system: ") + juce::String (running.sysname) + " " + juce::String (running.release));
        EXPECT_EQ (lines[2], "");
        EXPECT_NE (lines[3], "") << "no stack frame";
        EXPECT_EQ (lines[lines.size() - 3], "");
        EXPECT_EQ (lines[lines.size() - 2], "");
        EXPECT_EQ (lines[lines.size() - 1], juce::String (c.signal));

        // Each crash replaces the log before it.
        EXPECT_EQ (text.indexOf ("Stack trace recorded on"), text.lastIndexOf ("Stack trace recorded on"));
    }
}
