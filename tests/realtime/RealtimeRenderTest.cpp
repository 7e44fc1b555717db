// The render allocates nothing and never waits while notes play: a dense passage with the pedal and every effect
// on, rendered after a warm-up with every allocation and every wait of the rendering thread counted.

#include "processor/ProcessorTestSupport.h"
#include "realtime/AllocationCounter.h"
#include "rtcount/CountingOverlap.h"

#include <gtest/gtest.h>
#include <optional>
#include <thread>

using namespace ProcessorTest;

namespace
{
/** One MIDI buffer per block: chords climbing over the keyboard, the pedal pressed and lifted, enough
    notes under the pedal to use every voice and steal. Built before rendering, so the buffers exist. */
std::vector<juce::MidiBuffer> makePassage (int numBlocks, int blockSize)
{
    std::vector<juce::MidiBuffer> blocks ((size_t) numBlocks);
    int note = 21;
    for (int b = 0; b < numBlocks; ++b)
    {
        auto& midi = blocks[(size_t) b];
        const auto add = [&midi, blockSize] (juce::uint8 s, int d1, int d2, int position) {
            const juce::uint8 bytes[] = { s, (juce::uint8) d1, (juce::uint8) d2 };
            midi.addEvent (bytes, 3, std::min (position, blockSize - 1));
        };

        if (b % 64 == 0)
            add (0xb0, 64, 127, 0);
        if (b % 64 == 48)
            add (0xb0, 64, 0, blockSize / 2);

        for (int k = 0; k < 4; ++k)
        {
            add (0x90, note, 20 + (note * 7 + k * 13) % 107, k * 3);
            if (b >= 2)
                add (0x80, note > 26 ? note - 6 : note + 80, 40, blockSize / 2 + k);
            note = note >= 108 ? 21 : note + 1;
        }

        if (b % 16 == 5)
        {
            const juce::uint8 clock[] = { 0xf8 };
            midi.addEvent (clock, 1, blockSize - 1);
        }
    }
    return blocks;
}

/** Renders the passage on the calling thread; returns the allocations counted during it, and the waits in waits. */
long renderPassage (PluginProjectAudioProcessor& processor, const std::vector<juce::MidiBuffer>& passage, int blockSize,
                    float& peak, long& waits)
{
    auto blocks = passage; // copies made here, before counting: the render empties each buffer
    juce::AudioBuffer<float> buffer (2, blockSize);
    AllocationCounter::reset();
    {
        for (auto& midi : blocks)
        {
            AllocationCounter::ScopedCount counting;
            processor.processBlock (buffer, midi);
            peak = std::max (peak, buffer.getMagnitude (0, blockSize));
        }
    }
    waits = AllocationCounter::waits();
    return AllocationCounter::total();
}
} // namespace

TEST (RealtimeRender, DensePassageWithEveryEffectAllocatesNothingAndNeverWaits)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 128;

    ScratchHome home;
    ASSERT_EQ (home.writeInstrument (makeSineInstrument()), "");
    PluginProjectAudioProcessor processor;
    prepare (processor, rate, blockSize);

    // A test-made cabinet takes the place of an embedded one, so the amplifier stage runs whatever
    // resources this build carries.
    if (processor.cabinetConvolvers[0] == nullptr || processor.cabinetConvolvers[0]->getBlockSize() == 0)
    {
        std::vector<float> impulse (300);
        for (size_t i = 0; i < impulse.size(); ++i)
            impulse[i] = 0.3f * std::exp (-0.02f * (float) i) * (i % 2 == 0 ? 1.0f : -0.5f);
        processor.cabinetConvolvers[0] = std::make_unique<fftconvolver::FFTConvolver>();
        ASSERT_TRUE (processor.cabinetConvolvers[0]->init ((size_t) blockSize, impulse.data(), impulse.size()));
    }

    const std::pair<const char*, float> settings[] = { { "cmb_AmpType", 0.2f }, { "sld_AmpDrive", 0.5f }, { "sld_AmpChorus", 0.7f },
                                                        { "btn_PhaserToggle", 1.0f }, { "cmb_PhaserType", 0.5f }, { "btn_TremoloToggle", 1.0f },
                                                        { "sld_DelayLevel", 0.6f }, { "sld_ReverbLevel", 0.6f }, { "sld_Limiter", 0.5f },
                                                        { "sld_EQ_Bass", 0.7f }, { "sld_EQ_Mid", 0.3f }, { "sld_EQ_Treble", 0.6f } };
    for (auto [id, value] : settings)
        setParameter (processor, id, value);

    const auto passage = makePassage (400, blockSize);

    // The warm-up renders on its own thread too: whatever the engine prepares on first use is in place.
    long counted = -1, waits = -1, warmWaits = -1;
    float warmPeak = 0.0f, peak = 0.0f;
    std::thread audio ([&] {
        renderPassage (processor, passage, blockSize, warmPeak, warmWaits);
        counted = renderPassage (processor, passage, blockSize, peak, waits);
    });
    audio.join();

    EXPECT_TRUE (processor.cabinetLoaded.load());
    EXPECT_FALSE (processor.phaser->bypassed.get());
    EXPECT_FALSE (processor.tremolo->bypassed.get());
    EXPECT_GT (peak, 0.01f) << "the passage must be heard for the count to mean anything";
    EXPECT_EQ (counted, 0) << "allocations while rendering; the first one's stack is on the standard error";
    EXPECT_EQ (warmWaits, 0) << "waits while rendering, the first blocks included";
    EXPECT_EQ (waits, 0) << "waits while rendering; the first one's stack is on the standard error";
    if (counted != 0 || waits != 0)
        AllocationCounter::printFirstStack();
}

TEST (RealtimeRender, TheCounterSeesAllocationsOnTheCountingThreadOnly)
{
    // Kept where the optimiser cannot see them, so that no allocation below is elided.
    static int* volatile keptObject = nullptr;
    static void* volatile keptBlock = nullptr;

    // This thread allocates an object and a C block while another thread allocates and frees the same, many times
    // over, all of it while this one counts: only this thread's allocations are seen.
    constexpr int othersRounds = 100;
    AllocationCounter::reset();
    std::optional<AllocationCounter::ScopedCount> counting;
    CountingOverlap::whileAnotherThreadCalls ([&] { counting.emplace(); },
                                              [] {
                                                  keptObject = new int (2);
                                                  keptBlock = std::malloc (16);
                                              },
                                              [&] { counting.reset(); },
                                              [] {
                                                  static int* volatile othersObject = nullptr;
                                                  static void* volatile othersBlock = nullptr;
                                                  for (int i = 0; i < othersRounds; ++i)
                                                  {
                                                      othersObject = new int (1);
                                                      delete othersObject;
                                                      othersBlock = std::malloc (16);
                                                      std::free (othersBlock);
                                                  }
                                              });
    delete keptObject;
    std::free (keptBlock);
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
    EXPECT_EQ (AllocationCounter::total(), 2) << "the object and the C block, which is counted as well, and nothing else";
#else
    EXPECT_EQ (AllocationCounter::total(), 1) << "the object alone (C allocations are not counted here)";
#endif
}

namespace
{
/** Stands in for an open editor: a listener of the processor's action messages. */
struct EditorStandIn : juce::ActionListener
{
    void actionListenerCallback (const juce::String&) override {}
};

class MappedControllers : public ::testing::TestWithParam<bool>
{
};
} // namespace

// With an editor listening, each change notifies it; the audio thread only marks the parameter for that.
TEST_P (MappedControllers, AllocateNothingWithOrWithoutAnEditor)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 256;

    ScratchHome home;
    ASSERT_EQ (home.writeInstrument (makeSineInstrument()), "");
    PluginProjectAudioProcessor processor;
    prepare (processor, rate, blockSize);
    EditorStandIn editor;
    if (GetParam())
        processor.addActionListener (&editor);

    // Volume, mid EQ, delay time, reverb size (its lines are resized by publishing lengths only) and the
    // tremolo switch (queued on the muting system), moved while notes play.
    auto passage = makePassage (300, blockSize);
    const int controllers[] = { 7, 13, 20, 25, 16 };
    for (size_t b = 0; b < passage.size(); ++b)
    {
        const juce::uint8 cc[] = { 0xb0, (juce::uint8) controllers[b % 5], (juce::uint8) ((b * 37) % 128) };
        passage[b].addEvent (cc, 3, 0);
    }

    long counted = -1, waits = -1, warmWaits = -1;
    float warmPeak = 0.0f, peak = 0.0f;
    std::thread audio ([&] {
        renderPassage (processor, passage, blockSize, warmPeak, warmWaits);
        counted = renderPassage (processor, passage, blockSize, peak, waits);
    });
    audio.join();

    EXPECT_GT (peak, 0.01f);
    EXPECT_EQ (counted, 0) << "allocations while rendering; the first one's stack is on the standard error";
    EXPECT_EQ (warmWaits, 0) << "waits while rendering, the first blocks included";
    EXPECT_EQ (waits, 0) << "waits while rendering; the first one's stack is on the standard error";
    if (counted != 0 || waits != 0)
        AllocationCounter::printFirstStack();
    processor.removeActionListener (&editor);
}

INSTANTIATE_TEST_SUITE_P (EditorOpenOrNot, MappedControllers, ::testing::Bool(),
                          [] (const auto& caseInfo) { return caseInfo.param ? "editor_listening" : "no_editor"; });
