#include "PluginEditor.h"

PluginProjectAudioProcessorEditor::PluginProjectAudioProcessorEditor (PluginProjectAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setSize (1024, 512);
}

PluginProjectAudioProcessorEditor::~PluginProjectAudioProcessorEditor()
{
    processor.removeActionListener (this);
}

void PluginProjectAudioProcessorEditor::actionListenerCallback (const juce::String&) {}

void PluginProjectAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1a1a1a));
}
