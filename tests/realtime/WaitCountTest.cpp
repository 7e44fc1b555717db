// The counter sees every call by which a thread can sleep or block, made on the counting thread, and only there;
// calls that never block are not counted.

#include "realtime/AllocationCounter.h"
#include "rtcount/BlockingCalls.h"

#include <gtest/gtest.h>
#include <optional>
#include <thread>

TEST (WaitCount, EveryBlockingCallIsCountedOnTheCountingThreadOnly)
{
    if (! AllocationCounter::countsLocksAndWaits())
        GTEST_SKIP() << "a sanitizer owns the waiting functions in this build";

    int numCases = 0;
    const auto* cases = BlockingCalls::cases (numCases);
    ASSERT_GT (numCases, 0);
    for (int i = 0; i < numCases; ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        const auto run = [&c] (bool counted) {
            if (c.before != nullptr)
                c.before();
            AllocationCounter::reset();
            {
                std::optional<AllocationCounter::ScopedCount> counting;
                if (counted)
                    counting.emplace();
                c.call();
            }
            const long waits = AllocationCounter::waits();
            if (c.after != nullptr)
                c.after();
            return waits;
        };

        const long onCountingThread = run (true);
        if (c.waits == 0)
            EXPECT_EQ (onCountingThread, 0);
        else
            EXPECT_GE (onCountingThread, c.waits);

        long elsewhere = -1;
        std::thread other ([&] { elsewhere = run (false); });
        other.join();
        EXPECT_EQ (elsewhere, 0) << "a thread that does not count";
    }
}
