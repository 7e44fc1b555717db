#include "ZanHttpTransfer.h"

#include "ZanCurlLibrary.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cxxabi.h>
#include <type_traits>

// This library's handle, which the toolchain gives every shared library: exit handlers registered with it run when
// the library is unloaded, or at the process's exit if it never is.
extern "C" __attribute__ ((visibility ("hidden"))) void* __dso_handle;

struct ZanHttpTransfer::State
{
    Request request;

    // Set and cleared on the message thread only; the worker never touches it.
    std::function<void (Outcome&)> onDone;

    // Guards `cancelled`, `multi` and the worker's decision to post its outcome: once `cancel` has returned, no
    // outcome is posted and no wake-up can reach a handle that is gone.
    std::mutex mutex;
    bool cancelled = false;
    CURLM* multi = nullptr;
    std::atomic<bool> stopping { false }; // `cancelled`, for the worker's checks between network steps

    std::atomic<juce::int64> bytesReceived { 0 };
    std::atomic<juce::int64> totalBytes { -1 };

    mutable std::mutex endMutex;
    mutable std::condition_variable endCondition;
    bool ended = false;                         // guarded by endMutex

    // Links of the list of running workers, guarded by its lock.
    State* nextRunning = nullptr;
    State* previousRunning = nullptr;
};

namespace
{
using State = ZanHttpTransfer::State;
using Ending = ZanHttpTransfer::Ending;

// How long the network wait may last before the worker checks for a stall; a cancel wakes it at once.
constexpr int pollMilliseconds = 200;

// How long an owner, or the process's end, waits for a woken worker to leave. It takes moments; the bound only
// keeps a host from hanging on a worker held up inside the system.
constexpr int maxLeaveMilliseconds = 2000;

//==============================================================================
// The running workers, so that the process's end can stop them. Plain data whose destructors do nothing: it must
// still work while the process's static objects are being destroyed around it.
static_assert (std::is_trivially_destructible_v<std::mutex>);
std::mutex runningLock;
State* firstRunning = nullptr;
std::atomic<int> runningWorkers { 0 };
std::atomic<bool> stopAtExitRegistered { false };

// Set once the process is ending: outcomes are no longer handed to their owners, whose message thread may still be
// running while the process's static objects are destroyed. A delivery under way is waited for.
std::atomic<bool> processEnding { false };
std::atomic<int> deliveriesUnderway { 0 };

void addRunning (State& state)
{
    const std::lock_guard<std::mutex> lock (runningLock);
    state.nextRunning = firstRunning;
    if (firstRunning != nullptr)
        firstRunning->previousRunning = &state;
    firstRunning = &state;
    runningWorkers.fetch_add (1);
}

void removeRunning (State& state)
{
    const std::lock_guard<std::mutex> lock (runningLock);
    if (state.previousRunning != nullptr)
        state.previousRunning->nextRunning = state.nextRunning;
    else
        firstRunning = state.nextRunning;
    if (state.nextRunning != nullptr)
        state.nextRunning->previousRunning = state.previousRunning;
    state.nextRunning = state.previousRunning = nullptr;
    runningWorkers.fetch_sub (1);
}

/** Marks the transfer cancelled and wakes its worker if it waits on the network. Any thread. */
void stop (State& state)
{
    const std::lock_guard<std::mutex> lock (state.mutex);
    state.cancelled = true;
    state.stopping.store (true);
    if (state.multi != nullptr)
        ZanCurlLibrary::get()->multi_wakeup (state.multi); // the library is open: the handle came from it
}

bool waitUntilNoneBusy (int milliseconds)
{
    const auto busy = [] { return runningWorkers.load() > 0 || deliveriesUnderway.load() > 0; };
    for (int waited = 0; busy() && waited < milliseconds; waited += 5)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    return ! busy();
}

// A host may end its process, or unload the library, while transfers are still owned (it never closed the
// plug-in): they are stopped and waited for here, and outcomes not yet delivered are dropped. Registered for this
// library, it runs when the library is unloaded or at the process's exit, whichever comes first; registered only
// once the network library has been initialised, it runs before that library's own clean-up at exit (exit
// handlers run in reverse order).
void stopAllAtExit (void*)
{
    processEnding.store (true);
    {
        const std::lock_guard<std::mutex> lock (runningLock);
        for (auto* state = firstRunning; state != nullptr; state = state->nextRunning)
            stop (*state);
    }
    waitUntilNoneBusy (maxLeaveMilliseconds);
}

//==============================================================================
bool isHttpAddress (const juce::String& url)
{
    return url.startsWithIgnoreCase ("http://") || url.startsWithIgnoreCase ("https://");
}

/** What the worker keeps while curl hands it the body. */
struct Receiver
{
    State& state;
    ZanHttpTransfer::Outcome& outcome;
    const ZanCurlLibrary& curl;
    CURL* easy = nullptr;
    bool bodyStarted = false;
    bool tooLarge = false;
    bool writeFailed = false;
    juce::int64 announced = -1;
    juce::int64 received = 0;
    std::chrono::steady_clock::time_point lastProgress = std::chrono::steady_clock::now();
};

/** Called once the answer's body begins (or, for an empty body, once the transfer is over): checks the status
    and the announced size, and creates the target file now that the server has answered 200. */
bool startBody (Receiver& r)
{
    r.bodyStarted = true;

    long status = 0;
    r.curl.easy_getinfo (r.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200)
        return false; // a refusal: its body is not wanted, the status tells the owner

    curl_off_t length = -1;
    if (r.curl.easy_getinfo (r.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        r.announced = (juce::int64) length;
    r.state.totalBytes.store (r.announced);
    if (r.announced > r.state.request.maxBytes)
    {
        r.tooLarge = true;
        return false;
    }

    if (r.state.request.targetFile != juce::File())
    {
        r.outcome.file = ZanLockedFile::create (r.state.request.targetFile);
        if (r.outcome.file == nullptr)
        {
            r.writeFailed = true;
            return false;
        }
    }
    return true;
}

/** curl's write function: every byte counts as progress the moment it arrives. Returning less than it was given
    ends the transfer. */
size_t receiveBody (char* data, size_t size, size_t count, void* context)
{
    auto& r = *static_cast<Receiver*> (context);
    const auto numBytes = size * count;
    if (r.state.stopping.load() || (! r.bodyStarted && ! startBody (r)))
        return 0;

    r.received += (juce::int64) numBytes;
    r.state.bytesReceived.store (r.received);
    r.lastProgress = std::chrono::steady_clock::now();
    if (r.received > r.state.request.maxBytes)
    {
        r.tooLarge = true;
        return 0;
    }

    if (r.outcome.file != nullptr)
    {
        if (! r.outcome.file->write (data, numBytes))
        {
            r.writeFailed = true;
            return 0;
        }
    }
    else
    {
        r.outcome.body.append (data, numBytes);
    }
    return numBytes;
}

/** Only web addresses, also after a redirect. */
void allowOnlyTheWeb (const ZanCurlLibrary& curl, CURL* easy)
{
    if (curl.easy_setopt (easy, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK)
        curl.easy_setopt (easy, CURLOPT_PROTOCOLS, (long) (CURLPROTO_HTTP | CURLPROTO_HTTPS));
    if (curl.easy_setopt (easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") != CURLE_OK)
        curl.easy_setopt (easy, CURLOPT_REDIR_PROTOCOLS, (long) (CURLPROTO_HTTP | CURLPROTO_HTTPS));
}

Ending receive (State& state, ZanHttpTransfer::Outcome& outcome)
{
    const auto& request = state.request;
    if (! isHttpAddress (request.url) || request.url.containsAnyOf ("\r\n"))
        return Ending::unreachable;

    const auto* library = ZanCurlLibrary::get();
    if (library == nullptr)
        return Ending::unreachable;
    const auto& curl = *library;
    if (! stopAtExitRegistered.exchange (true))
        __cxxabiv1::__cxa_atexit (stopAllAtExit, nullptr, &__dso_handle);

    CURLM* multi = curl.multi_init();
    CURL* easy = curl.easy_init();
    struct Handles
    {
        State& s;
        const ZanCurlLibrary& c;
        CURLM* m;
        CURL* e;
        ~Handles()
        {
            {
                const std::lock_guard<std::mutex> lock (s.mutex);
                s.multi = nullptr;
            }
            if (m != nullptr && e != nullptr)
                c.multi_remove_handle (m, e);
            if (e != nullptr)
                c.easy_cleanup (e);
            if (m != nullptr)
                c.multi_cleanup (m);
        }
    } handles { state, curl, multi, easy };
    if (multi == nullptr || easy == nullptr)
        return Ending::unreachable;

    Receiver receiver { state, outcome, curl };
    receiver.easy = easy;

    const auto address = request.url.toStdString();
    curl.easy_setopt (easy, CURLOPT_URL, address.c_str());
    curl.easy_setopt (easy, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt (easy, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
    curl.easy_setopt (easy, CURLOPT_MAXREDIRS, (long) request.maxRedirects);
    curl.easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, (long) juce::jmax (1, request.connectTimeoutMs));
    curl.easy_setopt (easy, CURLOPT_WRITEFUNCTION, receiveBody);
    curl.easy_setopt (easy, CURLOPT_WRITEDATA, &receiver);
    // A cancelled transfer does not wait for a host name lookup to finish (libraries that know the option).
    curl.easy_setopt (easy, CURLOPT_QUICK_EXIT, 1L);
    allowOnlyTheWeb (curl, easy);

    if (curl.multi_add_handle (multi, easy) != CURLM_OK)
        return Ending::unreachable;
    {
        const std::lock_guard<std::mutex> lock (state.mutex);
        if (state.cancelled)
            return Ending::cancelled;
        state.multi = multi;
    }

    bool stalled = false;
    int running = 1;
    while (running > 0)
    {
        if (curl.multi_perform (multi, &running) != CURLM_OK || running == 0 || state.stopping.load())
            break;

        const auto idle = std::chrono::steady_clock::now() - receiver.lastProgress;
        if (request.stallTimeoutMs > 0 && idle > std::chrono::milliseconds (request.stallTimeoutMs))
        {
            stalled = true;
            break;
        }
        curl.multi_poll (multi, nullptr, 0, pollMilliseconds, nullptr);
    }

    CURLcode result = CURLE_OK;
    int queued = 0;
    while (auto* message = curl.multi_info_read (multi, &queued))
        if (message->msg == CURLMSG_DONE)
            result = message->data.result;

    long status = 0;
    curl.easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &status);
    outcome.status = (int) status;

    if (state.stopping.load())
        return Ending::cancelled;
    if (receiver.writeFailed)
        return Ending::writeFailed;
    if (receiver.tooLarge)
        return Ending::tooLarge;
    if (status == 0)
        return Ending::unreachable;
    if (status != 200)
        return Ending::httpStatus;
    if (stalled || running > 0 || result != CURLE_OK)
        return Ending::failed;
    if (! receiver.bodyStarted && ! startBody (receiver)) // an empty body
        return receiver.writeFailed ? Ending::writeFailed : Ending::tooLarge;
    if (receiver.announced >= 0 && receiver.received != receiver.announced)
        return Ending::failed;
    return Ending::complete;
}

void deliver (const std::shared_ptr<State>& state, const std::shared_ptr<ZanHttpTransfer::Outcome>& outcome)
{
    // Counted before the process's end is looked at, so that the end either sees this delivery and waits for it,
    // or this delivery sees the end and hands nothing over.
    deliveriesUnderway.fetch_add (1);

    // On the message thread, where the owner clears the callback when it goes away.
    if (state->onDone != nullptr && ! state->stopping.load() && ! processEnding.load())
    {
        auto callback = std::move (state->onDone);
        state->onDone = nullptr;
        callback (*outcome);
    }
    if (outcome->file != nullptr) // nobody took the file: it is of no use
        outcome->file->remove();
    deliveriesUnderway.fetch_sub (1);
}

void work (std::shared_ptr<State> state)
{
    auto outcome = std::make_shared<ZanHttpTransfer::Outcome>();
    outcome->ending = receive (*state, *outcome);

    if (outcome->ending != Ending::complete && state->request.targetFile != juce::File())
    {
        // Whatever was written, and an older file in the way, goes; a file of ours is deleted while still locked.
        if (outcome->file != nullptr)
            outcome->file->remove();
        else
            state->request.targetFile.deleteFile();
        outcome->file.reset();
    }

    {
        const std::lock_guard<std::mutex> lock (state->mutex);
        if (! state->cancelled && outcome->ending != Ending::cancelled)
            juce::MessageManager::callAsync ([state, outcome] { deliver (state, outcome); });
    }

    {
        const std::lock_guard<std::mutex> lock (state->endMutex);
        state->ended = true;
    }
    state->endCondition.notify_all();
    removeRunning (*state);
}
} // namespace

ZanHttpTransfer::ZanHttpTransfer (const Request& request, std::function<void (Outcome&)> onDone)
    : state (std::make_shared<State>())
{
    state->request = request;
    state->onDone = std::move (onDone);

    addRunning (*state);
    worker = std::thread (work, state);
}

ZanHttpTransfer::~ZanHttpTransfer()
{
    cancel();
    if (waitForEnd (maxLeaveMilliseconds))
        worker.join();
    else
        worker.detach(); // held up inside the system: it still owns its state and leaves on its own
}

void ZanHttpTransfer::cancel()
{
    state->onDone = nullptr;
    stop (*state);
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
