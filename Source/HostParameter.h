#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <functional>

/**
    One of the processor's 35 host parameters: a normalised value 0..1 over a range of the parameter's own units
    (stepped or continuous), reported to the host as a meta parameter.

    Values come from hosts, saved projects and MIDI: a value outside 0..1 is clamped and a value that is not a
    number is ignored, so nothing the host sends can reach the sound as NaN or infinity.
*/
class HostParameter : public juce::RangedAudioParameter
{
public:
    HostParameter (const juce::String& id, const juce::String& displayName, juce::NormalisableRange<float> range,
                   float defaultOwnValue);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isMetaParameter() const override { return true; }
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    /** Called on the setting thread each time setValue has stored a value, before the framework (when it is
        the caller) tells the parameter's listeners, that is before it takes their lock. Set once, before the
        parameter is in use. */
    std::function<void()> onValueStored;

private:
    juce::NormalisableRange<float> range;
    float defaultValue;
    std::atomic<float> value;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostParameter)
};
