#pragma once

#include <juce_core/juce_core.h>

/**
    The numbers a player reads and types for parameter values: the value bubble's text in each parameter's unit,
    and the conversions between a slider's 0..1 value and the number typed for it (milliseconds, decibels, hertz).
*/
namespace ValueConversions
{
/** One slider's conversion: its 0..1 value v shows (max - min) * v^(1/exponent) + min. */
struct SliderConversion
{
    juce::String sliderId;
    double minimum = 0.0;
    double maximum = 1.0;
    float exponent = 1.0f;
    juce::String prompt;
};

/** The seven sliders of the main panel that take typed numbers in their own unit, in installation order. */
const juce::Array<SliderConversion>& getSliderConversions();

/** The text shown for a slider value: "%.1f" of the number in the slider's unit. */
juce::String valueToText (double value, double minimum, double maximum, float exponent);

/** The slider value for a typed text: its leading number (0 when none), limited to minimum..maximum. */
double textToValue (const juce::String& text, double minimum, double maximum, float exponent);

/** The value bubble's text for a parameter at value v (0..1 for sliders); empty for parameters without a bubble
    (buttons and choices). */
juce::String bubbleText (const juce::String& parameterId, double v);

/** The prompt of typed entry for a slider with no conversion of its own. */
juce::String plainRangePrompt (double minimum, double maximum);
} // namespace ValueConversions
