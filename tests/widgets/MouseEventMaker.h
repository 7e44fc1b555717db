#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace MouseEventMaker
{
/** A mouse event as the framework delivers it to `component`, with buttons, click count and drag flag chosen. */
inline juce::MouseEvent make (juce::Component& component, juce::Point<float> position, juce::Point<float> downPosition,
                              juce::ModifierKeys mods = {}, int clicks = 1, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now,
                             clicks, dragged);
}

/** A press or release at a point that did not move, with the given buttons and click count. */
inline juce::MouseEvent at (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods = {},
                            int clicks = 1)
{
    return make (component, position, position, mods, clicks, false);
}

/** The right mouse button held down. */
inline juce::ModifierKeys rightButton() { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }

/** The left mouse button held down. */
inline juce::ModifierKeys leftButton() { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }
} // namespace MouseEventMaker
