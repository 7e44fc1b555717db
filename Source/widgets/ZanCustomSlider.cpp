/*
 * Draws a horizontal slider in its own `paint`, without the look-and-feel. It fills a track in a
 * darkened `colour` and a square thumb whose x follows the value's proportion of the range, then
 * outlines the track in `colour`. It has no text box, ignores the scroll wheel and does not jump
 * to a click.
 */
#include "ZanCustomSlider.h"

namespace
{
constexpr float edgeInset = 0.5f;
constexpr float thumbInset = 2.5f;
constexpr float thumbMargin = 4.0f;
constexpr float outlineThickness = 1.0f;
} // namespace

ZanCustomSlider::ZanCustomSlider (int width, int height, bool mobile)
{
    dragAxis = horizontalAxis;
    mobileStyle = mobile;
    setSize (width, height);
    setSliderStyle (juce::Slider::LinearHorizontal);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setScrollWheelEnabled (false);
    setSliderSnapsToMousePosition (false);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
}

juce::Colour ZanCustomSlider::getTrackColour() const
{
    // Each channel is divided by four with integer division, so 0xa0 (160) becomes 40; alpha is
    // unchanged.
    return juce::Colour ((juce::uint8) (colour.getRed() / 4), (juce::uint8) (colour.getGreen() / 4),
                         (juce::uint8) (colour.getBlue() / 4), colour.getAlpha());
}

juce::Rectangle<float> ZanCustomSlider::getThumbArea()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The thumb's side is the height less five, so a height of 20 gives 15.
    const auto side = (h - 1.0f) - thumbMargin;

    const auto minimum = (float) getMinimum();
    const auto span = (float) getMaximum() - minimum;
    // An empty or inverted range, or a non-finite result, pins the thumb to the left.
    auto proportion = span > 0.0f ? ((float) getValue() - minimum) / span : 0.0f;
    if (! std::isfinite (proportion))
        proportion = 0.0f;

    // For width 100 and height 20 the thumb travels 80 pixels, from x 2.5 to 82.5. That leaves a
    // 2-pixel gap on every side inside the outline.
    const auto x = thumbInset + proportion * ((w - 1.0f) - side - thumbMargin);
    return { x, thumbInset, juce::jmax (0.0f, side), juce::jmax (0.0f, side) };
}

void ZanCustomSlider::paint (juce::Graphics& g)
{
    // The half-pixel inset puts the 1-pixel outline on pixel centres.
    const juce::Rectangle<float> outer (edgeInset, edgeInset, (float) juce::jmax (getWidth() - 1, 0),
                                        (float) juce::jmax (getHeight() - 1, 0));

    g.setColour (getTrackColour());
    g.fillRoundedRectangle (outer, cornerSize);

    g.setColour (colour);
    g.fillRoundedRectangle (getThumbArea(), juce::jmax (0.0f, cornerSize - 1.0f));

    // The outline is drawn last, over the thumb, in the colour set above.
    g.drawRoundedRectangle (outer, cornerSize, outlineThickness);
}
