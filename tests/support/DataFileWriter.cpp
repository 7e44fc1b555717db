/*
 * Lays out a complete data file in memory from a description, then writes it to disk. `build`
 * sizes one zero-filled byte vector up front, then fills it in order: the header, then one zone
 * record per zone (compact or full size), then one sample record per sample, then each sample's
 * frames. Fields are placed by byte offset with little-endian stores. The first description that
 * cannot be laid out stops the build and returns an error message with no bytes. `writeFile` runs
 * `build` and returns an empty string on success or the error text otherwise.
 */
#include "support/DataFileWriter.h"

#include "WLF_DataKeys.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace TestData
{
    namespace
    {
        // The writer's own little-endian stores, kept apart from the engine's reader on purpose.
        void putU32 (std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
        {
            // Least significant byte first: 0x01020304 is stored as 04 03 02 01. `at + 3` must lie
            // inside `out`, which `build` guarantees by sizing the vector before any store.
            for (int i = 0; i < 4; ++i)
                out[at + static_cast<std::size_t> (i)] = static_cast<std::uint8_t> (value >> (8 * i));
        }

        void putI32 (std::vector<std::uint8_t>& out, std::size_t at, std::int32_t value)
        {
            // The cast keeps the two's-complement bits, so -1 is stored as FF FF FF FF.
            putU32 (out, at, static_cast<std::uint32_t> (value));
        }

        void putF32 (std::vector<std::uint8_t>& out, std::size_t at, float value)
        {
            std::uint32_t bits;
            // Copies the float's bit pattern into an integer without breaking aliasing rules, so
            // 1.0f goes out as its IEEE 754 bits 0x3F800000, that is 00 00 80 3F.
            std::memcpy (&bits, &value, sizeof (bits));
            putU32 (out, at, bits);
        }

        void putI64 (std::vector<std::uint8_t>& out, std::size_t at, std::int64_t value)
        {
            const auto bits = static_cast<std::uint64_t> (value);

            // Same byte order as putU32, over eight bytes.
            for (int i = 0; i < 8; ++i)
                out[at + static_cast<std::size_t> (i)] = static_cast<std::uint8_t> (bits >> (8 * i));
        }

        void putI16 (std::vector<std::uint8_t>& out, std::size_t at, std::int16_t value)
        {
            // Two bytes, low first: -2 becomes 0xFFFE and is stored as FE FF.
            const auto bits = static_cast<std::uint16_t> (value);
            out[at] = static_cast<std::uint8_t> (bits & 0xFF);
            out[at + 1] = static_cast<std::uint8_t> (bits >> 8);
        }

        void putField (std::vector<std::uint8_t>& out, std::size_t recordStart, const FieldValue& field)
        {
            // A field's offset is relative to its record's start, and every field takes exactly
            // four bytes, as a float or an int depending on `isFloat`.
            const auto at = recordStart + static_cast<std::size_t> (field.offset);

            if (field.isFloat)
                putF32 (out, at, field.floatValue);
            else
                putI32 (out, at, field.intValue);
        }

        int zoneRecordSize (const DataFileDescription& d)
        {
            return d.compactZones ? ZoneOffset::compactSize : ZoneOffset::fullSize;
        }

        // ORed into a zone's flags field when its name is stored scrambled.
        constexpr std::int32_t scrambledNameFlag = 2;

        int bytesPerSample (const SampleDescription& s)
        {
            // int16 samples take two bytes each; every other format takes four.
            return s.format == SampleFormat::int16 ? 2 : 4;
        }
    }

    //==============================================================================
    HeaderDescription& HeaderDescription::setUserParameter (int index, std::uint8_t curveFlag, std::int32_t zoneIndex, std::uint32_t targetCode)
    {
        // Each user parameter entry spans 40 bytes, so index 2 starts at userParameters + 80. The
        // curve flag is one raw byte at +31, the zone index is at +32 and the target code at +36.
        const int entry = HeaderOffset::userParameters + 40 * index;
        // The curve flag goes into the raw byte list, which `build` applies after all fields, so
        // it wins over any field covering the same byte.
        bytes.emplace_back (entry + 31, curveFlag);
        setInt (entry + 32, zoneIndex);
        setInt (entry + 36, static_cast<std::int32_t> (targetCode));
        return *this;
    }

    //==============================================================================
    ZoneDescription::ZoneDescription()
    {
        // A new zone covers every key and velocity from 0 to 127.
        setInt (ZoneOffset::keyLow, 0).setInt (ZoneOffset::keyHigh, 127);
        setInt (ZoneOffset::velocityLow, 0).setInt (ZoneOffset::velocityHigh, 127);
        setFloat (ZoneOffset::AmpEnvS, 1.0f).setFloat (ZoneOffset::FiltEnvS, 1.0f);
        setFloat (ZoneOffset::AmpLevel, 1.0f).setFloat (ZoneOffset::KeyTrack, 1.0f).setFloat (ZoneOffset::Pan, 0.5f);
        setFloat (ZoneOffset::FiltCutoff, 1.0f);

        // The values the loader gives a new zone, so a full record that does not mention them behaves alike.
        setFloat (ZoneOffset::pitchModDepth, 1.0f).setFloat (ZoneOffset::ampModDepth, 1.0f).setFloat (ZoneOffset::cutoffModDepth, 1.0f);
        setFloat (ZoneOffset::osc2PulseWidth, 0.5f).setFloat (ZoneOffset::oscBalance, 0.5f);
        setFloat (ZoneOffset::stringBalance, 0.5f).setFloat (ZoneOffset::exciterPulseLength, 0.5f);
        setFloat (ZoneOffset::exciterToStrings, 1.0f).setFloat (ZoneOffset::stringLevel, 1.0f);
    }

    int SampleDescription::frameCount() const
    {
        // Counts the left channel of the chosen format only; the right channel's length is checked
        // later, in `build`.
        return static_cast<int> (format == SampleFormat::int16 ? left16.size() : leftFloat.size());
    }

    bool SampleDescription::isStereo() const
    {
        // A sample is stereo exactly when the active format's right channel holds any data; data
        // in the other format's vectors is ignored.
        return format == SampleFormat::int16 ? ! right16.empty() : ! rightFloat.empty();
    }

    DataFileDescription::DataFileDescription()
        : instrumentId (WLF::DataKeys::instrumentId)
    {
    }

    //==============================================================================
    std::optional<std::string> DataFileWriter::scrambleName (const std::string& name)
    {
        // The stored name is the original reversed, with every byte then transformed by the two
        // keys. If any byte comes out as 0, the name cannot be stored scrambled and the result is
        // nullopt.
        std::string stored (name.rbegin(), name.rend());

        for (auto& c : stored)
        {
            const auto b = static_cast<std::uint8_t> (c);
            const auto s = static_cast<std::uint8_t> (static_cast<std::uint8_t> (b + WLF::DataKeys::nameKeySubtract) ^ WLF::DataKeys::nameKeyXor);

            if (s == 0)
                return std::nullopt;

            c = static_cast<char> (s);
        }

        return stored;
    }

    std::int64_t DataFileWriter::zoneRecordOffset (const DataFileDescription& d, int index)
    {
        // Zone records follow the header back to back, so index 3 starts at HeaderOffset::size + 3
        // * zoneSize.
        return HeaderOffset::size + static_cast<std::int64_t> (index) * zoneRecordSize (d);
    }

    std::int64_t DataFileWriter::sampleRecordOffset (const DataFileDescription& d, int index)
    {
        // Sample records begin where a zone record one past the last would begin, straight after
        // every zone.
        return zoneRecordOffset (d, static_cast<int> (d.zones.size())) + static_cast<std::int64_t> (index) * SampleOffset::size;
    }

    BuildResult DataFileWriter::build (const DataFileDescription& d)
    {
        BuildResult result;
        auto& out = result.bytes;

        const auto zoneSize = zoneRecordSize (d);
        // Frame data begins one past the last sample record.
        const auto framesStart = static_cast<std::size_t> (sampleRecordOffset (d, static_cast<int> (d.samples.size())));

        std::size_t totalFrameBytes = 0;

        // Frame bytes are frames × bytes per sample × channels, so 100 stereo int16 frames take
        // 100 × 2 × 2 = 400 bytes.
        for (const auto& s : d.samples)
            totalFrameBytes += static_cast<std::size_t> (s.frameCount()) * static_cast<std::size_t> (bytesPerSample (s)) * (s.isStereo() ? 2u : 1u);

        // Every byte that is not written later stays 0, which supplies padding and name
        // terminators.
        out.assign (framesStart + totalFrameBytes, 0);

        // Header.
        const std::string signature = d.signature.value_or (d.compactZones ? std::string ("WLF") : std::string ("WLF2"));

        // Signatures of up to eight bytes are allowed; shorter ones are left zero-padded.
        if (signature.size() > 8)
            return { false, "signature longer than 8 bytes", {} };

        std::copy (signature.begin(), signature.end(), out.begin() + HeaderOffset::signature);
        // The same flag decides below whether the frames are XOR-masked.
        putI32 (out, HeaderOffset::masked, d.masked ? 1 : 0);
        putI32 (out, HeaderOffset::instrumentId, d.instrumentId);
        // Overrides change only the counts recorded in the header; the records are still laid out
        // from the real vector sizes, so a test can write counts that disagree with them.
        putI32 (out, HeaderOffset::zoneCount, d.zoneCountOverride.value_or (static_cast<std::int32_t> (d.zones.size())));
        putI32 (out, HeaderOffset::sampleCount, d.sampleCountOverride.value_or (static_cast<std::int32_t> (d.samples.size())));

        for (const auto& f : d.header.fields)
        {
            // A header field must fit entirely in the header: offset + 4 may not exceed
            // HeaderOffset::size.
            if (f.offset < 0 || f.offset + 4 > HeaderOffset::size)
                return { false, "header field outside the header", {} };

            putField (out, 0, f);
        }

        // Raw bytes are applied after the fields, so they overwrite any field byte at the same
        // offset.
        for (const auto& [offset, value] : d.header.bytes)
            out[static_cast<std::size_t> (offset)] = value;

        // Zone records.
        for (std::size_t z = 0; z < d.zones.size(); ++z)
        {
            const auto& zone = d.zones[z];
            const auto start = static_cast<std::size_t> (zoneRecordOffset (d, static_cast<int> (z)));

            for (const auto& f : zone.fields)
            {
                // Zone fields are checked against the full record size even in compact layout.
                if (f.offset < 0 || f.offset + 4 > ZoneOffset::fullSize)
                    return { false, "zone field outside the record", {} };

                // In compact layout, a field that is valid for the full record but does not fit
                // the compact one is silently dropped.
                if (f.offset + 4 <= zoneSize)
                    putField (out, start, f);
            }

            // Only full records have room for the name and the waveshaper table.
            if (zoneSize == ZoneOffset::fullSize)
            {
                // The name must be shorter than the name area, which leaves at least one zero byte
                // after it.
                if (zone.name.size() >= static_cast<std::size_t> (ZoneOffset::nameSize))
                    return { false, "zone name longer than 255 bytes", {} };

                auto stored = zone.name;

                if (zone.scrambleName)
                {
                    const auto scrambled = scrambleName (zone.name);

                    if (! scrambled)
                        return { false, "zone name cannot be stored scrambled", {} };

                    stored = *scrambled;
                    const auto flags = std::find_if (zone.fields.begin(), zone.fields.end(),
                                                     [] (const FieldValue& f) { return f.offset == ZoneOffset::flags; });
                    // The flags field written above is overwritten with the zone's own flags value
                    // ORed with the scrambled bit, so a flags field of 1 is stored as 3.
                    putI32 (out, start + ZoneOffset::flags, (flags != zone.fields.end() ? flags->intValue : 0) | scrambledNameFlag);
                }

                std::copy (stored.begin(), stored.end(), out.begin() + static_cast<std::ptrdiff_t> (start + ZoneOffset::name));

                // Each table entry is a four-byte float at shaperTable + 4 × i.
                if (zone.shaperTable.size() > static_cast<std::size_t> (ZoneOffset::shaperTableSize))
                    return { false, "waveshaper table longer than 512 entries", {} };

                for (std::size_t i = 0; i < zone.shaperTable.size(); ++i)
                    putF32 (out, start + ZoneOffset::shaperTable + 4 * i, zone.shaperTable[i]);
            }
        }

        // Sample records and frames.
        auto frameCursor = framesStart;

        for (std::size_t i = 0; i < d.samples.size(); ++i)
        {
            const auto& s = d.samples[i];
            const auto start = static_cast<std::size_t> (sampleRecordOffset (d, static_cast<int> (i)));
            const auto frames = s.frameCount();
            const auto bps = bytesPerSample (s);

            if (s.isStereo())
            {
                const auto rightCount = s.format == SampleFormat::int16 ? s.right16.size() : s.rightFloat.size();

                // The right channel must have exactly as many frames as the left; mono samples
                // skip this check.
                if (rightCount != static_cast<std::size_t> (frames))
                    return { false, "left and right channels differ in length", {} };
            }

            out[start + SampleOffset::wholeInMemory] = s.wholeInMemory;
            // Unless overridden, the data offset points at this sample's first frame. frameCursor
            // advances past each sample's data, so samples follow one another.
            putI64 (out, start + SampleOffset::dataOffset, s.dataOffsetOverride.value_or (static_cast<std::int64_t> (frameCursor)));
            putI32 (out, start + SampleOffset::stereoIndex, s.stereoIndex);
            putI64 (out, start + SampleOffset::uniqueId, s.uniqueId);
            putF32 (out, start + SampleOffset::sampleRate, s.sampleRate);
            putI32 (out, start + SampleOffset::channels, s.channelsOverride.value_or (s.isStereo() ? 2 : 1));
            putI32 (out, start + SampleOffset::frames, s.framesOverride.value_or (frames));
            putI32 (out, start + SampleOffset::loopStart, s.loopStart);
            putI32 (out, start + SampleOffset::loopEnd, s.loopEnd);
            putI32 (out, start + SampleOffset::loopLength, s.loopLength);
            putI32 (out, start + SampleOffset::rootKey, s.rootKey);
            putI32 (out, start + SampleOffset::keyLow, s.keyLow);
            putI32 (out, start + SampleOffset::keyHigh, s.keyHigh);
            putI32 (out, start + SampleOffset::velocityLow, s.velocityLow);
            putI32 (out, start + SampleOffset::velocityHigh, s.velocityHigh);
            putI32 (out, start + SampleOffset::triggerType, s.triggerType);
            putI32 (out, start + SampleOffset::exclusiveGroup, s.exclusiveGroup);
            putI32 (out, start + SampleOffset::boundZone, s.boundZone);
            putI32 (out, start + SampleOffset::roundRobinGroup, s.roundRobinGroup);
            putF32 (out, start + SampleOffset::fineTune, s.fineTune);
            putF32 (out, start + SampleOffset::levelDb, s.levelDb);
            putF32 (out, start + SampleOffset::pan, s.pan);
            // The format code is 1 for int16 and 0 for anything else, unless overridden.
            putI32 (out, start + SampleOffset::format, s.formatOverride.value_or (s.format == SampleFormat::int16 ? 1 : 0));

            const int channelCount = s.isStereo() ? 2 : 1;

            // Channels are stored one after the other, not interleaved: every left frame, then
            // every right frame.
            for (int channel = 0; channel < channelCount; ++channel)
            {
                // Because channelStart marks each channel's first byte, the mask index restarts at
                // 0 for every channel. The right channel's first byte uses mask[0], not
                // mask[frames × bps % mask size].
                const auto channelStart = frameCursor;

                for (int f = 0; f < frames; ++f)
                {
                    const auto at = frameCursor + static_cast<std::size_t> (f * bps);

                    if (s.format == SampleFormat::int16)
                        putI16 (out, at, (channel == 0 ? s.left16 : s.right16)[static_cast<std::size_t> (f)]);
                    else
                        putF32 (out, at, (channel == 0 ? s.leftFloat : s.rightFloat)[static_cast<std::size_t> (f)]);
                }

                frameCursor += static_cast<std::size_t> (frames * bps);

                // Each channel is masked from the start of the mask.
                if (d.masked)
                    for (std::size_t b = channelStart; b < frameCursor; ++b)
                        out[b] ^= WLF::DataKeys::sampleMask[(b - channelStart) % WLF::DataKeys::sampleMask.size()];
            }
        }

        // `ok` is set only after every check has passed; each early return above leaves `bytes`
        // empty.
        result.ok = true;
        return result;
    }

    std::string DataFileWriter::writeFile (const std::string& path, const DataFileDescription& description)
    {
        const auto built = build (description);

        // Errors from `build` are returned as they are; an empty string means success.
        if (! built.ok)
            return built.error;

        // trunc replaces any existing file at the path.
        std::ofstream file (path, std::ios::binary | std::ios::trunc);

        if (! file)
            return "cannot open " + path;

        file.write (reinterpret_cast<const char*> (built.bytes.data()), static_cast<std::streamsize> (built.bytes.size()));
        // The stream's state after the write decides the result: an empty string on success, or a
        // message naming the path.
        return file ? std::string() : "cannot write " + path;
    }
}
