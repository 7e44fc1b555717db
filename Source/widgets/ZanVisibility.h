#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Whether a component is on the screen, known without asking the window system. */
namespace ZanVisibility
{
/** True when the component and each of its parents are visible and the topmost of them is in a window: what
    Component::isShowing() tells, less its last question, whether that window is minimised. On Linux that question
    goes to the X server and waits for the answer, and while it waits the display library reads whatever else the
    server had sent, input included, into a queue of its own, where the framework, which reads only when the
    connection brings new data, does not look: asked on every frame, it leaves a click unanswered until the pointer
    moves again. An editor lives inside its host's window, whose minimising that question cannot see anyway. */
inline bool isShown (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return component.getPeer() != nullptr;
}
} // namespace ZanVisibility
