#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps input from waiting unhandled in the display library's own queue while a window is open.

    On Linux the framework reads its X connection only when the connection brings new data. Any question asked of
    the X server in between (the tooltip window asks where the pointer is several times a second) makes the display
    library read whatever else the server had sent, input included, into a queue of its own, where the framework
    does not look: a click then stays unanswered until the pointer moves again, most often on a busy machine.
    Several times a second this looks into that queue, without asking the server anything, and when input waits
    there it sends the window an event that means nothing: its arrival brings the framework to read, and it
    handles everything queued in order. Elsewhere it does nothing. */
class ZanQueuedInput : private juce::Timer
{
public:
    /** Watches for as long as it lives, for the window that `component` is shown in. */
    explicit ZanQueuedInput (juce::Component& component);
    ~ZanQueuedInput() override;

    /** True when the display library holds events that the framework has not read; false elsewhere. */
    static bool inputWaits();

    /** Sends the window of `component` an event that means nothing, so the framework reads its connection. */
    static void wakeReader (juce::Component& component);

private:
    void timerCallback() override;

    juce::Component& component;

    JUCE_DECLARE_NON_COPYABLE (ZanQueuedInput)
};
