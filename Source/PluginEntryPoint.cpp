// The plug-in's entry points, around the framework's own.
//
// The framework's VST2 client is written for one host thread, but hosts call it from several: one may open its
// instances on many threads at once (a project whose tracks load in parallel), another idles its editors on an
// interface thread of its own while it opens and closes instances on the thread that adds or removes a track.
//
// On Linux the client's message thread moves. While no editor exists, the framework's own thread serves messages.
// While one exists, the host's thread that calls the editor is the message thread, and it serves messages only
// inside effEditIdle. Creating an instance counts the framework's users in a plain integer and builds components
// that register with the desktop; closing one deletes components, and waits for the message thread, whichever it
// is, to stand still while it does (a message-manager lock); the editor calls run as the message thread.
//
// So the calls that touch that shared state take turns, on whatever thread the host makes them: creating an
// instance, closing one, and the editor's calls. No call waits for another thread while it holds the turn:
// - Creating an instance builds it with the turn held, and lets go before it waits for the piano model it
//   chose. The version the framework asks the host for is asked before the turn is taken.
// - Closing an instance while the message thread is the host's editor thread would wait for that thread, which
//   may be waiting for the turn in effEditIdle. So the close is handed to that thread instead, and waited for
//   with nothing held: it runs there once its next effEditIdle has returned, as the framework's own
//   single-threaded hosts close instances, and never inside the framework's event loop, which closing the last
//   instance shuts down. Should every editor close first, the close goes back to its own thread. While no editor
//   exists, the framework's own thread serves the close's message-manager lock, and never waits for the turn.
// - An instance closed with its editor still open has the editor closed first, on the editor's thread.
// - Switching an instance on or off, its rate and block size, and effOpen touch only the instance: they take no
//   turn, so a model loading as an instance is switched on holds up no editor. Nor do the audio thread's calls.
// A host that makes every call from one thread finds the turn always free.

#include "PluginEntryPoint.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

// In a namespace of their own, as the framework's client has them: the framework declares a type of that name.
namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffectx.h>
}

// The framework's entry point, renamed in its client's translation unit by the build.
extern "C" Vst2::AEffect* frameworkVSTPluginMain (Vst2::audioMasterCallback host);

namespace
{
using Vst2::AEffect;
using Vst2::AEffectDispatcherProc;
using Vst2::audioMasterCallback;
using Vst2::VstIntPtr;
using namespace Vst2; // the opcodes

/** Recursive: a host may answer a callback made during one of these calls with another of them. */
std::recursive_mutex& frameworkTurn()
{
    static std::recursive_mutex turn;
    return turn;
}

/** How many times over this thread holds the turn. */
thread_local int turnsHeldHere = 0;

/** Holds the turn while it lives. */
class TakeTurn
{
public:
    TakeTurn() : lock (frameworkTurn()) { ++turnsHeldHere; }
    ~TakeTurn() { --turnsHeldHere; }

    TakeTurn (const TakeTurn&) = delete;
    TakeTurn& operator= (const TakeTurn&) = delete;

private:
    const std::lock_guard<std::recursive_mutex> lock;
};

/** The framework's dispatcher; the same function for every instance. */
std::atomic<AEffectDispatcherProc> frameworkDispatcher { nullptr };

bool isEditorCall (int opcode, int index, VstIntPtr value)
{
    // The framework's scale-factor request runs as the message thread too.
    constexpr int scaleFactorIndex = 0x50726553; // 'PreS'
    constexpr VstIntPtr scaleFactorValue = 0x41654373; // 'AeCs'

    switch (opcode)
    {
        case effEditGetRect:
        case effEditOpen:
        case effEditClose:
        case effEditIdle:
            return true;
        case effVendorSpecific:
            return index == scaleFactorIndex && value == scaleFactorValue;
        default:
            return false;
    }
}

//==============================================================================
// The host's callback. The framework asks the host's version with the turn held; hosts that answer their
// callbacks on their interface thread would make it wait there, so the version is asked before the turn is
// taken and answered from it meanwhile. Everything else goes straight to the host.

/** The host's callback, as the first instance got it; instances given another get theirs directly. */
std::atomic<audioMasterCallback> hostsCallback { nullptr };

thread_local bool openingHere = false;
thread_local VstIntPtr versionOfHostOpeningHere = 0;

VstIntPtr callHost (AEffect* effect, int opcode, int index, VstIntPtr value, void* const ptr, float opt)
{
    if (effect == nullptr && opcode == audioMasterVersion && openingHere)
        return versionOfHostOpeningHere;
    return hostsCallback.load (std::memory_order_acquire) (effect, opcode, index, value, ptr, opt);
}

/** What the framework is handed as the host's callback: ours when the host's is the one we forward to. */
audioMasterCallback callbackToHandOn (audioMasterCallback host)
{
    audioMasterCallback expected = nullptr;
    if (hostsCallback.compare_exchange_strong (expected, host, std::memory_order_acq_rel) || expected == host)
        return callHost;
    return host;
}

//==============================================================================
/** The instances made so far, so that closing one can first wait for the model loads it still has running. Only
    the threads that create and close instances use it. */
class OpenInstances
{
public:
    void add (AEffect* effect, PluginProjectAudioProcessor* processor)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        instances[effect] = processor;
    }

    PluginProjectAudioProcessor* find (AEffect* effect)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto it = instances.find (effect);
        return it != instances.end() ? it->second : nullptr;
    }

    void remove (AEffect* effect)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        instances.erase (effect);
    }

private:
    std::mutex mutex;
    std::map<AEffect*, PluginProjectAudioProcessor*> instances;
};

OpenInstances& openInstances()
{
    static OpenInstances instances;
    return instances;
}

//==============================================================================
// Who the message thread is. The framework rewrites its own record of it whenever the host's editor thread
// idles, so the processors, which ask from any thread, read the entry point's instead. It is set to the calling
// thread before a call that makes that thread the message thread, and read back from the framework after every
// call that may have moved it, with the turn held, when nobody else is moving it.

void noteMessageThreadIsThisOne()
{
    PluginProjectAudioProcessor::messageThreadSeen.store (juce::Thread::getCurrentThreadId(), std::memory_order_release);
}

void noteMessageThread()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    PluginProjectAudioProcessor::messageThreadSeen.store (messageManager != nullptr ? messageManager->getCurrentMessageThread() : nullptr,
                                                          std::memory_order_release);
}

//==============================================================================
// Closing an instance.

/** A host's effClose: the instance, its processor (nullptr when unknown) and the call's arguments. */
struct CloseCall
{
    AEffect* effect;
    PluginProjectAudioProcessor* processor;
    int index;
    VstIntPtr value;
    void* ptr;
    float opt;
};

/** A close left for the host's editor thread, and what became of it. */
struct HandedOverClose
{
    enum class State
    {
        waiting,
        done,
        handedBack // every editor closed before the editor thread came to it: the closing thread closes it itself
    };

    explicit HandedOverClose (const CloseCall& closeCall) : call (closeCall) {}

    const CloseCall call;

    std::mutex mutex;
    std::condition_variable changed;
    State state = State::waiting;
    VstIntPtr result = 0;

    void settle (State newState, VstIntPtr closeResult)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        state = newState;
        result = closeResult;
        changed.notify_all();
    }

    State awaitOutcome()
    {
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [this] { return state != State::waiting; });
        return state;
    }
};

/** The closes waiting for the editor thread, oldest first. Only touched with the turn held. */
std::deque<std::shared_ptr<HandedOverClose>>& closesWaiting()
{
    static std::deque<std::shared_ptr<HandedOverClose>> waiting;
    return waiting;
}

void tellCloseObserver (PluginEntryPoint::CloseStep step)
{
    if (auto* observer = PluginEntryPoint::closeStepObserver.load (std::memory_order_acquire))
        observer (step, turnsHeldHere > 0);
}

/** True when closing on this thread would wait for a host thread that serves messages only inside effEditIdle.
    Called with the turn held, when no other call is changing who the message thread is. */
bool closeMustBeHandedOver()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        return false;
    return PluginProjectAudioProcessorEditor::numberInProcess() > 0;
}

/** Closes an instance on this thread, with the turn held, where closeMustBeHandedOver says it may. An editor it
    still has is closed first, as effEditClose closes it: the framework's close would delete it without keeping the
    editor thread's event loop, so its own message thread would start serving again while the editor's window,
    with paints still due, is still being taken down. */
VstIntPtr closeHere (const CloseCall& call)
{
    const auto dispatcher = frameworkDispatcher.load (std::memory_order_acquire);

    // A modal component makes the framework's editor close only end it and put the deletion off to a timer; the
    // second time it deletes.
    for (int attempt = 0; attempt < 2 && call.processor != nullptr && call.processor->getActiveEditor() != nullptr; ++attempt)
    {
        dispatcher (call.effect, effEditClose, 0, 0, nullptr, 0.0f);
        noteMessageThread();
    }

    tellCloseObserver (PluginEntryPoint::CloseStep::closing);
    const auto result = dispatcher (call.effect, effClose, call.index, call.value, call.ptr, call.opt);
    noteMessageThread();
    return result;
}

/** Once no editor is left, the closes waiting for the editor thread go back to their closing threads, which may
    now close them themselves: nothing would serve them any more. Called with the turn held. */
void handBackClosesIfNoEditorIsLeft()
{
    if (PluginProjectAudioProcessorEditor::numberInProcess() > 0)
        return;
    auto& waiting = closesWaiting();
    for (auto& close : waiting)
        close->settle (HandedOverClose::State::handedBack, 0);
    waiting.clear();
}

/** Runs the closes waiting for the editor thread. On the editor thread, with the turn held, at the end of an
    effEditIdle and outside any other call of the host's: never beneath the framework's event loop, which a close
    that shuts the framework down (the process's last instance) would delete while it still runs. */
void runClosesWaiting()
{
    auto& waiting = closesWaiting();
    while (! waiting.empty())
    {
        const auto close = waiting.front();
        waiting.pop_front();
        close->settle (HandedOverClose::State::done, closeHere (close->call));
    }
}

VstIntPtr closeInstance (AEffect* effect, int index, VstIntPtr value, void* const ptr, float opt)
{
    const CloseCall call { effect, openInstances().find (effect), index, value, ptr, opt };
    // A model still loading would hold up whichever thread runs the close.
    if (call.processor != nullptr)
        call.processor->FinishPianoTypeChange();
    openInstances().remove (effect);

    for (;;)
    {
        std::shared_ptr<HandedOverClose> close;
        {
            const TakeTurn turn;
            if (! closeMustBeHandedOver())
            {
                const auto result = closeHere (call);
                handBackClosesIfNoEditorIsLeft();
                return result;
            }
            close = std::make_shared<HandedOverClose> (call);
            closesWaiting().push_back (close);
        }

        tellCloseObserver (PluginEntryPoint::CloseStep::handedOver);
        if (close->awaitOutcome() == HandedOverClose::State::done)
            return close->result;
        tellCloseObserver (PluginEntryPoint::CloseStep::handedBack);
    }
}

/** How deep this thread is in calls of the host's into the plug-in: 1 inside one that came straight from the host.
    Initial-exec, as the processor's own: the audio thread's first call allocates nothing for it. */
__attribute__ ((tls_model ("initial-exec"))) thread_local int callsInProgressHere = 0;

VstIntPtr dispatchTakingTurns (AEffect* effect, int opcode, int index, VstIntPtr value, void* const ptr, float opt)
{
    ++callsInProgressHere;
    struct Leaving
    {
        ~Leaving() { --callsInProgressHere; }
    } leaving;

    if (opcode == effClose)
        return closeInstance (effect, index, value, ptr, opt);

    const auto dispatcher = frameworkDispatcher.load (std::memory_order_acquire);
    if (! isEditorCall (opcode, index, value))
        return dispatcher (effect, opcode, index, value, ptr, opt);

    // The editor's calls run as the message thread.
    const TakeTurn turn;
    noteMessageThreadIsThisOne();
    const auto result = dispatcher (effect, opcode, index, value, ptr, opt);
    noteMessageThread();
    // The idled instance may be among those closed here: it is not touched again.
    if (opcode == effEditIdle && callsInProgressHere == 1)
        runClosesWaiting();
    handBackClosesIfNoEditorIsLeft();
    return result;
}

AEffect* openInstance (audioMasterCallback host)
{
    if (host == nullptr)
        return nullptr;

    // The framework refuses a host that answers no version; asked here, before the turn is taken.
    const VstIntPtr version = host (nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f);
    if (version == 0)
        return nullptr;

    PluginProjectAudioProcessor::OpeningWithoutWaiting opening;
    AEffect* effect = nullptr;
    {
        const TakeTurn turn;
        // With no editor, the framework makes the opening thread its message thread while it builds the instance.
        if (PluginProjectAudioProcessorEditor::numberInProcess() == 0)
            noteMessageThreadIsThisOne();
        openingHere = true;
        versionOfHostOpeningHere = version;
        effect = frameworkVSTPluginMain (callbackToHandOn (host));
        openingHere = false;
        noteMessageThread();
    }
    if (effect == nullptr)
        return nullptr;

    frameworkDispatcher.store (effect->dispatcher, std::memory_order_release);
    effect->dispatcher = dispatchTakingTurns;
    if (auto* processor = opening.getInstance())
        openInstances().add (effect, processor);

    opening.waitForModel();
    return effect;
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) Vst2::AEffect* VSTPluginMain (Vst2::audioMasterCallback host)
{
    return openInstance (host);
}
