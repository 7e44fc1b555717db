// A host that ends while the plug-in's notification fetch is in flight: the built Corvala.so through corvala-host
// against our test server, whose feed answers late (some answers come before the host closes the plug-in, some
// while it closes, some after), stalls after ten bytes or drips for seconds, and the host ending in each of the
// three ways hosts end. Every run exits cleanly and leaves nothing behind: no temporary archive, no crash log.

#include "HostTestSupport.h"
#include "online/OnlineTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

namespace
{
namespace fs = std::filesystem;

const std::string hostExe = CORVALA_HOST_EXE;
const std::string pluginSo = CORVALA_PLUGIN_SO;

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
