#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A needle meter drawn from a filmstrip of needle positions over an optional background image. */
class NeedleVuMeter : public juce::Component
{
public:
    /** Creates the meter; a frame count below 1 counts as 1. */
    NeedleVuMeter (const juce::Image& background, const juce::Image& needle, int frames);

    /** Draws the background and the current needle frame, both unscaled at the top-left corner. */
    void paint (juce::Graphics& g) override;

    /** Shows a value from 0 to 1 (values outside are held at the ends), and repaints. */
    void setValue (float value);

    /** Drawn under the needle, when valid. */
    juce::Image backgroundImage;
    /** Needle positions stacked vertically. */
    juce::Image needleImage;
    /** Frames in the needle filmstrip, at least 1. */
    int frames = 1;
    /** The frame shown. */
    int currentFrame = 0;
    /** Width of a frame. */
    int frameWidth = 0;
    /** Height of a frame. */
    int frameHeight = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NeedleVuMeter)
};
