#pragma once

#include "ZanLongPressSlider.h"

/** A vector-drawn round knob with a notch and an optional label inside; the knob is its own look-and-feel. */
class ZanCustomKnob : public ZanLongPressSlider,
                      public juce::LookAndFeel_V4
{
public:
    /** Pixels of drag for the whole range. */
    static constexpr int dragPixelsForFullRange = 256;

    /** Creates a knob whose radius is `radiusReduction` pixels short of its half size. */
    ZanCustomKnob (float radiusReduction, bool mobileStyle);
    ~ZanCustomKnob() override;

    /** Sets one of the knob's own colours (background, outline, notch, ...) and repaints. The knob is a component
        and a look-and-feel at once, so its colours are set and read through these two, never through an
        unqualified setColour. */
    void setKnobColour (int colourId, juce::Colour colour);

    /** One of the knob's own colours, as the drawing uses it. */
    juce::Colour getKnobColour (int colourId) const;

    /** The knob's circle, for the drop shadow under it. */
    juce::Path getKnobShape() const;

    /** Draws face, inner label, rim and notch. */
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    /** Text drawn inside the knob; empty draws none. */
    juce::String innerLabel;
    /** Pixels taken off the knob's radius. */
    float radiusReduction = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanCustomKnob)
};
