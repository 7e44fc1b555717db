/*
 * Paints a group frame in one of two custom styles and falls back to the base group painting for
 * every other `style` value. The filled style fills a rounded rectangle in the outline colour, and
 * the framed style strokes two nested rounded outlines. Both styles then lay a title band, rounded
 * only at the top corners, and fit the title text into `getTitleArea`.
 */
#include "ZanCustomGroupComponent.h"

namespace
{
constexpr float outerCorner = 10.0f;
constexpr float innerCorner = 5.0f;
constexpr float frameThickness = 2.0f;
constexpr float frameContrast = 0.65f;
constexpr int titleIndent = 10;
constexpr float titleFontHeight = 15.0f;
} // namespace

ZanCustomGroupComponent::ZanCustomGroupComponent (const juce::String& nameToUse, const juce::String& title)
    : juce::GroupComponent (nameToUse, title)
{
}

juce::Rectangle<int> ZanCustomGroupComponent::getTitleArea() const
{
    // Centred titles span the full width, and other justifications start ten pixels in.
    if (getTextLabelPosition().testFlags (juce::Justification::horizontallyCentred))
        return { 0, 0, getWidth(), titleHeight };
    // The clamp keeps the width from going negative, so a 6-pixel-wide group gets width 0, not -4.
    return { titleIndent, 0, juce::jmax (getWidth() - titleIndent, 0), titleHeight };
}

void ZanCustomGroupComponent::paint (juce::Graphics& g)
{
    if (style != filledStyle && style != framedStyle)
    {
        juce::GroupComponent::paint (g);
        return;
    }

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> bounds (0.0f, 0.0f, w, h);
    const auto outline = findColour (juce::GroupComponent::outlineColourId);
    const auto textColour = findColour (juce::GroupComponent::textColourId);
    // The frame and the title band share this colour, which contrasts with the text drawn on the
    // band.
    const auto frame = textColour.contrasting (frameContrast);

    if (style == filledStyle)
    {
        g.setColour (outline);
        g.fillRoundedRectangle (bounds, outerCorner);
    }
    else
    {
        g.setColour (frame);
        g.drawRoundedRectangle (bounds, outerCorner, frameThickness);
        // The second outline sits one pixel inside the first, with a smaller corner; the clamps
        // stop sizes going negative below 2 pixels.
        g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), innerCorner,
                                frameThickness);
    }

    juce::Path band;
    // Only the top-left and top-right corners are curved, so the band's bottom edge runs straight
    // across the frame.
    band.addRoundedRectangle (0.0f, 0.0f, w, (float) titleHeight, outerCorner, outerCorner, true, true, false, false);
    g.setColour (frame);
    g.fillPath (band);

    // The title uses the font the frame was designed with, not the graphics context's default.
    g.setColour (textColour.withAlpha (1.0f));
    g.setFont (juce::Font (titleFontHeight, juce::Font::plain));
    // The text is kept to one line inside the band-high title area.
    g.drawFittedText (getText(), getTitleArea(), getTextLabelPosition(), 1);
}
