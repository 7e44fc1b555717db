// The plug-in's crash log in a host that has crash handlers of its own: the log is written, then the host's
// handler runs; and once the host has closed the plug-in and unloaded it, the host's handlers are back as it
// installed them.

#include "HostTestSupport.h"

#include <gtest/gtest.h>
#include <csignal>
#include <filesystem>

namespace
{
struct CrashCase
{
    const char* crash;   // how the probe crashes: "segv" (a null write) or "abort"
    const char* style;   // the host's handlers: "info" (SA_SIGINFO), "plain" or "none" (the default actions)
    const char* when;    // "open": with the plug-in open; "unloaded": after closing it and unloading the library
    int signal;
};

struct CrashOutcome
{
    std::string output;
    std::map<std::string, std::string> values;
    int status = -1; // the shell's view: the exit code, or 128 + the signal the probe died of
    bool logWritten = false;
    std::string logLastLine;
};

CrashOutcome crashThroughProbe (const CrashCase& c)
{
    const auto home = makeScratchFolder ("crash-chain");
    const auto log = home + "/.config/Orvanta/Corvala/CrashLog.txt";
    const auto result = runCommand ("HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/.config' TMPDIR='" + home
                                    + "' CORVALA_SERVER_URL= '" CORVALA_CRASH_CHAIN_PROBE "' '" + pluginSo + "' '" + log
                                    + "' " + c.crash + " " + c.style + " " + c.when + "; echo \"probe-status: $?\"");
    CrashOutcome o;
    o.output = result.output;
    o.values = parseKeyValues (result.output);
    if (o.values.count ("probe-status") != 0)
        o.status = std::stoi (o.values.at ("probe-status"));

    o.logWritten = std::filesystem::exists (log);
    if (o.logWritten)
    {
        const auto text = readBytes (log);
        o.logLastLine = text.substr (text.rfind ('\n') + 1);
    }
    std::filesystem::remove_all (home);
    return o;
}
} // namespace

TEST (CrashHandlerChain, TheHostsHandlerRunsAfterTheLogAndIsBackAfterAnUnload)
{
    constexpr int hostHandlerExit = 42;
    for (const auto& c : { CrashCase { "segv", "info", "open", SIGSEGV },
                           CrashCase { "abort", "plain", "open", SIGABRT },
                           CrashCase { "segv", "plain", "unloaded", SIGSEGV },
                           CrashCase { "abort", "info", "unloaded", SIGABRT } })
    {
        SCOPED_TRACE (std::string (c.crash) + " " + c.style + " " + c.when);
        const auto o = crashThroughProbe (c);
        ASSERT_EQ (o.status, hostHandlerExit) << "the host's own handler did not end the process:\n" << o.output;
        ASSERT_EQ (o.values.count ("host-handler"), 1u) << o.output;
        EXPECT_EQ (o.values.at ("host-handler"), std::to_string (c.signal));
        EXPECT_EQ (o.values.at ("host-handler-style"), c.style);
        if (std::string (c.style) == "info")
        {
            EXPECT_EQ (o.values.at ("host-handler-info"), "yes") << "the host's handler lost the signal's details";
        }

        if (std::string (c.when) == "open")
        {
            EXPECT_EQ (o.values.at ("log-before-host-handler"), "yes");
            ASSERT_TRUE (o.logWritten);
            EXPECT_EQ (o.logLastLine, std::to_string (c.signal));
        }
        else
        {
            EXPECT_EQ (o.values.at ("unloaded"), "yes") << o.output;
            EXPECT_EQ (o.values.at ("handlers-as-installed"), "yes") << o.output;
            EXPECT_FALSE (o.logWritten) << "the unloaded plug-in still wrote a log";
        }
    }
}

TEST (CrashHandlerChain, AHostWithoutHandlersDiesOfTheSignal)
{
    for (const auto& c : { CrashCase { "segv", "none", "open", SIGSEGV },
                           CrashCase { "abort", "none", "open", SIGABRT },
                           CrashCase { "segv", "none", "unloaded", SIGSEGV } })
    {
        SCOPED_TRACE (std::string (c.crash) + " " + c.when);
        const auto o = crashThroughProbe (c);
        EXPECT_EQ (o.status, 128 + c.signal) << o.output;
        EXPECT_EQ (o.values.count ("host-handler"), 0u) << o.output;
        if (std::string (c.when) == "open")
        {
            ASSERT_TRUE (o.logWritten);
            EXPECT_EQ (o.logLastLine, std::to_string (c.signal));
        }
        else
        {
            EXPECT_EQ (o.values.at ("handlers-as-installed"), "yes") << o.output;
            EXPECT_FALSE (o.logWritten);
        }
    }
}
