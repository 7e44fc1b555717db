// MIDI program changes recalled inside the render at their own sample, and model loads that render threads
// coming back to back cannot hold off.

#include "processor/ProcessorTestSupport.h"
#include "ZanProgramManager.h"

#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

using namespace ProcessorTest;

namespace
{
constexpr double bounceRate = 44100.0;
constexpr int bounceBlockSize = 256;
constexpr int programBlock = 3;
constexpr int programPosition = 100;
constexpr int notePosition = 200;

/** A home where piano type 1 is a quieter sine instrument than type 0, and the bank holds a program
    "Quiet model" that selects it with other settings. */
struct TwoModelHome
{
    TwoModelHome()
    {
        auto quiet = makeSineInstrument();
        for (auto& sample : quiet.samples)
            for (auto& v : sample.leftFloat)
                v *= 0.25f;
        ok = home.writeInstrument (makeSineInstrument()).empty()
          && home.writeInstrument (quiet, "ZanCorvala2025_Type2.bin").empty();

        PluginProjectAudioProcessor processor;
        prepare (processor, bounceRate, bounceBlockSize);
        setParameter (processor, "cmb_PianoType", 0.5f);
        setParameter (processor, "sld_ReverbLevel", 0.0f);
        setParameter (processor, "sld_DelayLevel", 0.0f);
        setParameter (processor, "sld_EQ_Treble", 0.8f);
        program = processor.programManager->SaveProgram ("Quiet model");
        ok = ok && program > 0 && program < 128;
    }

    ScratchHome home;
    bool ok = false;
    int program = -1;
};

/** Bounces ten blocks offline on a fresh processor: a chord from the start, then (when asked) the program change
    inside block 3 and a note struck after it in the same block, which is handled with it, at its sample. */
std::vector<float> bounce (int program, bool withProgramChange, int& pianoTypeAfter)
{
    PluginProjectAudioProcessor processor;
    prepare (processor, bounceRate, bounceBlockSize);
    processor.setNonRealtime (true);

    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, bounceBlockSize);
    for (int b = 0; b < 10; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            for (int note : { 57, 60, 64 })
            {
                const juce::uint8 on[] = { 0x90, (juce::uint8) note, 100 };
                midi.addEvent (on, 3, 0);
            }
        if (b == programBlock && withProgramChange)
        {
            const juce::uint8 change[] = { 0xc0, (juce::uint8) program };
            midi.addEvent (change, 2, programPosition);
            const juce::uint8 on[] = { 0x90, 69, 110 };
            midi.addEvent (on, 3, notePosition);
        }
        processor.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + bounceBlockSize);
    }
    pianoTypeAfter = processor.currentPianoType.load();
    return out;
}
} // namespace

TEST (ProgramChangeTiming, OfflineBouncesAreIdenticalAndTheProgramActsFromItsSampleWithItsModelLoaded)
{
    TwoModelHome setup;
    ASSERT_TRUE (setup.ok);

    int typeFirst = -1, typeSecond = -1, typeWithout = -1;
    const auto first = bounce (setup.program, true, typeFirst);
    const auto second = bounce (setup.program, true, typeSecond);
    const auto without = bounce (setup.program, false, typeWithout);

    EXPECT_TRUE (first == second) << "two offline bounces of the same MIDI differ";
    EXPECT_EQ (typeFirst, 1) << "the recalled program's model is loaded";
    EXPECT_EQ (typeWithout, 0);

    size_t firstDifference = first.size();
    for (size_t i = 0; i < first.size() && firstDifference == first.size(); ++i)
        if (first[i] != without[i])
            firstDifference = i;
    EXPECT_EQ (firstDifference, (size_t) (programBlock * bounceBlockSize + programPosition))
        << "the program (and what follows it in the block) takes effect at its event's sample, not at the block's start";

    // An offline render waits for the model: the note struck after the change is played, not dropped.
    float after = 0.0f;
    for (size_t i = programBlock * bounceBlockSize + programPosition; i < first.size(); ++i)
        after = std::max (after, std::abs (first[i]));
    EXPECT_GT (after, 0.01f);
}

TEST (ProgramChangeTiming, LoadsAndSuspendsFinishWhileRendersComeBackToBack)
{
    TwoModelHome setup;
    ASSERT_TRUE (setup.ok);
    PluginProjectAudioProcessor processor;
    prepare (processor, 44100.0, 32);

    // Three host threads render small blocks in turn (the plug-in wrapper's callback lock lets one in at a time),
    // each waiting to render again at once: the renders follow one another without a pause.
    constexpr int numRenderers = 3;
    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };
    std::atomic<int> renderersStarted { 0 };
    std::mutex callbackLock;
    std::vector<std::thread> renderers;
    for (int t = 0; t < numRenderers; ++t)
        renderers.emplace_back ([&] {
            juce::AudioBuffer<float> buffer (2, 32);
            juce::MidiBuffer midi;
            bool started = false;
            while (! stop.load())
            {
                const juce::uint8 on[] = { 0x90, (juce::uint8) (50 + blocks.load() % 30), 90 };
                midi.addEvent (on, 3, 0);
                const std::lock_guard<std::mutex> oneAtATime (callbackLock);
                processor.processBlock (buffer, midi);
                blocks.fetch_add (1);
                if (! std::exchange (started, true))
                    renderersStarted.fetch_add (1);
            }
        });

    // The changes begin once every renderer is rendering back to back (a busy machine may start them late).
    const bool allRendering = TestSupport::waitUntil ([&] { return renderersStarted.load() == numRenderers; });

    // Each model change waits on the message thread until its load has run (after the framework's notification,
    // as the editor's does); each suspend until it has the units.
    for (int i = 0; i < 6; ++i)
    {
        setParameter (processor, "cmb_PianoType", i % 2 == 0 ? 0.5f : 0.0f);
        processor.FinishPianoTypeChange();
        EXPECT_EQ (processor.currentPianoType.load(), i % 2 == 0 ? 1 : 0);
        processor.releaseResources();
    }
    stop.store (true);
    for (auto& thread : renderers)
        thread.join();

    EXPECT_TRUE (allRendering) << "the render threads never all started";
    EXPECT_TRUE (waitForPianoType (processor, 0));
}
