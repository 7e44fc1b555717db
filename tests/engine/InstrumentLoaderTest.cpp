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
        EXPECT_TRUE (player.stereoSamples.empty());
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
    ASSERT_EQ (player.stereoSamples.size(), 2u);

    const auto& loaded = player.stereoSamples[0];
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
        { "records sharing one block of frames", [] (DataFileDescription& d)
          {
              for (int i = 0; i < 40; ++i)
              {
                  auto s = EngineTest::makeSample (0, 60, 1);
                  s.dataOffsetOverride = 0;
                  s.framesOverride = 2000;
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
        { "voice mode 4", noChange, headerInt (HeaderOffset::voiceMode, 4) },
        { "voice mode -1", noChange, headerInt (HeaderOffset::voiceMode, -1) },
        { "negative glide time", noChange, headerFloat (HeaderOffset::portamentoTime, -1.0f) },
        { "infinite glide time", noChange, headerFloat (HeaderOffset::portamentoTime, inf) },
        { "LFO rate not a number", noChange, headerFloat (HeaderOffset::lfo1Rate, nan) },
        { "LFO rate huge", noChange, headerFloat (HeaderOffset::lfo2Rate, 1.0e30f) },
        { "controller scale infinite", noChange, headerFloat (HeaderOffset::modWheelScale, -inf) },
        { "zone name without its end", noChange, [] (std::vector<uint8_t>& b, const DataFileDescription& d)
          { std::memset (b.data() + DataFileWriter::zoneRecordOffset (d, 0) + ZoneOffset::name, 'A', ZoneOffset::nameSize); } },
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

TEST (LoaderTest, ReloadWhileNotesSoundFreesEveryVoiceFirst)
{
    LoadedEngine engine;
    ASSERT_TRUE (engine.load (EngineTest::makeBasicInstrument()));

    for (unsigned char note = 40; note < 80; ++note)
        engine.midi (0x90, note, 100);

    engine.midi (0xB0, 64, 127);
    ASSERT_GT (engine.render (100), 0.0f);

    ASSERT_TRUE (engine.load (EngineTest::makeBasicInstrument()));

    // Nothing of the old instrument survives: no voice points into the replaced tables, keys and pedal
    // are up, and the new instrument starts in silence.
    for (auto& voice : engine.player().voices)
    {
        EXPECT_LT (voice->note, 0);
        EXPECT_EQ (voice->zone, nullptr);
        EXPECT_EQ (voice->sample, nullptr);
        EXPECT_EQ (voice->loadedFrames, nullptr);
    }

    EXPECT_FALSE (engine.player().damperDown);
    EXPECT_FALSE (engine.synth->sustain.load());
    EXPECT_EQ (engine.render (100), 0.0f);

    engine.midi (0x90, 60, 100);
    EXPECT_GT (engine.render (100), 0.0f);
}
