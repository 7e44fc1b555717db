#pragma once

#include "ZanLongPressSlider.h"

/** A vector-drawn horizontal slider: a dark rounded track with a rounded square thumb. */
class ZanCustomSlider : public ZanLongPressSlider
{
public:
    /** Creates a slider of the given size. */
    ZanCustomSlider (int width, int height, bool mobileStyle);

    /** Draws track, thumb and outline. */
    void paint (juce::Graphics& g) override;

    /** The slider's colour: thumb and outline, and a quarter of it for the track. */
    juce::Colour colour { 0xffa0a0a0 };
    /** Corner radius of the track; the thumb's is one pixel less. */
    float cornerSize = 6.0f;

    /** The track's colour: `colour` with red, green and blue divided by four. */
    juce::Colour getTrackColour() const;
    /** The thumb's square in the control's coordinates. */
    juce::Rectangle<float> getThumbArea();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanCustomSlider)
};
