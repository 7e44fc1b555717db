#include "PluginProcessor.h"
#include "CrashLog.h"
#include "GlobalOptionValues.h"
#include "GlobalOptionsFile.h"
#include "HostParameter.h"
#include "ParameterMessageRelay.h"
#include "PluginEditor.h"
#include "ProgramBankSnapshot.h"
#include "WLF_Synth.h"
#include "ZanProgramManager.h"
#include "ZanDataInstaller.h"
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

std::unique_ptr<HostParameter> makeHostParameter (const PluginProject::ParamStruct& row)
{
    const auto range = PluginProject::isSteppedParameter (row) ? juce::NormalisableRange<float> (0.0f, row.Max, 1.0f)
                                                               : juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f);
    return std::make_unique<HostParameter> (row.ID, row.Name, range, row.Value);
}
} // namespace

PluginProjectAudioProcessor::PluginProjectAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), false))
{
    // Instantiation: the instrument is ready when the host gets it.
    const HostControlCall hostCall;

    for (auto* name : { "ZanCorvala2025_Type1.bin", "ZanCorvala2025_Type2.bin", "ZanCorvala2025_Type5.bin" })
        dataFileNames.add (dataFolderName + name);

    CrashLog::install();
    ParameterMessageRelay::Handlers handlers;
    handlers.parameterChanged = [this] (int index) { sendActionMessage ("UpdateParameter=" + juce::String (index)); };
    handlers.hostNotice = [this] (int index) {
        // The change is applied already: this only tells the host and the parameter's other listeners.
        if (auto* parameter = getParameters()[index])
        {
            hostEchoThread.store (std::this_thread::get_id());
            parameter->sendValueChangedMessageToListeners (parameter->getValue());
            hostEchoThread.store ({});
        }
    };
    handlers.programChanged = [this] {
        sendActionMessage ("ProgramChanged");
        updateHostDisplay();
    };
    handlers.idle = [this] { refreshProgramSnapshot(); };
    parameterMessages = std::make_unique<ParameterMessageRelay> (std::move (handlers));

    userDataFolder = findUserDataFolder();
    // Each instance downloads into a file of its own, so two instances downloading at once never share one.
    tempArchivePath = userDataFolder + "/" + tempArchivePrefix + juce::String::toHexString (juce::Random().nextInt64()) + ".zip";

    // The options file is written at once, so it and the user data folder exist from the first start on.
    juce::File (userDataFolder).createDirectory();
    // An archive left by a process that ended in mid-download goes; one that an instance is writing is locked.
    ZanLockedFile::removeLeftovers (juce::File (userDataFolder), juce::String (tempArchivePrefix) + "*.zip");
    const auto optionsFileSettings = GlobalOptionValues::fileOptions (userDataFolder);
    globalOptions = std::make_unique<GlobalOptionsFile> (optionsFileSettings.getDefaultFile(),
                                                         optionsFileSettings.millisecondsBeforeSaving);
    globalOptions->save();

    for (const auto& row : PluginProject::Parameters)
    {
        auto parameter = makeHostParameter (row);
        if (row.ID == "cmb_PianoType")
        {
            pianoTypeIndex = getParameters().size();
            parameter->onValueStored = [this] { loadChosenPianoTypeBeforeListeners(); };
        }
        parameter->addListener (this);
        addParameter (parameter.release());
    }

    velocityCurveEditor = std::make_unique<ZanVelocityCurveEditor>();
    subPresets = std::make_unique<ZanSubPresets> (userDataFolder);
    formatManager.registerBasicFormats();

    globalOptions->reload();
    midiChannel = GlobalOptionValues::leadingInteger (GetGlobalOption ("MidiChannel", "17"));
    receiveProgramChange = GetGlobalOption ("ReceiveMidiPC", "1") == "1";
    receiveControlChange = GetGlobalOption ("ReceiveMidiCC", "1") == "1";
    tuningHz = GlobalOptionValues::tuningHzFromText (GetGlobalOption ("GlobalTuning", "11"));
    LoadCurve (GetGlobalOption ("VelocityCurve", "Linear"));

    ResetDSP (44100.0f);

    programManager = std::make_unique<ZanProgramManager> (getParameters(), userDataFolder, getName());
    if (! programManager->LoadProgramBankFromFile())
        programManager->ReloadFactoryBank();
    programManager->RecallProgramAtIndex (0);
    FinishPianoTypeChange();
    if (openingWithoutWaiting != nullptr)
        openingWithoutWaiting->instance = this;
    programSnapshot = std::make_unique<ProgramBankSnapshot>();
    programSnapshot->refresh (*programManager, true);

    dataInstaller = std::make_unique<ZanDataInstaller>();
    notificationSystem = std::make_unique<ZanNotificationSystem> (userDataFolder);
    notificationSystem->onNewNotifications = [this] (int numNew) {
        if (numNew >= 1)
            sendActionMessage ("ShowNotifications");
    };
}

PluginProjectAudioProcessor::~PluginProjectAudioProcessor()
{
    globalOptions->saveIfNeeded();
    dataInstaller.reset(); // an unpacking that runs ends before the engine it rebuilds goes away
    notificationSystem.reset();
    parameterMessages.reset();

    for (auto* parameter : getParameters())
        parameter->removeListener (this);
    pianoLoader.reset(); // no load may outlive the engine it loads into

    // The last instance gives the host its own crash handlers back before the library can be unloaded.
    CrashLog::remove();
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


bool PluginProjectAudioProcessor::InstallDataArchive (std::function<void (const juce::Result&)> onDone,
                                                      std::unique_ptr<ZanLockedFile> heldArchive)
{
    ZanDataArchiveUnpacker::Layout layout;
    layout.dataFolderName = dataFolderName;
    for (const auto& name : dataFileNames)
        layout.dataFiles.add (name.fromFirstOccurrenceOf (dataFolderName, false, false));
    layout.versionFileName = "CorvalaDataVers.txt";

    return dataInstaller->start (juce::File (tempArchivePath), juce::File (userDataFolder), layout, [this] {
        // A host that has not prepared the plug-in yet reports a rate of 0: the engine is then rebuilt at the
        // fallback rate, as before.
        const double rate = getSampleRate();
        prepareToPlay (rate > 0.0 && std::isfinite (rate) ? rate : 44100.0, juce::jmax (1, getBlockSize()));
    }, std::move (onDone), std::move (heldArchive));
}

bool PluginProjectAudioProcessor::isInstallingDataArchive() const noexcept
{
    return dataInstaller != nullptr && dataInstaller->isBusy();
}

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
