#pragma once

// What the plug-in's entry points (PluginEntryPoint.cpp, in the plug-in file only) show of themselves to a program
// that hosts the plug-in in its own process.

#include <atomic>

namespace PluginEntryPoint
{
/** The steps of a host's effClose. */
enum class CloseStep
{
    /** Left for the host's editor thread, which runs it after its next effEditIdle; the closing thread waits. */
    handedOver,
    /** Every editor closed before the editor thread came to it: the closing thread closes it itself. */
    handedBack,
    /** The framework closes the instance now, on this thread, its editor (if it had one) closed just before. */
    closing
};

/** When set, called with each step of every close, on the thread that takes it, and whether that thread holds the
    turn that the calls touching the framework's shared state take. Never set outside tests. */
inline std::atomic<void (*) (CloseStep step, bool turnHeld)> closeStepObserver { nullptr };
} // namespace PluginEntryPoint
