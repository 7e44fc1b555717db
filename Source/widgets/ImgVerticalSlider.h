#pragma once

#include "ZanLongPressSlider.h"

/** A vertical slider drawn as a knob image moving over an optional background image, with an optional shadow. */
class ImgVerticalSlider : public ZanLongPressSlider
{
public:
    /** Creates the slider with the range 0 to 1. */
    explicit ImgVerticalSlider (bool mobileStyle);

    /** Sets the value to the double-click value; listeners hear of it on a later turn of the message loop. */
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    /** Draws the background, the knob's shadow and the knob. */
    void paint (juce::Graphics& g) override;
    /** Only the text suffix, whatever the value. */
    juce::String getTextFromValue (double value) override;

    /** Takes a valid image as the knob and fits its travel and drag sensitivity to the control's current height. */
    void setKnobImage (const juce::Image& image);
    /** Takes a valid image, different from the current one, as the background. */
    void setBackgroundImage (const juce::Image& image);
    /** The top edge of the knob for the current value. */
    int getKnobY() const;

    /** The moving knob, drawn at the left edge. */
    juce::Image knobImage;
    /** Drawn at the top-left corner under the knob, when valid. */
    juce::Image backgroundImage;
    /** Pixels the knob's top edge can move: control height minus knob height. */
    int knobTravel = 0;
    /** The shadow under the knob. */
    juce::DropShadow shadow;
    /** Draw `shadow` under the knob. */
    bool shadowEnabled = false;
    /** Vertical shadow offset added to the knob's position. */
    int shadowBaseY = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImgVerticalSlider)
};
