#include "EngineTestInstrument.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <limits>

using EngineTest::LoadedEngine;
using TestData::DataFileDescription;
using TestData::DataFileWriter;
namespace HeaderOffset = TestData::HeaderOffset;
namespace ZoneOffset = TestData::ZoneOffset;
namespace SampleOffset = TestData::SampleOffset;

namespace
{
    bool writeBytes (const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out (path, std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
        return out.good();
    }

    void putInt (std::vector<uint8_t>& bytes, int64_t offset, int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<size_t> (offset + i)] = static_cast<uint8_t> ((static_cast<uint32_t> (value) >> (8 * i)) & 0xFF);
    }

    void putFloat (std::vector<uint8_t>& bytes, int64_t offset, float value)
    {
        int32_t bits;
        std::memcpy (&bits, &value, 4);
        putInt (bytes, offset, bits);
    }

    // The engine must hold nothing of a file it refused: no tables, not ready, silent, deaf to notes.
    void expectEmptyAndSilent (LoadedEngine& engine)
    {
        auto& player = engine.player();
        EXPECT_EQ (player.ready.load(), 0);
        EXPECT_EQ (player.getZoneCount(), 0);
        EXPECT_EQ (player.getSampleCount(), 0);
        EXPECT_TRUE (player.stereoSamples().empty());
        EXPECT_FALSE (engine.synth->loading.load());

        engine.midi (0x90, 60, 100);
        EXPECT_EQ (engine.soundingVoices(), 0);
        EXPECT_EQ (engine.render (200), 0.0f);

        for (auto& voice : player.voices)
        {
            EXPECT_EQ (voice->zone, nullptr);
            EXPECT_EQ (voice->loadedFrames, nullptr);
        }
    }

    std::vector<float> ramp (int frames, float scale)
    {
        std::vector<float> values (static_cast<size_t> (frames));

        for (int i = 0; i < frames; ++i)
            values[static_cast<size_t> (i)] = scale * static_cast<float> (i % 200 - 100) / 128.0f;

        return values;
    }
}

//==============================================================================
struct FormatCase
{
    bool compact, sixteenBit, stereo, masked;
};

class LoaderFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P (LoaderFormatTest, LoadsFramesRecordsAndNames)
{
    const auto c = GetParam();
    DataFileDescription description;
    description.compactZones = c.compact;
    description.masked = c.masked;

    TestData::ZoneDescription zone;
    zone.name = "Tine Bright";
    zone.scrambleName = true;
    zone.setFloat (ZoneOffset::KeyTrack, 1.0f);
    description.zones.push_back (zone);
    description.zones.push_back (TestData::ZoneDescription {});

    // 37 frames: a byte count per channel that is not a multiple of the mask length.
    const int frames = 37;
    const auto left = ramp (frames, 1.0f), right = ramp (frames, -0.5f);
    TestData::SampleDescription sample;

    if (c.sixteenBit)
    {
        sample.format = TestData::SampleFormat::int16;

        for (int i = 0; i < frames; ++i)
        {
            sample.left16.push_back (static_cast<int16_t> (left[static_cast<size_t> (i)] * 32767.0f));

            if (c.stereo)
                sample.right16.push_back (static_cast<int16_t> (right[static_cast<size_t> (i)] * 32767.0f));
        }
    }
    else
    {
        sample.leftFloat = left;

        if (c.stereo)
            sample.rightFloat = right;
    }

    description.samples.push_back (sample);
    description.samples.push_back (EngineTest::makeSample (1));

    LoadedEngine engine;
    ASSERT_TRUE (engine.load (description)) << engine.result.error;

    auto& player = engine.player();
    EXPECT_EQ (player.ready.load(), 1);
    ASSERT_EQ (player.getZoneCount(), 2);
    ASSERT_EQ (player.getSampleCount(), 2);
    ASSERT_EQ (player.stereoSamples().size(), 2u);

    const auto& loaded = player.stereoSamples()[0];
    ASSERT_EQ (loaded.framesHeld, frames);
    ASSERT_EQ (loaded.leftFrames.size(), static_cast<size_t> (frames + 1));
    EXPECT_EQ (loaded.leftFrames.back(), 0.0f);
    EXPECT_EQ (loaded.rightFrames.size(), c.stereo ? static_cast<size_t> (frames + 1) : 0u);

    for (int i = 0; i < frames; ++i)
    {
        const float tolerance = c.sixteenBit ? 1.0f / 16000.0f : 0.0f;
        EXPECT_NEAR (loaded.leftFrames[static_cast<size_t> (i)], left[static_cast<size_t> (i)], tolerance) << i;

        if (c.stereo)
        {
            EXPECT_NEAR (loaded.rightFrames[static_cast<size_t> (i)], right[static_cast<size_t> (i)], tolerance) << i;
        }
    }

    const auto& records = *player.samples;
    EXPECT_EQ (records[0].wholeInMemory, 1);
    EXPECT_EQ (records[1].stereoIndex, 1);
    EXPECT_EQ (records[0].uniqueId, loaded.uniqueId);
    EXPECT_EQ (records[1].uniqueId, records[0].uniqueId + 1);

    // Names exist only in full records; every zone's flags are cleared.
    EXPECT_EQ ((*player.zones)[0].getName(), c.compact ? "" : "Tine Bright");
    EXPECT_EQ ((*player.zones)[0].flags, 0);

    // The first zones get the stretched key tracking, the loaded copy keeps the file's value.
    EXPECT_FLOAT_EQ ((*player.zones)[0].KeyTrack, 1.005f);
    EXPECT_FLOAT_EQ ((*player.zones)[1].KeyTrack, 1.005f);
    EXPECT_FLOAT_EQ (player.loadedZones[0].KeyTrack, 1.0f);

    engine.midi (0x90, 60, 100);
    EXPECT_GT (engine.render (30), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Formats, LoaderFormatTest,
                          ::testing::Values (FormatCase { false, false, false, false }, FormatCase { true, false, false, false },
                                             FormatCase { false, true, false, false }, FormatCase { false, false, true, false },
                                             FormatCase { false, false, false, true }, FormatCase { true, true, true, true },
                                             FormatCase { false, true, true, true }, FormatCase { true, false, true, true }));

//==============================================================================
struct BadFileCase
{
    const char* name;
    std::function<void (DataFileDescription&)> describe;                                  // change the description
    std::function<void (std::vector<uint8_t>&, const DataFileDescription&)> corrupt;     // then the bytes
};

void PrintTo (const BadFileCase& c, std::ostream* os)
{
    *os << c.name;
}

namespace
{
    auto noChange = [] (DataFileDescription&) {};
    auto noCorruption = [] (std::vector<uint8_t>&, const DataFileDescription&) {};

    std::function<void (std::vector<uint8_t>&, const DataFileDescription&)> truncateTo (int64_t fromEnd, int64_t fromStart = -1)
    {
        return [=] (std::vector<uint8_t>& bytes, const DataFileDescription&)
        {
            const int64_t size = fromStart >= 0 ? fromStart : static_cast<int64_t> (bytes.size()) - fromEnd;
            bytes.resize (static_cast<size_t> (std::max<int64_t> (0, size)));
        };
    }

    std::function<void (std::vector<uint8_t>&, const DataFileDescription&)> zoneInt (int field, int32_t value)
    {
        return [=] (std::vector<uint8_t>& bytes, const DataFileDescription& d) { putInt (bytes, DataFileWriter::zoneRecordOffset (d, 0) + field, value); };
    }

    std::function<void (std::vector<uint8_t>&, const DataFileDescription&)> zoneFloat (int field, float value)
    {
        return [=] (std::vector<uint8_t>& bytes, const DataFileDescription& d) { putFloat (bytes, DataFileWriter::zoneRecordOffset (d, 0) + field, value); };
    }

    std::function<void (std::vector<uint8_t>&, const DataFileDescription&)> sampleInt (int field, int32_t value, int index = 0)
    {
        return [=] (std::vector<uint8_t>& bytes, const DataFileDescription& d) { putInt (bytes, DataFileWriter::sampleRecordOffset (d, index) + field, value); };
    }

    std::function<void (std::vector<uint8_t>&, const DataFileDescription&)> sampleFloat (int field, float value)
    {
        return [=] (std::vector<uint8_t>& bytes, const DataFileDescription& d) { putFloat (bytes, DataFileWriter::sampleRecordOffset (d, 0) + field, value); };
    }

    std::function<void (std::vector<uint8_t>&, const DataFileDescription&)> headerInt (int offset, int32_t value)
    {
        return [=] (std::vector<uint8_t>& bytes, const DataFileDescription&) { putInt (bytes, offset, value); };
    }

    std::function<void (std::vector<uint8_t>&, const DataFileDescription&)> headerFloat (int offset, float value)
    {
        return [=] (std::vector<uint8_t>& bytes, const DataFileDescription&) { putFloat (bytes, offset, value); };
    }

    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr int32_t huge = std::numeric_limits<int32_t>::max();

    const BadFileCase badFileCases[] = {
        { "signature without the three letters", [] (DataFileDescription& d) { d.signature = std::string ("WXF2"); }, noCorruption },
        { "another instrument", [] (DataFileDescription& d) { d.instrumentId = 1234; }, noCorruption },
        { "empty file", noChange, truncateTo (0, 0) },
        { "truncated in the signature", noChange, truncateTo (0, 5) },
        { "truncated in the header", noChange, truncateTo (0, 1119) },
        { "truncated in the zone records", noChange, truncateTo (0, 1120 + 100) },
        { "truncated in the sample records", [] (DataFileDescription& d) { d.compactZones = true; }, truncateTo (0, 1120 + 432 + 600) },
        { "truncated in the frames", noChange, truncateTo (1) },
        { "negative zone count", [] (DataFileDescription& d) { d.zoneCountOverride = -1; }, noCorruption },
        { "negative sample count", [] (DataFileDescription& d) { d.sampleCountOverride = -5; }, noCorruption },
        { "huge zone count", [] (DataFileDescription& d) { d.zoneCountOverride = huge; }, noCorruption },
        { "huge sample count", [] (DataFileDescription& d) { d.sampleCountOverride = huge; }, noCorruption },
        { "more zones than any instrument has", [] (DataFileDescription& d)
          {
              d.compactZones = true;
              d.zones.resize (4097);
          }, noCorruption },
        { "negative data offset", noChange, sampleInt (SampleOffset::dataOffset, -64) },
        { "data offset beyond the file", noChange, [] (std::vector<uint8_t>& b, const DataFileDescription& d)
          { putInt (b, DataFileWriter::sampleRecordOffset (d, 0) + SampleOffset::dataOffset + 4, 0x10); } },
        { "huge frame count", noChange, sampleInt (SampleOffset::frames, huge) },
        { "negative frame count", noChange, sampleInt (SampleOffset::frames, -10) },
        { "every record pointing at the whole file", [] (DataFileDescription& d)
          {
              // Each record would decode the whole file again: far more than any sharing of takes needs.
              d.compactZones = true;
              for (int i = 0; i < 400; ++i)
              {
                  auto s = EngineTest::makeSample (0, 60, 1);
                  s.dataOffsetOverride = 0;
                  s.framesOverride = 1120 / 4 + 400 * 624 / 4;
                  d.samples.push_back (s);
              }
          }, noCorruption },
        { "output bus 32", noChange, zoneInt (ZoneOffset::outputBus, 32) },
        { "output bus -1", noChange, zoneInt (ZoneOffset::outputBus, -1) },
        { "modulation source 6", noChange, headerInt (HeaderOffset::modSources + 8, 6) },
        { "modulation source -1", noChange, headerInt (HeaderOffset::modSources, -1) },
        { "modulation amount not a number", noChange, headerFloat (HeaderOffset::modAmounts, nan) },
        { "round-robin group 4096", noChange, sampleInt (SampleOffset::roundRobinGroup, 4096) },
        { "pedal sample root key 128", noChange, sampleInt (SampleOffset::rootKey, 128, 2) },
        { "pedal sample root key -1", noChange, sampleInt (SampleOffset::rootKey, -1, 3) },
        { "attack root key far outside", noChange, sampleInt (SampleOffset::rootKey, std::numeric_limits<int32_t>::min()) },
        { "loop longer than its end", [] (DataFileDescription& d) { d.samples[0].loopEnd = 100; d.samples[0].loopLength = 200; }, noCorruption },
        { "loop end past the frames", [] (DataFileDescription& d) { d.samples[0].loopEnd = 5000; d.samples[0].loopLength = 100; }, noCorruption },
        { "sample rate 0", noChange, sampleFloat (SampleOffset::sampleRate, 0.0f) },
        { "sample rate not a number", noChange, sampleFloat (SampleOffset::sampleRate, nan) },
        { "sample rate infinite", noChange, sampleFloat (SampleOffset::sampleRate, inf) },
        { "sample level not a number", noChange, sampleFloat (SampleOffset::levelDb, nan) },
        { "key tracking -1", noChange, zoneFloat (ZoneOffset::KeyTrack, -1.0f) },
        { "key tracking not a number", noChange, zoneFloat (ZoneOffset::KeyTrack, nan) },
        { "string stiffness 2", noChange, zoneFloat (ZoneOffset::string1Stiffness, 2.0f) },
        { "string stiffness negative", noChange, zoneFloat (ZoneOffset::string2Stiffness, -0.5f) },
        { "waveshaper offset 0.8", noChange, zoneFloat (ZoneOffset::shaperOffset, 0.8f) },
        { "waveshaper table not a number", noChange, zoneFloat (ZoneOffset::shaperTable + 40, nan) },
        { "zone cutoff infinite", noChange, zoneFloat (ZoneOffset::FiltCutoff, inf) },
        { "controller scale infinite", noChange, headerFloat (HeaderOffset::modWheelScale, -inf) },
    };
}

class LoaderBadFileTest : public ::testing::TestWithParam<BadFileCase> {};

TEST_P (LoaderBadFileTest, RefusedWithoutCrashingAndLeavesNothingHalfLoaded)
{
    const auto& c = GetParam();
    LoadedEngine engine;

    // A good instrument plays first, with a note sounding, so a refused load must also clear it away.
    ASSERT_TRUE (engine.load (EngineTest::makeBasicInstrument()));
    engine.midi (0x90, 60, 100);
    ASSERT_GT (engine.render (50), 0.0f);

    auto description = EngineTest::makeBasicInstrument();
    c.describe (description);
    auto built = DataFileWriter::build (description);
    ASSERT_TRUE (built.ok) << built.error;
    c.corrupt (built.bytes, description);
    ASSERT_TRUE (writeBytes (engine.file.path, built.bytes));

    const auto result = engine.synth->LoadInstrument (engine.file.path, [] (const std::string&) { return 0.5f; });
    EXPECT_FALSE (result.ok);
    EXPECT_FALSE (result.error.empty());
    engine.renderPastModelChangeFade(); // the note that sounded fades out
    expectEmptyAndSilent (engine);

    // The engine recovers with the next good file.
    ASSERT_TRUE (engine.load (EngineTest::makeBasicInstrument()));
    engine.midi (0x90, 60, 100);
    EXPECT_GT (engine.render (50), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (BadFiles, LoaderBadFileTest, ::testing::ValuesIn (badFileCases), CaseName());

TEST (LoaderTest, MissingFileIsReported)
{
    LoadedEngine engine;
    const auto result = engine.synth->LoadInstrument (engine.file.path + ".missing", {});
    EXPECT_FALSE (result.ok);
    expectEmptyAndSilent (engine);
}

TEST (LoaderTest, LoadIsRefusedOnTheRenderingThread)
{
    LoadedEngine engine;
    ASSERT_TRUE (engine.load (EngineTest::makeBasicInstrument()));

    WLF_Player::RenderScope scope (engine.player());
    const auto result = engine.synth->LoadInstrument (engine.file.path, {});
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (engine.player().ready.load(), 1);
}

TEST (LoaderTest, HeaderSettingsAreApplied)
{
    auto description = EngineTest::makeBasicInstrument();
    description.header.setInt (HeaderOffset::bendUpRange, 7).setInt (HeaderOffset::bendDownRange, -12)
                      .setFloat (HeaderOffset::portamentoTime, 0.25f).setInt (HeaderOffset::lfo1Waveform, 1)
                      .setInt (HeaderOffset::lfo2Waveform, 9).setInt (HeaderOffset::resonanceMode, 2)
                      .setFloat (HeaderOffset::resonanceLevel, 2.0f);

    LoadedEngine engine;
    ASSERT_TRUE (engine.load (description));
    auto& player = engine.player();

    EXPECT_FLOAT_EQ (player.bendUpRange, 7.0f / 12.0f);
    EXPECT_FLOAT_EQ (player.bendDownRange, -1.0f);
    EXPECT_FLOAT_EQ (player.glideCoefficient, static_cast<float> (std::exp (-4.6051702 / (0.25 * 500.0))));
    EXPECT_EQ (player.lfo1.waveform, 1);
    EXPECT_EQ (player.lfo2.waveform, 9);
    EXPECT_TRUE (player.harp->hasBodyDelay());
    EXPECT_FLOAT_EQ (player.harp->resonanceGain, 2.0f * 0.00125f);
    EXPECT_EQ (player.voices[3]->dataFilePath, engine.file.path);
}

// Another instrument taken up while notes sound: they fade out over a few milliseconds on the tables they
// started with (no step, no cut), then nothing of the old instrument is left, and the next note plays the new one.
TEST (LoaderTest, AReloadWhileNotesSoundFadesThemOutAndThenLetsGoOfTheOldTables)
{
    LoadedEngine engine;
    ASSERT_TRUE (engine.load (EngineTest::makeBasicInstrument()));

    for (unsigned char note = 40; note < 80; ++note)
        engine.midi (0x90, note, 100);

    engine.midi (0xB0, 64, 127);
    ASSERT_GT (engine.render (4000), 0.0f);
    const float before = engine.renderFrame();
    ASSERT_GT (std::abs (before), 0.1f);

    // The new instrument's frames differ, so its tables are not the old ones.
    auto newer = EngineTest::makeBasicInstrument();
    newer.samples[0].leftFloat.assign (newer.samples[0].leftFloat.size(), -0.125f);
    ASSERT_TRUE (engine.load (newer));

    const int fadeFrames = static_cast<int> (WLF_Player::modelChangeFadeSeconds * EngineTest::testSampleRate);
    float previous = before, largestStep = 0.0f;
    int lastSounding = -1;
    for (int i = 0; i < 4 * fadeFrames; ++i)
    {
        const float now = engine.renderFrame();
        largestStep = std::max (largestStep, std::abs (now - previous));
        if (now != 0.0f)
            lastSounding = i;
        previous = now;
    }

    EXPECT_LE (largestStep, 0.05f * std::abs (before)) << "the notes were cut, not faded";
    EXPECT_GE (lastSounding, fadeFrames / 2) << "the fade is too short to be one";
    EXPECT_LT (lastSounding, 4 * fadeFrames - 1) << "the old notes went on sounding";

    // Nothing of the old instrument survives: no voice points into the replaced tables, the keys are up; the
    // pedal, held through the change, is still down.
    for (auto& voice : engine.player().voices)
    {
        EXPECT_LT (voice->note, 0);
        EXPECT_FALSE (voice->fadingOut);
        EXPECT_EQ (voice->zone, nullptr);
        EXPECT_EQ (voice->sample, nullptr);
        EXPECT_EQ (voice->loadedFrames, nullptr);
    }

    EXPECT_TRUE (engine.player().damperDown);
    EXPECT_EQ (engine.render (100), 0.0f);

    engine.midi (0x90, 60, 100);
    engine.render (200);
    EXPECT_LT (engine.renderFrame(), 0.0f) << "the next note plays the new instrument";
}

// Changes of instrument in quick succession while notes sound, each taken up before the previous one's voices
// have faded (and one never taken up at all): each load returns at once, nothing reads freed tables (the
// address checker watches), and the last instrument is the one that plays.
TEST (LoaderTest, LoadsInQuickSuccessionWhileNotesSoundLeaveTheLastInstrumentPlaying)
{
    LoadedEngine engine;
    ASSERT_TRUE (engine.load (EngineTest::makeBasicInstrument()));

    const float values[] = { 0.5f, -0.25f, 0.125f, -0.375f, 0.0625f };
    for (float value : values)
    {
        SCOPED_TRACE (value);
        for (unsigned char note = 50; note < 60; ++note)
            engine.midi (0x90, note, 100);
        engine.render (3);

        auto next = EngineTest::makeBasicInstrument();
        next.samples[0].leftFloat.assign (next.samples[0].leftFloat.size(), value);
        ASSERT_TRUE (engine.load (next));
        if (value != values[2])
            engine.render (1); // taken up; the previous voices are still fading
    }

    engine.renderPastModelChangeFade();
    for (auto& voice : engine.player().voices)
        EXPECT_EQ (voice->zone, nullptr);

    engine.midi (0x90, 60, 100);
    engine.render (200);
    EXPECT_GT (engine.renderFrame(), 0.0f) << "the last instrument plays";
    EXPECT_EQ (engine.player().getZoneCount(), 1);
}

//==============================================================================
// Files the format allows, even where today's instruments never go: each must load, and a soft and a hard
// note must still sound and stay finite.
struct AcceptedFileCase
{
    const char* name;
    std::function<void (DataFileDescription&)> describe;
    std::function<void (std::vector<uint8_t>&, const DataFileDescription&)> corrupt;
    std::function<void (LoadedEngine&)> check;                                          // after the load
};

void PrintTo (const AcceptedFileCase& c, std::ostream* os)
{
    *os << c.name;
}

namespace
{
    int64_t storedDataOffset (const std::vector<uint8_t>& bytes, const DataFileDescription& d, int index)
    {
        int64_t value = 0;
        std::memcpy (&value, bytes.data() + DataFileWriter::sampleRecordOffset (d, index) + SampleOffset::dataOffset, 8);
        return value;
    }

    // The attack sample loops, so only a note-off can end the note.
    void loopAttack (DataFileDescription& d)
    {
        d.samples[0].loopEnd = 3000;
        d.samples[0].loopLength = 2000;
    }

    std::function<void (DataFileDescription&)> loopingWithVoiceMode (int32_t mode)
    {
        return [=] (DataFileDescription& d)
        {
            loopAttack (d);
            d.header.setInt (HeaderOffset::voiceMode, mode);
        };
    }

    void noteOffEndsTheNote (LoadedEngine& engine)
    {
        engine.midi (0x90, 64, 100);
        ASSERT_GT (engine.render (8000), 0.0f);
        engine.midi (0x80, 64, 0);
        engine.render (static_cast<int> (EngineTest::testSampleRate));
        EXPECT_EQ (engine.render (1000), 0.0f);
    }

    std::function<void (LoadedEngine&)> headerFloatWithin (int word, float low, float high)
    {
        return [=] (LoadedEngine& engine)
        {
            const float value = engine.player().headerBlock.getFloat (word);
            EXPECT_GE (value, low);
            EXPECT_LE (value, high);
            EXPECT_TRUE (std::isfinite (engine.player().glideCoefficient));
        };
    }

    auto noCheck = [] (LoadedEngine&) {};

    std::function<void (DataFileDescription&)> withStrings (float pulseLength)
    {
        return [=] (DataFileDescription& d)
        {
            d.zones[0].setInt (ZoneOffset::stringsOn, 1).setFloat (ZoneOffset::exciterPulseLength, pulseLength)
                      .setFloat (ZoneOffset::directLevel, 0.0f).setFloat (ZoneOffset::stringLevel, 1.0f)
                      .setFloat (ZoneOffset::exciterOutLevel, 0.0f).setFloat (ZoneOffset::exciterPulseVelocity, 1.0f);
        };
    }

    const AcceptedFileCase acceptedFileCases[] = {
        { "release record sharing the attack frames", noChange,
          [] (std::vector<uint8_t>& b, const DataFileDescription& d)
          {
              const int64_t attackFrames = storedDataOffset (b, d, 0);
              std::memcpy (b.data() + DataFileWriter::sampleRecordOffset (d, 1) + SampleOffset::dataOffset, &attackFrames, 8);
          },
          [] (LoadedEngine& engine)
          {
              const auto& frames = engine.player().stereoSamples();
              ASSERT_EQ (frames.size(), 4u);
              EXPECT_EQ (frames[1].leftFrames, frames[0].leftFrames);
          } },
        { "every record sharing one block of frames", [] (DataFileDescription& d)
          {
              for (int i = 0; i < 40; ++i)
              {
                  auto s = EngineTest::makeSample (0, 60, 1);
                  s.dataOffsetOverride = 0;
                  s.framesOverride = 2000;
                  d.samples.push_back (s);
              }
          }, noCorruption, noCheck },
        { "voice mode 7", loopingWithVoiceMode (7), noCorruption, noteOffEndsTheNote },
        { "voice mode -1", loopingWithVoiceMode (-1), noCorruption, noteOffEndsTheNote },
        { "voice mode 4 with glide", [] (DataFileDescription& d)
          {
              loopingWithVoiceMode (4) (d);
              d.header.setFloat (HeaderOffset::portamentoTime, 0.1f);
          }, noCorruption, noteOffEndsTheNote },
        { "zone name without its end", noChange, [] (std::vector<uint8_t>& b, const DataFileDescription& d)
          { std::memset (b.data() + DataFileWriter::zoneRecordOffset (d, 0) + ZoneOffset::name, 'A', ZoneOffset::nameSize); },
          [] (LoadedEngine& engine) { EXPECT_EQ ((*engine.player().zones)[0].getName(), std::string (256, 'A')); } },
        { "scrambled zone name without its end", noChange, [] (std::vector<uint8_t>& b, const DataFileDescription& d)
          {
              const auto zone = DataFileWriter::zoneRecordOffset (d, 0);
              std::memset (b.data() + zone + ZoneOffset::name, 'A', ZoneOffset::nameSize);
              putInt (b, zone + ZoneOffset::flags, 2);
          },
          [] (LoadedEngine& engine) { EXPECT_EQ ((*engine.player().zones)[0].getName().size(), 256u); } },
        { "negative glide time", loopingWithVoiceMode (2), headerFloat (HeaderOffset::portamentoTime, -1.0f),
          headerFloatWithin (WLF::HeaderWord::portamentoTime, 0.0f, 0.0f) },
        { "glide time of an hour", loopingWithVoiceMode (3), headerFloat (HeaderOffset::portamentoTime, 3600.0f),
          headerFloatWithin (WLF::HeaderWord::portamentoTime, 0.001f, 10.0f) },
        { "infinite glide time", loopingWithVoiceMode (2), headerFloat (HeaderOffset::portamentoTime, inf),
          headerFloatWithin (WLF::HeaderWord::portamentoTime, 0.001f, 10.0f) },
        { "glide time not a number", loopingWithVoiceMode (2), headerFloat (HeaderOffset::portamentoTime, nan),
          headerFloatWithin (WLF::HeaderWord::portamentoTime, 0.0f, 0.0f) },
        { "LFO rate not a number", noChange, headerFloat (HeaderOffset::lfo1Rate, nan),
          headerFloatWithin (WLF::HeaderWord::lfo1Rate, 0.0f, 0.0f) },
        { "LFO rate huge", noChange, headerFloat (HeaderOffset::lfo2Rate, 1.0e30f),
          headerFloatWithin (WLF::HeaderWord::lfo2Rate, 1.0f, 250.0f) },
        { "LFO rate negative", noChange, headerFloat (HeaderOffset::lfo1Rate, -40.0f),
          headerFloatWithin (WLF::HeaderWord::lfo1Rate, 0.0f, 0.0f) },
        { "velocity curve -3", noChange, zoneFloat (ZoneOffset::VelocityCurve, -3.0f),
          [] (LoadedEngine& engine) { EXPECT_FLOAT_EQ ((*engine.player().zones)[0].VelocityCurve, -0.2f); } },
        { "negative exciter pulse length", withStrings (-5.0f), noCorruption,
          [] (LoadedEngine& engine) { EXPECT_FLOAT_EQ ((*engine.player().zones)[0].exciterPulseLength, 0.0f); } },
    };
}

class LoaderAcceptedFileTest : public ::testing::TestWithParam<AcceptedFileCase> {};

TEST_P (LoaderAcceptedFileTest, LoadsAndEveryNoteSounds)
{
    const auto& c = GetParam();
    LoadedEngine engine;

    auto description = EngineTest::makeBasicInstrument();
    c.describe (description);
    auto built = DataFileWriter::build (description);
    ASSERT_TRUE (built.ok) << built.error;
    c.corrupt (built.bytes, description);
    ASSERT_TRUE (writeBytes (engine.file.path, built.bytes));

    const auto result = engine.synth->LoadInstrument (engine.file.path, [] (const std::string&) { return 0.5f; });
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (engine.player().ready.load(), 1);
    c.check (engine);

    // Velocity 1 is silent with a linear curve, but must never be infinite.
    for (unsigned char velocity : { 1, 2, 100 })
    {
        SCOPED_TRACE ("velocity " + std::to_string (velocity));
        engine.midi (0xB0, 123, 0);
        engine.render (static_cast<int> (EngineTest::testSampleRate));
        engine.midi (0x90, 60, velocity);
        const float sum = engine.render (3000);
        EXPECT_TRUE (std::isfinite (sum));
        if (velocity > 1)
        {
            EXPECT_GT (sum, 0.0f);
        }
        engine.midi (0x80, 60, 0);
    }
}

INSTANTIATE_TEST_SUITE_P (AcceptedFiles, LoaderAcceptedFileTest, ::testing::ValuesIn (acceptedFileCases),
                          CaseName());
