// Notes, key-ups and the sustain pedal that a host's audio thread sends while the piano model it chose is on its
// way: none is lost, each plays in the order it came on the model chosen once that is in place (or on what plays,
// when no model comes), and nothing hangs.

#include "ProcessorTestSupport.h"
#include "WLF_InstrumentLoader.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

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

    /** Renders on from the current time, with each event at its time in samples (counted from now); returns the
        RMS level of what it rendered. */
    double render (int numSamples, const std::multimap<int, std::vector<juce::uint8>>& events = {})
    {
        juce::AudioBuffer<float> buffer (2, changeBlock);
        double squares = 0.0;
        int start = 0;
        for (; start < numSamples; start += changeBlock)
        {
            juce::MidiBuffer midi;
            for (auto it = events.lower_bound (start); it != events.end() && it->first < start + changeBlock; ++it)
                midi.addEvent (it->second.data(), (int) it->second.size(), it->first - start);
            processor.processBlock (buffer, midi);
            for (int i = 0; i < changeBlock; ++i)
                squares += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
        }
        return start > 0 ? std::sqrt (squares / start) : 0.0;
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

namespace
{
/** Lets one thread stop at a point until another lets it go, and tells the other when it got there. */
class Gate
{
public:
    void arriveAndWait()
    {
        std::unique_lock<std::mutex> lock (mutex);
        arrived = true;
        changed.notify_all();
        changed.wait (lock, [this] { return opened; });
    }

    bool waitForArrival()
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::minutes (1), [this] { return arrived; });
    }

    void open()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        opened = true;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool arrived = false, opened = false;
};

struct HeldOffCase
{
    const char* name;
    bool pedalBefore;
    std::vector<std::vector<juce::uint8>> whileHeldOff;
    bool pedalAfter;
    bool keyStruck;
    bool keyHeldAfter;
};
} // namespace

// With nothing sounding, a load puts its model in place itself and holds the render off for that moment: here the
// load is stopped inside it, with the render held off, while a block of events arrives. None is refused: each
// reaches the engine in its order once the model is in place.
TEST_F (NotesAroundAModelChange, KeysAndThePedalThatComeWhileAModelGoesInPlaceReachTheEngine)
{
    // What waited plays at once when the model is in place: a key struck and let go then would end as it starts,
    // so a key-up is seen under the pedal, which holds the note.
    const HeldOffCase cases[] = {
        { "the pedal lifted", true, { pedalMessage (false) }, false, false, false },
        { "the pedal pressed", false, { pedalMessage (true) }, true, false, false },
        { "a key struck, then the pedal lifted", true, { keyDownMessage (60), pedalMessage (false) }, false, true, true },
        { "a key struck and let go under the pedal", true, { keyDownMessage (60), keyUpMessage (60) }, true, true, false },
    };
    const auto typeOne = home.userDataFile (juce::String ("ZanCorvalaDataFiles2025/") + typeOneDataFile).getFullPathName().toStdString();
    const auto typeZero = home.userDataFile (juce::String ("ZanCorvalaDataFiles2025/") + pianoType0File).getFullPathName().toStdString();

    int round = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host.render (samplesAtMs (20.0), { { 0, pedalMessage (c.pedalBefore) } });
        host.render (samplesAtMs (600.0)); // whatever sounded has ended: the next model goes in place at once
        ASSERT_EQ (soundingVoices (player), 0);

        const auto& nextModel = round++ % 2 == 0 ? typeOne : typeZero;
        Gate insideTheHandOver;
        std::thread loader ([&] {
            WLF_InstrumentLoader::Load (player, nextModel, [&insideTheHandOver] (WLF_Player&) { insideTheHandOver.arriveAndWait(); });
        });
        const bool arrived = insideTheHandOver.waitForArrival();
        if (arrived)
        {
            EXPECT_TRUE (player.renderHeldOff.load());
            std::multimap<int, std::vector<juce::uint8>> events;
            for (size_t i = 0; i < c.whileHeldOff.size(); ++i)
                events.insert ({ (int) i * 8, c.whileHeldOff[i] });
            host.render (changeBlock, events);
        }
        insideTheHandOver.open();
        loader.join();
        ASSERT_TRUE (arrived) << "the load did not put its model in place itself";
        ASSERT_EQ (player.dataFilePath, nextModel);

        host.render (changeBlock);
        EXPECT_EQ (player.damperDown, c.pedalAfter) << "the pedal move was refused";
        const auto* voice = attackVoiceOfKey (player, 60);
        if (c.keyStruck)
        {
            ASSERT_NE (voice, nullptr) << "the key struck was refused";
            EXPECT_TRUE (playsTheModelInPlace (player, *voice));
            EXPECT_NE (voice->ampEnvelope.state, CAHDSRenv::stateRelease);
            EXPECT_EQ (player.keyDown[60], c.keyHeldAfter) << "the key-up was refused";
        }
        host.render (samplesAtMs (600.0), { { 0, keyUpMessage (60) }, { 0, pedalMessage (false) } });
        EXPECT_EQ (soundingVoices (player), 0) << "a note hangs";
    }
}

namespace
{
/** Holds the render at chosen answers to whether a model is on its way (counted from 0 in the order the render
    asks), until the test lets it go on. */
class RenderQuestions
{
public:
    explicit RenderQuestions (std::initializer_list<int> pauses)
    {
        for (int n : pauses)
            gates[n];
        current = this;
        PluginProjectAudioProcessor::modelQuestionObserver = answered;
    }

    ~RenderQuestions()
    {
        PluginProjectAudioProcessor::modelQuestionObserver = nullptr;
        current = nullptr;
    }

    /** Waits until the render holds at answer n; false after a minute. */
    bool waitForPauseAt (int n) { return gates.at (n).waitForArrival(); }
    /** Lets the render go on from answer n. */
    void goOnFrom (int n) { gates.at (n).open(); }
    void goOnFromAll()
    {
        for (auto& [n, gate] : gates)
            gate.open();
    }

private:
    static void answered (bool)
    {
        auto& self = *current;
        const int n = self.asked++;
        if (auto it = self.gates.find (n); it != self.gates.end())
            it->second.arriveAndWait();
    }

    static inline RenderQuestions* current = nullptr;
    std::map<int, Gate> gates;
    int asked = 0; // the render thread's own
};
} // namespace

// A model goes in place while a key struck during the hand-over waits, and the key's own key-up comes right after.
// Just as the render finds the model in place for the key-up, another thread asks for the next model: the key-up
// must still go behind its note-on, or the note would sound after its key-up and hang.
TEST_F (NotesAroundAModelChange, AMessageThatFindsMessagesWaitingWaitsBehindThemWhateverIsAskedMeanwhile)
{
    host.render (samplesAtMs (600.0));
    ASSERT_EQ (soundingVoices (player), 0);
    const auto sameModelAgain = home.userDataFile (juce::String ("ZanCorvalaDataFiles2025/") + pianoType0File).getFullPathName().toStdString();

    // Answer 0: the note-on, kept back by the hand-over. Answer 1: the key-up, which finds the model in place;
    // there the next model is asked for. Answer 2 and on: whatever the render asks after that.
    RenderQuestions questions ({ 0, 1 });
    Gate insideTheHandOver;
    std::thread loader ([&] {
        WLF_InstrumentLoader::Load (player, sameModelAgain, [&insideTheHandOver] (WLF_Player&) { insideTheHandOver.arriveAndWait(); });
    });
    const bool handingOver = insideTheHandOver.waitForArrival();
    std::thread audio ([&] {
        hostLevelOnThisThread = 2;
        host.render (changeBlock, { { 0, keyDownMessage (60) }, { 16, keyUpMessage (60) } });
    });

    const bool keptBack = handingOver && questions.waitForPauseAt (0);
    insideTheHandOver.open();
    loader.join();
    questions.goOnFrom (0);

    std::unique_lock<std::mutex> holdTheNextLoad (player.tableMutex);
    const bool foundInPlace = keptBack && questions.waitForPauseAt (1);
    if (foundInPlace)
        setParameter (processor, "cmb_PianoType", 0.5f);
    questions.goOnFromAll();
    audio.join();
    const bool nextOnItsWay = processor.isPianoLoadPending();
    holdTheNextLoad.unlock();

    ASSERT_TRUE (handingOver) << "the load did not put its model in place itself";
    ASSERT_TRUE (keptBack) << "the note-on was not kept back during the hand-over";
    ASSERT_TRUE (foundInPlace) << "the render did not ask about the model for the key-up";
    ASSERT_TRUE (nextOnItsWay) << "the next model was not on its way";
    ASSERT_TRUE (host.renderUntilTheModelIsInPlace()) << processor.getLastLoadError();
    ASSERT_TRUE (juce::String (player.dataFilePath).endsWith (typeOneDataFile));

    // Struck and let go in that order: the note ends as it starts, on the model chosen, and nothing hangs.
    EXPECT_FALSE (player.keyDown[60]) << "the key-up played before its note-on";
    if (const auto* voice = attackVoiceOfKey (player, 60))
    {
        EXPECT_TRUE (playsTheModelInPlace (player, *voice));
        EXPECT_EQ (voice->ampEnvelope.state, CAHDSRenv::stateRelease) << "the note hangs";
    }
    host.render (samplesAtMs (600.0));
    EXPECT_EQ (soundingVoices (player), 0) << "a note hangs";
}

namespace
{
/** Other keys struck and let go, the pedal pressed and lifted and sent again and again while down, count events in
    all, at times spread over one block; the pedal is up and every key of the flood let go at its end. */
std::multimap<int, std::vector<juce::uint8>> floodOfEvents (int count, int heldKey)
{
    std::multimap<int, std::vector<juce::uint8>> events;
    int key = 21;
    bool pedalDown = false;
    for (int n = 0; n < count; ++n)
    {
        const int at = (int) ((long long) n * changeBlock / std::max (count, 1));
        if (n >= count - 2)
        {
            events.insert ({ at, n == count - 1 ? pedalMessage (false) : keyUpMessage (key) });
            continue;
        }
        switch (n % 10)
        {
            case 3: pedalDown = ! pedalDown; [[fallthrough]];
            case 7: events.insert ({ at, pedalMessage (pedalDown) }); break;
            default:
                if (n % 2 == 0)
                {
                    key = key >= 108 ? 21 : key + 1;
                    if (key == heldKey)
                        ++key;
                    events.insert ({ at, keyDownMessage (key) });
                }
                else
                {
                    events.insert ({ at, keyUpMessage (key) });
                }
        }
    }
    return events;
}

struct FloodCase
{
    const char* name;
    int events;
    bool loadHeldBack;
};
} // namespace

// A key struck right after a model change and held while a flood of other events arrives in the same block, the
// model still loading: once the model is in place the key sounds on it as loud as with no flood, also when the
// flood is more than the queue holds, and nothing hangs afterwards.
TEST_F (NotesAroundAModelChange, AKeyHeldThroughAFloodOfEventsSoundsOnTheNewModel)
{
    // A dry chain: what is measured is the key alone, once the flood's own notes have ended.
    for (auto* id : { "sld_ReverbLevel", "sld_DelayLevel", "btn_TremoloToggle", "btn_PhaserToggle", "sld_AmpChorus", "sld_Limiter" })
        setParameter (processor, id, 0.0f);

    const FloodCase cases[] = {
        { "no flood", 0, true },
        { "3600 events", 3600, true },
        { "3600 events, the load running free", 3600, false },
        { "more than the queue holds", (int) HeldMidiQueue::capacity + 3600, true },
    };
    constexpr int heldKey = 60;
    double withoutFlood = 0.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setParameter (processor, "cmb_PianoType", 0.0f);
        ASSERT_TRUE (host.renderUntilTheModelIsInPlace());
        host.render (samplesAtMs (600.0));
        ASSERT_EQ (soundingVoices (player), 0);

        auto events = floodOfEvents (c.events, heldKey);
        events.insert (events.begin(), { 0, keyDownMessage (heldKey) });
        {
            std::unique_lock<std::mutex> holdTheLoad (player.tableMutex, std::defer_lock);
            if (c.loadHeldBack)
                holdTheLoad.lock();
            setParameter (processor, "cmb_PianoType", 0.5f);
            host.render (changeBlock, events);
            host.render (samplesAtMs (20.0));
        }
        ASSERT_TRUE (host.renderUntilTheModelIsInPlace());
        ASSERT_TRUE (juce::String (player.dataFilePath).endsWith (typeOneDataFile));

        host.render (samplesAtMs (600.0)); // the flood's own notes end
        const auto* voice = attackVoiceOfKey (player, heldKey);
        ASSERT_NE (voice, nullptr) << "the key held through the flood does not sound";
        EXPECT_TRUE (playsTheModelInPlace (player, *voice));
        EXPECT_EQ (soundingVoices (player), 1) << "a note of the flood hangs";

        const double level = host.render (samplesAtMs (100.0));
        if (c.events == 0)
            withoutFlood = level;
        ASSERT_GT (withoutFlood, 0.01);
        EXPECT_NEAR (level / withoutFlood, 1.0, 0.05) << "the held key sounds at " << level << ", with no flood at " << withoutFlood;

        host.render (samplesAtMs (600.0), { { 0, keyUpMessage (heldKey) } });
        EXPECT_EQ (soundingVoices (player), 0) << "a note hangs";
        EXPECT_FALSE (player.damperDown);
    }
}
