#pragma once

#include <juce_graphics/juce_graphics.h>
#include <cmath>

/** Frame arithmetic shared by the widgets drawn from vertical filmstrips. */
namespace ZanFilmstrip
{
/** The frame for a value from 0 to 1: the whole part of (frames - 1) x value, held within the strip; a value that
    is not a number shows frame 0. */
inline int frameForValue (float value, int frames)
{
    if (frames <= 1 || ! std::isfinite (value))
        return 0;

    const auto frame = (float) (frames - 1) * value;
    if (frame <= 0.0f)
        return 0;
    return frame >= (float) (frames - 1) ? frames - 1 : (int) frame;
}

/** Draws frame `frame` of a vertical filmstrip unscaled at (0, 0). */
inline void drawFrame (juce::Graphics& g, const juce::Image& strip, int frame, int frameWidth, int frameHeight)
{
    if (strip.isValid() && frameWidth > 0 && frameHeight > 0)
        g.drawImage (strip, 0, 0, frameWidth, frameHeight, 0, frame * frameHeight, frameWidth, frameHeight);
}
} // namespace ZanFilmstrip
