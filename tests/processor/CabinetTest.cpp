// The amplifier cabinets: impulse responses read from the embedded resources, resampled to the host's rate, and
// switched at silence among convolvers the rebuild prepared.

#include "PluginProcessor.h"
#include "ScratchHome.h"
#include "WLF_Synth.h"
#include "ZanResources.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
// Looks up the amplifier-type parameter's position by its ID, so that the tests can index
// getParameters() with it.
int ampTypeIndex() { return PluginProject::getParameterIndexFromID ("cmb_AmpType"); }

void renderSeconds (PluginProjectAudioProcessor& processor, double seconds, int blockSize = 512)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Rounds up so that at least the requested time is rendered: at 44100 Hz, 0.3 s is 13230
    // samples, and ceil (13230 / 512) gives 26 blocks.
    const int blocks = (int) std::ceil (seconds * processor.getSampleRate() / blockSize);
    for (int i = 0; i < blocks; ++i)
        processor.processBlock (buffer, midi);
}
} // namespace

TEST (Cabinet, ImpulseResponsesAreTheEmbeddedFilesScaledAndResampled)
{
    ScratchHome home;
    PluginProjectAudioProcessor processor;

    // Any type outside 1 to numCabinets gives an empty buffer, and so does a rate of zero for a
    // valid type.
    for (int bad : { 0, -1, 6, 1000 })
        EXPECT_EQ (processor.LoadCabinetImpulse (bad, 44100.0).getNumSamples(), 0) << bad;
    EXPECT_EQ (processor.LoadCabinetImpulse (1, 0.0).getNumSamples(), 0);

    const char* const files[] = { "Suitcase.wav", "Twin.wav", "Stack.wav", "Silver.wav", "Bass.wav" };
    // Ties the file list to the cabinet count at compile time, so that type n reads files[n - 1].
    static_assert (std::size (files) == PluginProjectAudioProcessor::numCabinets);
    juce::WavAudioFormat wav;
    for (int type = 1; type <= PluginProjectAudioProcessor::numCabinets; ++type)
    {
        SCOPED_TRACE (files[type - 1]);
        int size = 0;
        const char* data = ZanResources::getResource (files[type - 1], size);
        ASSERT_NE (data, nullptr);
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));
        ASSERT_NE (reader, nullptr);
        juce::AudioBuffer<float> raw ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&raw, 0, raw.getNumSamples(), 0, true, true);

        // At the file's own rate the response is the file at 0.4; at any other rate it is resampled to the
        // same duration.
        for (double rate : { reader->sampleRate, 48000.0, 96000.0 })
        {
            const auto impulse = processor.LoadCabinetImpulse (type, rate);
            ASSERT_EQ (impulse.getNumChannels(), 1);
            const double ratio = reader->sampleRate / rate;
            // Expected length is the file's length scaled by the rate change, with at least one
            // sample: 22050 samples at 44100 Hz become 22050 / (44100 / 96000) = 48000 samples at
            // 96000 Hz.
            EXPECT_EQ (impulse.getNumSamples(), juce::roundToInt (std::max (1.0, raw.getNumSamples() / ratio))) << rate;
            EXPECT_LE (impulse.getMagnitude (0, impulse.getNumSamples()), 0.4f + 1.0e-6f) << rate;
            if (rate == reader->sampleRate)
            {
                // Only channel 0 is compared, since the loaded response is mono.
                for (int i = 0; i < raw.getNumSamples(); ++i)
                    ASSERT_FLOAT_EQ (impulse.getSample (0, i), 0.4f * raw.getSample (0, i)) << i;
            }
        }
    }
}

TEST (Cabinet, AmpTypeSwitchesAtSilenceAndTypeZeroEmptiesTheStage)
{
    ScratchHome home;
    PluginProjectAudioProcessor processor;
    // Sets the rate before preparing, so that getSampleRate in renderSeconds gives 44100 and the
    // block count is right.
    processor.setRateAndBufferSizeDetails (44100.0, 512);
    processor.prepareToPlay (44100.0, 512);
    // Renders first, so the type changes below arrive while audio is already running.
    renderSeconds (processor, 0.3);

    auto* ampType = processor.getParameters()[ampTypeIndex()];
    struct Case { float normalised; bool loaded; };
    // 0.4 of five steps is type 2; 0.39 snaps to the nearest step as the host sees it, also type 2.
    for (auto c : { Case { 0.2f, true }, Case { 0.4f, true }, Case { 0.0f, false }, Case { 1.0f, true } })
    {
        ampType->setValueNotifyingHost (c.normalised);
        renderSeconds (processor, 0.3); // 50 ms wait, 50 ms fade, the switch, 50 ms back
        EXPECT_EQ (processor.cabinetLoaded.load(), c.loaded) << c.normalised;
        // Checks both the flag and the convolver pointer, since a loaded stage needs both to
        // agree.
        EXPECT_EQ (processor.cabinetConvolver.load() != nullptr, c.loaded) << c.normalised;
    }
}

TEST (Cabinet, ABlockSizeOfZeroLeavesTheAmplifierOff)
{
    ScratchHome home;
    PluginProjectAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (44100.0, 0);
    processor.prepareToPlay (44100.0, 0);
    // 0.2 selects type 1, which would load with a nonzero block size; renderSeconds still renders
    // 512-sample blocks.
    processor.getParameters()[ampTypeIndex()]->setValueNotifyingHost (0.2f);
    renderSeconds (processor, 0.3);
    EXPECT_FALSE (processor.cabinetLoaded.load());
}
