#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A meter whose coloured scale is rendered once per size and then uncovered up to the level, in four directions,
    with an optional held peak bar. Scale settings must be made before the meter is sized. */
class ZanVuMeter3 : public juce::Component
{
public:
    /** Growth directions. */
    enum Orientation
    {
        bottomUp = 0,
        leftToRight = 1,
        topDown = 2,
        rightToLeft = 3
    };

    /** Creates the meter with its default scale. */
    ZanVuMeter3();

    /** Draws the uncovered scale, the held peak and the outline. */
    void paint (juce::Graphics& g) override;
    /** Renders the scale for the new size. */
    void resized() override;

    /** Shows a linear gain through the meter's scale, and repaints. */
    void setLevelFromGain (float gain);

    /** Thickness of the peak bar in pixels. */
    float peakThickness = 2.0f;
    /** The coloured scale rendered by `resized`; invalid while the meter has no area. */
    juce::Image scaleImage;
    /** One of `Orientation`; other values draw no scale. */
    int orientation = bottomUp;
    /** Shown level, 0 to 1. */
    float level = 0.0f;
    /** Paints per second assumed when a hold time is turned into paints. */
    int frameRate = 30;
    /** The gain is shown as it comes instead of through the dB scale. */
    bool linearScale = false;
    /** Zones filled with gradients instead of flat colours. */
    bool drawGradients = true;
    /** A one-pixel outline around the meter. */
    bool drawOutline = true;
    /** Show the held peak bar. */
    bool holdPeak = false;
    /** Level of the held peak. */
    float peakLevel = 0.0f;
    /** The peak bar's coordinate along the meter; 0 or less means none. */
    float peakPosition = 0.0f;
    /** Paints since the peak was taken. */
    int holdCounter = 0;
    /** Paints a peak is held. */
    int holdFrames = 90;
    /** Lower end of the dB range. */
    float dbMin = -64.0f;
    /** Upper end of the dB range. */
    float dbMax = 6.0f;
    /** dB value where the red zone begins. */
    float redLevel = 0.0f;
    /** dB value where the yellow zone begins. */
    float yellowLevel = -12.0f;
    /** Uncovered part and outline base. */
    juce::Colour colourBackground { juce::Colours::darkgrey };
    /** Red zone. */
    juce::Colour colourRed { juce::Colours::red };
    /** Yellow zone. */
    juce::Colour colourYellow { juce::Colours::yellow };
    /** Green zone. */
    juce::Colour colourGreen { juce::Colours::green };
    /** Colour of the peak bar, taken from the scale. */
    juce::Colour peakColour;

private:
    float zoneFraction (float db) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanVuMeter3)
};
