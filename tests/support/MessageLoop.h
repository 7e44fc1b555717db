#pragma once

// Waiting for what a test needs, on the message thread or off it, without depending on the machine's speed: a wait
// ends as soon as its condition holds, and its bound only keeps a broken run from hanging.

#include <juce_events/juce_events.h>

namespace TestSupport
{
    /** The most any test waits for something it needs to happen. A machine with every core busy may take many
        times longer than an idle one; nothing correct comes near this. */
    inline constexpr int patientWaitMs = 60000;

    /** Runs the message loop for `milliseconds`. Even the shortest call delivers every message already posted;
        what a timer or another thread posts later may come after it returns. */
    inline void pump (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** Calls `step` until `done` holds or `timeoutMs` have passed; returns whether it holds. */
    template <typename Predicate, typename Step>
    bool untilOrTimeout (Predicate done, int timeoutMs, Step step)
    {
        const auto start = juce::Time::getMillisecondCounter();
        while (! done())
        {
            if (juce::Time::getMillisecondCounter() - start >= (juce::uint32) timeoutMs)
                return done();
            step();
        }
        return true;
    }

    /** Runs the message loop until `done` holds or `timeoutMs` have passed; returns whether it holds. */
    template <typename Predicate>
    bool pumpUntil (Predicate done, int timeoutMs = patientWaitMs)
    {
        return untilOrTimeout (done, timeoutMs, [] { pump (10); });
    }

    /** Waits, without the message loop, until `done` holds or `timeoutMs` have passed; returns whether it holds.
        For what other threads do (a loader, a child process). */
    template <typename Predicate>
    bool waitUntil (Predicate done, int timeoutMs = patientWaitMs)
    {
        return untilOrTimeout (done, timeoutMs, [] { juce::Thread::sleep (5); });
    }
} // namespace TestSupport
