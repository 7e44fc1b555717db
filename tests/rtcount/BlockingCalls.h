#pragma once

/** The calls by which a thread can sleep or block, each made so that it returns at once, and a few that never
    block: the cases that show a wait counter sees every one of them, and only them. */
namespace BlockingCalls
{
struct Case
{
    const char* name;
    int waits;              // the least a counter must count for the call; 0: it must count none
    void (*before)();       // run uncounted before the call, when not null
    void (*call)();         // the call to count
    void (*after)();        // run uncounted after the call, when not null

    /** The call with what it needs before and after, as another thread makes it while one counts. */
    void callWithSetUp() const
    {
        if (before != nullptr)
            before();
        call();
        if (after != nullptr)
            after();
    }
};

/** The cases; count receives how many there are. */
const Case* cases (int& count) noexcept;
} // namespace BlockingCalls

/** The same cases, for a program that loads the library built from them as a plug-in is loaded. */
extern "C" __attribute__ ((visibility ("default"))) const BlockingCalls::Case* corvala_blocking_call_cases (int* count);
