#pragma once

#include "ZanLongPressSlider.h"

/** A knob drawn from a filmstrip: one frame per position, stacked vertically, optionally running backwards. */
class ImgRotaryKnob : public ZanLongPressSlider
{
public:
    /** Pixels of drag for the whole range. */
    static constexpr int dragPixelsForFullRange = 128;
    /** Frame size assumed when there is no usable image. */
    static constexpr int defaultFrameSize = 16;

    /** Creates the knob from a filmstrip of `frames` frames (fewer than one counts as one). */
    ImgRotaryKnob (const juce::Image& filmstrip, int frames, bool reversed, bool mobileStyle);

    /** Draws the frame for the current value at the control's top-left corner, faint when disabled. */
    void paint (juce::Graphics& g) override;
    /** Only the text suffix, whatever the value. */
    juce::String getTextFromValue (double value) override;
    /** The framework's mapping; taken from the maximum when reversed. */
    double proportionOfLengthToValue (double proportion) override;
    /** The framework's mapping; taken from the maximum when reversed. */
    double valueToProportionOfLength (double value) override;

    /** The frame the current value shows, 0 to `frames` - 1. */
    int getFrameForValue() const;

    /** All frames stacked vertically, first at the top. */
    juce::Image filmstrip;
    /** Number of frames, at least 1. */
    int frames = 1;
    /** The frame drawn last. */
    int currentFrame = 0;
    /** Width of a frame. */
    int frameWidth = defaultFrameSize;
    /** Height of a frame. */
    int frameHeight = defaultFrameSize;
    /** The first frame shows the maximum. */
    bool reversed = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImgRotaryKnob)
};
