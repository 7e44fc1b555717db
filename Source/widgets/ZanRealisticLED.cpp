/*
 * Draws a round LED from outlines built in resized: a glow scaled by brightness, then the body, a
 * small highlight and a darker rim.
 */
#include "ZanRealisticLED.h"

namespace
{
constexpr float bodyInset = 0.2f, bodySize = 0.6f;
constexpr float highlightScale = 0.4f, highlightShift = 0.25f;
constexpr float glowShareOfWidth = 0.25f;
constexpr float highlightBrightening = 0.75f;
constexpr int highlightRadius = 1;
constexpr float ledRimThickness = 2.0f;
constexpr float rimDarkening = 0.9f;

void drawGlow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius)
{
    if (radius > 0 && ! path.isEmpty())
        juce::DropShadow (colour, radius, {}).drawForPath (g, path);
}
} // namespace

ZanRealisticLED::ZanRealisticLED() = default;

void ZanRealisticLED::resized()
{
    // Only the width is read, so both outlines assume a square; at width 50 the body is the
    // ellipse at (10, 10), 30 across.
    const auto s = (float) getWidth();
    ledPath.clear();
    if (s > 0.0f)
        ledPath.addEllipse (bodyInset * s, bodyInset * s, bodySize * s, bodySize * s);

    highlightPath = ledPath;
    // At width 50 the highlight is 12 across at (16.5, 16.5), its centre 2.5 pixels up and left of
    // the body's centre at 25.
    highlightPath.applyTransform (juce::AffineTransform (highlightScale, 0.0f, highlightShift * s,
                                                         0.0f, highlightScale, highlightShift * s));
}

void ZanRealisticLED::setValue (float value)
{
    // 0.2 gives 0.4 and 1.5 gives 1; NaN fails the comparison and gives 0.4.
    brightness = value >= minimumBrightness ? juce::jmin (value, 1.0f) : minimumBrightness;
    repaint();
}

int ZanRealisticLED::getGlowRadius() const
{
    // Width 40 gives 4 at the dimmest and 10 at full; very narrow LEDs truncate to 0, which
    // drawGlow skips.
    return (int) ((float) getWidth() * glowShareOfWidth * brightness);
}

void ZanRealisticLED::paint (juce::Graphics& g)
{
    const auto c = colour.withBrightness (brightness);

    drawGlow (g, ledPath, c, getGlowRadius());

    g.setColour (c);
    g.fillPath (ledPath);

    drawGlow (g, highlightPath, c.brighter (highlightBrightening), highlightRadius);

    g.setColour (c.darker (rimDarkening));
    g.strokePath (ledPath, juce::PathStrokeType (ledRimThickness));
}
