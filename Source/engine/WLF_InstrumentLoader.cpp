#include "WLF_InstrumentLoader.h"

#include "WLF_Player.h"
#include "WLF_SharedInstruments.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>

namespace
{
    // Ranges the engine relies on. Files made for this instrument stay well inside them; a value outside
    // would be used as an out-of-range index, a negative root of a logarithm, a runaway exponential or an
    // undefined conversion later on, so the whole file is refused.
    constexpr float kMaxPortamentoSeconds = 10.0f;
    constexpr float kMaxLfoRateHz = 250.0f;             // half the control rate
    constexpr float kMaxControllerScale = 1000.0f;
    constexpr float kMaxModulationAmount = 1000.0f;
    constexpr float kMinSampleRate = 1000.0f;
    constexpr float kMaxSampleRate = 768000.0f;
    constexpr float kMaxKeyTrack = 10.0f;                // above -1: ln (1 + KeyTrack) must exist
    constexpr float kMaxStiffness = 5.0f / 3.0f;         // four all-pass sections at most
    constexpr float kMaxShaperOffset = 0.5f;
    constexpr int kMaxRootKey = 1024;
    constexpr int kMaxBendSemitones = 96;

    // A compact zone record of 432 bytes becomes a 16 KB zone in memory, twice (in use and as loaded). One
    // zone per key and per velocity step of a full 128-key, 32-layer map is far more than any instrument has;
    // the limit keeps a small file from claiming gigabytes through its zone count.
    constexpr int64_t kMaxZones = 4096;

    // Records may share frames (round-robin takes or release noises reused across zones), and each record gets
    // its own decoded copy. The frames all records refer to together may exceed the file by this factor, and by
    // this many bytes at most, so a small file cannot claim unbounded memory by pointing every record at the
    // same large block.
    constexpr int64_t kMaxSharedFrameFactor = 16;
    constexpr int64_t kMaxSharedFrameBytes = int64_t (1) << 30;

    // A file is read whole before it is decoded (shared copies are told apart by their bytes). No instrument
    // comes near this size; a larger file is refused before anything is read.
    constexpr int64_t kMaxFileBytes = int64_t (1) << 30;

    // Zone values below these give a voice that can only be silent or not a number: a negative velocity-curve
    // exponent (x 5 + 1) makes velocity 1 infinite, and a negative pulse length gives the exciter a rise or a fall
    // that never ends. They are raised to the nearest value that plays.
    constexpr float kMinVelocityCurve = -0.2f;
    constexpr float kMinExciterPulseLength = 0.0f;

    struct Failure
    {
        std::string message;
    };

    bool isFinite (float value) noexcept { return std::isfinite (value); }

    bool inRange (float value, float low, float high) noexcept
    {
        return std::isfinite (value) && value >= low && value <= high;
    }

    //==============================================================================
    // A data file held in memory: reads exactly the requested bytes from a given offset, or reports failure.
    class ByteReader
    {
    public:
        explicit ByteReader (const WLF_FileImage& file) : bytes (file) {}

        int64_t getSize() const noexcept { return static_cast<int64_t> (bytes.size()); }

        bool read (int64_t offset, void* destination, int64_t count) const
        {
            if (offset < 0 || count < 0 || offset > getSize() || count > getSize() - offset)
                return false;

            if (count > 0)
                std::memcpy (destination, bytes.data() + offset, static_cast<size_t> (count));

            return true;
        }

    private:
        const WLF_FileImage& bytes;
    };

    /** A float limited to low..high; not a number gives low. */
    float clampedOrLow (float value, float low, float high) noexcept
    {
        return std::isnan (value) ? low : std::clamp (value, low, high);
    }

    /** Header values a file may hold but the engine cannot use as they are: the glide time and the LFO rates are
        limited to the range the control tick handles (not a number gives 0). Any voice mode is kept: the player
        reads an unknown one as monophonic. */
    void limitHeader (WLF::HeaderStruct& h) noexcept
    {
        using namespace WLF::HeaderWord;

        h.setFloat (portamentoTime, clampedOrLow (h.getFloat (portamentoTime), 0.0f, kMaxPortamentoSeconds));

        for (int word : { lfo1Rate, lfo2Rate })
            h.setFloat (word, clampedOrLow (h.getFloat (word), 0.0f, kMaxLfoRateHz));
    }

    /** Zone values that would leave the note silent or not a number are raised to the lowest value that plays. */
    void limitZone (WLF::KeyZoneStruct& z) noexcept
    {
        z.VelocityCurve = std::max (z.VelocityCurve, kMinVelocityCurve);
        z.exciterPulseLength = std::max (z.exciterPulseLength, kMinExciterPulseLength);
    }

    const char* checkHeader (const WLF::HeaderStruct& h)
    {
        using namespace WLF::HeaderWord;

        for (int slot = 0; slot < 10; ++slot)
        {
            const int32_t source = h.getInt (firstModSource + slot);

            if (source < 0 || source >= WLF_Player::numModulationSources)
                return "modulation source out of range";

            if (! inRange (h.getFloat (firstModAmount + slot), -kMaxModulationAmount, kMaxModulationAmount))
                return "modulation amount out of range";
        }

        for (int word : { modWheelScale, expressionScale, pressureScale, lfo1Amount, lfo2Amount })
            if (! inRange (h.getFloat (word), -kMaxControllerScale, kMaxControllerScale))
                return "controller scale out of range";

        for (int word : { bendUpRange, bendDownRange })
            if (std::abs (static_cast<int64_t> (h.getInt (word))) > kMaxBendSemitones)
                return "pitch-bend range out of range";

        if (! isFinite (h.getFloat (levelDb)) || ! isFinite (h.getFloat (resonanceLevel)))
            return "level out of range";

        return nullptr;
    }

    const char* checkZone (const WLF::KeyZoneStruct& z)
    {
        if (z.outputBus < 0 || z.outputBus >= WLF_Player::numOutputBuses)
            return "zone output bus out of range";

        if (! std::isfinite (z.KeyTrack) || z.KeyTrack <= -1.0f || z.KeyTrack > kMaxKeyTrack)
            return "zone key tracking out of range";

        for (float stiffness : { z.string1Stiffness, z.string2Stiffness })
            if (! std::isfinite (stiffness) || stiffness < 0.0f || stiffness >= kMaxStiffness)
                return "zone string stiffness out of range";

        if (! inRange (z.shaperOffset, -kMaxShaperOffset, kMaxShaperOffset))
            return "zone waveshaper offset out of range";

        // Every float the voices read must be a number; words the engine never reads are left alone.
        const float fields[] = {
            z.AmpEnvA, z.AmpEnvH, z.AmpEnvD, z.AmpEnvS, z.AmpEnvR, z.AmpLevel, z.AmpVelocity,
            z.FiltEnvA, z.FiltEnvH, z.FiltEnvD, z.FiltEnvS, z.FiltEnvR, z.FiltCutoff, z.FiltReso, z.FiltEnvAmt,
            z.FiltKeyScale, z.FiltVelocity, z.CoarseTune, z.Pan, z.PitchEnvAmt, z.VelocityCurve,
            z.pitchModDepth, z.ampModDepth, z.cutoffModDepth, z.osc2Fine, z.osc2PulseWidth, z.oscBalance,
            z.osc1PwmDepth, z.levelKeyScale, z.string1Coarse, z.string1Fine, z.string1Feedback, z.string1Damping,
            z.string2Coarse, z.string2Fine, z.string2Feedback, z.string2Damping, z.stringBalance,
            z.stringPitchModDepth, z.exciterPulseLength, z.exciterCutoff, z.stringHighPass,
            z.exciterPulseVelocity, z.exciterCutoffVelocity, z.exciterToStrings, z.stringLevel,
            z.exciterOutLevel, z.directLevel
        };

        if (! std::all_of (std::begin (fields), std::end (fields), isFinite))
            return "zone field not a number";

        if (! std::all_of (std::begin (z.shaperTable), std::end (z.shaperTable), isFinite))
            return "zone waveshaper table not a number";

        return nullptr;
    }

    const char* checkSample (const WLF::SingleSampleStruct& s, int64_t fileSize, int64_t& frameBytesLeft)
    {
        if (! inRange (s.sampleRate, kMinSampleRate, kMaxSampleRate))
            return "sample rate out of range";

        if (s.frames < 0)
            return "negative frame count";

        const int64_t channelBytes = static_cast<int64_t> (s.frames) * s.bytesPerSample();
        const int64_t totalBytes = channelBytes * (s.isStereo() ? 2 : 1);

        if (totalBytes > 0 && (s.dataOffset < 0 || s.dataOffset > fileSize || totalBytes > fileSize - s.dataOffset))
            return "sample frames outside the file";

        if (totalBytes > frameBytesLeft)
            return "sample frames of all records exceed what the file can share";

        frameBytesLeft -= totalBytes;

        if (s.loopLength > 0 && (s.loopEnd > s.frames || s.loopLength > s.loopEnd))
            return "loop outside the sample";

        const bool pedal = s.triggerType == WLF_Player::triggerPedalDown || s.triggerType == WLF_Player::triggerPedalUp;

        if (pedal ? (s.rootKey < 0 || s.rootKey >= WLF_Player::numKeys) : std::abs (static_cast<int64_t> (s.rootKey)) > kMaxRootKey)
            return "root key out of range";

        if (s.roundRobinGroup >= WLF_Player::numRoundRobinGroups)
            return "round-robin group out of range";

        if (! isFinite (s.fineTune) || ! isFinite (s.levelDb) || ! isFinite (s.pan))
            return "sample field not a number";

        return nullptr;
    }

    //==============================================================================
    WLF_LoadResult decodeInstrument (const WLF_FileImage& fileBytes, int32_t instrumentId, WLF::DecodedInstrument& out)
    {
        WLF_LoadResult result;
        const ByteReader file (fileBytes);
        const int64_t fileSize = file.getSize();
        uint8_t signature[WLF::signatureBytes] {};

        if (! file.read (0, signature, WLF::signatureBytes) || ! WLF::hasValidSignature (signature))
        {
            result.error = "not an instrument data file";
            return result;
        }

        const int zoneRecordBytes = WLF::zoneRecordSizeForSignature (signature);
        std::vector<uint8_t> bytes (WLF::headerBytes);

        if (! file.read (0, bytes.data(), WLF::headerBytes))
        {
            result.error = "instrument header truncated";
            return result;
        }

        out.header.readRecord (bytes.data());

        if (instrumentId > 0 && out.header.getInt (WLF::HeaderWord::instrumentId) != instrumentId)
        {
            result.error = "data file belongs to another instrument";
            return result;
        }

        const int64_t zoneCount = out.header.getInt (WLF::HeaderWord::zoneCount);
        const int64_t sampleCount = out.header.getInt (WLF::HeaderWord::sampleCount);

        if (zoneCount < 0 || sampleCount < 0)
        {
            result.error = "negative record count";
            return result;
        }

        if (zoneCount > kMaxZones)
        {
            result.error = "too many zones";
            return result;
        }

        const int64_t zoneBytes = zoneCount * zoneRecordBytes;
        const int64_t sampleBytes = sampleCount * WLF::sampleRecordBytes;

        if (zoneBytes + sampleBytes > fileSize - WLF::headerBytes)
        {
            result.error = "record counts exceed the file";
            return result;
        }

        if (const char* problem = checkHeader (out.header))
        {
            result.error = problem;
            return result;
        }

        limitHeader (out.header);

        // Zones.
        bytes.assign (static_cast<size_t> (zoneBytes), 0);

        if (! file.read (WLF::headerBytes, bytes.data(), zoneBytes))
        {
            result.error = "zone records truncated";
            return result;
        }

        out.zones.assign (static_cast<size_t> (zoneCount), WLF::KeyZoneStruct {});

        for (size_t i = 0; i < out.zones.size(); ++i)
        {
            auto& zone = out.zones[i];
            zone.readRecord (bytes.data() + i * static_cast<size_t> (zoneRecordBytes), zoneRecordBytes);

            if (const char* problem = checkZone (zone))
            {
                result.error = problem;
                return result;
            }

            limitZone (zone);
            // The name is read within its field whether or not the file ended it with a zero.
            zone.finishLoadedName();
        }

        // Sample records.
        bytes.assign (static_cast<size_t> (sampleBytes), 0);

        if (! file.read (WLF::headerBytes + zoneBytes, bytes.data(), sampleBytes))
        {
            result.error = "sample records truncated";
            return result;
        }

        out.samples.assign (static_cast<size_t> (sampleCount), WLF::SingleSampleStruct {});
        int64_t frameBytesLeft = fileSize + std::min (fileSize * (kMaxSharedFrameFactor - 1), kMaxSharedFrameBytes);

        for (size_t i = 0; i < out.samples.size(); ++i)
        {
            out.samples[i].readRecord (bytes.data() + i * WLF::sampleRecordBytes);

            if (const char* problem = checkSample (out.samples[i], fileSize, frameBytesLeft))
            {
                result.error = problem;
                return result;
            }
        }

        // Frames: every sample wholly in memory, each channel read in one go and unmasked from its start, all of
        // them in one block and their staging buffers in another.
        const bool masked = out.header.getInt (WLF::HeaderWord::masked) > 0;
        std::size_t frameRoom = 0;
        std::size_t stagingRoom = 0;

        for (const auto& record : out.samples)
        {
            frameRoom += WLF::StereoSampleStruct::frameRoomFor (record.frames, record.isStereo());
            stagingRoom += WLF::StereoSampleStruct::stagingRoomFor (record.frames);
        }

        out.frameArena = std::make_unique<WLF::FrameArena> (frameRoom, true);
        out.stagingArena = std::make_unique<WLF::FrameArena> (stagingRoom, false);
        out.frames.reserve (out.samples.size());

        for (size_t i = 0; i < out.samples.size(); ++i)
        {
            auto& record = out.samples[i];
            const int64_t id = WLF::takeUniqueSampleId();

            record.wholeInMemory = 1;

            WLF::StereoSampleStruct loaded;
            loaded.prepare (record.frames, record.isStereo(), out.frameArena.get(), out.stagingArena.get());
            loaded.uniqueId = id;

            const int64_t channelBytes = static_cast<int64_t> (record.frames) * record.bytesPerSample();
            bytes.resize (static_cast<size_t> (channelBytes));

            for (int channel = 0; channel < (record.isStereo() ? 2 : 1); ++channel)
            {
                if (! file.read (record.dataOffset + channel * channelBytes, bytes.data(), channelBytes))
                {
                    result.error = "sample frames truncated";
                    return result;
                }

                auto& destination = channel == 0 ? loaded.leftFrames : loaded.rightFrames;
                WLF::decodeChannel (bytes.data(), record.frames, record.isSixteenBit(), masked, destination.data());
            }

            record.stereoIndex = static_cast<int32_t> (i);
            record.uniqueId = id;
            out.frames.push_back (std::move (loaded));
        }

        result.ok = true;
        return result;
    }
}

//==============================================================================
bool WLF_FileImage::Read (const std::string& path, std::string& error)
{
    block.reset();
    bytes = 0;

    std::ifstream stream (path, std::ios::binary);
    if (stream.is_open())
        stream.seekg (0, std::ios::end);

    const auto end = stream.is_open() ? static_cast<int64_t> (stream.tellg()) : int64_t (-1);

    if (end < 0)
    {
        error = "cannot open " + path;
        return false;
    }

    if (end > kMaxFileBytes)
    {
        error = "file too large for an instrument";
        return false;
    }

    auto image = std::make_unique<WLF::FrameArena> (static_cast<size_t> (end), true);
    stream.seekg (0, std::ios::beg);
    stream.read (reinterpret_cast<char*> (image->data()), static_cast<std::streamsize> (end));

    if (stream.gcount() != static_cast<std::streamsize> (end))
    {
        error = "cannot read " + path;
        return false;
    }

    block = std::move (image);
    bytes = static_cast<size_t> (end);
    return true;
}

WLF_LoadResult WLF_InstrumentLoader::Decode (const WLF_FileImage& file, int32_t instrumentId, WLF::DecodedInstrument& out)
{
    return decodeInstrument (file, instrumentId, out);
}

WLF_LoadResult WLF_InstrumentLoader::Load (WLF_Player& player, const std::string& path, const FinishFunction& finish)
{
    if (player.isRenderingOnThisThread())
        return { false, "a data file cannot be loaded on the thread that renders it" };

    std::lock_guard<std::mutex> lock (player.tableMutex);
    auto tables = player.BeginTableChange();

    // Read (or found among the copies this process holds) while the old instrument still plays.
    auto acquired = WLF_SharedInstruments::Acquire (path, player.instrumentId);

    WLF_LoadResult result;
    result.ok = acquired.instrument != nullptr;
    result.error = acquired.error;

    bool masked = false;

    if (result.ok)
    {
        const WLF::DecodedInstrument& decoded = *acquired.instrument;
        tables->ok = true;
        tables->header = decoded.header;
        tables->zones = decoded.zones;
        tables->loadedZones = decoded.zones;
        tables->samples = decoded.samples;
        tables->instrument = std::move (acquired.instrument);
        tables->dataFilePath = path;
        masked = decoded.header.getInt (WLF::HeaderWord::masked) > 0;
    }

    tables->finish = finish;

    // What each voice says of the data file; the render never reads it.
    for (auto& voice : player.voices)
    {
        voice->dataFilePath = result.ok ? path : std::string();
        voice->masked = masked;
        voice->loadMode = player.loadMode;
    }

    player.HandOverTables (std::move (tables));
    return result;
}
