#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "support/MessageLoop.h"

namespace WidgetTest
{
/** A mouse event on `component` at `position`, pressed at `downPosition`, as the framework would deliver it. */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::Point<float> downPosition, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now, 1,
                             dragged);
}

/** A click that did not move. */
inline juce::MouseEvent click (juce::Component& component, juce::Point<float> position)
{
    return mouseEvent (component, position, position, false);
}

/** Paints a component into an image of its size over a transparent ground. */
inline juce::Image paint (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

/** True when two images have the same size and every pixel alike. */
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

/** Runs the message loop for a while, and until the condition holds (with a bound that only stops a hang). */
using TestSupport::pump;
using TestSupport::pumpUntil;

/** True when a display is there to put windows on (tests that need one skip without it). */
inline bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()
        && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

/** A press and release at a point of a window, delivered through its peer as a real click would be. */
inline void realClick (juce::Component& window, juce::Point<float> position)
{
    if (auto* peer = window.getPeer())
    {
        const auto time = juce::Time::currentTimeMillis();
        const auto type = juce::MouseInputSource::InputSourceType::mouse;
        peer->handleMouseEvent (type, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        peer->handleMouseEvent (type, position, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, time + 10);
    }
}

/** A button on a parent that counts its clicks: what a click meant for something else must not reach. */
struct CountingButton : public juce::TextButton
{
    CountingButton (juce::Component& parent, juce::Rectangle<int> bounds)
    {
        setBounds (bounds);
        onClick = [this] { ++clicks; };
        parent.addAndMakeVisible (*this);
    }

    int clicks = 0;
};

/** A top-level window on the desktop to hold the widgets of a test that needs a real window. */
struct TestWindow : public juce::Component
{
    TestWindow (int width, int height)
    {
        setSize (width, height);
        setOpaque (true);
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
        toFront (true);
    }

    ~TestWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};
} // namespace WidgetTest
