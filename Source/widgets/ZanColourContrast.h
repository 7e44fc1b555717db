#pragma once

#include <juce_graphics/juce_graphics.h>
#include <cmath>

/** Text colours chosen over a coloured ground. */
namespace ZanColourContrast
{
/** Perceived brightness of a colour, 0..1: sqrt (0.241 R^2 + 0.691 G^2 + 0.068 B^2) with the channels in 0..1. */
inline float perceivedBrightness (juce::Colour colour)
{
    const auto r = colour.getFloatRed(), g = colour.getFloatGreen(), b = colour.getFloatBlue();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

/** True when a colour counts as light (brightness 0.5 or more). */
inline bool isLight (juce::Colour colour) { return perceivedBrightness (colour) >= 0.5f; }

/** Opaque black over a light colour, opaque white over a dark one. */
inline juce::Colour blackOrWhiteFor (juce::Colour ground)
{
    return isLight (ground) ? juce::Colour (0xff000000) : juce::Colour (0xffffffff);
}
} // namespace ZanColourContrast
