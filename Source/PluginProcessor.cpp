#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "WLF_Synth.h"
#include "ZanNotificationSystem.h"
#include "ZanSubPresets.h"
#include "ZanVelocityCurveEditor.h"

namespace
{
juce::String findUserDataFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                      .getChildFile ("Orvanta")
                      .getChildFile ("Corvala");
    return folder.getFullPathName() + "/";
}

std::unique_ptr<juce::RangedAudioParameter> makeHostParameter (const PluginProject::ParamStruct& row)
{
    if (PluginProject::isSteppedParameter (row))
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { row.ID, 1 }, row.Name,
                                                            juce::NormalisableRange<float> (0.0f, row.Max, 1.0f),
                                                            row.Value);

    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { row.ID, 1 }, row.Name,
                                                        juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f),
                                                        row.Value);
}
} // namespace

PluginProjectAudioProcessor::PluginProjectAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    for (auto* name : { "ZanCorvala2025_Type1.bin", "ZanCorvala2025_Type2.bin", "ZanCorvala2025_Type5.bin" })
        dataFileNames.add (dataFolderName + name);

    userDataFolder = findUserDataFolder();
    tempArchivePath = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("CorvalaData.zip")
                          .getFullPathName();

    for (const auto& row : PluginProject::Parameters)
    {
        auto parameter = makeHostParameter (row);
        parameter->addListener (this);
        addParameter (parameter.release());
    }

    velocityCurveEditor = std::make_unique<ZanVelocityCurveEditor>();
    subPresets = std::make_unique<ZanSubPresets> (userDataFolder);
    formatManager.registerBasicFormats();

    ResetDSP (44100.0f);

    notificationSystem = std::make_unique<ZanNotificationSystem> (userDataFolder);
    notificationSystem->onNewNotifications = [this] (int) { sendActionMessage ("ShowNotifications"); };
}

PluginProjectAudioProcessor::~PluginProjectAudioProcessor()
{
    for (auto* parameter : getParameters())
        parameter->removeListener (this);
    pianoLoader.reset(); // no load may outlive the engine it loads into
}

const juce::String PluginProjectAudioProcessor::getName() const { return "Corvala"; }

double PluginProjectAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool PluginProjectAudioProcessor::acceptsMidi() const { return true; }
bool PluginProjectAudioProcessor::producesMidi() const { return false; }
bool PluginProjectAudioProcessor::isMidiEffect() const { return false; }
bool PluginProjectAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* PluginProjectAudioProcessor::createEditor()
{
    auto* editor = new PluginProjectAudioProcessorEditor (*this);
    removeAllActionListeners();
    addActionListener (editor);
    return editor;
}

int PluginProjectAudioProcessor::getNumPrograms() { return 1; }
int PluginProjectAudioProcessor::getCurrentProgram() { return 0; }
void PluginProjectAudioProcessor::setCurrentProgram (int) {}
const juce::String PluginProjectAudioProcessor::getProgramName (int) { return "Default"; }
void PluginProjectAudioProcessor::changeProgramName (int, const juce::String&) {}
void PluginProjectAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void PluginProjectAudioProcessor::setStateInformation (const void*, int) {}

bool PluginProjectAudioProcessor::CheckDataFiles()
{
    bool allPresent = true;
    for (const auto& name : dataFileNames)
        allPresent = allPresent && juce::File (userDataFolder + name).existsAsFile();

    const auto versionFile = juce::File (userDataFolder + dataFolderName).getChildFile ("CorvalaDataVers.txt");
    if (versionFile.existsAsFile())
        localDataVersion = versionFile.loadFileAsString();

    return allPresent;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProjectAudioProcessor();
}
