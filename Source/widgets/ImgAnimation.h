#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One frame of a filmstrip animation, chosen by a value from 0 to 1. */
class ImgAnimation : public juce::Component
{
public:
    /** Creates the animation from a vertical filmstrip; a frame count below 1 counts as 1. */
    ImgAnimation (juce::Image image, int frames);

    /** Draws the current frame unscaled at the top-left corner, or black without an image. */
    void paint (juce::Graphics& g) override;

    /** Stores the value, picks its frame and repaints when the strip has more than one frame. */
    void setValue (float value);

    /** The frames stacked vertically. */
    juce::Image image;
    /** The value last set. */
    float value = 0.0f;
    /** Number of frames, at least 1. */
    int frames = 1;
    /** The frame shown. */
    int currentFrame = 0;
    /** Width of a frame. */
    int frameWidth = 0;
    /** Height of a frame. */
    int frameHeight = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImgAnimation)
};
