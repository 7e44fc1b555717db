#pragma once

#include "ZanHttpTransfer.h"

#include <juce_events/juce_events.h>
#include <functional>
#include <memory>

/**
    Fetches one text document over HTTP or HTTPS in the background and hands the answer, or an error text
    beginning with "Error", to `onResult` on the message thread.

    The answers: the whole body for status 200; "Error " + the status for any other status; "Error TOO LARGE"
    for a body above the limit; "Error INCOMPLETE" for a body that broke off; "Error TIMEOUT" from the
    watchdog once `timeoutSeconds` ticks of one second have passed without an answer (a bad address or no
    connection gives only that). A worker that answers after the watchdog still delivers its answer.

    The watchdog is what a caller sees of time: the transport itself allows `timeoutSeconds` for making the
    connection and then waits for the answer however late it comes (a connection that brings nothing for a minute
    is let go), so a late answer is still delivered after "Error TIMEOUT".

    One object serves one request, started by the constructor. Destroying it cancels the transfer and returns
    once its worker has left, which takes moments (a worker held up inside the network library is left to end on
    its own, see ZanHttpTransfer); no thread is ever killed.
*/
class AsyncHttpStringGet : private juce::Timer
{
public:
    /** Starts fetching url; onResult is called on the message thread. */
    AsyncHttpStringGet (const juce::String& url, std::function<void (const juce::String&)> onResult, int timeoutSeconds);
    ~AsyncHttpStringGet() override;

    /** True until the transfer has handed over how it ended (its answer, or nothing when there was no
        connection); the watchdog's "Error TIMEOUT" does not end it. */
    bool isTransferring() const noexcept;

    /** The largest body accepted, in bytes. */
    static constexpr int maxBodyBytes = 256 * 1024;

    /** A connection that brings no byte for this long is let go; well beyond any answer worth waiting for. */
    static constexpr int giveUpMilliseconds = 60 * 1000;

private:
    void timerCallback() override;
    void deliver (const juce::String& text);

    std::function<void (const juce::String&)> onResult;
    juce::String url;
    int timeoutSeconds = 2;
    int ticks = 0;
    bool answered = false;
    std::unique_ptr<ZanHttpTransfer> transfer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncHttpStringGet)
};
