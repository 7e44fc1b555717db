/*
 * Turns a value into one frame of a needle filmstrip and paints that frame over the background;
 * the frame size is fixed once, from the needle image split evenly by the frame count.
 */
#include "NeedleVuMeter.h"
#include "ZanFilmstrip.h"

NeedleVuMeter::NeedleVuMeter (const juce::Image& background, const juce::Image& needle, int frameCount)
    : backgroundImage (background),
      needleImage (needle),
      frames (juce::jmax (1, frameCount))
{
    // An invalid needle image leaves the frame size at 0 by 0. Integer division drops any
    // remainder: a 100-pixel strip of 3 frames gives 33-pixel frames.
    if (needleImage.isValid())
    {
        frameWidth = needleImage.getWidth();
        frameHeight = needleImage.getHeight() / frames;
    }
}

void NeedleVuMeter::setValue (float value)
{
    currentFrame = ZanFilmstrip::frameForValue (value, frames);
    repaint();
}

void NeedleVuMeter::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImageAt (backgroundImage, 0, 0);

    ZanFilmstrip::drawFrame (g, needleImage, currentFrame, frameWidth, frameHeight);
}
