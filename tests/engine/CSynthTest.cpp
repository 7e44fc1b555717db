/*
 * Checks how the synth turns parameter changes into engine state: the body controls on a bare
 * CSynth, and, on an engine loaded from a described data file, the engine parameters that the
 * header's user-parameter slots bind to a code and a zone. Those parameters scale the value the
 * file loaded, not the value they last set. setAndApply keeps the order the engine needs:
 * SetParameter only queues a change, and a one-sample render applies it. Zone edits by name,
 * tuning with nothing loaded and lookups in the descriptor table complete the checks.
 */
#include "EngineTestInstrument.h"
#include "WLF_UserParameters.h"

#include <gtest/gtest.h>

#include <cmath>

using EngineTest::LoadedEngine;
using WLF::FourCharCode;
namespace HeaderOffset = TestData::HeaderOffset;
namespace ZoneOffset = TestData::ZoneOffset;

namespace
{
    // Mapping kinds for setUserParameter: 1 bends a value around its loaded value and 0 spreads it
    // over the target's range, as the expected numbers below show.
    constexpr int twoSided = 1, linear = 0;

    // Two zones with distinct loaded values, and the engine parameters bound to a mix of targets.
    TestData::DataFileDescription boundInstrument()
    {
        auto description = EngineTest::makeBasicInstrument();
        description.zones[0].setFloat (ZoneOffset::AmpLevel, 0.8f).setFloat (ZoneOffset::FiltCutoff, 0.3f);
        TestData::ZoneDescription second;
        second.setFloat (ZoneOffset::AmpLevel, 0.6f).setFloat (ZoneOffset::FiltCutoff, 0.4f).setInt (ZoneOffset::KeyTranspose, 2);
        description.zones.push_back (second);

        // Slot order gives the bound ID: slot 0 is sld_AttackLevel, then AttackPitch,
        // AttackFilter, ReleaseLevel, ReleasePitch, PedalLevel and BodyOffset. Slot 3 carries a
        // code the table lacks, so sld_ReleaseLevel has nothing to change. A zone index of -1, or
        // 7 with only two zones, reaches every zone, while 1 reaches zone 1 alone.
        description.header.setInt (HeaderOffset::bendUpRange, 2).setFloat (HeaderOffset::lfo1Rate, 3.0f)
                          .setUserParameter (0, twoSided, -1, FourCharCode ("uzal"))
                          .setUserParameter (1, twoSided, 0, FourCharCode ("upbu"))
                          .setUserParameter (2, linear, 1, FourCharCode ("uzfc"))
                          .setUserParameter (3, twoSided, 0, FourCharCode ("zzzz"))
                          .setUserParameter (4, twoSided, 7, FourCharCode ("uzkt"))
                          .setUserParameter (5, twoSided, 0, FourCharCode ("ul1r"))
                          .setUserParameter (6, linear, 0, FourCharCode ("updn"));
        return description;
    }

    // Every case goes through here, so no check reads a value before the render has applied it.
    void setAndApply (LoadedEngine& engine, const char* id, float value)
    {
        engine.synth->SetParameter (id, value);
        engine.render (1);   // a render applies what other threads asked for
    }
}

// Each setting maps 0, 0.5 and 1 to a level of 0.5, 1.0 and 1.5 and a corner of 20, 140 and 500
// Hz. At 140 Hz the coefficient is 2 sin(pi x 140 / 48000), about 0.01833.
TEST (CSynthTest, BodyControls)
{
    CSynth synth (48000.0f, 0);

    struct BodyCase { float value, level, cornerHz; };
    const BodyCase cases[] = { { 0.0f, 0.5f, 20.0f }, { 0.5f, 1.0f, 140.0f }, { 1.0f, 1.5f, 500.0f } };

    for (const auto& c : cases)
    {
        synth.SetParameter ("sld_BodyLevel", c.value);
        synth.SetParameter ("sld_BodyFilter", c.value);
        // One filtered sample makes the new corner reach the coefficient before it is read.
        synth.ProcessOutputHighPass (0.0f);

        EXPECT_FLOAT_EQ (synth.bodyLevel.get(), c.level);
        EXPECT_NEAR (synth.outputHighPass->coefficient, 2.0f * std::sin (3.14159265f * c.cornerHz / 48000.0f), 1.0e-6f);
    }
}

// The cases run in order on one engine. Each case still expects a value worked from the loaded
// value, so a result never builds on the case before it.
TEST (CSynthTest, EngineParametersScaleAroundTheLoadedValues)
{
    LoadedEngine engine;
    ASSERT_TRUE (engine.load (boundInstrument()));
    auto& player = engine.player();
    auto& zones = *player.zones;

    // After the load every engine parameter holds 0.5: two-sided targets sit at their loaded value.
    EXPECT_FLOAT_EQ (zones[0].AmpLevel, 0.8f);
    EXPECT_FLOAT_EQ (zones[1].AmpLevel, 0.6f);

    struct ParameterCase
    {
        const char* id;
        float value;
        std::function<void (WLF_Player&)> check;
    };

    const ParameterCase cases[] = {
        { "sld_AttackLevel", 1.0f, [] (WLF_Player& p)
          {
              // control 0.9: loaded + (1 - loaded) x 4 x 0.4^2, on every zone (the entry names none)
              EXPECT_FLOAT_EQ ((*p.zones)[0].AmpLevel, static_cast<float> (0.8 + 0.2 * 4.0 * 0.16));
              // The same rule for zone 1: 0.6 + 0.4 x 0.64 gives 0.856.
              EXPECT_FLOAT_EQ ((*p.zones)[1].AmpLevel, static_cast<float> (0.6 + 0.4 * 4.0 * 0.16));
          } },
        { "sld_AttackLevel", 0.0f, [] (WLF_Player& p)
          {
              // Below the middle the loaded value is scaled down: 0.8 x 4 x 0.1^2 gives 0.032.
              EXPECT_FLOAT_EQ ((*p.zones)[0].AmpLevel, static_cast<float> (0.8 * 4.0 * 0.01));
          } },
        { "sld_AttackPitch", 1.0f, [] (WLF_Player& p)
          {
              // control 0.75 on a loaded 2: 2 + 10 x 4 x 0.0625 = 4.5, stored as 4
              EXPECT_EQ (p.header->getInt (WLF::HeaderWord::bendUpRange), 4);
              // The header keeps the whole semitones; the player's copy is that count divided by
              // 12.
              EXPECT_FLOAT_EQ (p.bendUpRange, 4.0f / 12.0f);
          } },
        { "sld_AttackFilter", 0.5f, [] (WLF_Player& p)
          {
              // linear on zone 1 only: control 0.55 over 0..1
              EXPECT_FLOAT_EQ ((*p.zones)[1].FiltCutoff, 0.55f);
              EXPECT_FLOAT_EQ ((*p.zones)[0].FiltCutoff, 0.3f);
          } },
        { "sld_ReleasePitch", 1.0f, [] (WLF_Player& p)
          {
              // zone index 7 is outside the list: every zone; control 0.75 gives loaded + (12 - loaded) / 4,
              // whole numbers truncated
              EXPECT_EQ ((*p.zones)[0].KeyTranspose, 3);
              // For zone 1, 2 + (12 - 2) / 4 gives 4.5, which truncates to 4.
              EXPECT_EQ ((*p.zones)[1].KeyTranspose, 4);
          } },
        { "sld_ReleasePitch", 0.25f, [] (WLF_Player& p)
          {
              // control 0.375: -12 + (loaded + 12) x 4 x 0.375^2, truncated toward zero
              EXPECT_EQ ((*p.zones)[0].KeyTranspose, -5);
              // For zone 1, -12 + 14 x 4 x 0.140625 gives -4.125, which truncates to -4.
              EXPECT_EQ ((*p.zones)[1].KeyTranspose, -4);
          } },
        { "sld_PedalLevel", 0.5f, [] (WLF_Player& p)
          {
              // control 0.55 on a loaded 3 Hz: 3 + (10 - 3) x 4 x 0.05^2
              EXPECT_FLOAT_EQ (p.header->getFloat (WLF::HeaderWord::lfo1Rate), 3.07f);
          } },
        { "sld_BodyOffset", 1.0f, [] (WLF_Player& p) { EXPECT_FLOAT_EQ (p.pedalNoiseLevel, 0.55f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " " + std::to_string (c.value));
        setAndApply (engine, c.id, c.value);
        c.check (player);
    }

    // Unknown codes and IDs change nothing; repeated calls do not accumulate.
    const auto before = zones[0].AmpLevel;
    setAndApply (engine, "sld_ReleaseLevel", 1.0f);
    setAndApply (engine, "sld_Unknown", 1.0f);
    setAndApply (engine, "sld_AttackLevel", 0.0f);
    setAndApply (engine, "sld_AttackLevel", 0.0f);
    // The earlier AttackLevel 0.0 case left zone 0 at 0.032. Setting 0.0 twice more gives 0.032
    // again, and the unbound IDs leave it there.
    EXPECT_FLOAT_EQ (zones[0].AmpLevel, before);
}

// The only zone is of kind 1 and uses no samples. The load still reports ready, the bound
// parameter changes nothing, and a note still sounds.
TEST (CSynthTest, EngineParametersAreDroppedWithoutSamples)
{
    TestData::DataFileDescription description;
    TestData::ZoneDescription oscillatorZone;
    oscillatorZone.setInt (ZoneOffset::zoneKind, 1).setFloat (ZoneOffset::AmpLevel, 0.7f);
    description.zones.push_back (oscillatorZone);
    description.header.setUserParameter (0, linear, 0, FourCharCode ("uzal"));

    LoadedEngine engine;
    ASSERT_TRUE (engine.load (description));
    EXPECT_EQ (engine.player().ready.load(), 1);

    setAndApply (engine, "sld_AttackLevel", 1.0f);
    EXPECT_FLOAT_EQ ((*engine.player().zones)[0].AmpLevel, 0.7f);

    // A note-on status byte for key 69 at velocity 100; the 200-sample render must then return
    // more than zero.
    engine.midi (0x90, 69, 100);
    EXPECT_GT (engine.render (200), 0.0f);
}

TEST (CSynthTest, ChangesApplyAtOnceWhileNothingIsLoaded)
{
    // With nothing loaded no render is needed: the tuning reaches voice 0's ratio at once, 442 /
    // 440.
    WLF_Player player (44100.0f, 0);
    player.SetTuning (442.0f);
    EXPECT_FLOAT_EQ (player.voices[0]->tuningRatio.load(), 442.0f / 440.0f);
}

TEST (CSynthTest, AlterZoneParameterByName)
{
    LoadedEngine engine;
    ASSERT_TRUE (engine.load (boundInstrument()));
    auto& player = engine.player();
    auto& zone = (*player.zones)[1];

    struct NameCase { const char* name; double value; std::function<void()> check; };
    // Whole-number fields truncate toward zero (3.7 gives 3, -2.5 gives -2). Names are matched
    // with their case, so "keytrack" leaves KeyTrack at 1.02.
    const NameCase cases[] = {
        { "KeyTranspose", 3.7, [&] { EXPECT_EQ (zone.KeyTranspose, 3); } },
        { "FilterType", -2.5, [&] { EXPECT_EQ (zone.FilterType, -2); } },
        { "Mute", 1.0, [&] { EXPECT_EQ (zone.flags, 1); } },
        { "FiltEnvH", 0.125, [&] { EXPECT_FLOAT_EQ (zone.FiltEnvH, 0.125f); } },
        { "KeyTrack", 1.02, [&] { EXPECT_FLOAT_EQ (zone.KeyTrack, 1.02f); } },
        { "keytrack", 9.0, [&] { EXPECT_FLOAT_EQ (zone.KeyTrack, 1.02f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        player.AlterZoneParameter (1, c.name, c.value);
        c.check();
    }

    // Indices 2 and -1 lie outside the two-zone list, so both zones keep their loaded levels.
    player.AlterZoneParameter (2, "AmpLevel", 0.1);
    player.AlterZoneParameter (-1, "AmpLevel", 0.1);
    EXPECT_FLOAT_EQ ((*player.zones)[0].AmpLevel, 0.8f);
    EXPECT_FLOAT_EQ (zone.AmpLevel, 0.6f);
}

TEST (CSynthTest, DescriptorTable)
{
    // The first character packs into the highest byte, as the expected value shows.
    EXPECT_EQ (FourCharCode ("umwh"), 0x756D7768u);
    EXPECT_EQ (WLF::FindUserParameter (FourCharCode ("uzwo")).min, -0.5f);
    EXPECT_EQ (WLF::FindUserParameter (FourCharCode ("upbd")).step, 1.0f);
    // A lookup of an unknown code returns an entry whose code is 0.
    EXPECT_EQ (WLF::FindUserParameter (FourCharCode ("none")).code, 0u);
    EXPECT_STREQ (WLF::UserParameters[11].name, "Piano Symp. Resonance");
}
