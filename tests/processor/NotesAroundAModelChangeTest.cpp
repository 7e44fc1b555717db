// Notes, key-ups and the sustain pedal that a host's audio thread sends while the piano model it chose is on its
// way: none is lost, each plays in the order it came on the model chosen once that is in place (or on what plays,
// when no model comes), and nothing hangs.

#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

using namespace ProcessorTest;

namespace
{
constexpr double changeRate = 44100.0;
constexpr int changeBlock = 128;
constexpr const char* typeOneDataFile = "ZanCorvala2025_Type2.bin";

int samplesAtMs (double milliseconds) { return (int) std::lround (milliseconds * changeRate / 1000.0); }

/** A processor played as a real-time host plays it: one thread renders block after block (it is the host's audio
    thread, so it never waits for a model) and chooses the piano model between blocks. */
class ModelChangeHost
{
public:
    explicit ModelChangeHost (PluginProjectAudioProcessor& p) : processor (p)
    {
        answerProcessLevelPerThread (processor);
        hostLevelOnThisThread = 2;
        prepare (processor, changeRate, changeBlock);
        // A thread that has rendered before (an earlier test's) does not wait for the first model either.
        renderUntilTheModelIsInPlace();
        render (samplesAtMs (200.0));
    }

    ~ModelChangeHost() { hostLevelOnThisThread = 0; }

    /** Renders on from the current time, with each event at its time in samples (counted from now). */
    void render (int numSamples, const std::multimap<int, std::vector<juce::uint8>>& events = {})
    {
        juce::AudioBuffer<float> buffer (2, changeBlock);
        for (int start = 0; start < numSamples; start += changeBlock)
        {
            juce::MidiBuffer midi;
            for (auto it = events.lower_bound (start); it != events.end() && it->first < start + changeBlock; ++it)
                midi.addEvent (it->second.data(), (int) it->second.size(), it->first - start);
            processor.processBlock (buffer, midi);
        }
    }

    /** Renders until the model asked for is in place (false when it never came), then one block more. */
    bool renderUntilTheModelIsInPlace()
    {
        const bool arrived = TestSupport::waitUntil ([this] {
            render (changeBlock);
            return ! processor.isPianoLoadPending() && ! processor.synth->player->hasTablesToTakeUp();
        });
        render (changeBlock);
        return arrived;
    }

    PluginProjectAudioProcessor& processor;
};

/** The voice of a key's attack, not fading out from an earlier model; nullptr when there is none. */
const WLF_Voice* attackVoiceOfKey (const WLF_Player& player, int key)
{
    for (const auto& voice : player.voices)
        if (voice->note == key && voice->triggerType == WLF_Player::triggerAttack && ! voice->fadingOut)
            return voice.get();
    return nullptr;
}

bool playsTheModelInPlace (const WLF_Player& player, const WLF_Voice& voice)
{
    const auto& frames = player.stereoSamples();
    return ! frames.empty() && voice.loadedFrames >= &frames.front() && voice.loadedFrames <= &frames.back();
}

std::vector<juce::uint8> keyDownMessage (int key) { return { 0x90, (juce::uint8) key, 100 }; }
std::vector<juce::uint8> keyUpMessage (int key) { return { 0x80, (juce::uint8) key, 0 }; }
std::vector<juce::uint8> pedalMessage (bool down) { return { 0xb0, 64, (juce::uint8) (down ? 127 : 0) }; }
/** Piano types 0 and 1 with instruments of their own, in a scratch home; a processor on model 0, played by a
    real-time host. */
class NotesAroundAModelChange : public ::testing::Test
{
protected:
    static ScratchHome& homeWithTwoModels (ScratchHome& home)
    {
        auto other = makeSineInstrument();
        other.samples[1] = makeSineSample (loudVelocity, 127, -0.3f);
        if (! home.writeInstrument (makeSineInstrument()).empty() || ! home.writeInstrument (other, typeOneDataFile).empty())
            ADD_FAILURE() << "the test instruments could not be written";
        return home;
    }

    void SetUp() override { ASSERT_EQ (processor.currentPianoType.load(), 0); }

    ScratchHome scratch;
    ScratchHome& home = homeWithTwoModels (scratch);
    PluginProjectAudioProcessor processor;
    ModelChangeHost host { processor };
    WLF_Player& player = *processor.synth->player;
};
} // namespace

// The loader is held at the engine's table lock while the events come, so the new model (decoded for the first
// time in this process) is surely not there yet; it arrives once the lock is let go.
TEST_F (NotesAroundAModelChange, NotesKeyUpsAndThePedalSentWhileTheModelLoadsPlayOnItInOrder)
{

    // Key 40 sounds before the change and is let go during the load; key 50 is struck and let go during it.
    host.render (samplesAtMs (50.0), { { 0, keyDownMessage (40) } });
    ASSERT_NE (attackVoiceOfKey (player, 40), nullptr);

    {
        std::unique_lock<std::mutex> holdTheLoad (player.tableMutex);
        setParameter (processor, "cmb_PianoType", 0.5f);
        ASSERT_TRUE (processor.isPianoLoadPending()) << "the host's audio thread waited for the model";

        host.render (samplesAtMs (40.0), {
            { samplesAtMs (0.0), keyDownMessage (60) },
            { samplesAtMs (2.0), keyDownMessage (50) },
            { samplesAtMs (6.0), keyDownMessage (64) },
            { samplesAtMs (8.0), keyUpMessage (50) },
            { samplesAtMs (10.0), keyUpMessage (40) },
            { samplesAtMs (12.0), keyDownMessage (67) },
            { samplesAtMs (20.0), pedalMessage (true) },
            { samplesAtMs (24.0), keyDownMessage (72) },
        });
        EXPECT_EQ (attackVoiceOfKey (player, 60), nullptr) << "a note struck after the change played the old model";
    }

    ASSERT_TRUE (host.renderUntilTheModelIsInPlace()) << processor.getLastLoadError();
    ASSERT_TRUE (juce::String (player.dataFilePath).endsWith (typeOneDataFile));

    for (int key : { 60, 64, 67, 72 })
    {
        SCOPED_TRACE (key);
        const auto* voice = attackVoiceOfKey (player, key);
        ASSERT_NE (voice, nullptr) << "a note struck during the load was lost";
        EXPECT_TRUE (playsTheModelInPlace (player, *voice));
        EXPECT_NE (voice->ampEnvelope.state, CAHDSRenv::stateRelease);
        EXPECT_TRUE (player.keyDown[key]);
    }

    // The short note played and was let go; the key-up of the old note left nothing behind.
    EXPECT_FALSE (player.keyDown[50]);
    EXPECT_FALSE (player.keyDown[40]);
    if (const auto* voice = attackVoiceOfKey (player, 50))
    {
        EXPECT_EQ (voice->ampEnvelope.state, CAHDSRenv::stateRelease) << "the key-up of a note struck during the load was lost";
    }
    EXPECT_EQ (attackVoiceOfKey (player, 40), nullptr) << "the old note hangs";

    // The pedal pressed during the load holds the chord when its keys go up, and lifting it lets it go.
    EXPECT_TRUE (player.damperDown);
    host.render (samplesAtMs (20.0), { { 0, keyUpMessage (60) }, { 0, keyUpMessage (64) }, { 0, keyUpMessage (67) }, { 0, keyUpMessage (72) } });
    for (int key : { 60, 64, 67, 72 })
    {
        ASSERT_NE (attackVoiceOfKey (player, key), nullptr);
        EXPECT_NE (attackVoiceOfKey (player, key)->ampEnvelope.state, CAHDSRenv::stateRelease) << "the pedal did not hold key " << key;
    }
    host.render (samplesAtMs (600.0), { { 0, pedalMessage (false) } });
    for (int key : { 40, 50, 60, 64, 67, 72 })
        EXPECT_EQ (attackVoiceOfKey (player, key), nullptr) << "key " << key << " hangs";
}

// The model chosen last has no data file, so no load follows it: what was kept back for it plays on the model in
// place once the loader has nothing more to do (here the one chosen before, which was still loading).
TEST_F (NotesAroundAModelChange, NotesSentForAModelThatNeverComesPlayOnTheModelInPlace)
{

    {
        std::unique_lock<std::mutex> holdTheLoad (player.tableMutex);
        setParameter (processor, "cmb_PianoType", 0.5f);
        ASSERT_TRUE (TestSupport::waitUntil ([&] { return processor.currentPianoType.load() == 1; }));
        setParameter (processor, "cmb_PianoType", 1.0f); // type 2: no data file
        host.render (samplesAtMs (10.0), { { 0, keyDownMessage (60) }, { samplesAtMs (5.0), keyDownMessage (64) } });
        EXPECT_EQ (attackVoiceOfKey (player, 60), nullptr);
    }

    ASSERT_TRUE (host.renderUntilTheModelIsInPlace());
    EXPECT_EQ (processor.currentPianoType.load(), 1);
    for (int key : { 60, 64 })
    {
        const auto* voice = attackVoiceOfKey (player, key);
        ASSERT_NE (voice, nullptr) << "key " << key << " was lost";
        EXPECT_TRUE (playsTheModelInPlace (player, *voice));
    }
}
