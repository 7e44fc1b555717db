#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace TestSupport
{
    /** True when the tests run under CI (CI set, as `.ci/run` sets it): there everything a test needs is
        installed, so a test that cannot find it has found a fault in the set-up. */
    inline bool runningUnderCi()
    {
        const char* ci = std::getenv ("CI");
        return ci != nullptr && *ci != 0 && std::strcmp (ci, "0") != 0 && std::strcmp (ci, "false") != 0;
    }
}

/** Ends the current test when `condition` does not hold because something it needs is missing (`what` says what):
    under CI it fails, so that a run cannot pass by not testing; on a developer machine it is skipped with that
    message. */
#define CORVALA_REQUIRE_OR_SKIP(condition, what) \
    switch (0) case 0: default: \
        if (condition) {} \
        else if (TestSupport::runningUnderCi()) GTEST_FAIL() << "missing under CI: " << (what); \
        else GTEST_SKIP() << (what)
