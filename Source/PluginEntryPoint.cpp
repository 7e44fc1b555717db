// The plug-in's entry points, around the framework's own.
//
// A host may open its instances on several threads at once (a project whose tracks load in parallel). The
// framework's client is written for one host thread: its entry point counts its users in a plain integer, and on
// Linux the entry point and the editor calls stop the framework's message thread and run as the message thread
// for their duration, while the instance's constructor builds components that register with the desktop. Two
// threads doing any of that at once corrupt the framework's shared state. So the calls that create, switch on,
// close an instance or run as the message thread go through one lock, one at a time; a host that makes them from
// one thread finds the lock always free. The calls of the audio thread (processing, events, parameters) never
// take it.

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <atomic>
#include <mutex>

// The framework's entry point, renamed in its client's translation unit by the build.
extern "C" AEffect* frameworkVSTPluginMain (audioMasterCallback host);

namespace
{
/** Recursive: a host may answer a callback made during one of these calls with another of them. */
std::recursive_mutex& oneHostCallAtATime()
{
    static std::recursive_mutex lock;
    return lock;
}

/** The framework's dispatcher; the same function for every instance. */
std::atomic<AEffectDispatcherProc> frameworkDispatcher { nullptr };

bool touchesSharedState (int opcode)
{
    switch (opcode)
    {
        case effOpen:
        case effClose:
        case effSetSampleRate:
        case effSetBlockSize:
        case effMainsChanged:
        case effEditGetRect:
        case effEditOpen:
        case effEditClose:
        case effEditIdle:
            return true;
        default:
            return false;
    }
}

VstIntPtr dispatchOneAtATime (AEffect* effect, int opcode, int index, VstIntPtr value, void* const ptr, float opt)
{
    const auto dispatcher = frameworkDispatcher.load (std::memory_order_acquire);
    if (! touchesSharedState (opcode))
        return dispatcher (effect, opcode, index, value, ptr, opt);

    const std::lock_guard<std::recursive_mutex> lock (oneHostCallAtATime());
    return dispatcher (effect, opcode, index, value, ptr, opt);
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) AEffect* VSTPluginMain (audioMasterCallback host)
{
    const std::lock_guard<std::recursive_mutex> lock (oneHostCallAtATime());
    AEffect* effect = frameworkVSTPluginMain (host);
    if (effect != nullptr)
    {
        frameworkDispatcher.store (effect->dispatcher, std::memory_order_release);
        effect->dispatcher = dispatchOneAtATime;
    }
    return effect;
}
