/*
 * Checks how WLF_Player renders each frame: a player that is not ready stays silent and idle,
 * pitch bend, level and oscillator frequency stay within limits, and the LFO's rate sets its phase
 * step while runaway self-modulation stays finite. Each case loads a description through
 * LoadedEngine, sends MIDI, renders one frame so a control tick runs, then reads the voice or LFO
 * state directly.
 */
#include "DSP_Utils.h"
#include "EngineTestInstrument.h"

#include <gtest/gtest.h>

using EngineTest::LoadedEngine;
namespace HeaderOffset = TestData::HeaderOffset;
namespace ZoneOffset = TestData::ZoneOffset;

namespace
{
    // word 126 is the first level slot: its source word and amount word
    constexpr int levelSourceOffset = HeaderOffset::modSources + 2 * 4;
    constexpr int levelAmountOffset = HeaderOffset::modAmounts + 2 * 4;
}

TEST (FrameRenderTest, NothingRendersOrAdvancesWhileNotReady)
{
    WLF_Player player (EngineTest::testSampleRate, 0);
    float buses[WLF_Player::numOutputBuses][2] = {};

    for (int i = 0; i < 1000; ++i)
        player.RenderFrame (buses);

    for (const auto& bus : buses)
        EXPECT_TRUE (bus[0] == 0.0f && bus[1] == 0.0f);

    // Neither the LFO phase nor the control counter moved, so the 1000 calls did no control work
    // either.
    EXPECT_EQ (player.lfo1.phase, 0u);
    EXPECT_EQ (player.controlCounter, 0);
}

TEST (FrameRenderTest, PitchOffsetIsLimitedToTwoOctaves)
{
    struct PitchCase { double bend; double factor; };
    // Each bend is paired with the expected ratio of increment to baseIncrement. Bends past ±1 are
    // expected to give the same ratio as ±1: about 4 and about 1/4.
    const PitchCase cases[] = {
        { 0.0, 1.0 },
        { 0.5, DSP_Utils::Exp256 (0.693147) },
        { 1.5, DSP_Utils::Exp256 (2.0 * 0.693147) },     // limited to +1: about 4
        { -3.0, std::pow (0.9945847890625, 256.0) },      // below -1: about 1/4
    };

    for (const auto& c : cases)
    {
        LoadedEngine engine;
        ASSERT_TRUE (engine.load (EngineTest::makeBasicInstrument()));
        engine.midi (0x90, 60, 100);

        auto& voice = *engine.player().voices[0];
        voice.pitchBend = c.bend;
        engine.render (1);   // the sample after a note start runs a control tick

        EXPECT_NEAR (voice.increment, c.factor * voice.baseIncrement, 1.0e-9) << c.bend;
    }

    EXPECT_NEAR (DSP_Utils::Exp256 (2.0 * 0.693147), 4.0, 0.02);
}

TEST (FrameRenderTest, LevelModulationNeverMakesTheLevelNegative)
{
    auto description = EngineTest::makeBasicInstrument();
    // Slot 2's source is set to 1 with amount −2, and the wheel scale is set to 1. With CC 1 at
    // 127 the level is expected to sit at exactly zero, not below it.
    description.header.setInt (levelSourceOffset, 1).setFloat (levelAmountOffset, -2.0f).setFloat (HeaderOffset::modWheelScale, 1.0f);

    LoadedEngine engine;
    ASSERT_TRUE (engine.load (description));
    engine.midi (0xB0, 1, 127);
    engine.midi (0x90, 60, 100);
    engine.render (1);

    EXPECT_EQ (engine.player().voices[0]->ampLevel, 0.0f);

    // With the wheel back at 0, a second key on voice 1 sounds at a positive level, so the zero
    // above did not come from the setup itself.
    engine.midi (0xB0, 1, 0);
    engine.midi (0x90, 62, 100);
    engine.render (1);
    EXPECT_GT (engine.player().voices[1]->ampLevel, 0.0f);
}

TEST (FrameRenderTest, OscillatorFrequenciesStayWithinTheAudibleRange)
{
    struct OscillatorCase { int transpose; float expectedHz; };
    // Key 69 with no transpose expects 440 Hz. A transpose of +72 would give 440 × 64 = 28160 Hz,
    // expected limited to 20000. A transpose of −120 would give 440 / 1024 ≈ 0.43 Hz, expected
    // raised to 1.
    const OscillatorCase cases[] = { { 0, 440.0f }, { 72, 20000.0f }, { -120, 1.0f } };

    for (const auto& c : cases)
    {
        TestData::DataFileDescription description;
        TestData::ZoneDescription zone;
        zone.setInt (ZoneOffset::zoneKind, 1).setInt (ZoneOffset::KeyTranspose, c.transpose).setInt (ZoneOffset::osc2Waveform, 3);
        description.zones.push_back (zone);

        LoadedEngine engine;
        ASSERT_TRUE (engine.load (description));
        engine.midi (0x90, 69, 100);
        engine.render (1);

        const auto& voice = *engine.player().voices[0];
        // Increment is in cycles per sample, so the expected value is the frequency divided by the
        // sample rate. Both oscillators are held to the same limits.
        EXPECT_NEAR (voice.osc1.increment, c.expectedHz / EngineTest::testSampleRate, 1.0e-7f) << c.transpose;
        EXPECT_NEAR (voice.osc2.increment, c.expectedHz / EngineTest::testSampleRate, 1.0e-7f) << c.transpose;
    }
}

TEST (FrameRenderTest, LfoRunsAtItsRateAndRunawayRoutingStaysFinite)
{
    auto description = EngineTest::makeBasicInstrument();
    description.header.setFloat (HeaderOffset::lfo1Rate, 5.0f).setFloat (HeaderOffset::lfo1Amount, 1.0f)
                      // LFO 1's depth driven by its own output with a large amount: it would grow without bound
                      .setInt (HeaderOffset::modSources + 6 * 4, 4).setFloat (HeaderOffset::modAmounts + 6 * 4, 900.0f)
                      .setInt (HeaderOffset::modSources, 4).setFloat (HeaderOffset::modAmounts, 1.0f);

    LoadedEngine engine;
    ASSERT_TRUE (engine.load (description));
    engine.midi (0x90, 60, 100);
    engine.render (1);
    const auto& lfo = engine.player().lfo1;
    // Expected increment is 256 × rate × secondsPerTick × phaseScale, truncated through int64
    // before the cast to uint32.
    EXPECT_EQ (lfo.increment, static_cast<uint32_t> (static_cast<int64_t> (5.0 * 256.0 * lfo.secondsPerTick * lfo.phaseScale)));
    // About 5 × 2^32 / 500 ≈ 42,949,673, which is five full 32-bit phase cycles over 500 steps.
    // The tolerance of 5 covers the truncation.
    EXPECT_NEAR (lfo.increment, 5.0 * 4294967296.0 / 500.0, 5.0);

    const float output = engine.render (44100);
    EXPECT_TRUE (std::isfinite (output));
    EXPECT_TRUE (std::isfinite (engine.player().lfo1Out));
    EXPECT_TRUE (std::isfinite (engine.player().voices[0]->increment));
}
