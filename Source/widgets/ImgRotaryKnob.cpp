/*
 * Makes a slider draw itself as one frame of a vertical filmstrip. The constructor fixes a 0 to 1
 * range, hides the text box and sets the frame size. At each paint, getFrameForValue picks the
 * frame and ZanFilmstrip draws it. The reversed flag runs the frames from the maximum down.
 */
#include "ImgRotaryKnob.h"
#include "ZanFilmstrip.h"

namespace
{
constexpr float disabledImageOpacity = 0.2f;
} // namespace

ImgRotaryKnob::ImgRotaryKnob (const juce::Image& image, int frameCount, bool isReversed, bool mobile)
    : filmstrip (image),
      frames (juce::jmax (1, frameCount)),
      reversed (isReversed)
{
    dragAxis = bothAxes;
    mobileStyle = mobile;
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setRange (0.0, 1.0, 0.0);
    setSliderSnapsToMousePosition (false);
    setMouseDragSensitivity (dragPixelsForFullRange);

    if (filmstrip.isValid())
    {
        frameWidth = filmstrip.getWidth();
        // Integer division, so rows left over below the last whole frame are never drawn.
        frameHeight = filmstrip.getHeight() / frames;
    }
}

int ImgRotaryKnob::getFrameForValue() const
{
    const auto minimum = getMinimum();
    const auto maximum = getMaximum();
    const auto span = maximum - minimum;
    const auto value = getValue();

    // Example with range 0 to 1, 30 frames and value 0.25: the proportion is 0.25, or 0.75 when
    // reversed, so the frame is (int) (29 * 0.25) = 7, or (int) (29 * 0.75) = 21.
    auto proportion = reversed ? (maximum - value - minimum) / span : (value - minimum) / span;
    // An empty range divides by zero; the result is not finite and falls back to frame 0.
    if (! std::isfinite (proportion))
        proportion = 0.0;

    // Truncation gives the last frame only at the very end of the range.
    return juce::jlimit (0, frames - 1, (int) ((double) (frames - 1) * juce::jlimit (0.0, 1.0, proportion)));
}

void ImgRotaryKnob::paint (juce::Graphics& g)
{
    if (! isEnabled())
        g.setOpacity (disabledImageOpacity);

    currentFrame = getFrameForValue();

    ZanFilmstrip::drawFrame (g, filmstrip, currentFrame, frameWidth, frameHeight);
}

juce::String ImgRotaryKnob::getTextFromValue (double)
{
    return getTextValueSuffix();
}

double ImgRotaryKnob::proportionOfLengthToValue (double proportion)
{
    const auto value = juce::Slider::proportionOfLengthToValue (proportion);
    return reversed ? getMaximum() - value : value;
}

double ImgRotaryKnob::valueToProportionOfLength (double value)
{
    const auto proportion = juce::Slider::valueToProportionOfLength (value);
    return reversed ? getMaximum() - proportion : proportion;
}
