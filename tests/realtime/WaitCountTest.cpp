// The counter sees every call by which a thread can sleep or block, made on the counting thread, and only there;
// calls that never block are not counted.

#include "realtime/AllocationCounter.h"
#include "rtcount/BlockingCalls.h"
#include "rtcount/CountingOverlap.h"

#include <gtest/gtest.h>
#include <optional>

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

        // The call on the counting thread, alone.
        if (c.before != nullptr)
            c.before();
        AllocationCounter::reset();
        {
            AllocationCounter::ScopedCount counting;
            c.call();
        }
        const long own = AllocationCounter::waits();
        if (c.after != nullptr)
            c.after();
        if (c.waits == 0)
            EXPECT_EQ (own, 0);
        else
            EXPECT_GE (own, c.waits);

        // The same call, with what it needs before and after, made by another thread while this one counts: the
        // count stays what this thread's own call made. A case's set-up is shared, so the two calls take turns.
        std::optional<AllocationCounter::ScopedCount> counting;
        CountingOverlap::whileAnotherThreadCalls ([&] { counting.emplace(); }, [] {}, [&] { counting.reset(); },
                                                  [&c] { c.callWithSetUp(); });
        EXPECT_EQ (AllocationCounter::waits(), own) << "calls of another thread were counted";
    }
}
