// The one road from a parameter value to the sound: the engine's parameters, the effect settings, and the
// switch-type changes that the muting system runs at silence.

#include "PluginProcessor.h"
#include "ParameterMessageRelay.h"
#include "WLF_Synth.h"

#include <array>
#include <iterator>
#include <thread>
#include <cmath>
#include <string>

namespace
{
/** Muting-system settings of the deferred switch actions, one waiting change each. */
enum SwitchSetting
{
    tremoloToggleSetting = 0,
    tremoloTypeSetting,
    phaserToggleSetting,
    phaserTypeSetting,
    ampTypeSetting
};

/** The editor's message for each parameter, made once: a copy shares the text, so a change on the audio
    thread (a mapped MIDI controller) builds no string. */
const juce::String& updateMessage (int index)
{
    static const auto messages = [] {
        std::array<juce::String, PluginProject::numParameters> texts;
        for (int i = 0; i < PluginProject::numParameters; ++i)
            texts[(size_t) i] = "UpdateParameter=" + juce::String (i);
        return texts;
    }();
    return messages[(size_t) index];
}

/** Each parameter's ID as the engine takes it, made once for the same reason. */
const std::string& engineId (int index)
{
    static const auto ids = [] {
        std::array<std::string, PluginProject::numParameters> texts;
        for (int i = 0; i < PluginProject::numParameters; ++i)
            texts[(size_t) i] = PluginProject::Parameters[i].ID.toStdString();
        return texts;
    }();
    return ids[(size_t) index];
}
} // namespace

void PluginProjectAudioProcessor::parameterValueChanged (int parameterIndex, float)
{
    // The message thread telling the host of a change made elsewhere: that change is applied already.
    if (hostEchoThread.load() == std::this_thread::get_id())
        return;

    // The framework hands listeners the raw value, but stores (and reports, saves and restores) the snapped
    // one; the sound follows what is stored so that all of them agree.
    if (parameterIndex < 0 || parameterIndex >= PluginProject::numParameters)
        return;

    // The framework holds the parameter's listener lock during this call, and a host may set the same
    // parameter from its audio thread meanwhile: a model load is only started here. A thread that may wait
    // waits for it once the framework's call has returned (FinishPianoTypeChange), or a host's own thread
    // has loaded the model before the call (loadChosenPianoTypeBeforeListeners).
    (void) mapParameter (parameterIndex, getParameters()[parameterIndex]->getValue());
}

void PluginProjectAudioProcessor::FinishPianoTypeChange()
{
    if (pianoLoader != nullptr && callerMayBlock())
        awaitModelLoad (pianoLoader->latestTicket());
}

void PluginProjectAudioProcessor::loadChosenPianoTypeBeforeListeners()
{
    // The message thread and the host calls that restore programs and states wait once the framework's
    // notification has returned; a rebuild applies the value itself. What is left is a host's setParameter
    // from a thread that may wait, which has no such later moment.
    if (pianoLoader == nullptr || hostControlCallsInProgress != 0 || isMessageThread()
        || rebuildThreadId.load() == std::this_thread::get_id() || ! callerMayBlock())
        return;

    const auto& row = PluginProject::Parameters[pianoTypeIndex];
    const int pianoType = (int) PluginProject::toOwnUnits (row, getParameters()[pianoTypeIndex]->getValue());
    awaitModelLoad (requestLoad (pianoType));
}

void PluginProjectAudioProcessor::parameterGestureChanged (int, bool) {}

void PluginProjectAudioProcessor::postUpdateMessage (int index)
{
    // Only the message thread outside a render posts: any other thread marks the notice, which the relay
    // posts a moment later.
    if (parameterMessages != nullptr && (rendersOnThisThread != 0 || ! isMessageThread()))
        parameterMessages->mark (index);
    else
        sendActionMessage (updateMessage (index));
}

void PluginProjectAudioProcessor::setParameterWithoutPosting (int index, float normalisedValue)
{
    if (index < 0 || index >= PluginProject::numParameters)
        return;

    if (callerMayBlock() || parameterMessages == nullptr)
    {
        getParameters()[index]->setValueNotifyingHost (normalisedValue);
        FinishPianoTypeChange();
        return;
    }

    // The framework's notification takes the parameter's listener lock and, in the plug-in wrapper, calls
    // the host: neither belongs on the audio thread. The value is stored and mapped here; the host and the
    // parameter's other listeners hear of it from the message thread.
    auto* parameter = getParameters()[index];
    parameter->setValue (normalisedValue);
    SetPararameterInternal (index, parameter->getValue());
    parameterMessages->markForHost (index);
}

void PluginProjectAudioProcessor::SetPararameterInternal (int index, float normalisedValue)
{
    const auto loadTicket = mapParameter (index, normalisedValue);

    // Only a thread that may wait waits for a model it asked for, and only once out of the units, so that a
    // rebuild on another thread never waits for a file load.
    if (loadTicket != 0 && callerMayBlock())
        awaitModelLoad (loadTicket);
}

std::uint64_t PluginProjectAudioProcessor::mapParameter (int index, float normalisedValue)
{
    if (index < 0 || index >= PluginProject::numParameters || ! std::isfinite (normalisedValue))
        return 0;
    normalisedValue = juce::jlimit (0.0f, 1.0f, normalisedValue);

    if (rebuildThreadId.load() == std::this_thread::get_id())
    {
        // The rebuild has the units to itself, and never waits for the loader, which waits for it to end.
        postUpdateMessage (index);
        (void) applyParameter (index, normalisedValue);
        return 0;
    }

    // Registered before looking at the engine pointer, which a rebuild on another thread replaces. The mark
    // of a deferred change is made while still registered: the rebuild waits for every registered caller
    // before it applies the marks, so a change that raced with its re-application pass is never left unapplied.
    unitUsers.fetch_add (1);
    if (rebuilding.load())
    {
        postUpdateMessage (index);
        deferredParameters.fetch_or (std::uint64_t { 1 } << index);
        leaveUnits();
        return 0;
    }

    std::uint64_t loadTicket = 0;
    if (synth != nullptr) // none only while the constructor builds the first one
    {
        postUpdateMessage (index);
        loadTicket = applyParameter (index, normalisedValue);
    }
    leaveUnits();
    return loadTicket;
}

void PluginProjectAudioProcessor::queueSwitchAction (int setting, float value)
{
    // A rebuild's units have never passed sound, and the rebuild has them to itself: the settings it re-applies
    // take effect at once, so a host that switches the plug-in on and plays straight away hears no fade cycle.
    if (rebuildThreadId.load() == std::this_thread::get_id())
    {
        runSwitchAction (setting, value);
        return;
    }

    // A pointer, an int and a float: small enough for the callable's own storage, so queuing allocates nothing.
    auto* processor = this;
    mutingSystem->MuteQ ([processor, setting, value] { processor->runSwitchAction (setting, value); }, setting);
}

void PluginProjectAudioProcessor::runSwitchAction (int setting, float value)
{
    switch (setting)
    {
        case tremoloToggleSetting:
            tremolo->bypassed = ! (value > 0.0f);
            break;
        case tremoloTypeSetting:
            tremolo->SetType (value > 0.0f ? 1 : 0);
            break;
        case phaserToggleSetting:
            phaser->bypassed = ! (value > 0.0f);
            break;
        case phaserTypeSetting:
            phaser->ApplyPreset ((int) value);
            break;
        case ampTypeSetting:
        {
            // Only a choice among convolvers prepared by the rebuild: nothing slow runs at the silent sample.
            const int type = (int) value;
            cabinetLoaded.store (false);
            cabinetConvolver.store (nullptr);
            if (type < 1 || type > numCabinets)
                return;
            auto* convolver = cabinetConvolvers[(size_t) type - 1].get();
            if (convolver == nullptr || convolver->getBlockSize() == 0)
                return;
            convolver->clearHistory();
            cabinetConvolver.store (convolver);
            cabinetLoaded.store (true);
            break;
        }
        default:
            break;
    }
}

void PluginProjectAudioProcessor::catchUpSwitchSetting (int setting)
{
    const char* const ids[] = { "btn_TremoloToggle", "btn_TremoloType", "btn_PhaserToggle", "cmb_PhaserType", "cmb_AmpType" };
    if (setting < 0 || setting >= (int) std::size (ids))
        return;

    int index = -1; // found by comparing in place: no text is built on the audio thread
    for (int i = 0; i < PluginProject::numParameters && index < 0; ++i)
        if (PluginProject::Parameters[i].ID == ids[setting])
            index = i;
    if (index < 0)
        return;

    // The same value the mapping would have queued: the raw value for the switches, own units otherwise.
    const float v = getParameters()[index]->getValue();
    const bool isSwitch = setting == tremoloToggleSetting || setting == tremoloTypeSetting || setting == phaserToggleSetting;
    runSwitchAction (setting, isSwitch ? v : PluginProject::toOwnUnits (PluginProject::Parameters[index], v));
}

std::uint64_t PluginProjectAudioProcessor::applyParameter (int index, float v)
{
    const auto& row = PluginProject::Parameters[index];
    const auto& id = row.ID;

    if (id == "sld_Volume")
    {
        outputGain->target = v;
        return 0;
    }

    synth->SetParameter (engineId (index), v);
    const float x = PluginProject::toOwnUnits (row, v);

    if (id == "cmb_PianoType")               return requestPianoType ((int) x);
    else if (id == "cmb_AmpType")            queueSwitchAction (ampTypeSetting, x);
    else if (id == "sld_AmpDrive")           ampDrive.store (v);
    else if (id == "sld_AmpChorus")          chorus->depth = v;
    else if (id == "btn_PhaserToggle")       queueSwitchAction (phaserToggleSetting, v);
    else if (id == "cmb_PhaserType")         queueSwitchAction (phaserTypeSetting, x);
    else if (id == "sld_PhaserRate")         phaser->SetRate (v);
    else if (id == "sld_PhaserDepth")        phaser->depth = 0.85f + 0.3f * v;
    else if (id == "btn_TremoloToggle")      queueSwitchAction (tremoloToggleSetting, v);
    else if (id == "btn_TremoloType")        queueSwitchAction (tremoloTypeSetting, v);
    else if (id == "sld_TremoloRate")        tremolo->SetRate (v);
    else if (id == "sld_TremoloDepth")       tremolo->depth = v;
    else if (id == "sld_Limiter")            limiter->SetLimit (v);
    else if (id == "sld_EQ_Bass")            equaliser->lowBand.gain = EqBand::gainForSetting (v);
    else if (id == "sld_EQ_Mid")             equaliser->midBand.gain = EqBand::gainForSetting (v);
    else if (id == "sld_EQ_MidFreq")         equaliser->SetMidFrequency (400.0f + 7600.0f * v * v * v);
    else if (id == "sld_EQ_Treble")          equaliser->highBand.gain = EqBand::gainForSetting (v);
    else if (id == "sld_DelayLevel")         pingPongDelay->level = v * v;
    else if (id == "sld_DelayTime")          pingPongDelay->time = v;
    else if (id == "sld_DelayFeedback")      pingPongDelay->feedback = 0.95f * v;
    else if (id == "sld_DelaySpread")        pingPongDelay->spread = v;
    else if (id == "sld_ReverbLevel")        reverb->level = v * v;
    else if (id == "sld_ReverbDecay")        reverb->decay = 0.85f * v;
    else if (id == "sld_ReverbDamp")         reverb->SetDamp (v);
    else if (id == "sld_ReverbSize")         reverb->MakeRevBuffers (v + 0.5f);
    return 0;
}
