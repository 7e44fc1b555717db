#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A segmented bar meter with an optional held peak. The peak hold advances once per paint. */
class ZanVuMeter2 : public juce::Component
{
public:
    /** Creates the meter with seven green, two yellow and one red segment. */
    ZanVuMeter2();

    /** Draws background, lit segments, the held peak and the outline. */
    void paint (juce::Graphics& g) override;

    /** Replaces the segments: `green` green, then `yellow` yellow, then `red` red ones, from the bottom. */
    void setSpecs (int green, int yellow, int red);
    /** Shows a linear gain through the meter's scale, and repaints. */
    void setLevelFromGain (float gain);

    /** Paints per second assumed when a hold time is turned into paints. */
    int frameRate = 30;
    /** Segments drawn as ellipses instead of rectangles. */
    bool roundedStyle = false;
    /** One colour per segment, index 0 at the bottom. */
    juce::Array<juce::Colour> segmentColours;
    /** The gain is shown as it comes instead of through the dB scale. */
    bool linearScale = false;
    /** Segments fill from the top down; no peak hold. */
    bool reversed = false;
    /** Show the held peak. */
    bool holdPeak = false;
    /** Level of the held peak. */
    float peakLevel = 0.0f;
    /** Top of the held peak segment; below 0 means none. */
    float peakY = -1.0f;
    /** Shown level, 0 to 1. */
    float level = 0.0f;
    /** Lower end of the dB range. */
    float dbMin = -60.0f;
    /** Upper end of the dB range. */
    float dbMax = 0.0f;
    /** Background, separators and outline base. */
    juce::Colour backgroundColour { 0xff000000 };
    /** Colour of the held peak segment. */
    juce::Colour peakColour;
    /** Paints since the peak was taken. */
    int holdCounter = 0;
    /** Paints a peak is held. */
    int holdFrames = 30;

private:
    void drawSegment (juce::Graphics& g, float y, float segmentHeight, juce::Colour colour);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanVuMeter2)
};
