/*
 * Shows one frame of a vertical filmstrip: setValue turns a value into a frame index through
 * ZanFilmstrip, and paint draws that frame, or plain black without a valid image.
 */
#include "ImgAnimation.h"
#include "ZanFilmstrip.h"

ImgAnimation::ImgAnimation (juce::Image strip, int frameCount)
    : image (std::move (strip)),
      frames (juce::jmax (1, frameCount))
{
    if (image.isValid())
    {
        frameWidth = image.getWidth();
        // Integer division: a 100-pixel strip of 3 frames gives 33-pixel frames.
        frameHeight = image.getHeight() / frames;
    }
}

void ImgAnimation::setValue (float newValue)
{
    value = newValue;
    currentFrame = ZanFilmstrip::frameForValue (newValue, frames);

    if (frames >= 2)
        repaint();
}

void ImgAnimation::paint (juce::Graphics& g)
{
    if (! image.isValid())
    {
        g.fillAll (juce::Colours::black);
        return;
    }

    ZanFilmstrip::drawFrame (g, image, currentFrame, frameWidth, frameHeight);
}
