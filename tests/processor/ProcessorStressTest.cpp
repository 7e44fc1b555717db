// Rendering, host parameter changes, suspends with rebuilds, and display reads on four threads at once, for a bounded
// number of rounds. Run under ThreadSanitizer by `make tsan-processor`; in a plain build it still checks
// that the processor comes out whole, silent-safe and with every parameter applied.

#include "processor/ProcessorTestSupport.h"
#include "support/TestRandom.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using namespace ProcessorTest;

namespace
{
constexpr int renderBlockSize = 64;
constexpr int rebuilds = 10;
constexpr int minimumBlocks = 600;
constexpr int minimumChanges = 600;

} // namespace

TEST (ProcessorStress, RenderParametersAndRebuildsOnSeparateThreads)
{
    ScratchHome home;
    ASSERT_EQ (home.writeInstrument (makeSineInstrument()), "");
    ASSERT_EQ (home.writeInstrument (makeSineInstrument(), "ZanCorvala2025_Type2.bin"), "");
    PluginProjectAudioProcessor processor;
    prepare (processor, 44100.0, renderBlockSize);

    std::atomic<bool> rebuildsDone { false };
    std::atomic<bool> renderDone { false };
    std::atomic<bool> nonFinite { false };
    std::atomic<int> blocksRendered { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, renderBlockSize);
        juce::MidiBuffer midi;
        TestRandom random { 1 };
        for (int b = 0; (b < minimumBlocks || ! rebuildsDone.load()) && b < 200000; ++b)
        {
            const juce::uint8 note = (juce::uint8) (36 + random.below (60));
            const juce::uint8 on[] = { 0x90, note, (juce::uint8) (1 + random.below (127)) };
            const juce::uint8 off[] = { 0x80, (juce::uint8) (36 + random.below (60)), 0 };
            const juce::uint8 pedal[] = { 0xb0, 64, (juce::uint8) (random.below (2) * 127) };
            const juce::uint8 controller[] = { 0xb0, (juce::uint8) (random.below (2) == 0 ? 13 : 25),
                                               (juce::uint8) random.below (128) };
            midi.addEvent (on, 3, 0);
            midi.addEvent (off, 3, 1);
            if (b % 8 == 0)
                midi.addEvent (pedal, 3, 2);
            if (b % 16 == 0)
                midi.addEvent (controller, 3, 3);

            processor.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < renderBlockSize; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        nonFinite.store (true);
            blocksRendered.fetch_add (1);
        }
        renderDone.store (true);
    });

    std::thread host ([&] {
        TestRandom random { 2 };
        auto& parameters = processor.getParameters();
        for (int n = 0; (n < minimumChanges || ! renderDone.load()) && n < 2000000; ++n)
        {
            const int index = random.below (PluginProject::numParameters);
            parameters[index]->setValueNotifyingHost (random.unit());
            if (n % 64 == 0)
                std::this_thread::yield();
        }
    });

    std::thread rebuilder ([&] {
        for (int i = 0; i < rebuilds; ++i)
        {
            // A host suspends before it resumes at a new rate; neither waits for the render or a load to end.
            processor.releaseResources();
            prepare (processor, i % 2 == 0 ? 48000.0 : 44100.0, renderBlockSize);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        rebuildsDone.store (true);
    });

    // The editor's display refresh, on this thread.
    float shown = 0.0f;
    while (! renderDone.load())
    {
        shown += processor.displayValues.peakLevel.load() + processor.displayValues.phaserLfo.load()
                 + processor.displayValues.tremoloModulation.load();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    audio.join();
    host.join();
    rebuilder.join();

    EXPECT_TRUE (std::isfinite (shown));
    EXPECT_FALSE (nonFinite.load());
    EXPECT_GE (blocksRendered.load(), minimumBlocks);

    // With every thread gone, each unit holds what its parameter says: no change was lost to a rebuild.
    EXPECT_FLOAT_EQ (processor.outputGain->target.get(), parameterValue (processor, "sld_Volume"));
    EXPECT_FLOAT_EQ (processor.reverb->decay.get(), 0.85f * parameterValue (processor, "sld_ReverbDecay"));
    EXPECT_FLOAT_EQ (processor.pingPongDelay->time.get(), parameterValue (processor, "sld_DelayTime"));
    EXPECT_FLOAT_EQ (processor.ampDrive.load(), parameterValue (processor, "sld_AmpDrive"));
    EXPECT_FLOAT_EQ (processor.tremolo->depth.get(), parameterValue (processor, "sld_TremoloDepth"));

    // And it still plays, once the model chosen last has loaded (which a busy machine may take a while over).
    setParameter (processor, "sld_Volume", 0.8f);
    setParameter (processor, "cmb_PianoType", 0.0f);
    ASSERT_TRUE (waitForPianoType (processor, 0));
    processor.synth->player->AllSoundsOff();
    juce::MidiBuffer midi;
    const juce::uint8 on[] = { 0x90, 69, 100 };
    midi.addEvent (on, 3, 0);
    juce::AudioBuffer<float> buffer (2, renderBlockSize);
    processor.processBlock (buffer, midi);
    EXPECT_GT (renderSamples (processor, 22050, renderBlockSize), 0.001f);
}
