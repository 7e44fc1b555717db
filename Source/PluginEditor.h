#pragma once

#include "PluginProcessor.h"

/** The plug-in's window: 1024 x 512, built from the embedded UI description. */
class PluginProjectAudioProcessorEditor : public juce::AudioProcessorEditor,
                                          public juce::ActionListener
{
public:
    explicit PluginProjectAudioProcessorEditor (PluginProjectAudioProcessor&);
    ~PluginProjectAudioProcessorEditor() override;

    /** Handles the processor's action messages on the message thread. */
    void actionListenerCallback (const juce::String& message) override;

    void paint (juce::Graphics&) override;

private:
    PluginProjectAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProjectAudioProcessorEditor)
};
