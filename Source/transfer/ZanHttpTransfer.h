#pragma once

#include "ZanLockedFile.h"

#include <juce_core/juce_core.h>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct ZanCurlLibrary;

/**
    One HTTP GET on a worker thread of its own, into memory or into a file, through libcurl opened at run time.

    `cancel` stops the transfer at once (the worker's wait on the network is woken, never the thread killed), and
    destroying the object cancels and then waits for the worker to leave, which it does within moments. A process
    that ends while transfers are still owned (a host that quits with the plug-in open) stops and waits for them
    on its way out, before the network library's own clean-up runs; a worker still opening and initialising the
    library is let finish that first, and none starts it afterwards. The outcome is handed to the message thread
    only while the owner still wants it.

    A worker can be held up inside the network library (one older than 7.87 waits, when a transfer stops, for a
    host-name lookup still under way, as long as the system's resolver takes). The owner waits for it only so
    long, then leaves it to end on its own: such a worker owns everything it still uses, has let go of its file
    before it lets go of the connection, and keeps this plug-in's code loaded, so that a host unloading the
    plug-in meanwhile does not pull the code from under it.

    The body is refused above a size limit; a file is only created once the server has answered 200, it is held
    locked while this instance writes and reads it (ZanLockedFile), and a transfer that fails for any reason
    deletes what it wrote. Progress counts every byte as it arrives. Only web addresses are fetched, and redirects
    are followed only to http or https, to https alone from an https address.
*/
class ZanHttpTransfer
{
public:
    /** What to fetch and how. */
    struct Request
    {
        juce::String url;                       ///< http or https address
        int connectTimeoutMs = 2000;            ///< how long making the connection may take
        int stallTimeoutMs = 0;                 ///< gives up when no byte arrives for this long; 0: never
        int maxRedirects = 5;                   ///< redirects followed
        juce::int64 maxBytes = 256 * 1024;      ///< the largest body accepted
        juce::File targetFile;                  ///< where the body goes; none: kept in memory
        const ZanCurlLibrary* library = nullptr; ///< the network library's functions; null: libcurl itself
    };

    /** How a transfer ended. */
    enum class Ending
    {
        complete,       ///< status 200 and the whole body
        httpStatus,     ///< the server answered with another status (a refused redirect ends so too)
        unreachable,    ///< not started (no network library, an address that is not http or https, or a library
                        ///< that cannot be held to them), no connection, or no answer
        failed,         ///< the connection broke or stalled, or the body was shorter than announced
        tooLarge,       ///< the body is larger than allowed
        writeFailed,    ///< the target file could not be written
        cancelled       ///< stopped by its owner
    };

    /** The outcome of a transfer. */
    struct Outcome
    {
        Ending ending = Ending::cancelled;      ///< how it ended
        int status = 0;                         ///< the HTTP status, 0 when there was no answer
        juce::MemoryBlock body;                 ///< the body, for transfers into memory
        std::unique_ptr<ZanLockedFile> file;    ///< the written file, still locked, for complete transfers into a file
    };

    /** Starts the transfer at once; onDone is called once on the message thread unless the transfer is
        cancelled or this object is destroyed first. It may take the outcome's file. */
    ZanHttpTransfer (const Request& request, std::function<void (Outcome&)> onDone);

    /** Cancels the transfer and waits for its worker to leave (see the class comment for one that does not). */
    ~ZanHttpTransfer();

    /** Stops the transfer; no outcome is delivered afterwards. Message thread. */
    void cancel();

    /** Bytes received so far and the announced total (-1 when unknown); any thread. */
    juce::int64 getBytesReceived() const noexcept;
    juce::int64 getTotalBytes() const noexcept;

    /** A short text for an ending, for messages shown to the user. */
    static juce::String describe (const Outcome& outcome);

    /** Number of transfer workers still running in this process, those left to end on their own included. */
    static int getNumRunningWorkers() noexcept;

    /** What the worker shares with its owner; defined with the worker. */
    struct State;

private:
    std::shared_ptr<State> state; // shared with the worker, which may outlive a wait that gave up
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanHttpTransfer)
};
