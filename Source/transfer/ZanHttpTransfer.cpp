#include "ZanHttpTransfer.h"

#include "ZanCurlLibrary.h"
#include "ZanWebAddress.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <dlfcn.h>
#include <type_traits>

struct ZanHttpTransfer::State
{
    Request request;
    const ZanCurlLibrary* curl = nullptr;   // set by the worker before it makes a handle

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

    std::mutex endMutex;
    std::condition_variable endCondition;
    bool ended = false;                         // guarded by endMutex

    // Links of the list of running workers, guarded by its lock.
    State* nextRunning = nullptr;
    State* previousRunning = nullptr;
};

namespace
{
using State = ZanHttpTransfer::State;
using Ending = ZanHttpTransfer::Ending;
using Outcome = ZanHttpTransfer::Outcome;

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
        state.curl->multi_wakeup (state.multi);
}

bool waitUntilNoneBusy (int milliseconds)
{
    const auto busy = [] { return runningWorkers.load() > 0 || deliveriesUnderway.load() > 0; };
    for (int waited = 0; busy() && waited < milliseconds; waited += 5)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    return ! busy();
}

bool waitForEnd (State& state, int milliseconds)
{
    std::unique_lock<std::mutex> lock (state.endMutex);
    return state.endCondition.wait_for (lock, std::chrono::milliseconds (milliseconds), [&state] { return state.ended; });
}

// A host may end its process, or unload the library, while transfers are still owned (it never closed the
// plug-in): they are stopped and waited for here, and outcomes not yet delivered are dropped. A worker left to end
// on its own has kept this library loaded, so here the library is being unloaded only when none is left.
void stopAllTransfers()
{
    processEnding.store (true);
    {
        const std::lock_guard<std::mutex> lock (runningLock);
        for (auto* state = firstRunning; state != nullptr; state = state->nextRunning)
            stop (*state);
    }
    waitUntilNoneBusy (maxLeaveMilliseconds);
}

/** Keeps the library that holds this code loaded until the process ends, whoever unloads it: a worker left to end
    on its own still runs here. Once is enough; in a program built with this code inside, there is nothing to do. */
void keepThisCodeLoaded()
{
    static std::once_flag once;
    std::call_once (once, [] {
        Dl_info where {};
        if (::dladdr (reinterpret_cast<void*> (&keepThisCodeLoaded), &where) != 0 && where.dli_fname != nullptr)
            ::dlopen (where.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE); // never closed
    });
}

//==============================================================================
/** What the worker keeps while curl hands it the body. */
struct Receiver
{
    State& state;
    Outcome& outcome;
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

//==============================================================================
/** The network library's two handles for one transfer. Letting go of them is where a library older than 7.87
    waits for a host-name lookup still under way. */
class Connection
{
public:
    explicit Connection (State& s) : state (s), curl (*s.curl), multi (curl.multi_init()), easy (curl.easy_init()) {}

    ~Connection()
    {
        {
            const std::lock_guard<std::mutex> lock (state.mutex);
            state.multi = nullptr; // from here on no wake-up reaches the handle
        }
        if (multi != nullptr && easy != nullptr)
            curl.multi_remove_handle (multi, easy);
        if (easy != nullptr)
            curl.easy_cleanup (easy);
        if (multi != nullptr)
            curl.multi_cleanup (multi);
    }

    bool isOpen() const noexcept { return multi != nullptr && easy != nullptr; }

    /** Hands the configured transfer to the library and lets `stop` wake it; false when the library refuses it or
        the transfer was cancelled meanwhile. */
    bool start()
    {
        if (curl.multi_add_handle (multi, easy) != CURLM_OK)
            return false;
        const std::lock_guard<std::mutex> lock (state.mutex);
        if (state.cancelled)
            return false;
        state.multi = multi;
        return true;
    }

    State& state;
    const ZanCurlLibrary& curl;
    CURLM* const multi;
    CURL* const easy;

    JUCE_DECLARE_NON_COPYABLE (Connection)
};

/** Sets an option by its name list, or by its older bit mask where the library does not know the names. */
bool setProtocols (const ZanCurlLibrary& curl, CURL* easy, CURLoption byNames, const char* names, CURLoption byMask, long mask)
{
    return curl.easy_setopt (easy, byNames, names) == CURLE_OK || curl.easy_setopt (easy, byMask, mask) == CURLE_OK;
}

/** Holds the transfer to the web, and its redirects to no less safety than its address has: one that begins on
    https never continues over plain http (the archive carries no signature of its own). False when the library
    refuses either limit: such a transfer is not started. */
bool limitProtocols (const ZanCurlLibrary& curl, CURL* easy, const juce::String& url)
{
    const bool secure = ZanWebAddress::isSecure (url);
    const long web = CURLPROTO_HTTP | CURLPROTO_HTTPS;
    return setProtocols (curl, easy, CURLOPT_PROTOCOLS_STR, "http,https", CURLOPT_PROTOCOLS, web)
           && setProtocols (curl, easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https",
                            CURLOPT_REDIR_PROTOCOLS, secure ? (long) CURLPROTO_HTTPS : web);
}

/** Sets what the transfer asks for and where the body goes; false when it must not be started. */
bool configure (const Connection& connection, Receiver& receiver, const ZanHttpTransfer::Request& request,
                const std::string& address)
{
    const auto& curl = connection.curl;
    auto* easy = connection.easy;
    curl.easy_setopt (easy, CURLOPT_URL, address.c_str());
    curl.easy_setopt (easy, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt (easy, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
    curl.easy_setopt (easy, CURLOPT_MAXREDIRS, (long) request.maxRedirects);
    curl.easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, (long) juce::jmax (1, request.connectTimeoutMs));
    curl.easy_setopt (easy, CURLOPT_WRITEFUNCTION, receiveBody);
    curl.easy_setopt (easy, CURLOPT_WRITEDATA, &receiver);
    // A stopped transfer does not wait for a host-name lookup to finish (libraries that know the option).
    curl.easy_setopt (easy, CURLOPT_QUICK_EXIT, 1L);
    return limitProtocols (curl, easy, request.url);
}

/** How the library's work on the transfer ended. */
struct Run
{
    bool stalled = false;           ///< no byte for longer than the request allows
    bool unfinished = false;        ///< left before the library had finished (stopped, stalled or a library error)
    CURLcode result = CURLE_OK;     ///< the library's result, once finished
};

/** Lets the library work until the transfer is over, stopped or stalled. */
Run runUntilDone (State& state, const Connection& connection, const Receiver& receiver)
{
    const auto& curl = connection.curl;
    const auto stallLimit = std::chrono::milliseconds (state.request.stallTimeoutMs);
    Run run;
    int running = 1;
    while (running > 0)
    {
        if (curl.multi_perform (connection.multi, &running) != CURLM_OK || running == 0 || state.stopping.load())
            break;

        if (stallLimit.count() > 0 && std::chrono::steady_clock::now() - receiver.lastProgress > stallLimit)
        {
            run.stalled = true;
            break;
        }
        curl.multi_poll (connection.multi, nullptr, 0, pollMilliseconds, nullptr);
    }
    run.unfinished = running > 0;

    int queued = 0;
    while (auto* message = curl.multi_info_read (connection.multi, &queued))
        if (message->msg == CURLMSG_DONE)
            run.result = message->data.result;
    return run;
}

/** The ending, from what the library and the body's receiver saw; the owner's stop comes first. */
Ending endingOf (const State& state, const Run& run, Receiver& receiver, int status)
{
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
    if (run.stalled || run.unfinished || run.result != CURLE_OK)
        return Ending::failed;
    if (! receiver.bodyStarted && ! startBody (receiver)) // an empty body
        return receiver.writeFailed ? Ending::writeFailed : Ending::tooLarge;
    if (receiver.announced >= 0 && receiver.received != receiver.announced)
        return Ending::failed;
    return Ending::complete;
}

/** The whole transfer, from the address check to its ending. A file written for a transfer that did not complete
    is deleted before the connection is let go of, which may take long: a worker held up there holds no file. */
Ending receive (State& state, Outcome& outcome)
{
    const auto& request = state.request;
    if (! ZanWebAddress::isWebAddress (request.url) || state.curl == nullptr)
        return Ending::unreachable;

    // The receiver outlives the connection, whose clean-up is the library's last chance to call it.
    Receiver receiver { state, outcome, *state.curl };
    Connection connection (state);
    if (! connection.isOpen())
        return Ending::unreachable;
    receiver.easy = connection.easy;

    const auto address = request.url.toStdString();
    if (! configure (connection, receiver, request, address))
        return Ending::unreachable;
    if (! connection.start())
        return state.stopping.load() ? Ending::cancelled : Ending::unreachable;

    const auto run = runUntilDone (state, connection, receiver);
    long status = 0;
    connection.curl.easy_getinfo (connection.easy, CURLINFO_RESPONSE_CODE, &status);
    outcome.status = (int) status;

    const auto ending = endingOf (state, run, receiver, outcome.status);
    if (ending != Ending::complete && outcome.file != nullptr)
    {
        outcome.file->remove(); // still locked, and only if it is still ours
        outcome.file.reset();
    }
    return ending;
}

void deliver (const std::shared_ptr<State>& state, const std::shared_ptr<Outcome>& outcome)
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
    const auto* ownLibrary = ZanCurlLibrary::open();
    state->curl = state->request.library != nullptr ? state->request.library : ownLibrary;

    auto outcome = std::make_shared<Outcome>();
    outcome->ending = receive (*state, *outcome);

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

    // Before the worker starts: a host may end its process while the worker is still opening the library.
    ZanCurlLibrary::stopUsersAtEnd (stopAllTransfers);
    addRunning (*state);
    worker = std::thread (work, state);
}

ZanHttpTransfer::~ZanHttpTransfer()
{
    cancel();
    if (waitForEnd (*state, maxLeaveMilliseconds))
    {
        worker.join();
        return;
    }

    // Held up inside the system: the worker owns its state and ends on its own, in this code.
    keepThisCodeLoaded();
    worker.detach();
}

void ZanHttpTransfer::cancel()
{
    state->onDone = nullptr;
    stop (*state);
}

juce::int64 ZanHttpTransfer::getBytesReceived() const noexcept { return state->bytesReceived.load(); }
juce::int64 ZanHttpTransfer::getTotalBytes() const noexcept { return state->totalBytes.load(); }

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
