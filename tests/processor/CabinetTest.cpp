// The amplifier cabinets: impulse responses read from the embedded resources, resampled to the host's rate, and
// switched at silence among convolvers the rebuild prepared.

#include "PluginProcessor.h"
#include "ScratchHome.h"
#include "WLF_Synth.h"

#include <gtest/gtest.h>

namespace
{
int ampTypeIndex() { return PluginProject::getParameterIndexFromID ("cmb_AmpType"); }

void renderSeconds (PluginProjectAudioProcessor& processor, double seconds, int blockSize = 512)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const int blocks = (int) std::ceil (seconds * processor.getSampleRate() / blockSize);
    for (int i = 0; i < blocks; ++i)
        processor.processBlock (buffer, midi);
}
} // namespace

TEST (Cabinet, ImpulseResponsesKeepTheirLengthAtTheirOwnRateAndAreResampledOtherwise)
{
    ScratchHome home;
    PluginProjectAudioProcessor processor;

    struct Case { int type; int frames44100; };
    for (auto c : { Case { 1, 2416 }, Case { 2, 689 }, Case { 3, 2664 }, Case { 4, 2797 }, Case { 5, 4427 } })
    {
        SCOPED_TRACE (c.type);
        const auto native = processor.LoadCabinetImpulse (c.type, 44100.0);
        ASSERT_EQ (native.getNumChannels(), 1);
        EXPECT_EQ (native.getNumSamples(), c.frames44100);
        EXPECT_LE (native.getMagnitude (0, native.getNumSamples()), 0.4f + 1.0e-6f);

        const auto resampled = processor.LoadCabinetImpulse (c.type, 48000.0);
        EXPECT_EQ (resampled.getNumSamples(), juce::roundToInt (c.frames44100 / (44100.0 / 48000.0)));
    }

    EXPECT_EQ (processor.LoadCabinetImpulse (1, 48000.0).getNumSamples(), 2630);
    for (int bad : { 0, -1, 6, 1000 })
        EXPECT_EQ (processor.LoadCabinetImpulse (bad, 44100.0).getNumSamples(), 0) << bad;
}

TEST (Cabinet, AmpTypeSwitchesAtSilenceAndTypeZeroEmptiesTheStage)
{
    ScratchHome home;
    PluginProjectAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (44100.0, 512);
    processor.prepareToPlay (44100.0, 512);
    renderSeconds (processor, 0.3);

    auto* ampType = processor.getParameters()[ampTypeIndex()];
    struct Case { float normalised; bool loaded; };
    // 0.4 of five steps is type 2; 0.39 snaps to the nearest step as the host sees it, also type 2.
    for (auto c : { Case { 0.2f, true }, Case { 0.4f, true }, Case { 0.0f, false }, Case { 1.0f, true } })
    {
        ampType->setValueNotifyingHost (c.normalised);
        renderSeconds (processor, 0.3); // 50 ms wait, 50 ms fade, the switch, 50 ms back
        EXPECT_EQ (processor.cabinetLoaded.load(), c.loaded) << c.normalised;
        EXPECT_EQ (processor.cabinetConvolver.load() != nullptr, c.loaded) << c.normalised;
    }
}

TEST (Cabinet, ABlockSizeOfZeroLeavesTheAmplifierOff)
{
    ScratchHome home;
    PluginProjectAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (44100.0, 0);
    processor.prepareToPlay (44100.0, 0);
    processor.getParameters()[ampTypeIndex()]->setValueNotifyingHost (0.2f);
    renderSeconds (processor, 0.3);
    EXPECT_FALSE (processor.cabinetLoaded.load());
}
