// A host that loads a project's tracks in parallel: each of many threads opens an instance of its own, switches it
// on, renders, switches it off and closes it, all at the same moment. And a host that idles its editors on an
// interface thread of its own while other threads add and remove tracks, then quits. Nothing hangs, crashes or
// corrupts anything, every instance plays, and under the thread checker (a build of its own) nothing races.

#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
/** Checks the round lines of `corvala-host instances`: every instance of every round opened and played. */
void expectEveryRoundPlayed (const std::string& output, int threads, int rounds)
{
    const std::regex roundLine ("round (\\d+): instances (\\d+), failed (\\d+), silent (\\d+), not-finite (\\d+)");
    int roundsSeen = 0;
    for (auto it = std::sregex_iterator (output.begin(), output.end(), roundLine); it != std::sregex_iterator(); ++it)
    {
        const auto& m = *it;
        SCOPED_TRACE (m.str());
        ++roundsSeen;
        EXPECT_EQ (std::stoi (m[2]), threads);
        EXPECT_EQ (m[3], "0") << "an instance could not be opened";
        EXPECT_EQ (m[4], "0") << "an instance played nothing";
        EXPECT_EQ (m[5], "0");
    }
    EXPECT_EQ (roundsSeen, rounds) << output;
}

/** A call into the plug-in that has not returned after this long fails a run as hung. */
#if defined(__SANITIZE_THREAD__)
constexpr int watchdogSeconds = 600;
#else
constexpr int watchdogSeconds = 120;
#endif

/** Runs `corvala-host instances` on the built plug-in in `home` with these arguments. */
CommandResult runInstances (const std::string& home, const std::string& arguments)
{
    return runCommand (inHome (home) + "'" + hostExe + "' instances '" + pluginSo + "' " + arguments);
}
} // namespace

TEST (ParallelInstances, OpenedRenderedAndClosedOnManyThreadsAtOnce)
{
#if defined(__SANITIZE_THREAD__)
    constexpr int threads = 4, rounds = 3;
#else
    constexpr int threads = 20, rounds = 4;
#endif
    const auto home = makeHomeWithTestInstruments ("parallel");
    ASSERT_FALSE (home.empty());

    const auto run = runInstances (home, "--threads " + std::to_string (threads) + " --rounds " + std::to_string (rounds));
    ASSERT_EQ (run.exitCode, 0) << run.output;
    expectEveryRoundPlayed (run.output, threads, rounds);
}

// Two editors stay open, idled every 16 ms by the host's interface thread, while an audio thread plays their
// instances and other threads open and close instances of their own: the editor thread must never wait for a
// thread that waits for it. Then the host quits: it closes one instance with its editor still open while the
// other editor idles, and the other after closing its editor. A host that answers its call-backs on its interface
// thread hands every such call-back made on another thread to it. A call that never returns is caught by the host's
// watchdog, which ends the run with 3 and says where each thread was.
TEST (ParallelInstancesWindow, EditorsIdledOnTheirOwnThreadWhileOtherThreadsOpenAndCloseInstances)
{
    struct Layout
    {
        const char* name;
        int threads, rounds;
        bool answersOnTheInterfaceThread;
    };
#if defined(__SANITIZE_THREAD__)
    const Layout layouts[] = {
        { "one thread opening and closing", 1, 3, false },
        { "one thread, call-backs answered on the interface thread", 1, 2, true },
        { "eight threads, call-backs answered on the interface thread", 8, 1, true },
    };
#else
    const Layout layouts[] = {
        { "one thread opening and closing", 1, 8, false },
        { "one thread, call-backs answered on the interface thread", 1, 8, true },
        { "eight threads, call-backs answered on the interface thread", 8, 3, true },
    };
#endif
    const auto home = makeHomeWithTestInstruments ("parallel-editors");
    ASSERT_FALSE (home.empty());

    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (layout.name);
        const auto run = runInstances (home, "--editors 2 --threads " + std::to_string (layout.threads) + " --rounds "
                                                 + std::to_string (layout.rounds) + " --watchdog " + std::to_string (watchdogSeconds)
                                                 + (layout.answersOnTheInterfaceThread ? " --interface-answers" : ""));
        ASSERT_EQ (run.output.find ("hung:"), std::string::npos) << run.output;
        ASSERT_EQ (run.exitCode, 0) << run.output;
        expectEveryRoundPlayed (run.output, layout.threads, layout.rounds);
        EXPECT_NE (run.output.find ("editor instances: 2, all played: yes, plug-in windows left: 0"), std::string::npos)
            << run.output;

        const std::regex interfaceLine ("interface: idles (\\d+), longest idle \\d+ ms, call-backs answered here (\\d+)");
        std::smatch m;
        ASSERT_TRUE (std::regex_search (run.output, m, interfaceLine)) << run.output;
        EXPECT_GT (std::stoi (m[1]), 0) << "the editors were never idled";
        if (layout.answersOnTheInterfaceThread)
        {
            EXPECT_GT (std::stoi (m[2]), 0) << "no call-back was answered on the interface thread";
        }
    }
}

// A host may close an instance whose editor is still open, without closing the editor first, on whatever thread it
// removes the plug-in: the editor goes with its instance, on the thread that runs the editor, and the framework is
// never shut down beneath its own event loop when the last instance goes. Each layout runs the whole session (open
// the editors, play, quit) several times in one process; the one closed on the interface thread itself often enough
// that a paint left to a thread the framework starts again before the editor's window is gone would crash at least
// once (about one close in twenty), where the thread checker reports it at every close.
// Nothing hangs (the host's watchdog), nothing crashes, and no plug-in window is left inside the host's.
TEST (ParallelInstancesWindow, InstancesClosedWithTheirEditorsStillOpen)
{
    struct Layout
    {
        const char* name;
        const char* arguments;
        int editors, sessions;
    };
#if defined(__SANITIZE_THREAD__)
    constexpr int sessionsEach = 2, sessionsClosedHere = 4;
#else
    constexpr int sessionsEach = 3, sessionsClosedHere = 40;
#endif
    const Layout layouts[] = {
        { "the last instance, closed from the main thread while its editor is idled", "--quit editors-open", 1, sessionsEach },
        { "two instances closed one after the other from the main thread while idles go on",
          "--quit editors-open --interface-answers", 2, sessionsEach },
        { "closed on the interface thread between idles", "--quit editors-open-here", 1, sessionsClosedHere },
    };
    const auto home = makeHomeWithTestInstruments ("editors-open");
    ASSERT_FALSE (home.empty());

    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (layout.name);
        const auto run = runInstances (home, "--threads 0 --editors " + std::to_string (layout.editors) + " --sessions "
                                                 + std::to_string (layout.sessions) + " --watchdog "
                                                 + std::to_string (watchdogSeconds) + " " + layout.arguments);
        ASSERT_EQ (run.output.find ("hung:"), std::string::npos) << run.output;
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const std::regex sessionLine ("editor instances: (\\d+), all played: (\\w+), plug-in windows left: (\\d+)");
        int sessions = 0;
        for (auto it = std::sregex_iterator (run.output.begin(), run.output.end(), sessionLine); it != std::sregex_iterator(); ++it)
        {
            SCOPED_TRACE ((*it).str());
            ++sessions;
            EXPECT_EQ (std::stoi ((*it)[1]), layout.editors);
            EXPECT_EQ ((*it)[2], "yes");
            EXPECT_EQ ((*it)[3], "0") << "a plug-in window was left inside the host's";
        }
        EXPECT_EQ (sessions, layout.sessions) << run.output;
    }
}
