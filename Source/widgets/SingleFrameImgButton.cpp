/*
 * Shows one picture stretched over the whole component and reports a click through `onClick`,
 * using ZanClick's rule for what counts as a click.
 */
#include "SingleFrameImgButton.h"
#include "ZanClick.h"

SingleFrameImgButton::SingleFrameImgButton (const juce::Image& picture)
    : image (picture)
{
}

void SingleFrameImgButton::mouseUp (const juce::MouseEvent& e)
{
    if (ZanClick::isClick (*this, e) && onClick)
        onClick();
}

void SingleFrameImgButton::paint (juce::Graphics& g)
{
    // Without a valid image nothing is drawn, so the component is transparent.
    if (! image.isValid())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}
