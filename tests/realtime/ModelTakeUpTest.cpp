// The render takes up a new piano model without allocating or freeing anything: whatever resonance modes follow one
// another (the string bank's body delay turned on or off), and whether voices fade out at the change or none does
// (the tables replaced then go straight to the loader, which deletes them off the render thread).

#include "processor/ProcessorTestSupport.h"
#include "realtime/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

using namespace ProcessorTest;

namespace
{
constexpr double takeUpRate = 44100.0;
constexpr int takeUpBlock = 128;
constexpr const char* bodyDelayOffDataFile = "ZanCorvala2025_Type2.bin";

/** The host's audio thread: one thread for the whole test, running what it is given, one job at a time. */
class AudioThread
{
public:
    AudioThread()
        : thread ([this] { run(); })
    {
    }

    ~AudioThread()
    {
        perform ({});
        thread.join();
    }

    /** Runs job on the audio thread and returns when it is done; an empty job ends the thread. */
    void perform (std::function<void()> job)
    {
        std::unique_lock<std::mutex> lock (mutex);
        next = std::move (job);
        pending = true;
        changed.notify_all();
        changed.wait (lock, [this] { return ! pending; });
    }

private:
    void run()
    {
        hostLevelOnThisThread = 2;
        for (;;)
        {
            std::unique_lock<std::mutex> lock (mutex);
            changed.wait (lock, [this] { return pending; });
            const bool end = ! next;
            if (next)
                next();
            pending = false;
            changed.notify_all();
            if (end)
                return;
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> next;
    bool pending = false;
    std::thread thread;
};

/** Blocks of MIDI made before they are rendered: the render empties a buffer, but never frees its room. */
std::vector<juce::MidiBuffer> blocksWith (int numBlocks, std::initializer_list<std::array<juce::uint8, 3>> firstBlockEvents)
{
    std::vector<juce::MidiBuffer> blocks ((size_t) numBlocks);
    int position = 0;
    for (const auto& bytes : firstBlockEvents)
        blocks[0].addEvent (bytes.data(), 3, position++);
    return blocks;
}

/** A chord sounds on the start model; a change to another is taken up (the chord fades out on the old tables),
    and a change back follows while it still fades (nothing more fades: the tables it replaces go straight back). */
struct TakeUpRound
{
    const char* name;
    int startType;   // type 0 has the body delay on, type 1 off
};
} // namespace

TEST (RealtimeModelTakeUp, AllocatesAndFreesNothingWhateverModelsFollowOneAnother)
{
    ScratchHome home;
    auto withBodyDelay = makeSineInstrument();
    withBodyDelay.header.setInt (TestData::HeaderOffset::resonanceMode, 2);
    auto withoutBodyDelay = makeSineInstrument();
    withoutBodyDelay.header.setInt (TestData::HeaderOffset::resonanceMode, 1);
    withoutBodyDelay.samples[1] = makeSineSample (loudVelocity, 127, -0.3f);
    ASSERT_EQ (home.writeInstrument (withBodyDelay), "");
    ASSERT_EQ (home.writeInstrument (withoutBodyDelay, bodyDelayOffDataFile), "");

    PluginProjectAudioProcessor processor;
    answerProcessLevelPerThread (processor);
    prepare (processor, takeUpRate, takeUpBlock);
    ASSERT_TRUE (waitForPianoType (processor, 0));
    auto& player = *processor.synth->player;
    ASSERT_TRUE (player.harp->hasBodyDelay());

    AudioThread audio;
    juce::AudioBuffer<float> buffer (2, takeUpBlock);
    const auto render = [&] (std::vector<juce::MidiBuffer>& blocks, bool counted) {
        audio.perform ([&] {
            for (auto& midi : blocks)
            {
                std::optional<AllocationCounter::ScopedCount> counting;
                if (counted)
                    counting.emplace();
                processor.processBlock (buffer, midi);
            }
        });
    };
    const auto fadingVoices = [&player] {
        int fading = 0;
        for (const auto& voice : player.voices)
            fading += voice->note >= 0 && voice->fadingOut ? 1 : 0;
        return fading;
    };
    const auto choose = [&] (int pianoType) {
        setParameter (processor, "cmb_PianoType", pianoType == 0 ? 0.0f : 0.5f);
        return TestSupport::waitUntil ([&] { return ! processor.isPianoLoadPending(); });
    };

    // What the engine makes on its first use on this thread is made before anything is counted.
    auto warmUp = blocksWith (200, { { 0x90, 60, 100 }, { 0x90, 64, 100 }, { 0x80, 60, 0 }, { 0x80, 64, 0 } });
    render (warmUp, false);

    for (const auto& round : { TakeUpRound { "body delay on, then off, then on", 0 }, TakeUpRound { "body delay off, then on, then off", 1 } })
    {
        SCOPED_TRACE (round.name);
        const int other = 1 - round.startType;
        ASSERT_TRUE (choose (round.startType));
        auto settle = blocksWith (400, {});
        render (settle, false);
        ASSERT_EQ (processor.synth->modelInPlace.load(), round.startType);
        ASSERT_EQ (soundingVoices (player), 0);
        auto chord = blocksWith (20, { { 0x90, 48, 100 }, { 0x90, 60, 100 }, { 0x90, 67, 100 } });
        render (chord, false);

        AllocationCounter::reset();
        for (const int pianoType : { other, round.startType })
        {
            ASSERT_TRUE (choose (pianoType));
            ASSERT_TRUE (player.hasTablesToTakeUp()) << "the render was not left to take up the change";
            const int fadingBefore = fadingVoices();

            auto takeUp = blocksWith (1, {});
            render (takeUp, true);
            EXPECT_FALSE (player.hasTablesToTakeUp());
            EXPECT_EQ (processor.synth->modelInPlace.load(), pianoType);
            EXPECT_EQ (player.harp->hasBodyDelay(), pianoType == 0);
            // The first change fades the chord; the second finds it fading already, and fades nothing more.
            EXPECT_EQ (fadingVoices(), pianoType == other ? 3 : fadingBefore);
        }
        auto fadeOut = blocksWith (100, { { 0x80, 48, 0 }, { 0x80, 60, 0 }, { 0x80, 67, 0 } });
        render (fadeOut, true);
        const long counted = AllocationCounter::total();
        EXPECT_EQ (soundingVoices (player), 0);

        EXPECT_EQ (counted, 0) << "allocations or frees while the render took up a model; the first one's stack is on the standard error";
        if (counted != 0)
            AllocationCounter::printFirstStack();
    }
}
