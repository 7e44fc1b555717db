// A host that loads a project's tracks in parallel: each of many threads opens an instance of its own, switches it
// on, renders, switches it off and closes it, all at the same moment. Nothing crashes or corrupts anything, every
// instance plays, and under the thread checker (a build of its own) nothing races.

#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <regex>

TEST (ParallelInstances, OpenedRenderedAndClosedOnManyThreadsAtOnce)
{
#if defined(__SANITIZE_THREAD__)
    constexpr int threads = 4, rounds = 3;
#else
    constexpr int threads = 20, rounds = 4;
#endif
    const auto home = makeHomeWithTestInstruments ("parallel");
    ASSERT_FALSE (home.empty());

    const auto run = runCommand (inHome (home) + "'" + hostExe + "' instances '" + pluginSo + "' --threads " + std::to_string (threads)
                                 + " --rounds " + std::to_string (rounds));
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const std::regex roundLine ("round (\\d+): instances (\\d+), failed (\\d+), silent (\\d+), not-finite (\\d+)");
    int roundsSeen = 0;
    for (auto it = std::sregex_iterator (run.output.begin(), run.output.end(), roundLine); it != std::sregex_iterator(); ++it)
    {
        const auto& m = *it;
        SCOPED_TRACE (m.str());
        ++roundsSeen;
        EXPECT_EQ (std::stoi (m[2]), threads);
        EXPECT_EQ (m[3], "0") << "an instance could not be opened";
        EXPECT_EQ (m[4], "0") << "an instance played nothing";
        EXPECT_EQ (m[5], "0");
    }
    EXPECT_EQ (roundsSeen, rounds) << run.output;
}
