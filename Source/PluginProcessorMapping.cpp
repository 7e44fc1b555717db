// The one road from a parameter value to the sound: the engine's parameters, the effect settings, and the
// switch-type changes that the muting system runs at silence.

#include "PluginProcessor.h"
#include "ParameterMessageRelay.h"
#include "WLF_Synth.h"

#include <array>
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
    // The framework hands listeners the raw value, but stores (and reports, saves and restores) the snapped
    // one; the sound follows what is stored so that all of them agree.
    if (parameterIndex >= 0 && parameterIndex < PluginProject::numParameters)
        SetPararameterInternal (parameterIndex, getParameters()[parameterIndex]->getValue());
}

void PluginProjectAudioProcessor::parameterGestureChanged (int, bool) {}

void PluginProjectAudioProcessor::postUpdateMessage (int index)
{
    if (parameterMessages != nullptr && isAudioThread())
        parameterMessages->mark (index);
    else
        sendActionMessage (updateMessage (index));
}

void PluginProjectAudioProcessor::SetPararameterInternal (int index, float normalisedValue)
{
    if (index < 0 || index >= PluginProject::numParameters || ! std::isfinite (normalisedValue))
        return;
    normalisedValue = juce::jlimit (0.0f, 1.0f, normalisedValue);

    if (rebuildThreadId.load() == std::this_thread::get_id())
    {
        // The rebuild has the units to itself.
        postUpdateMessage (index);
        applyParameter (index, normalisedValue);
        return;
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
        return;
    }

    if (synth != nullptr) // none only while the constructor builds the first one
    {
        postUpdateMessage (index);
        applyParameter (index, normalisedValue);
    }
    leaveUnits();
}

void PluginProjectAudioProcessor::queueSwitchAction (int setting, float value)
{
    auto* processor = this;
    CMutingSystem::Action action;
    switch (setting)
    {
        case tremoloToggleSetting:
            action = [processor, value] { processor->tremolo->bypassed = ! (value > 0.0f); };
            break;
        case tremoloTypeSetting:
            action = [processor, value] { processor->tremolo->SetType (value > 0.0f ? 1 : 0); };
            break;
        case phaserToggleSetting:
            action = [processor, value] { processor->phaser->bypassed = ! (value > 0.0f); };
            break;
        case phaserTypeSetting:
            action = [processor, value] { processor->phaser->ApplyPreset ((int) value); };
            break;
        case ampTypeSetting:
            action = [processor, value] {
                // Only a choice among convolvers prepared by the rebuild: nothing slow runs at the silent sample.
                const int type = (int) value;
                processor->cabinetLoaded.store (false);
                processor->cabinetConvolver.store (nullptr);
                if (type < 1 || type > numCabinets)
                    return;
                auto* convolver = processor->cabinetConvolvers[(size_t) type - 1].get();
                if (convolver == nullptr || convolver->getBlockSize() == 0)
                    return;
                convolver->clearHistory();
                processor->cabinetConvolver.store (convolver);
                processor->cabinetLoaded.store (true);
            };
            break;
        default:
            return;
    }
    mutingSystem->MuteQ (std::move (action), setting);
}

void PluginProjectAudioProcessor::applyParameter (int index, float v)
{
    const auto& row = PluginProject::Parameters[index];
    const auto& id = row.ID;

    if (id == "sld_Volume")
    {
        outputGain->target = v;
        return;
    }

    synth->SetParameter (engineId (index), v);
    const float x = PluginProject::toOwnUnits (row, v);

    if (id == "cmb_PianoType")               SetPianoType ((int) x);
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
}
