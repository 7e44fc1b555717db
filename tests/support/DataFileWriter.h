#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Builds instrument data files for tests and for the piano models from a small description. Every value is
// placed by its byte offset in the file's records, written out here independently of the engine's structs, so
// that a layout mistake in the engine shows up as a difference instead of being repeated by the writer.
// Only the engine's fixed keys (mask, name keys, instrument identifier) are shared with it.
namespace TestData
{
    /** Byte offsets of the fields of the 1120-byte instrument header (word n sits at byte 4 n). */
    namespace HeaderOffset
    {
        inline constexpr int signature = 0;         // 8 bytes
        inline constexpr int masked = 8;            // i32
        inline constexpr int instrumentId = 12;     // i32
        inline constexpr int resonanceMode = 428;   // i32, word 107
        inline constexpr int levelDb = 432;         // f32, word 108
        inline constexpr int voiceMode = 436;       // i32, word 109
        inline constexpr int damperMode = 440;      // i32, word 110
        inline constexpr int portamentoTime = 444;  // f32, word 111
        inline constexpr int bendUpRange = 452;     // i32, word 113
        inline constexpr int bendDownRange = 456;   // i32, word 114
        inline constexpr int modWheelScale = 460;   // f32, word 115
        inline constexpr int expressionScale = 464; // f32, word 116
        inline constexpr int pressureScale = 468;   // f32, word 117
        inline constexpr int lfo1Waveform = 472;    // i32, word 118
        inline constexpr int lfo1Rate = 476;        // f32, word 119
        inline constexpr int lfo1Amount = 480;      // f32, word 120
        inline constexpr int lfo2Waveform = 484;    // i32, word 121
        inline constexpr int lfo2Rate = 488;        // f32, word 122
        inline constexpr int lfo2Amount = 492;      // f32, word 123
        inline constexpr int modSources = 496;      // i32 x 10, words 124..133
        inline constexpr int userParameters = 536;  // 8 entries of 40 bytes
        inline constexpr int sampleCount = 856;     // i32, word 214
        inline constexpr int zoneCount = 860;       // i32, word 215
        inline constexpr int modAmounts = 864;      // f32 x 10, words 216..225
        inline constexpr int layerAllZones = 904;   // i32, word 226
        inline constexpr int resonanceLevel = 908;  // f32, word 227
        inline constexpr int size = 1120;
    }

    /** Byte offsets of the zone record fields (compact records end at byte 432). */
    namespace ZoneOffset
    {
        inline constexpr int keyLow = 64, keyHigh = 68, KeyTranspose = 72, velocityLow = 76, velocityHigh = 80;
        inline constexpr int AmpEnvType = 84, AmpEnvA = 88, AmpEnvH = 92, AmpEnvD = 96, AmpEnvS = 100, AmpEnvR = 104;
        inline constexpr int AmpLevel = 108, AmpVelocity = 112;
        inline constexpr int FiltEnvType = 116, FiltEnvA = 120, FiltEnvH = 124, FiltEnvD = 128, FiltEnvS = 132, FiltEnvR = 136;
        inline constexpr int FilterType = 140, FiltCutoff = 144, FiltReso = 148, FiltEnvAmt = 152, FiltKeyScale = 156;
        inline constexpr int FiltVelocity = 160, CoarseTune = 164, KeyTrack = 168, Pan = 172, flags = 176;
        inline constexpr int PitchEnvAmt = 180, VelocityCurve = 184, outputBus = 188;
        inline constexpr int pitchModDepth = 192, ampModDepth = 196, cutoffModDepth = 200, zoneKind = 204;
        inline constexpr int osc1Waveform = 208, osc2Waveform = 212, osc2Coarse = 216, osc2Fine = 220;
        inline constexpr int osc2PulseWidth = 224, oscBalance = 228, osc1PwmDepth = 232, oscSync = 236;
        inline constexpr int pitchEnvToOsc2 = 240, oscPhaseReset = 244, levelKeyScale = 248;
        inline constexpr int compactSize = 432;
        inline constexpr int stringsOn = 432, string1Coarse = 436, string1Fine = 440, string1Feedback = 444;
        inline constexpr int string1Stiffness = 448, string1Damping = 452, string2Coarse = 456, string2Fine = 460;
        inline constexpr int string2Feedback = 464, string2Stiffness = 468, string2Damping = 472;
        inline constexpr int stringBalance = 476, stringPitchModDepth = 480, exciterPulseLength = 484;
        inline constexpr int exciterPulseMode = 488, exciterCutoff = 492, stringHighPass = 496;
        inline constexpr int exciterPulseVelocity = 500, exciterCutoffVelocity = 504, exciterToStrings = 508;
        inline constexpr int shapeExciter = 512, stringLevel = 516, exciterOutLevel = 520, directLevel = 524;
        inline constexpr int shaperOn = 7928, name = 7932, nameSize = 256, shaperTable = 8188, shaperTableSize = 512;
        inline constexpr int shaperOffset = 10236, shaperPlacement = 10240;
        inline constexpr int fullSize = 16384;
    }

    /** Byte offsets of the 624-byte sample record. */
    namespace SampleOffset
    {
        inline constexpr int wholeInMemory = 260, dataOffset = 264, stereoIndex = 272, uniqueId = 280;
        inline constexpr int sampleRate = 288, channels = 296, frames = 300, loopStart = 304, loopEnd = 308;
        inline constexpr int loopLength = 312, rootKey = 316, keyLow = 320, keyHigh = 324, velocityLow = 328;
        inline constexpr int velocityHigh = 332, triggerType = 336, exclusiveGroup = 340, boundZone = 344;
        inline constexpr int roundRobinGroup = 348, fineTune = 352, levelDb = 356, pan = 360, format = 364;
        inline constexpr int size = 624;
    }

    /** A 32-bit value placed at a byte offset of a record: an integer or a float. */
    struct FieldValue
    {
        int offset = 0;
        bool isFloat = false;
        std::int32_t intValue = 0;
        float floatValue = 0.0f;
    };

    /** The 32-bit values of one record, by byte offset; a later value for the same offset wins. */
    template <typename Record>
    struct RecordFields
    {
        /** Stores an integer at a byte offset of the record. */
        Record& setInt (int offset, std::int32_t value) { return set ({ offset, false, value, 0.0f }); }

        /** Stores a float at a byte offset of the record. */
        Record& setFloat (int offset, float value) { return set ({ offset, true, 0, value }); }

        std::vector<FieldValue> fields;

    private:
        Record& set (FieldValue value)
        {
            for (auto& f : fields)
            {
                if (f.offset == value.offset)
                {
                    f = value;
                    return static_cast<Record&> (*this);
                }
            }

            fields.push_back (value);
            return static_cast<Record&> (*this);
        }
    };

    /** The instrument header (offsets in HeaderOffset): values not set here are zero, apart from the
        signature, masking, identifier and the two counts, which the writer fills in from the description. */
    struct HeaderDescription : RecordFields<HeaderDescription>
    {
        /** Fills user-parameter entry index (0..7): curve flag, zone index and four-character target code. */
        HeaderDescription& setUserParameter (int index, std::uint8_t curveFlag, std::int32_t zoneIndex, std::uint32_t targetCode);

        std::vector<std::pair<int, std::uint8_t>> bytes;
    };

    /** One zone (offsets in ZoneOffset). It starts with values that play: full key and velocity range,
        level 1, key tracking 1 (equal temperament), centre pan, sustains 1, cutoff 1, and the loader's
        defaults for the fields it pre-sets. In a compact file only fields below byte 432 are written. */
    struct ZoneDescription : RecordFields<ZoneDescription>
    {
        ZoneDescription();

        /** Zone name (at most 255 bytes, full records only); stored scrambled, with bit 1 of the flags word
            set, when scrambleName is true. */
        std::string name;
        bool scrambleName = false;

        /** Waveshaper table, written when not empty (at most 512 entries, full records only). */
        std::vector<float> shaperTable;
    };

    /** How a sample's frames are stored. */
    enum class SampleFormat
    {
        float32,
        int16
    };

    /** One sample record and its frames. The frame count is taken from the left channel; a sample with right
        channel frames is written as stereo. */
    struct SampleDescription
    {
        SampleFormat format = SampleFormat::float32;
        std::vector<float> leftFloat, rightFloat;           // frames when format is float32
        std::vector<std::int16_t> left16, right16;          // frames when format is int16

        float sampleRate = 44100.0f;
        std::int32_t rootKey = 60;
        std::int32_t keyLow = 0, keyHigh = 127, velocityLow = 0, velocityHigh = 127;
        std::int32_t triggerType = 0, exclusiveGroup = 0, boundZone = 0, roundRobinGroup = 0;
        std::int32_t loopStart = 0, loopEnd = 0, loopLength = 0;
        float fineTune = 0.0f, levelDb = 0.0f, pan = 0.5f;

        /** Stored in the record fields that the loader overwrites, to show that it does. */
        std::uint8_t wholeInMemory = 0;
        std::int32_t stereoIndex = 0;
        std::int64_t uniqueId = 0;

        /** Overrides of the values the writer derives, for files that lie about themselves. */
        std::optional<std::int64_t> dataOffsetOverride;
        std::optional<std::int32_t> framesOverride;
        std::optional<std::int32_t> channelsOverride;
        std::optional<std::int32_t> formatOverride;

        /** Number of frames per channel. */
        int frameCount() const;

        /** True when right channel frames are given. */
        bool isStereo() const;
    };

    /** A whole instrument data file. */
    struct DataFileDescription
    {
        /** Compact files carry 432-byte zone records and the signature "WLF"; full files 16384-byte records
            and the signature "WLF2". */
        bool compactZones = false;

        /** Signature override (at most 8 bytes, zero padded). */
        std::optional<std::string> signature;

        /** Whether frame bytes are masked (header word 2 = 1). */
        bool masked = false;

        /** Identifier stored in header word 3: the engine's by default. */
        std::int32_t instrumentId;

        /** Overrides of the counts stored in the header (the records written follow the vectors). */
        std::optional<std::int32_t> zoneCountOverride, sampleCountOverride;

        HeaderDescription header;
        std::vector<ZoneDescription> zones;
        std::vector<SampleDescription> samples;

        DataFileDescription();
    };

    /** Result of building a file: ok with the bytes, or not ok with the reason. */
    struct BuildResult
    {
        bool ok = false;
        std::string error;
        std::vector<std::uint8_t> bytes;
    };

    /** Writes instrument data files. Layout: header, zone records, sample records, then each sample's frames,
        left channel followed by the right channel, in sample order. */
    class DataFileWriter
    {
    public:
        /** Builds the bytes of a data file. */
        static BuildResult build (const DataFileDescription& description);

        /** Builds a data file and writes it to path; returns an empty string or the reason it failed. */
        static std::string writeFile (const std::string& path, const DataFileDescription& description);

        /** Byte offset of zone record index in a file of the given description. */
        static std::int64_t zoneRecordOffset (const DataFileDescription& description, int index);

        /** Byte offset of sample record index in a file of the given description. */
        static std::int64_t sampleRecordOffset (const DataFileDescription& description, int index);

        /** Scrambles a name the way data files store it; fails (nullopt) when a stored byte would be zero. */
        static std::optional<std::string> scrambleName (const std::string& name);
    };
}
