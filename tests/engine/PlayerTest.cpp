/*
 * Drives a loaded engine with MIDI bytes and checks the player's voices afterwards. Each table
 * sequence edits the basic instrument, plays its steps, and compares chosen voices by pool index
 * (note, trigger type, sample index, envelope state, and optionally release time and zone), as
 * well as the count of sounding voices. Single tests then cover release-sample velocity, legato
 * glide, pitch-bend range, master tuning, continuous damper noise timed by a hand-moved clock,
 * half-pedal release, AllSoundsOff, holding off render while work runs, and output bus routing.
 */
#include "EngineTestInstrument.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <functional>

using EngineTest::LoadedEngine;
using TestData::DataFileDescription;
namespace HeaderOffset = TestData::HeaderOffset;

namespace
{
    struct MidiStep
    {
        unsigned char status, data1, data2;
    };

    // A voice's expected end state. The voice field is its index in the player's pool, and the two
    // defaulted fields are skipped while negative.
    struct ExpectedVoice
    {
        int voice;
        int note;
        int trigger;
        int sample;
        int envelopeState;
        float releaseSeconds = -1.0f;   // checked when not negative
        int zone = -1;                  // checked when not negative
    };

    // The instrument function edits the basic instrument before load, steps builds the MIDI to
    // play, and soundingVoices is the count expected at the end.
    struct SequenceCase
    {
        const char* name;
        std::function<void (DataFileDescription&)> instrument;
        std::function<std::vector<MidiStep>()> steps;
        std::vector<ExpectedVoice> expected;
        int soundingVoices;
    };

    constexpr int attack = CAHDSRenv::stateAttack;
    constexpr int release = CAHDSRenv::stateRelease;

    std::vector<MidiStep> repeat (MidiStep step, int times)
    {
        return std::vector<MidiStep> (static_cast<size_t> (times), step);
    }

    void basic (DataFileDescription&) {}

    // Sets the header's voice mode. The cases use 1 for same-note cut, 2 for mono and 3 for
    // legato.
    void voiceMode (DataFileDescription& d, int mode)
    {
        d.header.setInt (HeaderOffset::voiceMode, mode);
    }

    // Three samples from makeSample(0), all in round-robin group 1, replace the basic set.
    // Successive strikes of key 60 then take indices 0, 1, 2 and then 0 again.
    void roundRobinOfThree (DataFileDescription& d)
    {
        d.samples.clear();

        for (int i = 0; i < 3; ++i)
        {
            auto sample = EngineTest::makeSample (0);
            sample.roundRobinGroup = 1;
            d.samples.push_back (sample);
        }
    }

    // Two samples from makeSample(0) replace the basic set, so each note-on in fillPoolThenStrike
    // starts two voices.
    void twoLayersNoRelease (DataFileDescription& d)
    {
        d.samples.clear();
        d.samples.push_back (EngineTest::makeSample (0));
        d.samples.push_back (EngineTest::makeSample (0));
    }

    // Sample 0 is narrowed to key 60, and a second sample covers key 62; both are in exclusive
    // group 5. The new sample is appended after the basic samples, so it is sample 4 in the
    // expectations.
    void exclusivePair (DataFileDescription& d)
    {
        d.samples[0].keyLow = d.samples[0].keyHigh = 60;
        d.samples[0].exclusiveGroup = 5;
        auto other = EngineTest::makeSample (0, 62);
        other.keyLow = other.keyHigh = 62;
        other.exclusiveGroup = 5;
        d.samples.push_back (other);
    }

    // Zone 0 is copied as zone 1, and sample 0 is bound to the copy, so the voice must point at
    // zone 1.
    void boundToSecondZone (DataFileDescription& d)
    {
        d.zones.push_back (d.zones[0]);
        d.samples[0].boundZone = 1;
    }

    // 96 keys at two layers each fill 192 voices, which the expectations show is the whole pool
    // (voice 191 is the last). All of them are released, and key 100 must then steal.
    std::vector<MidiStep> fillPoolThenStrike()
    {
        std::vector<MidiStep> steps;

        for (unsigned char k = 0; k < 96; ++k)
            steps.push_back ({ 0x90, k, 100 });

        for (unsigned char k = 0; k < 96; ++k)
            steps.push_back ({ 0x80, k, 64 });

        steps.push_back ({ 0x90, 100, 100 });
        return steps;
    }

    // Rows read voice, note, trigger, sample and envelope state. Here trigger 0 is an attack and 1
    // a release sample on sample 1. Trigger 2 is the pedal-down noise on note 30, and 3 the
    // pedal-up noise on note 31. Cut and stolen voices are left releasing at the player's cut or
    // steal release time.
    const SequenceCase sequenceCases[] = {
        { "note on starts the attack sample", basic,
          [] { return std::vector<MidiStep> { { 0x90, 60, 100 } }; },
          { { 0, 60, 0, 0, attack } }, 1 },

        { "velocity-0 note-on releases and plays the release sample", basic,
          [] { return std::vector<MidiStep> { { 0x90, 60, 100 }, { 0x90, 60, 0 } }; },
          { { 0, 60, 0, 0, release }, { 1, 60, 1, 1, attack } }, 2 },

        { "note-off on another channel still releases", basic,
          [] { return std::vector<MidiStep> { { 0x90, 60, 100 }, { 0x85, 60, 40 } }; },
          { { 0, 60, 0, 0, release }, { 1, 60, 1, 1, attack } }, 2 },

        { "damper held: note-off neither releases nor plays a release sample", basic,
          [] { return std::vector<MidiStep> { { 0xB0, 64, 127 }, { 0x90, 60, 100 }, { 0x80, 60, 40 } }; },
          { { 0, 30, 2, 2, attack }, { 1, 60, 0, 0, attack } }, 2 },

        { "pedal up releases the key and plays one release sample and the pedal-up noise", basic,
          [] { return std::vector<MidiStep> { { 0xB0, 64, 127 }, { 0x90, 60, 100 }, { 0x80, 60, 40 }, { 0xB0, 64, 0 } }; },
          { { 0, 30, 2, 2, attack }, { 1, 60, 0, 0, release }, { 2, 60, 1, 1, attack }, { 3, 31, 3, 3, attack } }, 4 },

        { "same-note limit: eight strikes cut nothing", basic,
          [] { return repeat ({ 0x90, 60, 100 }, 8); },
          { { 0, 60, 0, 0, attack }, { 7, 60, 0, 0, attack } }, 8 },

        { "same-note limit: the ninth strike cuts the quietest earlier voice", basic,
          [] { return repeat ({ 0x90, 60, 100 }, 9); },
          { { 0, 60, 0, 0, release, WLF_Player::cutReleaseSeconds }, { 1, 60, 0, 0, attack }, { 8, 60, 0, 0, attack } }, 9 },

        { "same-note cut mode cuts the earlier attack voice", [] (DataFileDescription& d) { voiceMode (d, 1); },
          [] { return repeat ({ 0x90, 60, 100 }, 2); },
          { { 0, 60, 0, 0, release, WLF_Player::cutReleaseSeconds }, { 1, 60, 0, 0, attack } }, 2 },

        { "an exclusive group cuts the other member", exclusivePair,
          [] { return std::vector<MidiStep> { { 0x90, 60, 100 }, { 0x90, 62, 100 } }; },
          { { 0, 60, 0, 0, release, WLF_Player::cutReleaseSeconds }, { 1, 62, 0, 4, attack } }, 2 },

        { "a bound sample plays through its own zone", boundToSecondZone,
          [] { return std::vector<MidiStep> { { 0x90, 60, 100 } }; },
          { { 0, 60, 0, 0, attack, -1.0f, 1 } }, 1 },

        { "round robin plays the group's samples in turn", roundRobinOfThree,
          [] { return repeat ({ 0x90, 60, 100 }, 4); },
          { { 0, 60, 0, 0, attack }, { 1, 60, 0, 1, attack }, { 2, 60, 0, 2, attack }, { 3, 60, 0, 0, attack } }, 4 },

        { "mono: releasing the sounding key replays the nearest lower held key",
          [] (DataFileDescription& d) { voiceMode (d, 2); },
          [] { return std::vector<MidiStep> { { 0x90, 60, 100 }, { 0x90, 67, 100 }, { 0x90, 64, 100 }, { 0x80, 64, 0 } }; },
          { { 0, 60, 0, 0, release }, { 1, 67, 0, 0, release }, { 2, 64, 0, 0, release }, { 3, 60, 0, 0, attack } }, 4 },

        { "legato retunes the sounding voice instead of starting one",
          [] (DataFileDescription& d) { voiceMode (d, 3); },
          [] { return std::vector<MidiStep> { { 0x90, 60, 100 }, { 0x90, 67, 100 } }; },
          { { 0, 67, 0, 0, attack } }, 1 },

        { "the first steal lands on the last voice and cuts the quietest unheld one", twoLayersNoRelease,
          fillPoolThenStrike,
          { { 191, 100, 0, 0, attack }, { 0, 100, 0, 1, attack }, { 1, 0, 0, 1, release, WLF_Player::stealReleaseSeconds } }, 192 },
    };
}

[[maybe_unused]] void PrintTo (const SequenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlayerSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P (PlayerSequenceTest, VoicesEndInTheExpectedState)
{
    const auto& c = GetParam();
    auto description = EngineTest::makeBasicInstrument();
    // Each case edits a fresh basic instrument, so no case sees another's changes.
    c.instrument (description);

    LoadedEngine engine;
    ASSERT_TRUE (engine.load (description)) << engine.result.error;

    for (const auto& step : c.steps())
        engine.midi (step.status, step.data1, step.data2);

    EXPECT_EQ (engine.soundingVoices(), c.soundingVoices);

    for (const auto& e : c.expected)
    {
        const auto& voice = *engine.player().voices[static_cast<size_t> (e.voice)];
        SCOPED_TRACE ("voice " + std::to_string (e.voice));
        EXPECT_EQ (voice.note, e.note);
        EXPECT_EQ (voice.triggerType, e.trigger);
        EXPECT_EQ (engine.sampleIndexOf (voice), e.sample);
        EXPECT_EQ (voice.ampEnvelope.state, e.envelopeState);

        if (e.releaseSeconds >= 0.0f)
        {
            EXPECT_FLOAT_EQ (voice.ampEnvelope.release, e.releaseSeconds);
        }

        if (e.zone >= 0)
        {
            // The zone is compared by address with the entry in the player's zone vector.
            EXPECT_EQ (voice.zone, &(*engine.player().zones)[static_cast<size_t> (e.zone)]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Sequences, PlayerSequenceTest, ::testing::ValuesIn (sequenceCases), CaseName());

TEST (PlayerTest, ReleaseSampleVelocityFollowsTheLoudestReleasedVoice)
{
    LoadedEngine engine;
    ASSERT_TRUE (engine.load (EngineTest::makeBasicInstrument()));

    engine.midi (0x90, 60, 100);
    // 500 frames let the voice's level rise above 0.1, so the release velocity depends on it.
    engine.render (500);
    const float level = engine.player().voices[0]->level;
    ASSERT_GT (level, 0.1f);

    engine.midi (0x80, 60, 64);

    // Release velocity is (note-off velocity / 127 · 100 + 200) times the released voice's level,
    // clamped to 0..127. The envelope then starts at (velocity - 1) / 126. With a level of 0.5:
    // (50.39 + 200) · 0.5 = 125.2, so 125, which gives 124/126 = 0.984.
    const int expectedVelocity = std::clamp (static_cast<int> ((64.0f / 127.0f * 100.0f + 200.0f) * level), 0, 127);
    const float expectedLevel = std::max (0.0f, (expectedVelocity - 1) / 126.0f);
    EXPECT_NEAR (engine.player().voices[1]->ampEnvelope.level, expectedLevel, 1.0e-6f);
}

TEST (PlayerTest, LegatoGlideStartsAtTheOldPitchAndStaysFiniteOnAWideJump)
{
    auto description = EngineTest::makeBasicInstrument();
    description.header.setInt (HeaderOffset::voiceMode, 3).setFloat (HeaderOffset::portamentoTime, 0.5f);
    description.zones[0].setInt (TestData::ZoneOffset::stringsOn, 1);

    LoadedEngine engine;
    ASSERT_TRUE (engine.load (description));

    engine.midi (0x90, 0, 100);
    engine.midi (0x90, 127, 100);
    // Striking 127 over 0 in legato keeps the voice, and the ratio 2^(-127/12) starts the new note
    // at key 0's pitch.
    EXPECT_FLOAT_EQ (engine.player().glideRatio, static_cast<float> (std::pow (2.0, -127.0 / 12.0)));

    engine.midi (0x80, 127, 0);   // back to the held key 0: a glide from 127 semitones up
    // Releasing 127 returns to the held key 0, starting from 2^(127/12), about 1534 times its
    // pitch.
    EXPECT_GT (engine.player().glideRatio, 1000.0f);

    engine.render (2000);
    const auto& voice = *engine.player().voices[0];
    // With strings on, the glide moves string 1's delay. After 2000 frames the delay must still be
    // finite, at least 1 and below the delay line's length.
    ASSERT_GE (voice.note, 0);
    EXPECT_TRUE (std::isfinite (voice.string1.getDelay()));
    EXPECT_GE (voice.string1.getDelay(), 1.0);
    EXPECT_LT (voice.string1.getDelay(), voice.string1.getLength());
}

TEST (PlayerTest, PitchBendEnds)
{
    auto description = EngineTest::makeBasicInstrument();
    description.header.setInt (HeaderOffset::bendUpRange, 2).setInt (HeaderOffset::bendDownRange, 12);

    LoadedEngine engine;
    ASSERT_TRUE (engine.load (description));
    engine.midi (0x90, 60, 100);

    struct BendCase { unsigned char lsb, msb; double expected; };
    // The 14-bit bend is lsb + 128 · msb, and pitchBend is (bend / 16384 - 0.5) times the range /
    // 12. The centre 0x2000 gives 0, 16383 gives about 0.0833 with 2 up, and 0 gives -0.5 with 12
    // down.
    const BendCase cases[] = {
        { 0x00, 0x40, 0.0 },
        { 0x7F, 0x7F, static_cast<double> ((16383.0f / 16384.0f - 0.5f) * (2.0f / 12.0f)) },
        { 0x00, 0x00, -0.5 * 1.0 },
    };

    for (const auto& c : cases)
    {
        engine.midi (0xE0, c.lsb, c.msb);
        EXPECT_NEAR (engine.player().voices[0]->pitchBend, c.expected, 1.0e-7);
        // Voice 191 holds no note, yet it gets the same bend as the playing voice 0.
        EXPECT_NEAR (engine.player().voices[191]->pitchBend, c.expected, 1.0e-7);
    }
}

TEST (PlayerTest, SetTuningRetunesBankAndVoicesOnce)
{
    for (float hz : { 440.0f, 442.0f, 415.0f })
    {
        // A player made directly at 48000 Hz, without loading an instrument.
        WLF_Player player (48000.0f, 0);
        player.SetTuning (hz);

        // The harp's key 69 sits at hz · 1.000390625, and key 57 at half of hz times
        // StretchFactor(57). Each voice's tuningRatio is hz / 440, for example 442 / 440 =
        // 1.004545.
        EXPECT_FLOAT_EQ (player.harp->getFrequency (69), static_cast<float> (hz) * 1.000390625f) << hz;
        EXPECT_NEAR (player.harp->getFrequency (57), hz * 0.5f * CPianoHarp::StretchFactor (57), hz * 1.0e-5f) << hz;
        EXPECT_FLOAT_EQ (player.voices[5]->tuningRatio.load(), hz / 440.0f);

        // The ratio reaches an oscillator through the frequency its voice asks for: its own step of one hertz
        // stays untuned, or the oscillator zones would hear the ratio twice.
        EXPECT_EQ (player.voices[5]->osc1.secondsPerSample, 1.0f / 48000.0f) << hz;
        EXPECT_EQ (player.voices[5]->osc2.secondsPerSample, 1.0f / 48000.0f) << hz;
    }
}

namespace
{
    // A clock the test moves by hand.
    std::chrono::steady_clock::time_point testNow {};
    // Installed as player.clock, so the damper's stroke timing reads testNow.
    std::chrono::steady_clock::time_point testClock() { return testNow; }
}

TEST (PlayerTest, ContinuousPedalNoiseFollowsStrokeSpeed)
{
    struct StrokeCase
    {
        const char* name;
        std::vector<std::pair<int, int>> values;   // (milliseconds since start, controller value)
        bool damperDown;
        int noiseVelocity;                         // -1: no pedal noise expected
    };

    // A full stroke to 121 gives 127 when instant (from 0), 117 over 10 ms, and only the floor of
    // 32 over 500 ms. Values kept between 48 and 120 leave the damper up and play no noise.
    const StrokeCase cases[] = {
        { "jump straight to full gives the loudest noise", { { 0, 0 }, { 0, 121 } }, true, 127 },
        { "a 10 ms stroke", { { 0, 60 }, { 10, 121 } }, true, 117 },
        { "a slow stroke is never quieter than 32", { { 0, 60 }, { 500, 121 } }, true, 32 },
        { "values 48 to 120 never change the state", { { 0, 48 }, { 5, 120 }, { 10, 60 } }, false, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto description = EngineTest::makeBasicInstrument();
        description.header.setInt (HeaderOffset::damperMode, 2);

        LoadedEngine engine;
        ASSERT_TRUE (engine.load (description));
        engine.player().clock = &testClock;
        // The clock starts an hour past its zero point, and each controller value is stamped at
        // its offset from there.
        const auto start = std::chrono::steady_clock::time_point {} + std::chrono::hours (1);

        for (const auto& [ms, value] : c.values)
        {
            testNow = start + std::chrono::milliseconds (ms);
            engine.midi (0xB0, 64, static_cast<unsigned char> (value));
        }

        EXPECT_EQ (engine.player().damperDown, c.damperDown);

        const auto& voice = *engine.player().voices[0];

        if (c.noiseVelocity < 0)
        {
            // With no pedal noise, voice 0 must still hold a negative note.
            EXPECT_LT (voice.note, 0);
            continue;
        }

        // The pedal noise plays at the stroke's velocity scaled by the pedal-noise level (0.5 after a load).
        const int velocity = static_cast<int> (static_cast<float> (c.noiseVelocity) * 0.5f);
        // For example, 117 · 0.5 = 58.5 truncates to 58, which starts the envelope at 57 / 126.
        ASSERT_EQ (voice.triggerType, WLF_Player::triggerPedalDown);
        EXPECT_FLOAT_EQ (voice.ampEnvelope.level, std::max (0.0f, (velocity - 1) / 126.0f));
    }
}

TEST (PlayerTest, HalfPedalLengthensReleaseFromTheLoadedValue)
{
    auto description = EngineTest::makeBasicInstrument();
    description.header.setInt (HeaderOffset::damperMode, 2);

    LoadedEngine engine;
    ASSERT_TRUE (engine.load (description));
    engine.midi (0x90, 60, 100);

    // The second call with the same value must not compound. From the loaded 0.2 s toward 4 s,
    // half pedal gives 0.2 + 3.8 · 0.5 = 2.1 s, both for the zone and for the voice already
    // sounding.
    engine.player().SetContinuousDamper (0.5f);
    engine.player().SetContinuousDamper (0.5f);
    EXPECT_FLOAT_EQ ((*engine.player().zones)[0].AmpEnvR, 0.2f + (4.0f - 0.2f) * 0.5f);
    EXPECT_FLOAT_EQ (engine.player().voices[0]->ampEnvelope.release, 0.2f + (4.0f - 0.2f) * 0.5f);
}

TEST (PlayerTest, AllSoundsOffSilencesAndForgetsKeys)
{
    LoadedEngine engine;
    ASSERT_TRUE (engine.load (EngineTest::makeBasicInstrument()));
    engine.midi (0x90, 60, 100);
    engine.render (100);

    // AllSoundsOff clears the held key, sets voiceOfKey to -1 and ready to 1. Ten frames later no
    // voice sounds, and the next 100 frames render silence.
    engine.player().AllSoundsOff();
    EXPECT_FALSE (engine.player().keyDown[60]);
    EXPECT_EQ (engine.player().voiceOfKey[60], -1);
    EXPECT_EQ (engine.player().ready.load(), 1);

    engine.render (10);
    EXPECT_EQ (engine.soundingVoices(), 0);
    EXPECT_EQ (engine.render (100), 0.0f);
}

TEST (PlayerTest, RenderStaysHeldOffUntilTheStoppedWorkAndItsChangesAreDone)
{
    LoadedEngine engine;
    ASSERT_TRUE (engine.load (EngineTest::makeBasicInstrument()));
    auto& player = engine.player();

    // AllSoundsOff inside the work says the instrument is playable; a render coming in now (here on this same
    // thread, so the order is certain) must still find the engine held off until the work is over.
    int soundingInside = -1;
    // Inside the work the render stays held off even after AllSoundsOff sets ready, so the note-on
    // and render there leave no voice sounding. RunWhileRenderStopped must return true once the
    // work has run.
    ASSERT_TRUE (player.RunWhileRenderStopped ([&]
    {
        player.AllSoundsOff();
        engine.midi (0x90, 60, 100);
        engine.render (10);
        soundingInside = engine.soundingVoices();
    }));
    EXPECT_EQ (soundingInside, 0) << "a render entered while the work ran";
    EXPECT_EQ (player.ready.load(), 1);

    // Once the work is over, a note-on on the same thread sounds again.
    engine.midi (0x90, 60, 100);
    EXPECT_EQ (engine.soundingVoices(), 1) << "the render comes back once the work is over";
}

TEST (PlayerTest, ZoneOutputBusRoutesTheVoice)
{
    auto description = EngineTest::makeBasicInstrument();
    // With output bus 5, the zone sends its voice only to bus 5: over 200 frames bus 5 carries
    // signal and bus 0 carries none.
    description.zones[0].setInt (TestData::ZoneOffset::outputBus, 5);

    LoadedEngine engine;
    ASSERT_TRUE (engine.load (description));
    engine.midi (0x90, 60, 100);

    float bus5 = 0.0f, mix = 0.0f;

    for (int i = 0; i < 200; ++i)
    {
        float buses[WLF_Player::numOutputBuses][2] = {};
        engine.player().RenderFrame (buses);
        bus5 += std::abs (buses[5][0]);
        mix += std::abs (buses[0][0]);
    }

    EXPECT_GT (bus5, 0.0f);
    EXPECT_EQ (mix, 0.0f);
}
