// The global options (tuning, MIDI channel, program-change and controller reception, velocity curve) and the
// loading of velocity curves.

#include "PluginProcessor.h"
#include "WLF_Synth.h"
#include "GlobalOptionValues.h"
#include "GlobalOptionsFile.h"
#include "VelocityCurveFile.h"
#include "ZanSubPresets.h"
#include "ZanVelocityCurveEditor.h"

#include <cmath>

namespace
{
/** Exponents of the built-in curves, in the order of the curve component's factory names. */
constexpr float builtInCurveExponents[] = { 1.0f, 1.25f, 1.5f, 0.825f, 0.75f };
constexpr int numCurvePoints = 9;
constexpr int curvePointStep = 16;
constexpr int highestVelocity = 127;

juce::Array<juce::Point<int>> builtInCurvePoints (float exponent)
{
    juce::Array<juce::Point<int>> points;
    for (int k = 0; k < numCurvePoints; ++k)
    {
        const int x = juce::jmin (k * curvePointStep, highestVelocity);
        const float y = (float) highestVelocity * std::pow ((float) x / (float) highestVelocity, exponent);
        points.add ({ x, (int) y });
    }
    return points;
}
} // namespace

juce::String PluginProjectAudioProcessor::GetGlobalOption (const juce::String& key, const juce::String& defaultValue)
{
    const auto stored = globalOptions->getValue (key);
    return stored.isNotEmpty() ? stored : defaultValue;
}

void PluginProjectAudioProcessor::SetGlobalOption (const juce::String& key, const juce::String& value)
{
    if (key.isEmpty())
        return;

    globalOptions->setValue (key, value);

    if (key == "GlobalTuning")
    {
        tuningHz = GlobalOptionValues::tuningHzFromText (value);
        // The player takes a retune from any thread and applies it where nothing renders. While a rebuild or a
        // suspend has the units, the retune is marked (still registered, as a deferred parameter is) and the
        // rebuild applies it when it ends.
        unitUsers.fetch_add (1);
        if (rebuilding.load())
            tuningDeferred.store (true);
        else if (synth != nullptr)
            synth->player->SetTuning (tuningHz.load());
        leaveUnits();
    }
    else if (key == "MidiChannel")
        midiChannel = GlobalOptionValues::leadingInteger (value);
    else if (key == "ReceiveMidiPC")
        receiveProgramChange = value == "1";
    else if (key == "ReceiveMidiCC")
        receiveControlChange = value == "1";
}

void PluginProjectAudioProcessor::LoadCurve (const juce::String& name)
{
    SetGlobalOption ("VelocityCurve", name);

    auto& curve = *velocityCurveEditor;
    const int builtIn = curve.factoryCurveNames.indexOf (name);

    if (juce::isPositiveAndBelow (builtIn, (int) std::size (builtInCurveExponents)))
        curve.curvePoints = builtInCurvePoints (builtInCurveExponents[builtIn]);
    else
        curve.curvePoints = VelocityCurveFile (juce::File (subPresets->getCurveFilePath())).readCurvePoints (name);

    // The rebuild limits every point to 0..127 and copes with repeated or unsorted inputs, so a hand-edited
    // curve file can neither write outside the table nor divide by zero.
    curve.RebuildVelocityTable();
    curve.repaint();
}
