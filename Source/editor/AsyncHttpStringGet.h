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

    One object serves one request, started by the constructor. Destroying it never waits long and never
    kills a thread: the transfer is cancelled and its worker leaves on its own.
*/
class AsyncHttpStringGet : private juce::Timer
{
public:
    /** Starts fetching url; onResult is called on the message thread. */
    AsyncHttpStringGet (const juce::String& url, std::function<void (const juce::String&)> onResult, int timeoutSeconds);
    ~AsyncHttpStringGet() override;

    /** The largest body accepted, in bytes. */
    static constexpr int maxBodyBytes = 256 * 1024;

private:
    void timerCallback() override;
    void deliver (const juce::String& text);

    std::function<void (const juce::String&)> onResult;
    juce::String url;
    int timeoutSeconds = 2;
    int ticks = 0;
    std::unique_ptr<ZanHttpTransfer> transfer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncHttpStringGet)
};
