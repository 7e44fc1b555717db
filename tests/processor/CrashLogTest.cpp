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
enum class Crash { nullWrite, abort, floatingPointSignal, trap, nullWriteOnOtherThread, sentSegmentationSignal };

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
        case Crash::sentSegmentationSignal:
            raise (SIGSEGV);
            break;
    }
    _exit (3); // the crash did not happen
}

struct ChildResult
{
    bool finished = false;
    int status = 0;
};

/** Runs a child that installs the crash log and crashes; waits at most 20 s, then kills it as hung. The child is a
    host with no crash handlers of its own: the fatal signals have their default actions (not those a sanitizer's
    run-time installs, which the crash log would hand them on to), and with `ignoreSegmentation` SIGSEGV is ignored. */
ChildResult crashInChild (Crash how, bool ignoreSegmentation = false)
{
    const pid_t child = fork();
    if (child == 0)
    {
        struct rlimit noCore { 0, 0 };
        setrlimit (RLIMIT_CORE, &noCore);
        for (int s : { SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS })
            signal (s, SIG_DFL);
        if (ignoreSegmentation)
            signal (SIGSEGV, SIG_IGN);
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

TEST (CrashLog, AnIgnoredSignalSentToTheProcessPassesAndAFaultStillEndsIt)
{
    ScratchHome home;
    const auto logFile = home.userDataFile ("CrashLog.txt");

    // Sent by raise, the host's SIG_IGN keeps the process alive and nothing is logged: the crash did not happen.
    const auto sent = crashInChild (Crash::sentSegmentationSignal, true);
    ASSERT_TRUE (sent.finished);
    ASSERT_TRUE (WIFEXITED (sent.status)) << "status " << sent.status;
    EXPECT_EQ (WEXITSTATUS (sent.status), 3);
    EXPECT_FALSE (logFile.existsAsFile());

    // A real fault cannot be ignored: the kernel ends the process; the log is written first.
    const auto fault = crashInChild (Crash::nullWrite, true);
    ASSERT_TRUE (fault.finished);
    ASSERT_TRUE (WIFSIGNALED (fault.status)) << "status " << fault.status;
    EXPECT_EQ (WTERMSIG (fault.status), SIGSEGV);
    EXPECT_TRUE (logFile.existsAsFile());
}

namespace
{
void hostsInfoHandler (int, siginfo_t*, void*) {}
void hostsPlainHandler (int) {}

bool crashLogHandlesSignal (int signal)
{
    struct sigaction now {};
    sigaction (signal, nullptr, &now);
    return (now.sa_flags & SA_SIGINFO) != 0 && now.sa_sigaction == crashLogHandler;
}
} // namespace

TEST (CrashLog, TheLastRemovalPutsBackWhatTheFirstInstallReplaced)
{
    ScratchHome home;
    const int fatal[] = { SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS };

    struct sigaction before[6], host {};
    host.sa_sigaction = hostsInfoHandler;
    host.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset (&host.sa_mask);
    sigaddset (&host.sa_mask, SIGUSR2);
    for (int i = 0; i < 6; ++i)
        sigaction (fatal[i], &host, &before[i]);

    // Three instances: the handler stays until the last one goes.
    for (int i = 0; i < 3; ++i)
        CrashLog::install();
    for (int i = 0; i < 2; ++i)
    {
        CrashLog::remove();
        EXPECT_TRUE (crashLogHandlesSignal (SIGSEGV)) << "removed while " << (2 - i) << " instances remain";
    }
    CrashLog::remove();
    for (int s : fatal)
    {
        struct sigaction now {};
        sigaction (s, nullptr, &now);
        EXPECT_TRUE ((now.sa_flags & SA_SIGINFO) != 0 && now.sa_sigaction == hostsInfoHandler) << "signal " << s;
        EXPECT_TRUE ((now.sa_flags & SA_RESTART) != 0) << "signal " << s;
        EXPECT_TRUE (sigismember (&now.sa_mask, SIGUSR2)) << "signal " << s;
    }

    // A removal with nothing installed changes nothing, and a handler installed over ours since stays.
    CrashLog::remove();
    EXPECT_FALSE (crashLogHandlesSignal (SIGSEGV));
    CrashLog::install();
    signal (SIGABRT, hostsPlainHandler);
    CrashLog::remove();
    struct sigaction abortAction {};
    sigaction (SIGABRT, nullptr, &abortAction);
    EXPECT_EQ (abortAction.sa_handler, hostsPlainHandler);
    EXPECT_FALSE (crashLogHandlesSignal (SIGSEGV));

    // Installing again after the last removal takes over again.
    CrashLog::install();
    EXPECT_TRUE (crashLogHandlesSignal (SIGSEGV));
    CrashLog::remove();

    for (int i = 0; i < 6; ++i)
        sigaction (fatal[i], &before[i], nullptr);
}
