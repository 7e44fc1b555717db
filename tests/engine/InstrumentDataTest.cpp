/*
 * Checks the WLF data file format from both sides: DataFileWriter builds bytes from a
 * DataFileDescription, and the loader's readRecord, decodeChannel, unmaskSampleBytes and name
 * routines read them back. Cases cover little-endian reads at odd addresses, how the signature
 * sets validity and zone record size, full and compact zone records field by field, header words
 * and user parameter entries, sample records with their channel-after-channel frames, per-channel
 * masking, zone name scrambling, and sample ids taken from two threads. Record offsets come from
 * the writer's helpers, and each field gets a distinct value so a misplaced read fails.
 */
#include "WLF_DataKeys.h"
#include "WLF_InstrumentData.h"
#include "WLF_LittleEndian.h"
#include "support/DataFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <thread>

using namespace TestData;

namespace
{
    // Returns a raw pointer into the built file with no bounds check, so the caller must pass an
    // offset that lies inside the vector.
    const std::uint8_t* at (const std::vector<std::uint8_t>& bytes, std::int64_t offset)
    {
        return bytes.data() + offset;
    }

    // A failed build is reported with the writer's error text but does not stop the test; the
    // result is returned either way.
    BuildResult buildOrFail (const DataFileDescription& d)
    {
        auto built = DataFileWriter::build (d);
        EXPECT_TRUE (built.ok) << built.error;
        return built;
    }

    // Reads one channel the way the loader does: its own bytes, unmasked from the channel's first byte.
    std::vector<float> readChannel (const std::vector<std::uint8_t>& file, const WLF::SingleSampleStruct& record, int channel, bool masked)
    {
        // One channel's byte count: for example, 3 frames of 16-bit data take 3 × 2 = 6 bytes.
        const auto bytesPerChannel = static_cast<std::size_t> (record.frames) * static_cast<std::size_t> (record.bytesPerSample());
        // Channels are stored one after the other, so channel 1 starts one channel's worth of
        // bytes past dataOffset.
        const auto start = static_cast<std::size_t> (record.dataOffset) + static_cast<std::size_t> (channel) * bytesPerChannel;
        std::vector<std::uint8_t> raw (file.begin() + static_cast<std::ptrdiff_t> (start),
                                       file.begin() + static_cast<std::ptrdiff_t> (start + bytesPerChannel));
        std::vector<float> frames (static_cast<std::size_t> (record.frames));
        // Only this channel's slice is passed in, so a masked decode starts the mask at the
        // channel's first byte.
        WLF::decodeChannel (raw.data(), record.frames, record.isSixteenBit(), masked, frames.data());
        return frames;
    }
}

//==============================================================================
TEST (LittleEndianRead, DecodesEveryWidthFromUnalignedBytes)
{
    // A leading byte puts every value at an odd address.
    const std::uint8_t bytes[] = { 0xAA, 0x00, 0x80, 0x3F, 0x12, 0x34, 0x56, 0x78, 0x9A };

    // Starting at bytes + 1 puts the value at an odd address. The bytes 00 80 read lowest first
    // give 0x8000, which is −32768 as int16.
    EXPECT_EQ (WLF::LittleEndian::read<std::int16_t> (bytes + 1), static_cast<std::int16_t> (-32768));
    EXPECT_EQ (WLF::LittleEndian::read<std::uint16_t> (bytes + 2), 0x3F80u);
    // 12 34 56 78 read lowest byte first give 0x78563412.
    EXPECT_EQ (WLF::LittleEndian::read<std::uint32_t> (bytes + 4), 0x78563412u);
    // At bytes + 5 the top byte is 0x9A, so the value is negative as int32.
    EXPECT_EQ (WLF::LittleEndian::read<std::int32_t> (bytes + 5), static_cast<std::int32_t> (0x9A785634u));
    // All eight bytes from bytes + 1 are read, with the last byte, 0x9A, becoming the top byte.
    EXPECT_EQ (WLF::LittleEndian::read<std::int64_t> (bytes + 1), static_cast<std::int64_t> (0x9A785634123F8000ull));

    // IEEE 754 single-precision patterns 0x3F800000 and 0xC0000000, stored lowest byte first.
    const std::uint8_t one[] = { 0x00, 0x00, 0x80, 0x3F };
    const std::uint8_t minusTwo[] = { 0x00, 0x00, 0x00, 0xC0 };
    EXPECT_EQ (WLF::LittleEndian::read<float> (one), 1.0f);
    EXPECT_EQ (WLF::LittleEndian::read<float> (minusTwo), -2.0f);

    std::uint8_t written[8] {};
    // Round trip for a negative value: −2 in two's complement is FE followed by seven FF bytes, so
    // the first and last bytes show the order of writing.
    WLF::LittleEndian::write (written, static_cast<std::int64_t> (-2));
    EXPECT_EQ (WLF::LittleEndian::read<std::int64_t> (written), -2);
    EXPECT_EQ (written[0], 0xFE);
    EXPECT_EQ (written[7], 0xFF);
}

//==============================================================================
TEST (InstrumentSignature, ChoosesRecordSizeAndAcceptsOnlyFilesNamingTheFormat)
{
    struct Case
    {
        std::uint8_t bytes[8];
        bool valid;
        int zoneRecordBytes;
    };

    // In these cases, WLF anywhere within the text counts, the match is case-sensitive, and the
    // text ends at the first zero byte. Only text that is exactly WLF gives the 432-byte record;
    // every other signature, even an invalid one, gives 16384.
    const Case cases[] = {
        { { 'W', 'L', 'F', 0, 0, 0, 0, 0 }, true, 432 },
        { { 'W', 'L', 'F', '2', 0, 0, 0, 0 }, true, 16384 },
        { { 'x', 'x', 'W', 'L', 'F', 0, 0, 0 }, true, 16384 },
        { { 'A', 'B', 'C', 'D', 'E', 'W', 'L', 'F' }, true, 16384 },        // no zero byte: all eight count
        { { 'W', 'L', 0, 'F', 0, 0, 0, 0 }, false, 16384 },                  // text ends before the F
        { { 0, 'W', 'L', 'F', 0, 0, 0, 0 }, false, 16384 },
        { { 'w', 'l', 'f', '2', 0, 0, 0, 0 }, false, 16384 },
    };

    for (const auto& c : cases)
    {
        // The trace shows all eight bytes as text, zero bytes included.
        SCOPED_TRACE (std::string (reinterpret_cast<const char*> (c.bytes), 8));
        EXPECT_EQ (WLF::hasValidSignature (c.bytes), c.valid);
        EXPECT_EQ (WLF::zoneRecordSizeForSignature (c.bytes), c.zoneRecordBytes);
    }
}

//==============================================================================
class WrittenRecords : public ::testing::Test
{
protected:
    // Distinct values in every field, so a field read from the wrong place cannot match by accident.
    static std::int32_t intValueFor (std::size_t index) { return 1000 + static_cast<std::int32_t> (index) * 7; }
    // Values such as 0.25 + 1.5 × 3 = 4.75 are exact in float, so the read-back floats can be
    // compared with EXPECT_EQ.
    static float floatValueFor (std::size_t index) { return 0.25f + static_cast<float> (index) * 1.5f; }

    using ZoneInt = std::int32_t WLF::KeyZoneStruct::*;
    using ZoneFloat = float WLF::KeyZoneStruct::*;

    // Pairs each integer field's byte offset in the zone record with the member the loader should
    // fill from it.
    const std::vector<std::pair<int, ZoneInt>> zoneInts {
        { ZoneOffset::keyLow, &WLF::KeyZoneStruct::keyLow }, { ZoneOffset::keyHigh, &WLF::KeyZoneStruct::keyHigh },
        { ZoneOffset::KeyTranspose, &WLF::KeyZoneStruct::KeyTranspose }, { ZoneOffset::velocityLow, &WLF::KeyZoneStruct::velocityLow },
        { ZoneOffset::velocityHigh, &WLF::KeyZoneStruct::velocityHigh }, { ZoneOffset::AmpEnvType, &WLF::KeyZoneStruct::AmpEnvType },
        { ZoneOffset::FiltEnvType, &WLF::KeyZoneStruct::FiltEnvType }, { ZoneOffset::FilterType, &WLF::KeyZoneStruct::FilterType },
        { ZoneOffset::outputBus, &WLF::KeyZoneStruct::outputBus }, { ZoneOffset::zoneKind, &WLF::KeyZoneStruct::zoneKind },
        { ZoneOffset::osc1Waveform, &WLF::KeyZoneStruct::osc1Waveform }, { ZoneOffset::osc2Waveform, &WLF::KeyZoneStruct::osc2Waveform },
        { ZoneOffset::osc2Coarse, &WLF::KeyZoneStruct::osc2Coarse }, { ZoneOffset::oscSync, &WLF::KeyZoneStruct::oscSync },
        { ZoneOffset::pitchEnvToOsc2, &WLF::KeyZoneStruct::pitchEnvToOsc2 }, { ZoneOffset::oscPhaseReset, &WLF::KeyZoneStruct::oscPhaseReset },
        { ZoneOffset::stringsOn, &WLF::KeyZoneStruct::stringsOn }, { ZoneOffset::exciterPulseMode, &WLF::KeyZoneStruct::exciterPulseMode },
        { ZoneOffset::shapeExciter, &WLF::KeyZoneStruct::shapeExciter }, { ZoneOffset::shaperOn, &WLF::KeyZoneStruct::shaperOn },
        { ZoneOffset::shaperPlacement, &WLF::KeyZoneStruct::shaperPlacement },
    };

    // Same pairing for the float fields.
    const std::vector<std::pair<int, ZoneFloat>> zoneFloats {
        { ZoneOffset::AmpEnvA, &WLF::KeyZoneStruct::AmpEnvA }, { ZoneOffset::AmpEnvH, &WLF::KeyZoneStruct::AmpEnvH },
        { ZoneOffset::AmpEnvD, &WLF::KeyZoneStruct::AmpEnvD }, { ZoneOffset::AmpEnvS, &WLF::KeyZoneStruct::AmpEnvS },
        { ZoneOffset::AmpEnvR, &WLF::KeyZoneStruct::AmpEnvR }, { ZoneOffset::AmpLevel, &WLF::KeyZoneStruct::AmpLevel },
        { ZoneOffset::AmpVelocity, &WLF::KeyZoneStruct::AmpVelocity }, { ZoneOffset::FiltEnvA, &WLF::KeyZoneStruct::FiltEnvA },
        { ZoneOffset::FiltEnvH, &WLF::KeyZoneStruct::FiltEnvH }, { ZoneOffset::FiltEnvD, &WLF::KeyZoneStruct::FiltEnvD },
        { ZoneOffset::FiltEnvS, &WLF::KeyZoneStruct::FiltEnvS }, { ZoneOffset::FiltEnvR, &WLF::KeyZoneStruct::FiltEnvR },
        { ZoneOffset::FiltCutoff, &WLF::KeyZoneStruct::FiltCutoff }, { ZoneOffset::FiltReso, &WLF::KeyZoneStruct::FiltReso },
        { ZoneOffset::FiltEnvAmt, &WLF::KeyZoneStruct::FiltEnvAmt }, { ZoneOffset::FiltKeyScale, &WLF::KeyZoneStruct::FiltKeyScale },
        { ZoneOffset::FiltVelocity, &WLF::KeyZoneStruct::FiltVelocity }, { ZoneOffset::CoarseTune, &WLF::KeyZoneStruct::CoarseTune },
        { ZoneOffset::KeyTrack, &WLF::KeyZoneStruct::KeyTrack }, { ZoneOffset::Pan, &WLF::KeyZoneStruct::Pan },
        { ZoneOffset::PitchEnvAmt, &WLF::KeyZoneStruct::PitchEnvAmt }, { ZoneOffset::VelocityCurve, &WLF::KeyZoneStruct::VelocityCurve },
        { ZoneOffset::pitchModDepth, &WLF::KeyZoneStruct::pitchModDepth }, { ZoneOffset::ampModDepth, &WLF::KeyZoneStruct::ampModDepth },
        { ZoneOffset::cutoffModDepth, &WLF::KeyZoneStruct::cutoffModDepth }, { ZoneOffset::osc2Fine, &WLF::KeyZoneStruct::osc2Fine },
        { ZoneOffset::osc2PulseWidth, &WLF::KeyZoneStruct::osc2PulseWidth }, { ZoneOffset::oscBalance, &WLF::KeyZoneStruct::oscBalance },
        { ZoneOffset::osc1PwmDepth, &WLF::KeyZoneStruct::osc1PwmDepth }, { ZoneOffset::levelKeyScale, &WLF::KeyZoneStruct::levelKeyScale },
        { ZoneOffset::string1Coarse, &WLF::KeyZoneStruct::string1Coarse }, { ZoneOffset::string1Fine, &WLF::KeyZoneStruct::string1Fine },
        { ZoneOffset::string1Feedback, &WLF::KeyZoneStruct::string1Feedback }, { ZoneOffset::string1Stiffness, &WLF::KeyZoneStruct::string1Stiffness },
        { ZoneOffset::string1Damping, &WLF::KeyZoneStruct::string1Damping }, { ZoneOffset::string2Coarse, &WLF::KeyZoneStruct::string2Coarse },
        { ZoneOffset::string2Fine, &WLF::KeyZoneStruct::string2Fine }, { ZoneOffset::string2Feedback, &WLF::KeyZoneStruct::string2Feedback },
        { ZoneOffset::string2Stiffness, &WLF::KeyZoneStruct::string2Stiffness }, { ZoneOffset::string2Damping, &WLF::KeyZoneStruct::string2Damping },
        { ZoneOffset::stringBalance, &WLF::KeyZoneStruct::stringBalance }, { ZoneOffset::stringPitchModDepth, &WLF::KeyZoneStruct::stringPitchModDepth },
        { ZoneOffset::exciterPulseLength, &WLF::KeyZoneStruct::exciterPulseLength }, { ZoneOffset::exciterCutoff, &WLF::KeyZoneStruct::exciterCutoff },
        { ZoneOffset::stringHighPass, &WLF::KeyZoneStruct::stringHighPass }, { ZoneOffset::exciterPulseVelocity, &WLF::KeyZoneStruct::exciterPulseVelocity },
        { ZoneOffset::exciterCutoffVelocity, &WLF::KeyZoneStruct::exciterCutoffVelocity }, { ZoneOffset::exciterToStrings, &WLF::KeyZoneStruct::exciterToStrings },
        { ZoneOffset::stringLevel, &WLF::KeyZoneStruct::stringLevel }, { ZoneOffset::exciterOutLevel, &WLF::KeyZoneStruct::exciterOutLevel },
        { ZoneOffset::directLevel, &WLF::KeyZoneStruct::directLevel }, { ZoneOffset::shaperOffset, &WLF::KeyZoneStruct::shaperOffset },
    };

    // Builds two zones: a default one first, so the filled zone is record 1 and a wrong record
    // stride or start shows up as wrong values.
    DataFileDescription describeEveryField (bool compact) const
    {
        DataFileDescription d;
        d.compactZones = compact;

        ZoneDescription zone;

        for (std::size_t i = 0; i < zoneInts.size(); ++i)
            zone.setInt (zoneInts[i].first, intValueFor (i));

        for (std::size_t i = 0; i < zoneFloats.size(); ++i)
            zone.setFloat (zoneFloats[i].first, floatValueFor (i));

        zone.name = "Bright tine C3";

        // Shaper entries run from −1 in steps of 1/256, so entry 511 is 511/256 − 1 ≈ 0.996.
        for (int i = 0; i < 512; ++i)
            zone.shaperTable.push_back (static_cast<float> (i) / 256.0f - 1.0f);

        d.zones = { ZoneDescription(), zone };
        return d;
    }
};

TEST_F (WrittenRecords, FullZoneRecordReadsBackFieldByField)
{
    const auto d = describeEveryField (false);
    const auto built = buildOrFail (d);
    // A non-compact description must produce a signature that selects the full record size.
    ASSERT_EQ (WLF::zoneRecordSizeForSignature (built.bytes.data()), WLF::fullZoneRecordBytes);

    WLF::KeyZoneStruct zone;
    zone.readRecord (at (built.bytes, DataFileWriter::zoneRecordOffset (d, 1)), WLF::fullZoneRecordBytes);

    // On failure, the message names the zone byte offset of the field that came back wrong.
    for (std::size_t i = 0; i < zoneInts.size(); ++i)
        EXPECT_EQ (zone.*(zoneInts[i].second), intValueFor (i)) << "zone byte " << zoneInts[i].first;

    for (std::size_t i = 0; i < zoneFloats.size(); ++i)
        EXPECT_EQ (zone.*(zoneFloats[i].second), floatValueFor (i)) << "zone byte " << zoneFloats[i].first;

    EXPECT_EQ (zone.getName(), "Bright tine C3");
    EXPECT_EQ (zone.shaperTable[0], -1.0f);
    EXPECT_EQ (zone.shaperTable[511], 511.0f / 256.0f - 1.0f);
}

TEST_F (WrittenRecords, CompactZoneRecordLeavesStringAndShaperFieldsAtTheirDefaults)
{
    const auto d = describeEveryField (true);
    const auto built = buildOrFail (d);
    ASSERT_EQ (WLF::zoneRecordSizeForSignature (built.bytes.data()), WLF::compactZoneRecordBytes);

    // The second record starts 432 bytes after the first: a reader using the full size would land elsewhere.
    WLF::KeyZoneStruct zone;
    // The offset is computed from the format constants rather than from the writer's helper, so it
    // also checks where the writer put the record.
    zone.readRecord (at (built.bytes, WLF::headerBytes + WLF::compactZoneRecordBytes), WLF::compactZoneRecordBytes);

    // A default-constructed zone supplies the expected value for every field past the compact
    // record's end.
    const WLF::KeyZoneStruct defaults;

    for (std::size_t i = 0; i < zoneInts.size(); ++i)
    {
        // Fields whose offset lies inside the compact record are read from the file; the rest must
        // keep their defaults.
        const auto expected = zoneInts[i].first < ZoneOffset::compactSize ? intValueFor (i) : defaults.*(zoneInts[i].second);
        EXPECT_EQ (zone.*(zoneInts[i].second), expected) << "zone byte " << zoneInts[i].first;
    }

    for (std::size_t i = 0; i < zoneFloats.size(); ++i)
    {
        const auto expected = zoneFloats[i].first < ZoneOffset::compactSize ? floatValueFor (i) : defaults.*(zoneFloats[i].second);
        EXPECT_EQ (zone.*(zoneFloats[i].second), expected) << "zone byte " << zoneFloats[i].first;
    }

    // The string fields and the name lie past the compact record, so they keep their defaults even
    // though values were written for them.
    EXPECT_EQ (zone.stringsOn, 0);
    EXPECT_EQ (zone.stringBalance, 0.5f);
    EXPECT_EQ (zone.stringLevel, 1.0f);
    EXPECT_EQ (zone.getName(), "");
}

// Fixes the values a zone has before any record is read, which are also the values a compact
// record leaves untouched.
TEST (DefaultZone, HoldsTheLoaderDefaults)
{
    const WLF::KeyZoneStruct zone;
    EXPECT_EQ (zone.pitchModDepth, 1.0f);
    EXPECT_EQ (zone.ampModDepth, 1.0f);
    EXPECT_EQ (zone.cutoffModDepth, 1.0f);
    EXPECT_EQ (zone.exciterToStrings, 1.0f);
    EXPECT_EQ (zone.stringLevel, 1.0f);
    EXPECT_EQ (zone.osc2PulseWidth, 0.5f);
    EXPECT_EQ (zone.oscBalance, 0.5f);
    EXPECT_EQ (zone.stringBalance, 0.5f);
    EXPECT_EQ (zone.exciterPulseLength, 0.5f);
    EXPECT_EQ (zone.keyHigh, 0);
    EXPECT_EQ (zone.shaperPlacement, 0);
}

// A masked file with three zones and two one-frame samples. The zone and sample counts come from
// the description, not from header setters.
TEST (WrittenHeader, ReadsBackWordByWord)
{
    DataFileDescription d;
    d.masked = true;
    d.zones.resize (3);
    d.samples.resize (2);
    d.samples[0].leftFloat = { 0.5f };
    d.samples[1].leftFloat = { 0.25f };
    // Mod slot 9 sits 4 × 9 bytes into each of the source and amount arrays, matching the word
    // index firstModSource + 9.
    d.header.setInt (HeaderOffset::voiceMode, 3)
        .setInt (HeaderOffset::resonanceMode, 2)
        .setFloat (HeaderOffset::lfo1Rate, 4.5f)
        .setInt (HeaderOffset::modSources + 4 * 9, 5)
        .setFloat (HeaderOffset::modAmounts + 4 * 9, -0.75f)
        .setFloat (HeaderOffset::resonanceLevel, 2.0f)
        .setUserParameter (6, 1, 2, 0x756D7768u);

    const auto built = buildOrFail (d);
    WLF::HeaderStruct header;
    header.readRecord (built.bytes.data());

    std::uint8_t signature[WLF::signatureBytes];
    header.getSignature (signature);
    // The signature is compared over all eight bytes: WLF2 followed by four zero bytes.
    EXPECT_EQ (std::memcmp (signature, "WLF2\0\0\0\0", 8), 0);
    EXPECT_EQ (header.getInt (WLF::HeaderWord::masked), 1);
    EXPECT_EQ (header.getInt (WLF::HeaderWord::instrumentId), WLF::DataKeys::instrumentId);
    EXPECT_EQ (header.getInt (WLF::HeaderWord::zoneCount), 3);
    EXPECT_EQ (header.getInt (WLF::HeaderWord::sampleCount), 2);
    EXPECT_EQ (header.getInt (WLF::HeaderWord::voiceMode), 3);
    EXPECT_EQ (header.getInt (WLF::HeaderWord::resonanceMode), 2);
    EXPECT_EQ (header.getFloat (WLF::HeaderWord::lfo1Rate), 4.5f);
    EXPECT_EQ (header.getInt (WLF::HeaderWord::firstModSource + 9), 5);
    EXPECT_EQ (header.getFloat (WLF::HeaderWord::firstModAmount + 9), -0.75f);
    EXPECT_EQ (header.getFloat (WLF::HeaderWord::resonanceLevel), 2.0f);

    // Entry 6 starts six entry sizes past the user parameter area; dividing by 4 turns that byte
    // offset into a header word index.
    const int entryWord = (WLF::userParameterOffset + WLF::userParameterBytes * 6) / 4;
    // Byte 31 is the top byte of word 7, which covers bytes 28 to 31 read lowest first, hence the
    // shift by 24.
    EXPECT_EQ (static_cast<std::uint32_t> (header.getInt (entryWord + 7)) >> 24, 1u);   // curve flag, byte 31
    EXPECT_EQ (header.getInt (entryWord + 8), 2);                                        // zone index, byte 32
    EXPECT_EQ (static_cast<std::uint32_t> (header.getInt (entryWord + 9)), 0x756D7768u); // target code, byte 36
}

// Sample 1 is the record under test. Sample 0 is a two-frame float sample placed ahead of it, so
// sample 1's frames do not start where the frame area starts.
TEST (WrittenSample, RecordReadsBackFieldByField)
{
    DataFileDescription d;
    d.zones.resize (2);

    SampleDescription s;
    s.format = SampleFormat::int16;
    s.left16 = { 1, 2, 3 };
    s.right16 = { 4, 5, 6 };
    s.sampleRate = 48000.0f;
    s.rootKey = 61;
    s.keyLow = 21;
    s.keyHigh = 108;
    s.velocityLow = 5;
    s.velocityHigh = 99;
    s.triggerType = 1;
    s.exclusiveGroup = 3;
    s.boundZone = 1;
    s.roundRobinGroup = 7;
    s.loopStart = 1;
    s.loopEnd = 2;
    s.loopLength = 1;
    s.fineTune = -0.125f;
    s.levelDb = -6.5f;
    s.pan = 0.75f;
    s.wholeInMemory = 9;
    s.stereoIndex = 41;
    s.uniqueId = 0x0102030405060708;

    d.samples = { SampleDescription(), s };
    d.samples[0].leftFloat = { 0.0f, 0.5f };

    const auto built = buildOrFail (d);

    WLF::SingleSampleStruct record;
    record.readRecord (at (built.bytes, DataFileWriter::sampleRecordOffset (d, 1)));

    EXPECT_EQ (record.wholeInMemory, 9);
    EXPECT_EQ (record.stereoIndex, 41);
    EXPECT_EQ (record.uniqueId, 0x0102030405060708);
    EXPECT_EQ (record.sampleRate, 48000.0f);
    // Channel count and frame count are derived from the description's left and right arrays, not
    // set directly.
    EXPECT_EQ (record.channels, 2);
    EXPECT_EQ (record.frames, 3);
    EXPECT_EQ (record.loopStart, 1);
    EXPECT_EQ (record.loopEnd, 2);
    EXPECT_EQ (record.loopLength, 1);
    EXPECT_EQ (record.rootKey, 61);
    EXPECT_EQ (record.keyLow, 21);
    EXPECT_EQ (record.keyHigh, 108);
    EXPECT_EQ (record.velocityLow, 5);
    EXPECT_EQ (record.velocityHigh, 99);
    EXPECT_EQ (record.triggerType, 1);
    EXPECT_EQ (record.exclusiveGroup, 3);
    EXPECT_EQ (record.boundZone, 1);
    EXPECT_EQ (record.roundRobinGroup, 7);
    EXPECT_EQ (record.fineTune, -0.125f);
    EXPECT_EQ (record.levelDb, -6.5f);
    EXPECT_EQ (record.pan, 0.75f);
    EXPECT_EQ (record.format, 1);
    EXPECT_TRUE (record.isSixteenBit());
    EXPECT_TRUE (record.isStereo());

    // Frames follow the records: sample 0's single channel (2 floats), then sample 1.
    const auto framesStart = DataFileWriter::sampleRecordOffset (d, 2);
    // Sample 0 has one channel of two floats, 2 × 4 = 8 bytes, so sample 1's data starts 8 bytes
    // into the frame area.
    EXPECT_EQ (record.dataOffset, framesStart + 8);
    // 16-bit values are divided by 32767, so 1 becomes 1/32767.
    EXPECT_EQ (readChannel (built.bytes, record, 0, false), (std::vector<float> { 1 / 32767.0f, 2 / 32767.0f, 3 / 32767.0f }));
    EXPECT_EQ (readChannel (built.bytes, record, 1, false), (std::vector<float> { 4 / 32767.0f, 5 / 32767.0f, 6 / 32767.0f }));
}

//==============================================================================
TEST (SampleFrames, MaskedStereoChannelsEachRestartTheMask)
{
    // Per-channel byte counts of 10, 12 and 34: none a multiple of 16, so a mask carried on from the left
    // channel would garble the right one.
    struct Case
    {
        SampleFormat format;
        int frames;
    };

    for (const auto c : { Case { SampleFormat::int16, 5 }, Case { SampleFormat::float32, 3 }, Case { SampleFormat::int16, 17 } })
    {
        SCOPED_TRACE (c.frames);

        SampleDescription s;
        s.format = c.format;

        for (int i = 0; i < c.frames; ++i)
        {
            // Both formats get values; the branch below clears the pair the chosen format does not
            // use. At i = 0 the left 16-bit value is −16384.
            s.left16.push_back (static_cast<std::int16_t> (1000 * i - 32768 / 2));
            s.right16.push_back (static_cast<std::int16_t> (-700 * i + 5));
            s.leftFloat.push_back (0.125f * static_cast<float> (i) - 0.5f);
            s.rightFloat.push_back (-0.0625f * static_cast<float> (i) + 0.25f);
        }

        if (c.format == SampleFormat::int16)
        {
            s.leftFloat.clear();
            s.rightFloat.clear();
        }
        else
        {
            s.left16.clear();
            s.right16.clear();
        }

        DataFileDescription plain;
        plain.samples = { s };
        // An identical copy except for the mask flag, so decoded frames from the two files must
        // match exactly.
        auto masked = plain;
        masked.masked = true;

        const auto plainBytes = buildOrFail (plain).bytes;
        const auto maskedBytes = buildOrFail (masked).bytes;
        // Confirms that masking changed the bytes; otherwise the comparison below would prove
        // nothing.
        ASSERT_NE (plainBytes, maskedBytes);

        WLF::SingleSampleStruct record;
        // The masked file's record is used to read the plain file too, so both files must share
        // the same layout and differ only in frame bytes.
        record.readRecord (at (maskedBytes, DataFileWriter::sampleRecordOffset (masked, 0)));

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (readChannel (maskedBytes, record, channel, true), readChannel (plainBytes, record, channel, false)) << "channel " << channel;
    }
}

// 16-bit full scale maps 32767 to 1.0 and −32767 to −1.0. −32768 is not clamped and comes out
// slightly below −1, about −1.00003.
TEST (SampleFrames, SixteenBitFullScaleIs32767)
{
    DataFileDescription d;
    SampleDescription s;
    s.format = SampleFormat::int16;
    s.left16 = { -32768, -32767, 0, 32767 };
    d.samples = { s };

    const auto built = buildOrFail (d);
    WLF::SingleSampleStruct record;
    record.readRecord (at (built.bytes, DataFileWriter::sampleRecordOffset (d, 0)));

    const auto frames = readChannel (built.bytes, record, 0, false);
    EXPECT_EQ (frames[0], static_cast<float> (-32768 / 32767.0));
    EXPECT_LT (frames[0], -1.0f);
    EXPECT_EQ (frames[1], -1.0f);
    EXPECT_EQ (frames[2], 0.0f);
    EXPECT_EQ (frames[3], 1.0f);
}

TEST (SampleFrames, UnmaskingPartWayStartsAtThatBytesMaskPosition)
{
    std::vector<std::uint8_t> whole (40);

    // Bytes i × 37 + 11, wrapping at 256, give varied values so a shifted mask would change the
    // result.
    for (std::size_t i = 0; i < whole.size(); ++i)
        whole[i] = static_cast<std::uint8_t> (i * 37 + 11);

    auto tail = std::vector<std::uint8_t> (whole.begin() + 22, whole.end());
    WLF::unmaskSampleBytes (whole.data(), whole.size(), 0);
    // Unmasking a slice with its starting position must match unmasking the whole buffer from 0,
    // so the mask depends on the absolute byte index passed in.
    WLF::unmaskSampleBytes (tail.data(), tail.size(), 22);   // e.g. frame 11 of 16-bit data

    EXPECT_EQ (tail, std::vector<std::uint8_t> (whole.begin() + 22, whole.end()));
}

// prepare holds the requested frames plus one extra zero frame at the end: 4 frames give vectors
// of size 5, staging16 included. The loop buffers stay empty.
TEST (SampleFrames, PreparedBuffersCarryAZeroGuardFrame)
{
    WLF::StereoSampleStruct frames;
    frames.prepare (4, true);
    EXPECT_EQ (frames.framesHeld, 4);
    EXPECT_EQ (frames.leftFrames.size(), 5u);
    EXPECT_EQ (frames.rightFrames.size(), 5u);
    EXPECT_EQ (frames.staging16.size(), 5u);
    EXPECT_EQ (frames.leftFrames.back(), 0.0f);
    EXPECT_TRUE (frames.loopLeft.empty());

    // Preparing again for 2 mono frames shrinks the left buffer to 3 and leaves the right buffer
    // empty.
    frames.prepare (2, false);
    EXPECT_EQ (frames.leftFrames.size(), 3u);
    EXPECT_TRUE (frames.rightFrames.empty());
}

//==============================================================================
TEST (ZoneNames, ScrambledNamesAreRestoredAndTheFlagsCleared)
{
    struct Case
    {
        std::string name;
        bool scrambled;
    };

    // Covers a long name, a one-character name, an empty name and a name that is not scrambled.
    const Case cases[] = { { "Tine Piano A", true }, { "x", true }, { "", true }, { "Plain name", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        DataFileDescription d;
        ZoneDescription zone;
        zone.name = c.name;
        zone.scrambleName = c.scrambled;

        // The empty case sets the flags word by hand, so the flag check below still applies and
        // finishLoadedName has to clear a flag with no text to restore.
        if (c.scrambled && c.name.empty())
            zone.setInt (ZoneOffset::flags, 2);     // flagged, but nothing to restore

        d.zones = { zone };

        const auto built = buildOrFail (d);
        WLF::KeyZoneStruct loaded;
        loaded.readRecord (at (built.bytes, DataFileWriter::zoneRecordOffset (d, 0)), WLF::fullZoneRecordBytes);

        if (c.scrambled)
        {
            EXPECT_EQ (loaded.flags & WLF::KeyZoneStruct::scrambledNameFlag, WLF::KeyZoneStruct::scrambledNameFlag);

            // Only names longer than one character are required to differ from the original while
            // still scrambled.
            if (c.name.size() > 1)
            {
                EXPECT_NE (loaded.getName(), c.name);
            }
        }

        // Restores the text and leaves flags at 0 in every case, including a name that was never
        // scrambled.
        loaded.finishLoadedName();
        EXPECT_EQ (loaded.getName(), c.name);
        EXPECT_EQ (loaded.flags, 0);
    }
}

TEST (ZoneNames, WriterRefusesANameWhoseScrambledFormWouldEndEarly)
{
    // Exactly one byte value scrambles to the zero byte that ends a stored name.
    int refused = 0;

    // Tries every nonzero single byte as a one-character name and counts the ones the writer
    // refuses.
    for (int b = 1; b < 256; ++b)
        if (! DataFileWriter::scrambleName (std::string (1, static_cast<char> (b))))
            ++refused;

    EXPECT_EQ (refused, 1);

    // Every printable ASCII character is accepted on its own.
    for (char c = ' '; c <= '~'; ++c)
        EXPECT_TRUE (DataFileWriter::scrambleName (std::string (1, c)).has_value()) << c;
}

TEST (ZoneNames, NameWithoutTerminatorStaysWithinItsField)
{
    WLF::KeyZoneStruct zone;
    // Fills the whole name field with no zero byte, so nothing inside the field ends the text.
    std::memset (zone.name, 'A', sizeof (zone.name));
    zone.shaperTable[0] = 1.0f;     // the bytes right after the name are not text
    zone.flags = WLF::KeyZoneStruct::scrambledNameFlag;

    zone.finishLoadedName();
    // The restored name is exactly the field's length, and the value just past the field is left
    // unchanged.
    EXPECT_EQ (zone.getName().size(), sizeof (zone.name));
    EXPECT_EQ (zone.shaperTable[0], 1.0f);
}

//==============================================================================
TEST (UniqueSampleIds, TwoLoadingThreadsNeverShareAnId)
{
    // Each of two threads takes 5000 ids at the same time.
    constexpr int idsPerThread = 5000;
    std::vector<std::int64_t> a, b;

    auto take = [] (std::vector<std::int64_t>& ids)
    {
        for (int i = 0; i < idsPerThread; ++i)
            ids.push_back (WLF::takeUniqueSampleId());
    };

    std::thread first (take, std::ref (a));
    std::thread second (take, std::ref (b));
    first.join();
    second.join();

    std::set<std::int64_t> all (a.begin(), a.end());
    all.insert (b.begin(), b.end());
    // 10000 distinct values means no id repeated, either within one thread or across both.
    EXPECT_EQ (all.size(), static_cast<std::size_t> (2 * idsPerThread));
    EXPECT_GE (*all.begin(), 1);
    // Lowest to highest spans exactly 10000 values, so the ids form one run with no gaps, starting
    // at 1 or above.
    EXPECT_EQ (*all.rbegin() - *all.begin() + 1, 2 * idsPerThread);
}
