#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

/**
    One HTTP GET on a worker thread of its own, into memory or into a file.

    The worker owns everything it uses through a shared state block, so the object that started it may go away
    at any time: `cancel` stops the transfer inside the network library (the connection is closed, never the
    thread killed), and the worker then leaves on its own. The outcome is handed to the message thread only while
    the owner still wants it.

    The body is refused above a size limit; a file is only created once the server has answered 200, and a
    transfer that fails for any reason deletes what it wrote.
*/
class ZanHttpTransfer
{
public:
    /** What to fetch and how. */
    struct Request
    {
        juce::String url;                       ///< http or https address
        int timeoutMs = 2000;                   ///< connection time-out; also how long the data may stall
        int maxRedirects = 5;                   ///< redirects followed
        juce::int64 maxBytes = 256 * 1024;      ///< the largest body accepted
        juce::File targetFile;                  ///< where the body goes; none: kept in memory
    };

    /** How a transfer ended. */
    enum class Ending
    {
        complete,       ///< status 200 and the whole body
        httpStatus,     ///< the server answered with another status
        unreachable,    ///< no connection, or the address is not http or https
        failed,         ///< the connection broke or stalled, or the body was shorter than announced
        tooLarge,       ///< the body is larger than allowed
        writeFailed,    ///< the target file could not be written
        cancelled       ///< stopped by its owner
    };

    /** The outcome of a transfer. */
    struct Outcome
    {
        Ending ending = Ending::cancelled;  ///< how it ended
        int status = 0;                     ///< the HTTP status, 0 when there was no answer
        juce::MemoryBlock body;             ///< the body, for transfers into memory
    };

    /** Starts the transfer at once; onDone is called once on the message thread unless the transfer is
        cancelled or this object is destroyed first. */
    ZanHttpTransfer (const Request& request, std::function<void (const Outcome&)> onDone);

    /** Cancels the transfer and waits at most a short moment for the worker; never blocks for long. */
    ~ZanHttpTransfer();

    /** Stops the transfer; no outcome is delivered afterwards. Message thread. */
    void cancel();

    /** Bytes received so far and the announced total (-1 when unknown); any thread. */
    juce::int64 getBytesReceived() const noexcept;
    juce::int64 getTotalBytes() const noexcept;

    /** True once the worker has ended. */
    bool hasEnded() const noexcept;

    /** Waits until the worker has ended or the time is up; true when it has ended. */
    bool waitForEnd (int milliseconds) const;

    /** A short text for an ending, for messages shown to the user. */
    static juce::String describe (const Outcome& outcome);

    /** Number of transfer workers still running in this process. */
    static int getNumRunningWorkers() noexcept;

    struct State;

private:
    std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanHttpTransfer)
};
