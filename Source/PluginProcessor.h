#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include "PluginParameters.h"

class ZanVelocityCurveEditor;
class ZanSubPresets;
class ZanNotificationSystem;

/**
    The plug-in instance the host loads: owns the engine, the effect units, the programs, the options and the
    velocity curve, renders audio, maps its 35 parameters and talks to its editor through action messages.
*/
class PluginProjectAudioProcessor : public juce::AudioProcessor,
                                    public juce::ActionBroadcaster,
                                    public juce::AudioProcessorParameter::Listener
{
public:
    PluginProjectAudioProcessor();
    ~PluginProjectAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    /** True when every instrument data file exists; also reads the local data-version text. */
    bool CheckDataFiles();

    //==============================================================================
    std::unique_ptr<ZanVelocityCurveEditor> velocityCurveEditor;
    std::unique_ptr<ZanSubPresets> subPresets;

    juce::AudioFormatManager formatManager;
    bool dataFilesPresent = false;
    int currentPianoType = -1;
    juce::String tempArchivePath;
    juce::String localDataVersion { "1" };
    juce::String dataFolderName { "ZanCorvalaDataFiles2025/" };
    juce::StringArray dataFileNames;
    std::unique_ptr<ZanNotificationSystem> notificationSystem;
    juce::String userDataFolder;

    std::atomic<bool> receiveProgramChange { true };
    std::atomic<bool> receiveControlChange { true };
    std::atomic<int> midiChannel { 17 };
    std::atomic<float> tuningHz { 440.0f };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProjectAudioProcessor)
};
