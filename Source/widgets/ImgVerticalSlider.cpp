#include "ImgVerticalSlider.h"

ImgVerticalSlider::ImgVerticalSlider (bool mobile)
{
    dragAxis = verticalAxis;
    mobileStyle = mobile;
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setRange (0.0, 1.0, 0.0);
    setSliderSnapsToMousePosition (false);
}

void ImgVerticalSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (isDoubleClickReturnEnabled())
        setValue (getDoubleClickReturnValue(), juce::sendNotificationAsync);
}

void ImgVerticalSlider::setKnobImage (const juce::Image& image)
{
    if (image.isValid())
    {
        knobImage = image;
        knobTravel = getHeight() - image.getHeight();
        // A knob as tall as the control cannot travel; a drag still needs a non-zero distance for the range.
        setMouseDragSensitivity (juce::jmax (1, knobTravel));
    }

    repaint();
}

void ImgVerticalSlider::setBackgroundImage (const juce::Image& image)
{
    if (image.isValid() && image != backgroundImage)
        backgroundImage = image;

    repaint();
}

int ImgVerticalSlider::getKnobY() const
{
    // The knob's place follows the value's share of the range, so other ranges than 0 to 1 stay on the track.
    const auto minimum = getMinimum();
    const auto span = getMaximum() - minimum;
    auto proportion = span > 0.0 ? (getValue() - minimum) / span : 0.0;
    if (! std::isfinite (proportion))
        proportion = 0.0;

    proportion = juce::jlimit (0.0, 1.0, proportion);
    return (int) ((double) knobTravel - proportion * (double) knobTravel);
}

void ImgVerticalSlider::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImageAt (backgroundImage, 0, 0);

    if (! knobImage.isValid())
        return;

    const auto y = getKnobY();

    if (shadowEnabled)
    {
        shadow.offset.y = shadowBaseY + y;
        shadow.drawForImage (g, knobImage);
    }

    g.drawImageAt (knobImage, 0, y);
}

juce::String ImgVerticalSlider::getTextFromValue (double)
{
    return getTextValueSuffix();
}
