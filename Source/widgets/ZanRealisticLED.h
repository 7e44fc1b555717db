#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A round LED with a glow that grows with its brightness and a small highlight. */
class ZanRealisticLED : public juce::Component
{
public:
    /** The dimmest the LED is ever shown. */
    static constexpr float minimumBrightness = 0.4f;

    /** Creates a red LED at its dimmest. */
    ZanRealisticLED();

    /** Draws glow, body, highlight and rim. */
    void paint (juce::Graphics& g) override;
    /** Builds the body and highlight outlines for the new width. */
    void resized() override;

    /** Shows a value: below the dimmest brightness the LED stays at it, above 1 it stays at full. Repaints. */
    void setValue (float value);
    /** Blur radius of the glow for the current brightness and width. */
    int getGlowRadius() const;

    /** HSB brightness the colour is shown at, 0.4 to 1. */
    float brightness = minimumBrightness;
    /** The LED's colour. */
    juce::Colour colour { juce::Colours::red };
    /** The LED's body. */
    juce::Path ledPath;
    /** The highlight above and left of the centre. */
    juce::Path highlightPath;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanRealisticLED)
};
