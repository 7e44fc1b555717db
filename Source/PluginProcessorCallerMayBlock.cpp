// Which threads may wait for a piano-model load: what the host's calls find out about the calling thread, and the
// wait itself. The table of cases is on callerMayBlock in PluginProcessor.h.

#include "PluginProcessor.h"

#include <sched.h>

// Initial-exec, as the engine's own: a host's audio thread does not allocate them on its first render.
__attribute__ ((tls_model ("initial-exec"))) thread_local int PluginProjectAudioProcessor::rendersOnThisThread = 0;
__attribute__ ((tls_model ("initial-exec"))) thread_local bool PluginProjectAudioProcessor::renderedOnThisThread = false;
__attribute__ ((tls_model ("initial-exec"))) thread_local int PluginProjectAudioProcessor::hostControlCallsInProgress = 0;
__attribute__ ((tls_model ("initial-exec"))) thread_local bool PluginProjectAudioProcessor::madeHostControlCalls = false;

thread_local PluginProjectAudioProcessor::OpeningWithoutWaiting* PluginProjectAudioProcessor::openingWithoutWaiting = nullptr;

namespace
{
/** The VST2 host opcode that asks which kind of thread is calling, and its answers. */
constexpr juce::int32 kGetCurrentProcessLevel = 23;
constexpr int kLevelRealtime = 2;  // the host's audio thread
constexpr int kLevelPrefetch = 3;  // a host thread that renders ahead
} // namespace

PluginProjectAudioProcessor::HostControlCall::HostControlCall() noexcept
{
    ++hostControlCallsInProgress;
    madeHostControlCalls = true;
}

PluginProjectAudioProcessor::HostControlCall::~HostControlCall()
{
    --hostControlCallsInProgress;
}

PluginProjectAudioProcessor::OpeningWithoutWaiting::OpeningWithoutWaiting() noexcept : previous (openingWithoutWaiting)
{
    openingWithoutWaiting = this;
}

PluginProjectAudioProcessor::OpeningWithoutWaiting::~OpeningWithoutWaiting()
{
    openingWithoutWaiting = previous;
}

void PluginProjectAudioProcessor::OpeningWithoutWaiting::waitForModel()
{
    deferring = false;
    if (instance == nullptr)
        return;
    // Still the instantiation: the instrument is ready when the host gets it.
    const HostControlCall hostCall;
    instance->FinishPianoTypeChange();
}

bool PluginProjectAudioProcessor::isMessageThread() const noexcept
{
    // The framework's isThisTheMessageThread takes a lock; the message thread's identity itself is read without one.
    if (const auto seen = messageThreadSeen.load (std::memory_order_acquire); seen != nullptr)
        return seen == juce::Thread::getCurrentThreadId();
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->getCurrentMessageThread() == juce::Thread::getCurrentThreadId();
}

bool PluginProjectAudioProcessor::isRealtimeScheduled() noexcept
{
    // A system call that takes no lock (pthread_getschedparam takes the thread's own). A thread made real-time
    // through the desktop's real-time service also carries the reset-on-fork flag in the answer.
    const int policy = sched_getscheduler (0) & ~SCHED_RESET_ON_FORK;
    return policy == SCHED_FIFO || policy == SCHED_RR;
}

int PluginProjectAudioProcessor::hostProcessLevel() const noexcept
{
    return hostCallback ? (int) hostCallback (kGetCurrentProcessLevel, 0, 0, nullptr, 0.0f) : 0;
}

void PluginProjectAudioProcessor::handleVstHostCallbackAvailable (std::function<VstHostCallbackType>&& callback)
{
    hostCallback = std::move (callback);
}

bool PluginProjectAudioProcessor::callerMayBlock() const noexcept
{
    // Nothing inside a render waits: an offline render waits for its model at the start of the block instead.
    if (rendersOnThisThread != 0)
        return false;

    // A thread the host calls its audio thread, or that runs at real-time priority, never waits once it has
    // rendered, whatever call it makes between blocks: a real-time host plays on through a model change.
    const int level = hostProcessLevel();
    const bool realtimeThread = level == kLevelRealtime || level == kLevelPrefetch || isRealtimeScheduled();
    if (realtimeThread && renderedOnThisThread)
        return false;

    // A host call that is never made while rendering leaves the instrument ready, however fast the host then
    // renders: on Linux the framework's message thread is rarely the host's thread, so these calls cannot
    // leave the wait to it.
    if (hostControlCallsInProgress != 0 || isMessageThread())
        return true;

    // A host that calls every thread its audio thread still opened and switched the plug-in on from its own,
    // and such a thread that has not rendered yet is not rendering.
    if (realtimeThread)
        return madeHostControlCalls;

    // Any other thread at normal priority (the host's interface thread, a thread the host says nothing of, an
    // offline render's thread between blocks) is one the host controls the plug-in from: many hosts render on
    // it too, and play the next note as soon as the call returns, so it returns with the model in place.
    return true;
}

bool PluginProjectAudioProcessor::awaitModelLoad (std::uint64_t ticket) const
{
    if (pianoLoader == nullptr || ticket == 0)
        return true;
    // An instance being made inside an OpeningWithoutWaiting leaves every wait to the one who makes it.
    if (openingWithoutWaiting != nullptr && openingWithoutWaiting->deferring)
        return false;
    return pianoLoader->waitFor (ticket, PianoLoaderThread::Clock::now() + longestModelWait);
}
