/*
 * Keeps the parameter's state as one atomic normalised value. setValue drops a value that is not
 * finite, clamps it to 0..1, snaps it to the range's step by going to the parameter's own units
 * and back, and then calls onValueStored. getText and getValueForText also go through the range: a
 * step of 1 or more is shown as a whole number, a smaller or zero step with three decimals, and
 * typed text is clamped and snapped like a host value.
 */
#include "HostParameter.h"

#include <cmath>

// The default is snapped and normalised the same way setValue stores values, so the default is a
// value the parameter can actually hold.
HostParameter::HostParameter (const juce::String& id, const juce::String& displayName, juce::NormalisableRange<float> r,
                              float defaultOwnValue)
    : juce::RangedAudioParameter (juce::ParameterID { id, 0 }, displayName),
      range (r),
      defaultValue (r.convertTo0to1 (r.snapToLegalValue (defaultOwnValue))),
      value (defaultValue)
{
}

float HostParameter::getValue() const
{
    return value.load (std::memory_order_relaxed);
}

void HostParameter::setValue (float newValue)
{
    if (! std::isfinite (newValue))
        return;

    // Stored snapped to the range's steps, so the sound, the saved state and the host all see one value.
    const float clamped = juce::jlimit (0.0f, 1.0f, newValue);
    value.store (range.convertTo0to1 (range.snapToLegalValue (range.convertFrom0to1 (clamped))), std::memory_order_relaxed);
    if (onValueStored)
        onValueStored();
}

float HostParameter::getDefaultValue() const
{
    return defaultValue;
}

// For example, a range of 0..10 with interval 0.5 gives 20 + 1 = 21 steps; an interval of 0 means
// a continuous range, which gets the framework's default count.
int HostParameter::getNumSteps() const
{
    if (range.interval > 0.0f)
        return juce::roundToInt ((range.end - range.start) / range.interval) + 1;
    return juce::AudioProcessor::getDefaultNumParameterSteps();
}

bool HostParameter::isDiscrete() const
{
    return range.interval >= 1.0f;
}

juce::String HostParameter::getText (float normalisedValue, int maximumLength) const
{
    // A value that is not finite is shown as the range's start, the value at 0.
    const float own = range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, std::isfinite (normalisedValue) ? normalisedValue : 0.0f));
    const int decimals = range.interval >= 1.0f ? 0 : 3;
    auto text = juce::String (own, decimals);
    return maximumLength > 0 ? text.substring (0, maximumLength) : text;
}

float HostParameter::getValueForText (const juce::String& text) const
{
    // Text that does not start with a number reads as 0, which is then clamped into the range
    // before snapping.
    const float own = text.getFloatValue();
    return range.convertTo0to1 (range.snapToLegalValue (juce::jlimit (range.start, range.end, own)));
}
