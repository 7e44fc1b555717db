// The framework's X declarations are asked for before its header is first read; this file is compiled on its own,
// so the display library's macros reach no other source.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ZanQueuedInput.h"

namespace
{
// A click waits at most this long for the framework to read it.
constexpr int kLookEveryMs = 30;
} // namespace

ZanQueuedInput::ZanQueuedInput (juce::Component& componentToWatch)
    : component (componentToWatch)
{
   #if JUCE_LINUX
    startTimer (kLookEveryMs);
   #endif
}

ZanQueuedInput::~ZanQueuedInput()
{
    stopTimer();
}

bool ZanQueuedInput::inputWaits()
{
   #if JUCE_LINUX
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return false;

    // Counts what is queued already: no system call, no question to the server.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready) > 0;
   #else
    return false;
   #endif
}

void ZanQueuedInput::wakeReader (juce::Component& componentInWindow)
{
   #if JUCE_LINUX
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    auto* peer = componentInWindow.getPeer();
    if (display == nullptr || peer == nullptr)
        return;

    // A client message of a type the framework does not handle, to the window alone: nobody else sees it.
    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = (::Window) peer->getNativeHandle();
    wake.xclient.message_type = XA_INTEGER;
    wake.xclient.format = 32;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = juce::X11Symbols::getInstance();
    x->xSendEvent (display, wake.xclient.window, False, NoEventMask, &wake);
    x->xFlush (display);
   #else
    juce::ignoreUnused (componentInWindow);
   #endif
}

void ZanQueuedInput::timerCallback()
{
    if (inputWaits())
        wakeReader (component);
}
