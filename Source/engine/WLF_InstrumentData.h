#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// The records of an instrument data file, as the engine keeps them in memory. The header, zone and sample
// records have the exact byte layout of the file (checked below), so a record position in the file and a field
// offset here are the same number; values are decoded from little-endian bytes field by field.
namespace WLF
{
    /** Size of the instrument header at the start of every data file. */
    inline constexpr int headerBytes = 1120;

    /** Number of 32-bit words in the instrument header. */
    inline constexpr int headerWordCount = headerBytes / 4;

    /** Size of a zone record in a file whose signature is exactly "WLF" and a zero byte. */
    inline constexpr int compactZoneRecordBytes = 432;

    /** Size of a zone record in every other file, and of every zone in memory. */
    inline constexpr int fullZoneRecordBytes = 16384;

    /** Size of one sample record. */
    inline constexpr int sampleRecordBytes = 624;

    /** Number of signature bytes at the start of the file. */
    inline constexpr int signatureBytes = 8;

    /** Offset of the first user-parameter entry in the header, and the size of one entry. */
    inline constexpr int userParameterOffset = 536;
    inline constexpr int userParameterBytes = 40;
    inline constexpr int userParameterCount = 8;

    /** Word numbers of the instrument header that the engine reads. */
    namespace HeaderWord
    {
        enum : int
        {
            masked = 2,                 // i32: sample frames masked when > 0
            instrumentId = 3,           // i32: must match the player's identifier when that is > 0
            resonanceMode = 107,        // i32
            levelDb = 108,              // f32: kept as a gain, applied nowhere
            voiceMode = 109,            // i32
            damperMode = 110,           // i32
            portamentoTime = 111,       // f32, seconds
            bendUpRange = 113,          // i32, semitones
            bendDownRange = 114,        // i32, semitones
            modWheelScale = 115,        // f32
            expressionScale = 116,      // f32
            pressureScale = 117,        // f32
            lfo1Waveform = 118,         // i32
            lfo1Rate = 119,             // f32, Hz
            lfo1Amount = 120,           // f32
            lfo2Waveform = 121,         // i32
            lfo2Rate = 122,             // f32, Hz
            lfo2Amount = 123,           // f32
            firstModSource = 124,       // i32 x 10, paired with the amounts below
            sampleCount = 214,          // i32
            zoneCount = 215,            // i32
            firstModAmount = 216,       // f32 x 10
            layerAllZones = 226,        // i32
            resonanceLevel = 227        // f32
        };
    }

    /** The 1120-byte instrument header, kept as 280 words exactly as stored. */
    struct HeaderStruct
    {
        std::int32_t words[headerWordCount] {};

        /** Decodes all 280 words from the first 1120 bytes of a data file. */
        void readRecord (const std::uint8_t* bytes) noexcept;

        /** Decodes the first byteCount bytes (whole words only); the words beyond keep their values. */
        void readRecord (const std::uint8_t* bytes, int byteCount) noexcept;

        /** The signed integer stored in word. */
        std::int32_t getInt (int word) const noexcept { return words[word]; }

        /** The single-precision value stored in word. */
        float getFloat (int word) const noexcept;

        /** Stores a single-precision value in word. */
        void setFloat (int word, float value) noexcept;

        /** The eight signature bytes as they were stored in the file. */
        void getSignature (std::uint8_t (&signature)[signatureBytes]) const noexcept;
    };

    static_assert (sizeof (HeaderStruct) == headerBytes);

    /** True when the first eight bytes of a file, read as text up to the first zero byte, contain "WLF". */
    bool hasValidSignature (const std::uint8_t* firstBytes) noexcept;

    /** Zone record size (432 or 16384) that a file with these first eight bytes uses. */
    int zoneRecordSizeForSignature (const std::uint8_t* firstBytes) noexcept;

    /** One key/velocity zone. Every zone is 16384 bytes in memory, whatever record size the file used.
        A default-constructed zone holds the values the loader gives each new zone before its record is read. */
    struct KeyZoneStruct
    {
        std::int32_t unread0[16] {};            // words 0..15
        std::int32_t keyLow = 0;                // 64
        std::int32_t keyHigh = 0;               // 68
        std::int32_t KeyTranspose = 0;          // 72
        std::int32_t velocityLow = 0;           // 76
        std::int32_t velocityHigh = 0;          // 80
        std::int32_t AmpEnvType = 0;            // 84
        float AmpEnvA = 0.0f;                   // 88
        float AmpEnvH = 0.0f;                   // 92
        float AmpEnvD = 0.0f;                   // 96
        float AmpEnvS = 0.0f;                   // 100
        float AmpEnvR = 0.0f;                   // 104
        float AmpLevel = 0.0f;                  // 108
        float AmpVelocity = 0.0f;               // 112
        std::int32_t FiltEnvType = 0;           // 116
        float FiltEnvA = 0.0f;                  // 120
        float FiltEnvH = 0.0f;                  // 124
        float FiltEnvD = 0.0f;                  // 128
        float FiltEnvS = 0.0f;                  // 132
        float FiltEnvR = 0.0f;                  // 136
        std::int32_t FilterType = 0;            // 140
        float FiltCutoff = 0.0f;                // 144
        float FiltReso = 0.0f;                  // 148
        float FiltEnvAmt = 0.0f;                // 152
        float FiltKeyScale = 0.0f;              // 156
        float FiltVelocity = 0.0f;              // 160
        float CoarseTune = 0.0f;                // 164
        float KeyTrack = 0.0f;                  // 168
        float Pan = 0.0f;                       // 172
        std::int32_t flags = 0;                 // 176
        float PitchEnvAmt = 0.0f;               // 180
        float VelocityCurve = 0.0f;             // 184
        std::int32_t outputBus = 0;             // 188
        float pitchModDepth = 1.0f;             // 192
        float ampModDepth = 1.0f;               // 196
        float cutoffModDepth = 1.0f;            // 200
        std::int32_t zoneKind = 0;              // 204
        std::int32_t osc1Waveform = 0;          // 208
        std::int32_t osc2Waveform = 0;          // 212
        std::int32_t osc2Coarse = 0;            // 216
        float osc2Fine = 0.0f;                  // 220
        float osc2PulseWidth = 0.5f;            // 224
        float oscBalance = 0.5f;                // 228
        float osc1PwmDepth = 0.0f;              // 232
        std::int32_t oscSync = 0;               // 236
        std::int32_t pitchEnvToOsc2 = 0;        // 240
        std::int32_t oscPhaseReset = 0;         // 244
        float levelKeyScale = 0.0f;             // 248
        std::int32_t unread63[45] {};           // words 63..107
        std::int32_t stringsOn = 0;             // 432: first field beyond a compact record
        float string1Coarse = 0.0f;             // 436
        float string1Fine = 0.0f;               // 440
        float string1Feedback = 0.0f;           // 444
        float string1Stiffness = 0.0f;          // 448
        float string1Damping = 0.0f;            // 452
        float string2Coarse = 0.0f;             // 456
        float string2Fine = 0.0f;               // 460
        float string2Feedback = 0.0f;           // 464
        float string2Stiffness = 0.0f;          // 468
        float string2Damping = 0.0f;            // 472
        float stringBalance = 0.5f;             // 476
        float stringPitchModDepth = 0.0f;       // 480
        float exciterPulseLength = 0.5f;        // 484
        std::int32_t exciterPulseMode = 0;      // 488
        float exciterCutoff = 0.0f;             // 492
        float stringHighPass = 0.0f;            // 496
        float exciterPulseVelocity = 0.0f;      // 500
        float exciterCutoffVelocity = 0.0f;     // 504
        float exciterToStrings = 1.0f;          // 508
        std::int32_t shapeExciter = 0;          // 512
        float stringLevel = 1.0f;               // 516
        float exciterOutLevel = 0.0f;           // 520
        float directLevel = 0.0f;               // 524
        std::int32_t unread132[1850] {};        // words 132..1981
        std::int32_t shaperOn = 0;              // 7928
        char name[256] {};                      // 7932: zero-terminated text
        float shaperTable[512] {};              // 8188
        float shaperOffset = 0.0f;              // 10236
        std::int32_t shaperPlacement = 0;       // 10240
        std::int32_t unread2561[1535] {};       // words 2561..4095

        /** Bit of `flags` that marks a name stored scrambled. */
        static constexpr std::int32_t scrambledNameFlag = 2;

        /** Decodes a zone record of recordBytes (432 or 16384) into the start of this zone; the rest keeps
            its values. The name is copied byte for byte, every other word is decoded as a 32-bit value. */
        void readRecord (const std::uint8_t* bytes, int recordBytes) noexcept;

        /** Restores a name stored scrambled (when `flags` says so and the name is not empty), then clears
            `flags`, which every loaded zone has at 0. */
        void finishLoadedName() noexcept;

        /** The zone name as text (never reads past the name field). */
        std::string getName() const;
    };

    static_assert (sizeof (KeyZoneStruct) == fullZoneRecordBytes);

    /** One sample record, 624 bytes as stored. Bytes the engine does not read are kept unchanged. */
    struct SingleSampleStruct
    {
        std::uint8_t unread0[260] {};
        std::uint8_t wholeInMemory = 0;         // 260: set by the loader
        std::uint8_t unread261[3] {};
        std::int64_t dataOffset = 0;            // 264: file offset of the left channel's first frame byte
        std::int32_t stereoIndex = 0;           // 272: set by the loader
        std::uint8_t unread276[4] {};
        std::int64_t uniqueId = 0;              // 280: set by the loader
        float sampleRate = 0.0f;                // 288
        std::uint8_t unread292[4] {};
        std::int32_t channels = 0;              // 296: 2 = stereo, else mono
        std::int32_t frames = 0;                // 300: frames per channel
        std::int32_t loopStart = 0;             // 304
        std::int32_t loopEnd = 0;               // 308
        std::int32_t loopLength = 0;            // 312
        std::int32_t rootKey = 0;               // 316
        std::int32_t keyLow = 0;                // 320
        std::int32_t keyHigh = 0;               // 324
        std::int32_t velocityLow = 0;           // 328
        std::int32_t velocityHigh = 0;          // 332
        std::int32_t triggerType = 0;           // 336: 0 attack, 1 release, 2 pedal down, 3 pedal up
        std::int32_t exclusiveGroup = 0;        // 340
        std::int32_t boundZone = 0;             // 344
        std::int32_t roundRobinGroup = 0;       // 348
        float fineTune = 0.0f;                  // 352
        float levelDb = 0.0f;                   // 356
        float pan = 0.0f;                       // 360
        std::int32_t format = 0;                // 364: 0 float frames, any other value 16-bit frames
        std::uint8_t unread368[256] {};

        /** Decodes one 624-byte record. */
        void readRecord (const std::uint8_t* bytes) noexcept;

        /** True when the frames are stored as 16-bit integers. */
        bool isSixteenBit() const noexcept { return format != 0; }

        /** Bytes per stored frame of one channel: 2 or 4. */
        int bytesPerSample() const noexcept { return isSixteenBit() ? 2 : 4; }

        /** True for a stereo sample. */
        bool isStereo() const noexcept { return channels == 2; }
    };

    static_assert (sizeof (SingleSampleStruct) == sampleRecordBytes);

    /** One block of zeroed memory, taken from the system in one piece and handed out front to back. The frames of
        a decoded instrument live in one: a load then takes a few large pages instead of a page fault for every
        4 KB it writes, which on a virtual machine costs more than all the decoding. A block that will be written
        is backed by large pages where the system offers them; any other costs no memory until it is written.
        Freed as a whole. */
    class FrameArena
    {
    public:
        /** Reserves `bytes` of zeroed memory. Failure throws std::bad_alloc, as an allocator does. */
        FrameArena (std::size_t bytes, bool willBeWritten);
        ~FrameArena();

        /** The whole block. */
        std::uint8_t* data() const noexcept { return start; }

        /** The next `bytes` of the block, 64-byte aligned; null when the rest is too small, and always under
            the address checker, which watches the bounds of heap blocks only (the fuzzers rely on it). */
        void* take (std::size_t bytes) noexcept;

        /** True when `block` lies in this arena. */
        bool holds (const void* block) const noexcept;

        /** Room that take uses for `bytes`: what an arena needs for a list of buffers is the sum of these. */
        static std::size_t roomFor (std::size_t bytes) noexcept;

        FrameArena (const FrameArena&) = delete;
        FrameArena& operator= (const FrameArena&) = delete;

    private:
        // The address-checked build takes a heap block instead of a mapping and hands nothing out of it.
        void* mapping = nullptr;
        [[maybe_unused]] std::size_t mappedBytes = 0;
        std::uint8_t* start = nullptr;
        std::size_t capacity = 0;
        [[maybe_unused]] std::size_t used = 0;
    };

    /** Zeroed memory taken from the system for a buffer that no arena holds; never null (std::bad_alloc). */
    void* allocateZeroedFrames (std::size_t bytes);

    /** An allocator of zeroed memory for vectors of numbers: from an arena when it has one and the arena has
        room, else from the heap. Elements that a vector adds without a value are left as they are, that is
        zero in a new vector: the loader writes every frame itself, so clearing them first would only double
        its work. A copy of a vector does not share the arena, which may go before it. */
    template <typename T>
    struct FrameAllocator
    {
        static_assert (std::is_arithmetic_v<T>, "zero bytes must be a valid value");

        using value_type = T;
        using propagate_on_container_copy_assignment = std::false_type;
        using propagate_on_container_move_assignment = std::true_type;
        using propagate_on_container_swap = std::true_type;

        template <typename U>
        struct rebind
        {
            using other = FrameAllocator<U>;
        };

        FrameAllocator() noexcept = default;
        explicit FrameAllocator (FrameArena* source) noexcept : arena (source) {}

        template <typename U>
        FrameAllocator (const FrameAllocator<U>& other) noexcept : arena (other.arena) {}

        FrameAllocator select_on_container_copy_construction() const noexcept { return {}; }

        T* allocate (std::size_t n)
        {
            if (arena != nullptr)
                if (void* block = arena->take (n * sizeof (T)))
                    return static_cast<T*> (block);

            return static_cast<T*> (allocateZeroedFrames (n * sizeof (T)));
        }

        void deallocate (T* block, std::size_t) noexcept
        {
            if (arena == nullptr || ! arena->holds (block))
                std::free (block);
        }

        template <typename U>
        void construct (U*) noexcept {}

        template <typename U, typename... Args>
        void construct (U* place, Args&&... args) { ::new (static_cast<void*> (place)) U (std::forward<Args> (args)...); }

        template <typename U>
        bool operator== (const FrameAllocator<U>& other) const noexcept { return arena == other.arena; }
        template <typename U>
        bool operator!= (const FrameAllocator<U>& other) const noexcept { return arena != other.arena; }

        FrameArena* arena = nullptr;
    };

    /** Decoded frames of one channel. A vector made with a size is all zero; one resized within the capacity
        it had before is not (elements added without a value keep what was there). */
    using FrameVector = std::vector<float, FrameAllocator<float>>;

    /** The frames of one sample as held in memory, one per sample record. */
    struct StereoSampleStruct
    {
        std::int32_t framesHeld = 0;            // frames loaded per channel
        FrameVector leftFrames;                 // framesHeld + 1 entries, the last one a zero guard
        FrameVector rightFrames;                // as leftFrames for stereo samples, empty for mono
        std::vector<std::int16_t, FrameAllocator<std::int16_t>> staging16;    // framesHeld + 1 zeros
        std::vector<float> loopLeft;            // empty when every sample is held whole
        std::vector<float> loopRight;
        std::int64_t uniqueId = 0;

        /** Sizes every buffer for framesHeld frames (plus the guard entry) in new storage, all zero: the frames
            from `frameArena` and the staging buffer from `stagingArena` where given and while they have room. */
        void prepare (int framesToHold, bool stereo, FrameArena* frameArena = nullptr, FrameArena* stagingArena = nullptr);

        /** Arena room that prepare takes for a sample: frames (left and right) and staging buffer. */
        static std::size_t frameRoomFor (int framesToHold, bool stereo) noexcept;
        static std::size_t stagingRoomFor (int framesToHold) noexcept;
    };

    /** Process-wide count of sample records loaded so far; two instances may load at the same time. */
    inline std::atomic<std::int64_t> UniqueSampleID { 0 };

    /** Takes the next unique sample id (the first one ever taken is 1). */
    std::int64_t takeUniqueSampleId() noexcept;

    /** XORs count frame bytes with the sample mask; firstByte is the position of bytes[0] counted from the
        channel's first frame byte, so a read starting at frame f passes f x bytes per sample. */
    void unmaskSampleBytes (std::uint8_t* bytes, std::size_t count, std::int64_t firstByte) noexcept;

    /** Turns one channel's stored bytes into float frames: 32-bit floats as they are, 16-bit integers divided
        by 32767. When masked, the bytes are first unmasked in place from mask position 0 (a channel read
        always starts at its first frame). */
    void decodeChannel (std::uint8_t* bytes, int frames, bool sixteenBit, bool masked, float* destination) noexcept;

    /** Descrambles a zone name in place: each byte up to the zero byte becomes ((b ^ key1) - key2) mod 256,
        then the bytes are reversed. capacity bounds the search for the zero byte. */
    void descrambleName (char* name, int capacity) noexcept;
}
