#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "PluginParameters.h"

class ZanVelocityCurveEditor;
class ZanSubPresets;
class ZanNotificationSystem;
class ZanProgramManager;
class ProgramRecallRequest;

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

    /** The value stored under `key` in the global options file, or `defaultValue` when none or empty is stored. */
    juce::String GetGlobalOption (const juce::String& key, const juce::String& defaultValue);

    /** Stores `value` under `key` in the global options file (saved 3 s after the last change) and applies it:
        "GlobalTuning", "MidiChannel", "ReceiveMidiPC" and "ReceiveMidiCC" take effect at once. */
    void SetGlobalOption (const juce::String& key, const juce::String& value);

    /** Makes the named velocity curve current (a built-in one, else a user curve from the velocity-curve file),
        stores its name and rebuilds the velocity table. */
    void LoadCurve (const juce::String& name);

    /** Asks for a recall of the program at `index` on the message thread, with the same result as
        setCurrentProgram there. Safe to call from the audio thread: it neither waits nor allocates. */
    void requestProgramRecall (int index) noexcept;

    //==============================================================================
    std::unique_ptr<ZanProgramManager> programManager;          ///< the program bank and its file
    std::unique_ptr<ProgramRecallRequest> programRecallRequest; ///< program changes handed to the message thread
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
    std::unique_ptr<juce::PropertiesFile> globalOptions; ///< the global options file

    std::atomic<bool> receiveProgramChange { true };
    std::atomic<bool> receiveControlChange { true };
    std::atomic<int> midiChannel { 17 };
    std::atomic<float> tuningHz { 440.0f };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProjectAudioProcessor)
};
