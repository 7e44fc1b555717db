#pragma once

// Helpers for driving widgets headless: synthetic mouse events, filmstrips whose frames can be told apart by
// colour, and pixel sampling of a painted component.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ControlTest
{
/** Builds mouse events for one press-drag-release gesture on a component. */
struct Gesture
{
    explicit Gesture (juce::Component& c, juce::Point<float> pressAt,
                      juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
        : component (c), pressPosition (pressAt), modifiers (mods)
    {
    }

    juce::MouseEvent at (juce::Point<float> position, bool dragged, int clicks = 1) const
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                                 &component, juce::Time::getCurrentTime(), pressPosition, pressTime, clicks, dragged);
    }

    void down() { current = pressPosition; component.mouseDown (at (pressPosition, false)); }
    void dragTo (juce::Point<float> p)
    {
        current = p;
        moved = moved || p != pressPosition;
        component.mouseDrag (at (p, moved));
    }
    void dragBy (float dx, float dy) { dragTo (pressPosition + juce::Point<float> (dx, dy)); }
    void up() { component.mouseUp (at (current, moved)); }
    void click() { down(); up(); }

    juce::Component& component;
    juce::Point<float> pressPosition;
    juce::ModifierKeys modifiers;
    juce::Time pressTime = juce::Time::getCurrentTime();
    juce::Point<float> current;
    bool moved = false;
};

/** The colour frame `i` of a generated filmstrip is filled with. */
inline juce::Colour frameColour (int i)
{
    return juce::Colour ((juce::uint8) (10 + 23 * i % 240), (juce::uint8) (200 - 7 * i % 180), (juce::uint8) (i * 3 % 256));
}

/** A vertical filmstrip of `frames` frames of w x h, each a flat fill in `frameColour (i)`. */
inline juce::Image makeFilmstrip (int frames, int w, int h)
{
    juce::Image strip (juce::Image::ARGB, w, h * frames, true);
    juce::Graphics g (strip);
    for (int i = 0; i < frames; ++i)
    {
        g.setColour (frameColour (i));
        g.fillRect (0, i * h, w, h);
    }
    return strip;
}

/** The frame index whose colour a pixel shows; -1 when none matches. */
inline int frameOfColour (juce::Colour c, int frames)
{
    for (int i = 0; i < frames; ++i)
        if (frameColour (i).getARGB() == c.getARGB())
            return i;
    return -1;
}

/** A flat image of one colour. */
inline juce::Image makeImage (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (colour);
    return image;
}

/** Paints a component at its current size onto a transparent image. */
inline juce::Image paintToImage (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

/** True when two colours differ by at most `tolerance` in every channel. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}
} // namespace ControlTest
