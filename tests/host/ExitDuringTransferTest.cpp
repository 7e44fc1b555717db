// A host that ends while the plug-in's notification fetch is in flight: the built Corvala.so through corvala-host
// against our test server, whose feed answers late (some answers come before the host closes the plug-in, some
// while it closes, some after), stalls after ten bytes or drips for seconds, and the host ending in each of the
// three ways hosts end. Every run exits cleanly and leaves nothing behind: no temporary archive, no crash log.
// And a fetch whose worker the network library holds up past the plug-in's close and unload (a libcurl that
// waits for a host-name lookup when a transfer stops): the worker ends afterwards without harm.

#include "HostTestSupport.h"
#include "online/OnlineTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <future>
#include <poll.h>
#include <sys/stat.h>

namespace
{
namespace fs = std::filesystem;

struct EndCase
{
    const char* name;
    const char* end;    // corvala-host info's --end
};

const EndCase endCases[] = {
    { "ClosedThenTheProcessExits", "close" },   // what every plug-in scan does
    { "TheProcessExitsWithThePluginOpen", "quit" },
    { "ClosedAndUnloaded", "unload" },
};

constexpr int runsPerEnding = 24;
constexpr int runsAtOnce = 4;

/** How the feed misbehaves in run `run`: late by 0 to 0.55 s, stalled, or dripping over three seconds. */
std::string feedPrefix (int run)
{
    switch (run % 3)
    {
        case 0: return "/late/" + juce::String (0.05 * (run / 3 % 12), 2).toStdString();
        case 1: return "/stall";
        default: return "/drip/3";
    }
}

struct HostRun
{
    std::string how;
    CommandResult result;
    std::vector<std::string> leftovers;     // temporary archives and crash logs in the user data folder
};

HostRun runOnce (const std::string& serverBase, const std::string& end, int run)
{
    HostRun r;
    r.how = end + " with the feed at " + feedPrefix (run);
    const auto home = makeScratchFolder ("exit-" + end);
    const auto threadCheck = end == "quit" ? "TSAN_OPTIONS='" + threadCheckOptionsForExitWithPluginOpen() + "' " : std::string();
    // The bound only turns a hang into a failure instead of a stuck test run.
    r.result = runCommand (threadCheck + "HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/.config' TMPDIR='" + home
                           + "' CORVALA_SERVER_URL='" + serverBase + feedPrefix (run) + "' timeout -k 5 120 '" + hostExe
                           + "' info '" + pluginSo + "' --end " + end);

    std::error_code error;
    for (const auto& entry : fs::directory_iterator (fs::path (home) / ".config" / "Orvanta" / "Corvala", error))
    {
        const auto name = entry.path().filename().string();
        if (name.rfind ("TmpDataFile", 0) == 0 || name.rfind ("CrashLog", 0) == 0)
            r.leftovers.push_back (name);
    }
    fs::remove_all (home, error);
    return r;
}

class ExitDuringTransfer : public ::testing::TestWithParam<EndCase> {};
} // namespace

TEST_P (ExitDuringTransfer, EveryRunExitsCleanlyAndLeavesNothing)
{
    OnlineTest::TestServer server;
    ASSERT_TRUE (server.isRunning());
    server.serve ("feed.xml", "<Notifications><Entry ID=\"1\" Link=\"https://example.org/\">News of the day, sent slowly"
                              " enough to be in flight when the host ends.</Entry></Notifications>");
    const std::string end = GetParam().end;

    // The runs are independent processes, each with a home of its own: a few at a time.
    for (int first = 0; first < runsPerEnding; first += runsAtOnce)
    {
        std::vector<std::future<HostRun>> batch;
        for (int run = first; run < std::min (first + runsAtOnce, runsPerEnding); ++run)
            batch.push_back (std::async (std::launch::async, runOnce, server.base().toStdString(), end, run));

        for (auto& pending : batch)
        {
            const auto r = pending.get();
            EXPECT_EQ (r.result.exitCode, 0) << r.how << ":\n" << r.result.output;
            EXPECT_NE (r.result.output.find ("name: Corvala"), std::string::npos) << r.how << ":\n" << r.result.output;
            EXPECT_TRUE (r.leftovers.empty()) << r.how << " left " << r.leftovers.size() << " files, the first "
                                              << (r.leftovers.empty() ? std::string() : r.leftovers.front());
            if (end == "unload")
            {
                EXPECT_NE (r.result.output.find ("unloaded: yes"), std::string::npos) << r.how << ":\n" << r.result.output;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Host, ExitDuringTransfer, ::testing::ValuesIn (endCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

namespace
{
/** corvala-host as a child whose output is read as it comes. */
struct HostChild
{
    pid_t pid = -1;
    int output = -1;
    std::string seen;

    /** Reads what has come, waiting a moment for it; false once the output has ended. */
    bool readSome()
    {
        pollfd ready { output, POLLIN, 0 };
        if (poll (&ready, 1, 100) <= 0)
            return true;
        char buffer[4096];
        const auto got = read (output, buffer, sizeof (buffer));
        if (got > 0)
            seen.append (buffer, (size_t) got);
        return got > 0;
    }

    /** Reads until text has been seen or the output has ended; true when seen. */
    bool readUntil (const std::string& text)
    {
        TestSupport::waitUntil ([&] { return seen.find (text) != std::string::npos || ! readSome(); });
        return seen.find (text) != std::string::npos;
    }

    /** Reads to the end of the output and waits for the process; its exit status, -1 when it crashed or hung. */
    int finish()
    {
        TestSupport::waitUntil ([&] { return ! readSome(); });
        close (output);
        int status = 0;
        if (! TestSupport::waitUntil ([&] { return waitpid (pid, &status, WNOHANG) == pid; }))
        {
            kill (pid, SIGKILL);
            waitpid (pid, &status, 0);
            return -1;
        }
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }
};

HostChild startHost (const std::vector<std::pair<std::string, std::string>>& environment, const std::vector<std::string>& arguments)
{
    HostChild child;
    int pipeEnds[2];
    if (pipe (pipeEnds) != 0)
        return child;

    child.pid = fork();
    if (child.pid == 0)
    {
        dup2 (pipeEnds[1], STDOUT_FILENO);
        dup2 (pipeEnds[1], STDERR_FILENO);
        close (pipeEnds[0]);
        close (pipeEnds[1]);
        for (const auto& [name, value] : environment)
            setenv (name.c_str(), value.c_str(), 1);
        std::vector<char*> argv { const_cast<char*> (hostExe.c_str()) };
        for (const auto& a : arguments)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);
        execv (hostExe.c_str(), argv.data());
        _exit (127);
    }
    close (pipeEnds[1]);
    child.output = pipeEnds[0];
    return child;
}
} // namespace

TEST (HeldTransfer, AWorkerHeldInTheNetworkLibraryEndsAfterTheUnloadWithoutHarm)
{
    OnlineTest::TestServer server;
    ASSERT_TRUE (server.isRunning());
    server.serve ("feed.xml", "<Notifications><Entry ID=\"1\">Never finished.</Entry></Notifications>");
    const auto home = makeScratchFolder ("held-transfer");
    const auto release = home + "/release";
    ASSERT_EQ (mkfifo (release.c_str(), 0600), 0);

    // The feed stalls, so its fetch is in flight when the host closes the plug-in; the stand-in libcurl then holds
    // the fetch's worker where the library lets go of the transfer, until the test releases it.
    const char* libraryPath = std::getenv ("LD_LIBRARY_PATH");
    const auto searchPath = std::string (CORVALA_HELD_CURL_DIR) + (libraryPath != nullptr ? std::string (":") + libraryPath : "");
    auto host = startHost ({ { "HOME", home },
                             { "XDG_CONFIG_HOME", home + "/.config" },
                             { "TMPDIR", home },
                             { "CORVALA_SERVER_URL", server.base().toStdString() + "/stall" },
                             { "LD_LIBRARY_PATH", searchPath },
                             { "CORVALA_HELD_CURL_PIPE", release } },
                           { "info", pluginSo, "--end", "unload" });
    ASSERT_GT (host.pid, 0);

    // The worker is held once it opens the pipe; the host closes the plug-in and unloads its library meanwhile.
    int releaser = -1;
    EXPECT_TRUE (TestSupport::waitUntil ([&] {
        releaser = open (release.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); // only once a reader has it open
        return releaser >= 0;
    }));
    EXPECT_TRUE (host.readUntil ("unloaded: ")) << host.seen;

    // Released, the worker goes on through the plug-in's code; the host waits for it to end.
    if (releaser >= 0)
        close (releaser);
    const int exitCode = host.finish();
    EXPECT_EQ (exitCode, 0) << host.seen;
    EXPECT_NE (host.seen.find ("threads-left: 0"), std::string::npos) << host.seen;

    std::error_code error;
    fs::remove_all (home, error);
}
