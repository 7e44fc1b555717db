/*
 * Builds one transfer request and, for a web address only, starts a transfer whose ending is
 * turned into a text for deliver, while a one-second timer counts ticks as a watchdog. Any ending
 * sets answered, which is what isTransferring reads; the watchdog's timeout does not. deliver
 * neither checks nor sets a done flag, so an answer arriving after "Error TIMEOUT" still reaches
 * onResult.
 */
#include "AsyncHttpStringGet.h"
#include "ZanNotificationFeed.h"
#include "ZanWebAddress.h"

AsyncHttpStringGet::AsyncHttpStringGet (const juce::String& address,
                                        std::function<void (const juce::String&)> callback,
                                        int timeout)
    : onResult (std::move (callback)), url (address), timeoutSeconds (timeout)
{
    ZanHttpTransfer::Request request;
    request.url = url;
    // jmax keeps the connect timeout at least one second even for a zero or negative timeout; a
    // timeout of 2 gives 2000 ms.
    request.connectTimeoutMs = juce::jmax (1, timeoutSeconds) * 1000;
    request.stallTimeoutMs = giveUpMilliseconds;
    request.maxBytes = maxBodyBytes;

    // An empty address or one that is not the web starts no transfer; only the watchdog answers.
    if (ZanWebAddress::isWebAddress (url))
    {
        transfer = std::make_unique<ZanHttpTransfer> (request, [this] (const ZanHttpTransfer::Outcome& outcome) {
            using Ending = ZanHttpTransfer::Ending;
            answered = true;
            switch (outcome.ending)
            {
                case Ending::complete:   deliver (ZanNotificationFeed::textFromBytes (outcome.body.getData(), outcome.body.getSize())); break;
                case Ending::httpStatus: deliver ("Error " + juce::String (outcome.status)); break;
                case Ending::tooLarge:   deliver ("Error TOO LARGE"); break;
                case Ending::failed:     deliver ("Error INCOMPLETE"); break;
                // These endings deliver nothing: answered is set, and only the watchdog's timeout
                // reaches the caller.
                case Ending::unreachable:
                case Ending::writeFailed:
                case Ending::cancelled:  break;
            }
        });
    }

    startTimer (1000);
}

AsyncHttpStringGet::~AsyncHttpStringGet()
{
    // The timer is stopped first, so no timeout can fire while the transfer is being torn down.
    stopTimer();
    transfer.reset();
}

bool AsyncHttpStringGet::isTransferring() const noexcept
{
    return transfer != nullptr && ! answered;
}

void AsyncHttpStringGet::deliver (const juce::String& text)
{
    stopTimer();
    if (onResult != nullptr)
        onResult (text);
}

void AsyncHttpStringGet::timerCallback()
{
    // With timeoutSeconds 2, the second tick, about two seconds after construction, sends the
    // timeout; zero or less times out at the first tick.
    if (++ticks >= timeoutSeconds)
    {
        stopTimer();
        if (onResult != nullptr)
            onResult ("Error TIMEOUT");
    }
}
