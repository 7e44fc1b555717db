// prepareToPlay: the whole signal path built again for the host's rate, the parameters applied again.

#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using namespace ProcessorTest;

namespace
{
/** Every rate-dependent quantity of the rebuilt units agrees with one sample rate. */
void expectBuiltFor (PluginProjectAudioProcessor& p, float rate)
{
    const auto& player = *p.synth->player;
    EXPECT_EQ (player.sampleRate, rate);
    EXPECT_EQ (player.samplesPerTick, (int) (rate / 500.0f));
    EXPECT_EQ (p.tremolo->sampleRate, rate);
    EXPECT_EQ (p.pingPongDelay->sampleRate, rate);
    EXPECT_EQ (p.outputGain->sampleRate, rate);
    EXPECT_FLOAT_EQ (p.equaliser->midBand.coefficientScale, 4.0f / rate);
    EXPECT_FLOAT_EQ (p.reverb->lengthScale, rate / 32768.0f);
    EXPECT_EQ (p.mutingSystem->countdownLength, (int) (0.05f * rate));
    EXPECT_FLOAT_EQ (p.phaser->lfo.secondsPerSample, 1.0f / rate);
}
} // namespace

TEST (DspRebuild, EveryUnitFollowsTheHostRateAndARateOfZeroFallsBack)
{
    ScratchHome home;
    ASSERT_EQ (home.writeInstrument (makeSineInstrument()), "");
    PluginProjectAudioProcessor processor;
    expectBuiltFor (processor, 44100.0f);
    EXPECT_EQ (processor.currentPianoType.load(), 0);

    struct Case { double hostRate; float built; int tick; };
    for (auto c : { Case { 48000.0, 48000.0f, 96 }, Case { 44100.0, 44100.0f, 88 }, Case { 96000.0, 96000.0f, 192 },
                    Case { 0.0, 44100.0f, 88 }, Case { -1.0, 44100.0f, 88 } })
    {
        SCOPED_TRACE (c.hostRate);
        prepare (processor, c.hostRate, 512);
        expectBuiltFor (processor, c.built);
        EXPECT_EQ (processor.synth->player->samplesPerTick, c.tick);
        // This thread has rendered, so the rebuild leaves the load to the loader thread.
        EXPECT_TRUE (waitForPianoType (processor, 0));
        EXPECT_FALSE (processor.cabinetLoaded.load()) << "no cabinet until the queued amplifier change has run";

        // Renders in between, so that the next rebuild comes after this thread has rendered.
        renderSamples (processor, 1024, 512);
    }
}

TEST (DspRebuild, CurrentPianoTypeIsMinusOneWithoutItsDataFile)
{
    ScratchHome home;
    PluginProjectAudioProcessor processor;
    prepare (processor, 44100.0, 256);
    EXPECT_EQ (processor.currentPianoType.load(), -1);
    EXPECT_FALSE (processor.dataFilesPresent.load());
    EXPECT_EQ (processor.synth->player->ready.load(), 0);

    // The chain still runs and renders silence.
    EXPECT_EQ (renderSamples (processor, 4096, 256), 0.0f);

    // The file appears (a download): the next rebuild loads it (on the loader thread, since this one rendered).
    ASSERT_EQ (home.writeInstrument (makeSineInstrument()), "");
    prepare (processor, 44100.0, 256);
    EXPECT_TRUE (waitForPianoType (processor, 0));
}

TEST (DspRebuild, StoredPianoTypeIsLoadedAfterTypeZero)
{
    ScratchHome home;
    ASSERT_EQ (home.writeInstrument (makeSineInstrument()), "");
    ASSERT_EQ (home.writeInstrument (makeSineInstrument(), "ZanCorvala2025_Type5.bin"), "");
    PluginProjectAudioProcessor processor;
    prepare (processor, 44100.0, 256);
    renderSamples (processor, 1024, 256);

    setParameter (processor, "cmb_PianoType", 1.0f); // on the rendering thread: the loader thread loads it
    EXPECT_TRUE (waitForPianoType (processor, 2));

    prepare (processor, 48000.0, 256);
    EXPECT_TRUE (waitForPianoType (processor, 2));
    EXPECT_NE (processor.synth->player->dataFilePath.find ("ZanCorvala2025_Type5.bin"), std::string::npos);
    EXPECT_EQ (processor.synth->player->ready.load(), 1);
}

TEST (DspRebuild, ParametersSurviveAndHeldNotesEndAtOnce)
{
    ScratchHome home;
    ASSERT_EQ (home.writeInstrument (makeSineInstrument()), "");
    PluginProjectAudioProcessor processor;
    prepare (processor, 44100.0, 256);

    setParameter (processor, "sld_Volume", 0.3f);
    setParameter (processor, "sld_ReverbDecay", 0.2f);
    setParameter (processor, "btn_PhaserToggle", 1.0f);
    processor.tuningHz.store (442.0f);

    juce::MidiBuffer midi;
    const juce::uint8 noteOn[] = { 0x90, 60, 100 };
    midi.addEvent (noteOn, 3, 0);
    juce::AudioBuffer<float> buffer (2, 256);
    processor.processBlock (buffer, midi);
    ASSERT_EQ (soundingVoices (*processor.synth->player), 1);

    prepare (processor, 44100.0, 256);
    EXPECT_EQ (soundingVoices (*processor.synth->player), 0);
    EXPECT_FALSE (processor.synth->player->keyDown[60]);
    EXPECT_FLOAT_EQ (processor.outputGain->target.get(), 0.3f);
    EXPECT_FLOAT_EQ (processor.reverb->decay.get(), 0.85f * 0.2f);
    EXPECT_FLOAT_EQ (processor.synth->player->voices[0]->tuningRatio.load(), 442.0f / 440.0f);

    // A later note-off finds nothing to release.
    const juce::uint8 noteOff[] = { 0x80, 60, 0 };
    midi.addEvent (noteOff, 3, 0);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (soundingVoices (*processor.synth->player), 0);

    // The phaser's switch comes back through the new muting system, after its fade.
    renderSamples (processor, fadeCycleSamples (44100.0), 256);
    EXPECT_FALSE (processor.phaser->bypassed.get());
}

TEST (DspRebuild, RenderBeforeAnyHostPreparationStillWorks)
{
    // A host that never calls prepareToPlay: the constructor's rebuild at 44100 Hz serves.
    ScratchHome home;
    ASSERT_EQ (home.writeInstrument (makeSineInstrument()), "");
    PluginProjectAudioProcessor processor;
    juce::MidiBuffer midi;
    const juce::uint8 noteOn[] = { 0x90, 69, 100 };
    midi.addEvent (noteOn, 3, 0);
    juce::AudioBuffer<float> buffer (2, 512);
    processor.processBlock (buffer, midi);
    EXPECT_GT (renderSamples (processor, 8192, 512), 0.01f);
}

TEST (DspRebuild, RenderGoesOnInSilenceWhileAnotherThreadRebuilds)
{
    // A long sample keeps the loader busy while the rebuilds come and go.
    ScratchHome home;
    auto description = makeSineInstrument();
    description.samples[0].leftFloat.resize (4'000'000, 0.1f);
    ASSERT_EQ (home.writeInstrument (description), "");
    PluginProjectAudioProcessor processor;
    prepare (processor, 44100.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    const juce::uint8 noteOn[] = { 0x90, 69, 100 };
    midi.addEvent (noteOn, 3, 0);
    processor.processBlock (buffer, midi);
    renderSamples (processor, fadeCycleSamples (44100.0), 256);

    // Blocks that begin and end while the rebuild runs: the render neither waited for it nor touched the
    // units being replaced, and it still took its MIDI off the buffer.
    const auto silentBlocksDuringARebuild = [&] {
        std::atomic<bool> started { false }, finished { false };
        std::thread host ([&] {
            started.store (true);
            processor.prepareToPlay (48000.0, 256);
            finished.store (true);
        });

        while (! started.load())
            std::this_thread::yield();

        int silent = 0;
        while (! finished.load())
        {
            buffer.setSample (0, 0, 0.5f); // input a host left in the buffer must not come through
            midi.addEvent (noteOn, 3, 0);
            processor.processBlock (buffer, midi);
            EXPECT_TRUE (midi.isEmpty());
            const bool wholeBlockInside = ! finished.load();
            if (wholeBlockInside && buffer.getMagnitude (0, 256) == 0.0f && buffer.getMagnitude (1, 256) == 0.0f)
                ++silent;
        }
        host.join();
        return silent;
    };

    // A machine with every core busy may leave this thread waiting for the whole of one rebuild; it gets others.
    constexpr int maximumRebuilds = 20;
    int silentDuringRebuild = 0;
    for (int rebuild = 0; rebuild < maximumRebuilds && silentDuringRebuild == 0; ++rebuild)
        silentDuringRebuild = silentBlocksDuringARebuild();

    EXPECT_GT (silentDuringRebuild, 0);
    EXPECT_EQ (processor.synth->player->sampleRate, 48000.0f);
    // A rebuild off the message thread leaves the file load to the loader thread, and returns without it.
    EXPECT_TRUE (waitForPianoType (processor, 0));
    EXPECT_EQ (processor.synth->player->ready.load(), 1);
}
