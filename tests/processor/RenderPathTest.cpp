// MIDI through processBlock: what reaches the engine, the parameters and the programs.

#include "processor/ProcessorTestSupport.h"
#include "ZanVelocityCurveEditor.h"

#include <gtest/gtest.h>

using namespace ProcessorTest;

namespace
{
/** The processor with its program recalls recorded instead of carried out, and a bank size of choice. */
class RecordingProcessor : public PluginProjectAudioProcessor
{
public:
    // A positive programCount replaces the processor's bank size, so tests can check program
    // changes against a bank of any size; zero or less falls back to the processor's own count.
    int getNumPrograms() override { return programCount > 0 ? programCount : PluginProjectAudioProcessor::getNumPrograms(); }
    // The index is stored instead of loading a program, so a test sees exactly which recalls the
    // processor asked for and nothing else changes state, unless onRecall adds an effect.
    void setCurrentProgram (int index) override
    {
        recalled.push_back (index);
        if (onRecall)
            onRecall (index);
    }

    int programCount = 0; // 0: the processor's own bank
    // Indexes in the order they were asked for; the tests clear it before each case.
    std::vector<int> recalled;
    std::function<void (int)> onRecall; // what a recall does besides being recorded
};

using Bytes = std::vector<juce::uint8>;

// Each test gets a processor that has already loaded the sine instrument from a scratch home and
// is ready to play, rendering in blocks of 256 samples.
class RenderPath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The instrument has to be on disk before the processor is constructed; an empty string
        // means the write succeeded.
        ASSERT_EQ (home.writeInstrument (makeSineInstrument()), "");
        processor = std::make_unique<RecordingProcessor>();
        prepare (*processor, 44100.0, blockSize);
        // One fade cycle of samples is rendered before the player is checked for readiness; on
        // failure the processor's last load error is printed.
        renderSamples (*processor, fadeCycleSamples (44100.0), blockSize);
        ASSERT_EQ (processor->synth->player->ready.load(), 1) << processor->getLastLoadError();
    }

    /** Renders one block carrying the events, each at the position given (default: the block's start). */
    juce::MidiBuffer renderEvents (const std::vector<Bytes>& events, int numSamples = blockSize, int position = 0)
    {
        // Every event goes into the same block at the same sample position; with the default of 0,
        // all of them land at the block's start.
        juce::MidiBuffer midi;
        for (const auto& e : events)
            midi.addEvent (e.data(), (int) e.size(), position);
        juce::AudioBuffer<float> buffer (2, numSamples);
        processor->processBlock (buffer, midi);
        // The buffer is handed back after processBlock, so callers can check that the processor
        // emptied it.
        return midi;
    }

    WLF_Player& player() { return *processor->synth->player; }

    static constexpr int blockSize = 256;
    // Declared before processor, so it is constructed first and destroyed last, after the
    // processor is gone.
    ScratchHome home;
    std::unique_ptr<RecordingProcessor> processor;
};

enum class Voice
{
    none,      // no voice for the key
    sounding,  // an attack voice holds the key
    releasing  // the key's voice is in its release
};

// A single row of the note table; expectedSample is -1 whenever no voice is expected.
struct NoteCase
{
    const char* name;
    // 17 lets every channel through; 1 to 16 passes only that channel. For example, status 0x93 is
    // channel 4 and 0x94 is channel 5.
    int channelFilter;
    std::vector<Bytes> events;
    std::vector<Bytes> nextBlock;           // events of a second block, once the first has sounded
    std::vector<std::pair<int, int>> curve; // velocity table entries replaced before the block
    Voice expected;
    int expectedSample;                     // record of the voice when one sounds
    std::vector<int> markers;               // velocity markers expected at 1, all others 0
};
} // namespace

TEST_F (RenderPath, NotesThroughChannelFilterVelocityCurveAndMarkers)
{
    // In the curve cases, the played velocity is the mapped value, while the marker stays on the
    // incoming velocity. For example, 100 mapped to 30 picks sample 0, yet marker 100 is still
    // set.
    const std::vector<NoteCase> cases {
        { "all channels: channel 4 plays", 17, { { 0x93, 60, 100 } }, {}, {}, Voice::sounding, 1, { 100 } },
        { "filter 5: channel 5 plays", 5, { { 0x94, 60, 100 } }, {}, {}, Voice::sounding, 1, { 100 } },
        { "filter 5: channel 4 ignored", 5, { { 0x93, 60, 100 } }, {}, {}, Voice::none, -1, {} },
        { "filter 5: system messages ignored", 5, { { 0xf8 }, { 0xfe }, { 0xf2, 1, 2 } }, {}, {}, Voice::none, -1, {} },
        { "soft velocity picks the soft sample", 17, { { 0x90, 60, 30 } }, {}, {}, Voice::sounding, 0, { 30 } },
        { "the curve maps 100 to 30", 17, { { 0x90, 60, 100 } }, {}, { { 100, 30 } }, Voice::sounding, 0, { 100 } },
        { "the curve maps 20 to 90", 17, { { 0x90, 60, 20 } }, {}, { { 20, 90 } }, Voice::sounding, 1, { 20 } },
        { "velocity-0 note-on ends the note", 17, { { 0x90, 60, 100 } }, { { 0x90, 60, 0 } }, {}, Voice::releasing, 1, { 100 } },
        { "note-off ends the note", 17, { { 0x90, 60, 100 } }, { { 0x80, 60, 64 } }, {}, Voice::releasing, 1, { 100 } },
        { "a curve entry of 0 turns a note-on into a note-off", 17, { { 0x90, 60, 100 } }, {}, { { 100, 0 } }, Voice::none, -1, {} },
        { "data bytes masked to 7 bits", 17, { { 0x90, 60 | 0x80, 100 | 0x80 } }, {}, {}, Voice::sounding, 1, { 100 } },
        { "a note-on without its velocity is ignored", 17, { { 0x90, 60 } }, {}, {}, Voice::none, -1, {} },
        { "a real-time byte at the end of the buffer", 17, { { 0x90, 60, 100 }, { 0xf8 } }, {}, {}, Voice::sounding, 1, { 100 } },
    };

    auto& curve = *processor->velocityCurveEditor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The curve and the markers are reset for every case, so entries and markers from an
        // earlier case cannot carry over.
        curve.resetToLinear();
        for (auto& marker : curve.velocityMarkers)
            marker.store (0.0f);
        for (auto [entry, value] : c.curve)
            curve.velocityTable[entry].store (value);
        // The filter is set before the block, so it applies to this case's events.
        processor->midiChannel.store (c.channelFilter);

        // Each block must leave its MIDI buffer empty.
        EXPECT_TRUE (renderEvents (c.events).isEmpty());
        // Note-off cases need a second block, so the note has sounded before it ends.
        if (! c.nextBlock.empty())
        {
            EXPECT_TRUE (renderEvents (c.nextBlock).isEmpty());
        }

        const auto* voice = voiceOfNote (player(), 60);
        switch (c.expected)
        {
            case Voice::none:
                EXPECT_EQ (voice, nullptr);
                EXPECT_FALSE (player().keyDown[60]);
                break;
            case Voice::sounding:
            case Voice::releasing:
                ASSERT_NE (voice, nullptr);
                EXPECT_EQ (sampleIndexOf (player(), *voice), c.expectedSample);
                // keyDown is true only while the key is held; a releasing voice still exists but
                // no longer holds its key.
                EXPECT_EQ (player().keyDown[60], c.expected == Voice::sounding);
                EXPECT_EQ (voice->ampEnvelope.state == CAHDSRenv::stateRelease, c.expected == Voice::releasing);
                break;
        }

        // All tableSize markers are checked, so a stray marker at any velocity fails the case.
        for (int v = 0; v < ZanVelocityCurveEditor::tableSize; ++v)
        {
            const bool expectedSet = std::find (c.markers.begin(), c.markers.end(), v) != c.markers.end();
            EXPECT_EQ (curve.velocityMarkers[v].load(), expectedSet ? 1.0f : 0.0f) << "marker " << v;
        }

        // Silence the engine for the next case; the stopped voices end in the next block.
        player().AllSoundsOff();
        // AllSoundsOff stops the voices, and an empty block lets them finish, so the next case
        // starts with zero sounding voices.
        renderEvents ({});
        ASSERT_EQ (soundingVoices (player()), 0);
    }
}

TEST_F (RenderPath, DamperIsFullyDownFromSixtyFour)
{
    // 64 and above count as pressed; 63 and below count as lifted.
    struct Case { const char* name; int value; bool down; };
    const Case cases[] = {
        { "64 presses", 64, true },
        { "63 lifts", 63, false },
        { "127 presses", 127, true },
        { "0 lifts", 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        renderEvents ({ { 0xb0, 64, (juce::uint8) c.value } });
        EXPECT_EQ (player().damperDown, c.down);
        // The synth's sustain flag has to agree with the player's damper state.
        EXPECT_EQ (processor->synth->sustain.load(), c.down);
    }

    // The damper holds a released key, and lifting it ends the note.
    renderEvents ({ { 0x90, 60, 100 }, { 0xb0, 64, 64 }, { 0x80, 60, 0 } });
    // Note-on, damper-down and note-off all arrive in one block; the held damper keeps the voice
    // out of its release.
    ASSERT_NE (voiceOfNote (player(), 60), nullptr);
    EXPECT_NE (voiceOfNote (player(), 60)->ampEnvelope.state, CAHDSRenv::stateRelease);
    // Lifting the damper with 63 is what puts the voice into its release.
    renderEvents ({ { 0xb0, 64, 63 } });
    ASSERT_NE (voiceOfNote (player(), 60), nullptr);
    EXPECT_EQ (voiceOfNote (player(), 60)->ampEnvelope.state, CAHDSRenv::stateRelease);
}

TEST_F (RenderPath, ControllersSetMappedParametersOnlyWithReceptionOn)
{
    struct Case { const char* name; bool reception; Bytes event; const char* id; float expected; };
    // The defaults are read once, so each case can restore both parameters before it renders.
    const auto volumeDefault = parameterValue (*processor, "sld_Volume");
    const auto limiterDefault = parameterValue (*processor, "sld_Limiter");
    // Both data bytes are masked to 7 bits: 40|0x80 becomes controller 40, and 127|0x80 becomes
    // 127, which gives 1.0. A controller message with no value byte changes nothing.
    const Case cases[] = {
        { "cc 7 at 127 sets the volume to 1", true, { 0xb0, 7, 127 }, "sld_Volume", 1.0f },
        { "cc 7 with reception off", false, { 0xb0, 7, 127 }, "sld_Volume", volumeDefault },
        { "cc 40 at 0 sets the limiter", true, { 0xb0, 40, 0 }, "sld_Limiter", 0.0f },
        { "cc 40 data bytes masked", true, { 0xb0, 40 | 0x80, 127 | 0x80 }, "sld_Limiter", 1.0f },
        { "cc 40 without its value", true, { 0xb0, 40 }, "sld_Limiter", limiterDefault },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setParameter (*processor, "sld_Volume", volumeDefault);
        setParameter (*processor, "sld_Limiter", limiterDefault);
        // With reception off, controller 7 must leave the volume at its default.
        processor->receiveControlChange.store (c.reception);
        renderEvents ({ c.event });
        EXPECT_NEAR (parameterValue (*processor, c.id), c.expected, 1.0e-6f);
    }

    // The volume reaches the output gain through the processor's own listener.
    processor->receiveControlChange.store (true);
    renderEvents ({ { 0xb0, 7, 127 } });
    // A volume of 1 has to reach the output gain's target exactly, not just the parameter.
    EXPECT_EQ (processor->outputGain->target.get(), 1.0f);
}

TEST_F (RenderPath, DamperControllerNeverSetsAParameter)
{
    // A snapshot of every parameter value, to compare against after the damper messages.
    std::vector<float> before;
    for (auto* parameter : processor->getParameters())
        before.push_back (parameter->getValue());

    processor->receiveControlChange.store (true);
    renderEvents ({ { 0xb0, 64, 127 }, { 0xb0, 64, 0 }, { 0xb0, 64, 90 } });

    // Each parameter is compared by index, and its ID is printed on a mismatch.
    for (int i = 0; i < PluginProject::numParameters; ++i)
        EXPECT_EQ (processor->getParameters()[i]->getValue(), before[(size_t) i]) << PluginProject::Parameters[i].ID;
    // The last damper value, 90, leaves the damper down, which shows the messages were handled.
    EXPECT_TRUE (player().damperDown);
}

TEST_F (RenderPath, ProgramChangesWithinTheBankOnlyAndWhenEnabled)
{
    struct Case { const char* name; int bank; bool reception; int program; bool recalled; };
    // Accepted program numbers run from 0 to bank size minus one. For example, a bank of 12
    // accepts 11 and rejects 12. A program number of 0x85 is masked to 5.
    const Case cases[] = {
        { "a bank of one program: its program", 1, true, 0, true },
        { "a bank of one program: one past its end", 1, true, 1, false },
        { "12 programs: the last", 12, true, 11, true },
        { "12 programs: past the end", 12, true, 12, false },
        { "reception off", 12, false, 3, false },
        { "masked program number", 12, true, 0x80 | 5, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor->programCount = c.bank;
        processor->receiveProgramChange.store (c.reception);
        processor->recalled.clear();
        renderEvents ({ { 0xc0, (juce::uint8) c.program } });
        // The 30 ms dispatch loop lets any recall posted from the render run before the check.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30); // recalls happen on the message thread
        if (c.recalled)
            EXPECT_EQ (processor->recalled, std::vector<int> { c.program & 0x7f });
        else
            EXPECT_TRUE (processor->recalled.empty());
    }

    processor->recalled.clear();
    // A lone 0xc0 status byte, with no program number, must not cause a recall.
    renderEvents ({ { 0xc0 } });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_TRUE (processor->recalled.empty()) << "a program change without its number";
}

TEST_F (RenderPath, ModelChangeAskedForInsideTheRenderLoadsOnAnotherThread)
{
    // Piano type 1 reads the Type2 file; the file written in SetUp, Type1, belongs to piano type
    // 0.
    ASSERT_EQ (home.writeInstrument (makeSineInstrument(), "ZanCorvala2025_Type2.bin"), "");
    processor->programCount = 4;
    processor->onRecall = [this] (int) { setParameter (*processor, "cmb_PianoType", 0.5f); }; // a recall of piano type 1

    // Program 2 is inside the bank of 4, so the recall runs and, through onRecall, sets the piano
    // type.
    renderEvents ({ { 0xc0, 2 } });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30); // the recall runs on the message thread
    // A further block after the recall, so the render sees the parameter change.
    renderEvents ({});

    // The test thread renders, so it counts as the audio thread: the load is the loader thread's.
    EXPECT_TRUE (waitForPianoType (*processor, 1));
    // The player must now be using the Type2 file, ready and with no load error.
    EXPECT_NE (processor->synth->player->dataFilePath.find ("ZanCorvala2025_Type2.bin"), std::string::npos);
    EXPECT_EQ (processor->synth->player->ready.load(), 1);
    EXPECT_TRUE (processor->getLastLoadError().isEmpty()) << processor->getLastLoadError();
}

TEST_F (RenderPath, EmptyBlockHandlesAndClearsItsMidi)
{
    // A block of zero samples still handles its events and empties its MIDI buffer.
    const auto leftOver = renderEvents ({ { 0x90, 60, 100 }, { 0xb0, 64, 127 } }, 0);
    EXPECT_TRUE (leftOver.isEmpty());
    EXPECT_TRUE (player().keyDown[60]);
    EXPECT_TRUE (player().damperDown);

    // The note sounds from the next block on.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer none;
    float peak = 0.0f;
    // 20 blocks of 256 samples, about 116 ms at 44100 Hz, which is enough to see the note.
    for (int i = 0; i < 20; ++i)
    {
        processor->processBlock (buffer, none);
        peak = std::max (peak, buffer.getMagnitude (0, blockSize));
    }
    EXPECT_GT (peak, 0.01f);
}

TEST_F (RenderPath, HostInputNeverComesThroughAndNotesSoundFinite)
{
    // 17 lets every channel through.
    processor->midiChannel.store (17);
    juce::AudioBuffer<float> buffer (2, blockSize);
    // Any nonzero output from this block with no MIDI could only come from the input sample.
    buffer.setSample (0, 3, 0.75f); // host input must not come through
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, blockSize), 0.0f);

    renderEvents ({ { 0x90, 69, 100 } });
    for (int i = 0; i < 20; ++i)
    {
        processor->processBlock (buffer, midi);
        // Every block must be audible, and every sample on both channels must be finite.
        ASSERT_GT (buffer.getMagnitude (0, blockSize), 0.0f);
        for (int s = 0; s < blockSize; ++s)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, s)) && std::isfinite (buffer.getSample (1, s)));
    }
}

// Each case builds its own home and processor, then compares its level with the level of bus 0 at
// centre pan and body level 0.5.
TEST (RenderPathMix, OnlyTheLeftHalvesOfBusesZeroToThreeReachTheOutput)
{
    struct Case { const char* name; int bus; float pan; float bodySetting; float expectedRatio; };
    const Case cases[] = {
        { "bus 0", 0, 0.5f, 0.5f, 1.0f },
        { "bus 2", 2, 0.5f, 0.5f, 1.0f },
        { "bus 3, panned left", 3, 0.0f, 0.5f, 1.0f },
        { "bus 1 at the lowest body level", 1, 0.5f, 0.0f, 0.5f },
        { "bus 1 at the highest body level", 1, 0.5f, 1.0f, 1.5f },
        { "bus 4", 4, 0.5f, 0.5f, 0.0f },
        { "bus 31", 31, 0.5f, 0.5f, 0.0f },
        { "bus 0, panned right", 0, 1.0f, 0.5f, 0.0f },
    };

    // -1 signals a setup failure, and it can never fall within the tolerance of a positive
    // reference.
    const auto levelOf = [] (int bus, float pan, float bodySetting) {
        ScratchHome home;
        auto description = makeSineInstrument();
        description.zones[0].setInt (TestData::ZoneOffset::outputBus, bus).setFloat (TestData::ZoneOffset::Pan, pan);
        description.zones[0].setFloat (TestData::ZoneOffset::AmpLevel, 0.25f); // well below the limiter
        if (! home.writeInstrument (description).empty())
            return -1.0f;

        PluginProjectAudioProcessor processor;
        prepare (processor, 44100.0, 256);
        // Earlier cases rendered on this thread, which therefore leaves the load to the loader thread.
        if (! waitForPianoType (processor, 0))
            return -1.0f;
        setParameter (processor, "sld_ReverbLevel", 0.0f);
        setParameter (processor, "sld_BodyLevel", bodySetting);
        juce::MidiBuffer midi;
        const juce::uint8 noteOn[] = { 0x90, 69, 100 };
        midi.addEvent (noteOn, 3, 0);
        juce::AudioBuffer<float> buffer (2, 256);
        processor.processBlock (buffer, midi);
        // The fade cycle plus 8192 samples gets the note past its attack before measuring.
        renderSamples (processor, fadeCycleSamples (44100.0) + 8192, 256);

        double sum = 0.0;
        constexpr int blocks = 40;
        // processBlock empties midi, so these blocks trigger no further note-on.
        for (int b = 0; b < blocks; ++b)
        {
            processor.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                sum += (double) buffer.getRMSLevel (c, 0, 256) * buffer.getRMSLevel (c, 0, 256);
        }
        // The root of the mean square over both channels and all 40 blocks, which gives a single
        // combined RMS.
        return (float) std::sqrt (sum / (2 * blocks));
    };

    const float reference = levelOf (0, 0.5f, 0.5f);
    // The reference has to be clearly audible, or the ratios would compare noise.
    ASSERT_GT (reference, 0.005f);
    for (const auto& c : cases)
        EXPECT_NEAR (levelOf (c.bus, c.pan, c.bodySetting), c.expectedRatio * reference, 0.03f * reference) << c.name;
}
