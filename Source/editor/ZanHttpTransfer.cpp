#include "ZanHttpTransfer.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <thread>

struct ZanHttpTransfer::State
{
    Request request;

    // Set and cleared on the message thread only; the worker never touches it.
    std::function<void (const Outcome&)> onDone;

    std::mutex streamMutex;
    juce::WebInputStream* stream = nullptr;     // guarded by streamMutex
    std::atomic<bool> cancelled { false };

    std::atomic<juce::int64> bytesReceived { 0 };
    std::atomic<juce::int64> totalBytes { -1 };

    mutable std::mutex endMutex;
    mutable std::condition_variable endCondition;
    bool ended = false;                         // guarded by endMutex
};

namespace
{
std::atomic<int> runningWorkers { 0 };

// A host may unload the plug-in right after closing it: the library's static objects are destroyed then, and
// this one gives a worker that is still leaving (it was cancelled, so it leaves within about a second) the time
// to get out of the library's code first.
struct WorkerDrain
{
    ~WorkerDrain()
    {
        for (int i = 0; i < 300 && runningWorkers.load() > 0; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
};
WorkerDrain workerDrain;

bool isHttpAddress (const juce::String& url)
{
    return url.startsWithIgnoreCase ("http://") || url.startsWithIgnoreCase ("https://");
}

using Ending = ZanHttpTransfer::Ending;

Ending receive (ZanHttpTransfer::State& state, ZanHttpTransfer::Outcome& outcome)
{
    const auto& request = state.request;
    if (! isHttpAddress (request.url) || request.url.containsAnyOf ("\r\n"))
        return Ending::unreachable;

    juce::WebInputStream stream (juce::URL (request.url), false);
    stream.withConnectionTimeout (request.timeoutMs).withNumRedirectsToFollow (request.maxRedirects);

    {
        const std::lock_guard<std::mutex> lock (state.streamMutex);
        if (state.cancelled.load())
            return Ending::cancelled;
        state.stream = &stream;
    }

    struct Unpublish
    {
        ZanHttpTransfer::State& s;
        ~Unpublish()
        {
            const std::lock_guard<std::mutex> lock (s.streamMutex);
            s.stream = nullptr;
        }
    } unpublish { state };

    const bool connected = stream.connect (nullptr);
    if (state.cancelled.load())
        return Ending::cancelled;

    outcome.status = stream.getStatusCode();
    if (! connected || outcome.status == 0)
        return Ending::unreachable;
    if (outcome.status != 200)
        return Ending::httpStatus;

    const auto announced = stream.getTotalLength();
    state.totalBytes.store (announced);
    if (announced > request.maxBytes)
        return Ending::tooLarge;

    // The file is created only now that the server has answered 200.
    std::unique_ptr<juce::FileOutputStream> file;
    if (request.targetFile != juce::File())
    {
        request.targetFile.deleteFile();
        file = std::make_unique<juce::FileOutputStream> (request.targetFile);
        if (! file->openedOk())
            return Ending::writeFailed;
    }

    // The framework's read waits until the whole request is filled: small reads keep the progress (and the
    // panel's stall detection) current on a slow connection.
    constexpr int chunkBytes = 4096;
    char buffer[chunkBytes];
    juce::int64 received = 0;

    for (;;)
    {
        const int n = stream.read (buffer, chunkBytes);
        if (n <= 0)
            break;

        received += n;
        state.bytesReceived.store (received);
        if (received > request.maxBytes)
            return Ending::tooLarge;

        if (file != nullptr)
        {
            if (! file->write (buffer, (size_t) n))
                return Ending::writeFailed;
        }
        else
        {
            outcome.body.append (buffer, (size_t) n);
        }
    }

    if (state.cancelled.load())
        return Ending::cancelled;
    if (stream.isError() || (announced >= 0 && received != announced))
        return Ending::failed;

    if (file != nullptr)
    {
        file->flush();
        if (file->getStatus().failed())
            return Ending::writeFailed;
    }

    return Ending::complete;
}

void work (std::shared_ptr<ZanHttpTransfer::State> state)
{
    auto outcome = std::make_shared<ZanHttpTransfer::Outcome>();
    outcome->ending = receive (*state, *outcome);

    if (outcome->ending != Ending::complete && state->request.targetFile != juce::File())
        state->request.targetFile.deleteFile();

    if (outcome->ending != Ending::cancelled && ! state->cancelled.load())
    {
        juce::MessageManager::callAsync ([state, outcome] {
            // Runs on the message thread, where the owner clears the callback when it goes away.
            if (state->onDone != nullptr && ! state->cancelled.load())
            {
                auto callback = std::move (state->onDone);
                state->onDone = nullptr;
                callback (*outcome);
            }
        });
    }

    {
        const std::lock_guard<std::mutex> lock (state->endMutex);
        state->ended = true;
    }
    state->endCondition.notify_all();
    runningWorkers.fetch_sub (1);
}
} // namespace

ZanHttpTransfer::ZanHttpTransfer (const Request& request, std::function<void (const Outcome&)> onDone)
    : state (std::make_shared<State>())
{
    state->request = request;
    state->onDone = std::move (onDone);

    runningWorkers.fetch_add (1);
    std::thread (work, state).detach();
}

ZanHttpTransfer::~ZanHttpTransfer()
{
    cancel();
    waitForEnd (100);
}

void ZanHttpTransfer::cancel()
{
    state->onDone = nullptr;
    state->cancelled.store (true);

    const std::lock_guard<std::mutex> lock (state->streamMutex);
    if (state->stream != nullptr)
        state->stream->cancel();
}

juce::int64 ZanHttpTransfer::getBytesReceived() const noexcept { return state->bytesReceived.load(); }
juce::int64 ZanHttpTransfer::getTotalBytes() const noexcept { return state->totalBytes.load(); }

bool ZanHttpTransfer::hasEnded() const noexcept
{
    const std::lock_guard<std::mutex> lock (state->endMutex);
    return state->ended;
}

bool ZanHttpTransfer::waitForEnd (int milliseconds) const
{
    std::unique_lock<std::mutex> lock (state->endMutex);
    return state->endCondition.wait_for (lock, std::chrono::milliseconds (milliseconds), [this] { return state->ended; });
}

int ZanHttpTransfer::getNumRunningWorkers() noexcept { return runningWorkers.load(); }

juce::String ZanHttpTransfer::describe (const Outcome& outcome)
{
    switch (outcome.ending)
    {
        case Ending::complete:    return "OK";
        case Ending::httpStatus:  return "Server returned Status " + juce::String (outcome.status);
        case Ending::unreachable: return "Server is unreachable";
        case Ending::failed:      return "The transfer broke off";
        case Ending::tooLarge:    return "The answer is too large";
        case Ending::writeFailed: return "The file could not be written";
        case Ending::cancelled:   return "Cancelled";
    }
    return {};
}
