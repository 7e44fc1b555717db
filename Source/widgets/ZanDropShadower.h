#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The soft shadow behind a control: a sibling placed under the control, drawing the blurred outline of the
    control (or of a given shape) moved by an offset. */
class ZanDropShadower : public juce::Component
{
public:
    /** Places the shadower behind `target`, in the target's parent. `shape` is in the target's coordinates; an
        empty one stands for the target's rectangle. */
    ZanDropShadower (juce::Component& target, juce::Colour colour, int radius, juce::Point<int> offset,
                     juce::Path shape);

    /** Draws the shadow while the parent is visible. */
    void paint (juce::Graphics& g) override;

    /** Colour of the shadow. */
    juce::Colour colour;
    /** Blur radius in pixels. */
    int radius = 0;
    /** Shift of the shadow from the control. */
    juce::Point<int> offset;
    /** The outline that casts the shadow, in the shadower's own coordinates. */
    juce::Path shape;

private:
    /** The blurred shadow as last drawn, and what it was drawn from: blurring is dear, and a shadower beside a
        turning logo or a blinking LED is repainted many times a second. */
    juce::Image blurred;
    juce::Path blurredShape;
    juce::Colour blurredColour;
    int blurredRadius = -1;
    juce::Point<int> blurredOffset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanDropShadower)
};
