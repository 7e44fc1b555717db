// Run with the counting library preloaded: loads the blocking calls' library as a host loads a plug-in, makes each
// call with counting on, then lets another thread make the same call (with what it needs before and after) while
// this thread counts. Prints one line per case: its name, the least count it must reach (0 meaning none), what the
// library counted of the call, and what it counted of any kind (heap, lock and wait calls) while only the other
// thread made calls; then the number of cases.
//
//     LD_PRELOAD=libcorvala-realtime-counting.so wait_count_probe libblocking_call_cases.so

#include "BlockingCalls.h"
#include "CountingOverlap.h"

#include <cstdio>
#include <dlfcn.h>

int main (int argc, char** argv)
{
    if (argc != 2)
        return std::fprintf (stderr, "usage: wait_count_probe CASES.so\n"), 2;

    const auto setCounting = (void (*) (int)) dlsym (RTLD_DEFAULT, "corvala_realtime_counting");
    const auto heapCalls = (long (*)()) dlsym (RTLD_DEFAULT, "corvala_realtime_heap_calls");
    const auto lockCalls = (long (*)()) dlsym (RTLD_DEFAULT, "corvala_realtime_lock_calls");
    const auto waitCalls = (long (*)()) dlsym (RTLD_DEFAULT, "corvala_realtime_wait_calls");
    if (setCounting == nullptr || heapCalls == nullptr || lockCalls == nullptr || waitCalls == nullptr)
        return std::fprintf (stderr, "error: the counting library is not in LD_PRELOAD\n"), 1;

    void* library = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    const auto findCases = library != nullptr ? (decltype (&corvala_blocking_call_cases)) dlsym (library, "corvala_blocking_call_cases")
                                              : nullptr;
    if (findCases == nullptr)
        return std::fprintf (stderr, "error: cannot load the cases from %s\n", argv[1]), 1;

    const auto allCalls = [&] { return heapCalls() + lockCalls() + waitCalls(); };
    int numCases = 0;
    const auto* cases = findCases (&numCases);
    for (int i = 0; i < numCases; ++i)
    {
        const auto& c = cases[i];
        if (c.before != nullptr)
            c.before();
        const long start = waitCalls();
        setCounting (1);
        c.call();
        setCounting (0);
        const long counted = waitCalls() - start;
        if (c.after != nullptr)
            c.after();

        // A case's set-up is shared, so the other thread's call follows this thread's rather than running beside it.
        const long before = allCalls();
        CountingOverlap::whileAnotherThreadCalls ([&] { setCounting (1); }, [] {}, [&] { setCounting (0); },
                                                  [&c] { c.callWithSetUp(); });
        const long elsewhere = allCalls() - before;
        std::printf ("case %s|%d|%ld|%ld\n", c.name, c.waits, counted, elsewhere);
    }
    std::printf ("cases: %d\n", numCases);
    return 0;
}
