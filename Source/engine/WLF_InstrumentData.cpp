/*
 * Decodes the records of an instrument data file into structs whose byte layout matches the file,
 * and provides zeroed memory for the decoded sample frames. Header words and zone words are
 * decoded as 32-bit little-endian values at the same offsets they have in the file. A zone's
 * record is compact or full depending on the file's signature, and finishLoadedName must run after
 * readRecord so the name is descrambled once and the flags are cleared. Sample records are read
 * field by field. FrameArena maps one large block and hands out 64-byte-aligned pieces to
 * FrameAllocator through StereoSampleStruct::prepare, with heap memory as the fallback;
 * decodeChannel then unmasks stored bytes and turns them into floats.
 */
#include "WLF_InstrumentData.h"

#include "WLF_DataKeys.h"
#include "WLF_LittleEndian.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <type_traits>

#if defined(__SANITIZE_ADDRESS__)
 // Set when building with the address sanitizer, detected through GCC's macro or Clang's
 // __has_feature; it switches FrameArena to plain heap blocks.
 #define WLF_ADDRESS_CHECKED 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define WLF_ADDRESS_CHECKED 1
 #endif
#endif

namespace WLF
{
    // The records are filled by decoding into their object bytes, so their layout must be the file's.
    static_assert (std::is_standard_layout_v<KeyZoneStruct> && std::is_trivially_copyable_v<KeyZoneStruct>);
    static_assert (std::is_standard_layout_v<SingleSampleStruct> && std::is_trivially_copyable_v<SingleSampleStruct>);
    static_assert (std::is_trivially_copyable_v<HeaderStruct>);

    // Each offset is pinned, so a field that moves or changes size stops the build instead of
    // silently reading the wrong file bytes.
    static_assert (offsetof (KeyZoneStruct, keyLow) == 64);
    static_assert (offsetof (KeyZoneStruct, keyHigh) == 68);
    static_assert (offsetof (KeyZoneStruct, KeyTranspose) == 72);
    static_assert (offsetof (KeyZoneStruct, velocityLow) == 76);
    static_assert (offsetof (KeyZoneStruct, velocityHigh) == 80);
    static_assert (offsetof (KeyZoneStruct, AmpEnvType) == 84);
    static_assert (offsetof (KeyZoneStruct, AmpEnvA) == 88);
    static_assert (offsetof (KeyZoneStruct, AmpEnvR) == 104);
    static_assert (offsetof (KeyZoneStruct, AmpLevel) == 108);
    static_assert (offsetof (KeyZoneStruct, AmpVelocity) == 112);
    static_assert (offsetof (KeyZoneStruct, FiltEnvType) == 116);
    static_assert (offsetof (KeyZoneStruct, FiltEnvA) == 120);
    static_assert (offsetof (KeyZoneStruct, FiltEnvR) == 136);
    static_assert (offsetof (KeyZoneStruct, FilterType) == 140);
    static_assert (offsetof (KeyZoneStruct, FiltCutoff) == 144);
    static_assert (offsetof (KeyZoneStruct, FiltVelocity) == 160);
    static_assert (offsetof (KeyZoneStruct, CoarseTune) == 164);
    static_assert (offsetof (KeyZoneStruct, KeyTrack) == 168);
    static_assert (offsetof (KeyZoneStruct, Pan) == 172);
    static_assert (offsetof (KeyZoneStruct, flags) == 176);
    static_assert (offsetof (KeyZoneStruct, PitchEnvAmt) == 180);
    static_assert (offsetof (KeyZoneStruct, VelocityCurve) == 184);
    static_assert (offsetof (KeyZoneStruct, outputBus) == 188);
    static_assert (offsetof (KeyZoneStruct, pitchModDepth) == 192);
    static_assert (offsetof (KeyZoneStruct, cutoffModDepth) == 200);
    static_assert (offsetof (KeyZoneStruct, zoneKind) == 204);
    static_assert (offsetof (KeyZoneStruct, osc1Waveform) == 208);
    static_assert (offsetof (KeyZoneStruct, osc2Fine) == 220);
    static_assert (offsetof (KeyZoneStruct, oscBalance) == 228);
    static_assert (offsetof (KeyZoneStruct, oscPhaseReset) == 244);
    static_assert (offsetof (KeyZoneStruct, levelKeyScale) == 248);
    // A compact record ends exactly where the string section starts, so stringsOn and every field
    // after it keep their defaults when a compact zone is loaded.
    static_assert (offsetof (KeyZoneStruct, stringsOn) == compactZoneRecordBytes);
    static_assert (offsetof (KeyZoneStruct, string1Coarse) == 436);
    static_assert (offsetof (KeyZoneStruct, string1Damping) == 452);
    static_assert (offsetof (KeyZoneStruct, string2Coarse) == 456);
    static_assert (offsetof (KeyZoneStruct, string2Damping) == 472);
    static_assert (offsetof (KeyZoneStruct, stringBalance) == 476);
    static_assert (offsetof (KeyZoneStruct, exciterPulseMode) == 488);
    static_assert (offsetof (KeyZoneStruct, exciterToStrings) == 508);
    static_assert (offsetof (KeyZoneStruct, shapeExciter) == 512);
    static_assert (offsetof (KeyZoneStruct, directLevel) == 524);
    // The padding before this is 1850 words, 132 through 1981, so shaperOn sits at 1982 × 4 =
    // 7928.
    static_assert (offsetof (KeyZoneStruct, shaperOn) == 7928);
    static_assert (offsetof (KeyZoneStruct, name) == 7932);
    static_assert (offsetof (KeyZoneStruct, shaperTable) == 8188);
    static_assert (offsetof (KeyZoneStruct, shaperOffset) == 10236);
    static_assert (offsetof (KeyZoneStruct, shaperPlacement) == 10240);

    static_assert (offsetof (SingleSampleStruct, wholeInMemory) == 260);
    static_assert (offsetof (SingleSampleStruct, dataOffset) == 264);
    static_assert (offsetof (SingleSampleStruct, stereoIndex) == 272);
    static_assert (offsetof (SingleSampleStruct, uniqueId) == 280);
    static_assert (offsetof (SingleSampleStruct, sampleRate) == 288);
    static_assert (offsetof (SingleSampleStruct, channels) == 296);
    static_assert (offsetof (SingleSampleStruct, frames) == 300);
    static_assert (offsetof (SingleSampleStruct, loopStart) == 304);
    static_assert (offsetof (SingleSampleStruct, loopEnd) == 308);
    static_assert (offsetof (SingleSampleStruct, loopLength) == 312);
    static_assert (offsetof (SingleSampleStruct, rootKey) == 316);
    static_assert (offsetof (SingleSampleStruct, keyLow) == 320);
    static_assert (offsetof (SingleSampleStruct, velocityHigh) == 332);
    static_assert (offsetof (SingleSampleStruct, triggerType) == 336);
    static_assert (offsetof (SingleSampleStruct, exclusiveGroup) == 340);
    static_assert (offsetof (SingleSampleStruct, boundZone) == 344);
    static_assert (offsetof (SingleSampleStruct, roundRobinGroup) == 348);
    static_assert (offsetof (SingleSampleStruct, fineTune) == 352);
    static_assert (offsetof (SingleSampleStruct, levelDb) == 356);
    static_assert (offsetof (SingleSampleStruct, pan) == 360);
    static_assert (offsetof (SingleSampleStruct, format) == 364);

    namespace
    {
        // The name is 256 bytes at 7932; it is copied as-is rather than decoded as words, so its
        // byte order is kept whatever the host's byte order.
        constexpr int nameBytes = static_cast<int> (sizeof (KeyZoneStruct::name));
        constexpr int nameOffset = static_cast<int> (offsetof (KeyZoneStruct, name));

        // Decodes 32-bit little-endian words into an object's bytes at the same offsets.
        void decodeWords (void* object, const std::uint8_t* bytes, int firstByte, int endByte) noexcept
        {
            // Only whole words are decoded: with firstByte 0 and endByte 10, words at 0 and 4 are
            // written and bytes 8..9 of the object are left unchanged; endByte must not exceed the
            // object's size.
            auto* target = static_cast<unsigned char*> (object);

            for (int offset = firstByte; offset + 4 <= endByte; offset += 4)
            {
                const auto word = LittleEndian::read<std::uint32_t> (bytes + offset);
                std::memcpy (target + offset, &word, sizeof (word));
            }
        }

        template <typename T>
        void readField (T& field, const std::uint8_t* record, std::size_t offset) noexcept
        {
            // Reads sizeof(T) little-endian bytes at offset, so 1-, 4- and 8-byte fields each take
            // their own width.
            field = LittleEndian::read<T> (record + offset);
        }

        template <std::size_t N>
        void copyBytes (std::uint8_t (&field)[N], const std::uint8_t* record, std::size_t offset) noexcept
        {
            std::memcpy (field, record + offset, N);
        }
    }

    //==============================================================================
    void HeaderStruct::readRecord (const std::uint8_t* bytes) noexcept
    {
        readRecord (bytes, headerBytes);
    }

    void HeaderStruct::readRecord (const std::uint8_t* bytes, int byteCount) noexcept
    {
        // The clamp keeps the words array from being overrun: a negative count decodes nothing, a
        // count above 1120 stops at 1120, and a count of 10 decodes words 0 and 1 only.
        decodeWords (words, bytes, 0, std::clamp (byteCount, 0, headerBytes));
    }

    float HeaderStruct::getFloat (int word) const noexcept
    {
        float value;
        // Copies the stored bits rather than converting the integer value, so a float word reads
        // back exactly as written.
        std::memcpy (&value, &words[word], sizeof (value));
        return value;
    }

    void HeaderStruct::setFloat (int word, float value) noexcept
    {
        std::memcpy (&words[word], &value, sizeof (value));
    }

    void HeaderStruct::getSignature (std::uint8_t (&signature)[signatureBytes]) const noexcept
    {
        // Writing the first two words back as little-endian restores the file's byte order for the
        // signature on any host.
        LittleEndian::write (signature, words[0]);
        LittleEndian::write (signature + 4, words[1]);
    }

    bool hasValidSignature (const std::uint8_t* firstBytes) noexcept
    {
        int length = 0;

        // The signature is treated as text that ends at the first zero byte within eight bytes, so
        // "WL", a zero byte, then "F" does not match.
        while (length < signatureBytes && firstBytes[length] != 0)
            ++length;

        // "WLF" may start anywhere in that text; for example, "xWLF" followed by a zero gives
        // length 4 and matches at start 1.
        for (int start = 0; start + 3 <= length; ++start)
            if (firstBytes[start] == 'W' && firstBytes[start + 1] == 'L' && firstBytes[start + 2] == 'F')
                return true;

        return false;
    }

    int zoneRecordSizeForSignature (const std::uint8_t* firstBytes) noexcept
    {
        // Only "WLF" followed by a zero byte selects 432-byte zones; a signature such as "WLF2"
        // gets 16384-byte zones.
        const bool compact = firstBytes[0] == 'W' && firstBytes[1] == 'L' && firstBytes[2] == 'F' && firstBytes[3] == 0;
        return compact ? compactZoneRecordBytes : fullZoneRecordBytes;
    }

    //==============================================================================
    void KeyZoneStruct::readRecord (const std::uint8_t* bytes, int recordBytes) noexcept
    {
        // With 432, end is below nameOffset, so bytes 0..431 are word-decoded and the name branch
        // is skipped; with 16384, words 0..7931 are decoded, 256 name bytes copied, then
        // 8188..16383 decoded.
        const int end = std::clamp (recordBytes, 0, fullZoneRecordBytes);

        decodeWords (this, bytes, 0, std::min (end, nameOffset));

        if (end > nameOffset)
        {
            // The min copies only part of the name when the clamped end falls inside the name
            // field.
            std::memcpy (name, bytes + nameOffset, static_cast<std::size_t> (std::min (end - nameOffset, nameBytes)));
            decodeWords (this, bytes, nameOffset + nameBytes, end);
        }
    }

    void KeyZoneStruct::finishLoadedName() noexcept
    {
        // Scrambling is marked by bit 2 of flags; because flags is then cleared, a second call
        // leaves the name alone instead of descrambling it twice.
        if ((flags & scrambledNameFlag) != 0 && name[0] != 0)
            descrambleName (name, nameBytes);

        flags = 0;
    }

    std::string KeyZoneStruct::getName() const
    {
        // The search is bounded by the field, so a name with no zero byte yields all 256
        // characters.
        const auto* end = std::find (name, name + nameBytes, '\0');
        return std::string (name, end);
    }

    //==============================================================================
    void SingleSampleStruct::readRecord (const std::uint8_t* bytes) noexcept
    {
        // Unlike zones, sample fields have mixed widths (one byte, four bytes, eight bytes), so
        // each is read at its own offset; the unread ranges are copied raw so the whole 624 bytes
        // are kept.
        copyBytes (unread0, bytes, 0);
        readField (wholeInMemory, bytes, offsetof (SingleSampleStruct, wholeInMemory));
        copyBytes (unread261, bytes, offsetof (SingleSampleStruct, unread261));
        readField (dataOffset, bytes, offsetof (SingleSampleStruct, dataOffset));
        readField (stereoIndex, bytes, offsetof (SingleSampleStruct, stereoIndex));
        copyBytes (unread276, bytes, offsetof (SingleSampleStruct, unread276));
        readField (uniqueId, bytes, offsetof (SingleSampleStruct, uniqueId));
        readField (sampleRate, bytes, offsetof (SingleSampleStruct, sampleRate));
        copyBytes (unread292, bytes, offsetof (SingleSampleStruct, unread292));
        readField (channels, bytes, offsetof (SingleSampleStruct, channels));
        readField (frames, bytes, offsetof (SingleSampleStruct, frames));
        readField (loopStart, bytes, offsetof (SingleSampleStruct, loopStart));
        readField (loopEnd, bytes, offsetof (SingleSampleStruct, loopEnd));
        readField (loopLength, bytes, offsetof (SingleSampleStruct, loopLength));
        readField (rootKey, bytes, offsetof (SingleSampleStruct, rootKey));
        readField (keyLow, bytes, offsetof (SingleSampleStruct, keyLow));
        readField (keyHigh, bytes, offsetof (SingleSampleStruct, keyHigh));
        readField (velocityLow, bytes, offsetof (SingleSampleStruct, velocityLow));
        readField (velocityHigh, bytes, offsetof (SingleSampleStruct, velocityHigh));
        readField (triggerType, bytes, offsetof (SingleSampleStruct, triggerType));
        readField (exclusiveGroup, bytes, offsetof (SingleSampleStruct, exclusiveGroup));
        readField (boundZone, bytes, offsetof (SingleSampleStruct, boundZone));
        readField (roundRobinGroup, bytes, offsetof (SingleSampleStruct, roundRobinGroup));
        readField (fineTune, bytes, offsetof (SingleSampleStruct, fineTune));
        readField (levelDb, bytes, offsetof (SingleSampleStruct, levelDb));
        readField (pan, bytes, offsetof (SingleSampleStruct, pan));
        readField (format, bytes, offsetof (SingleSampleStruct, format));
        copyBytes (unread368, bytes, offsetof (SingleSampleStruct, unread368));
    }

    //==============================================================================
    namespace
    {
        // 2 MiB; used only by the mapped build, so the address-checked build would otherwise warn
        // that it is unused.
        [[maybe_unused]] constexpr std::size_t kLargePage = std::size_t (2) << 20;
        constexpr std::size_t kBufferAlignment = 64;

        // Rounds up to a multiple of step: roundUp(100, 64) is 128, while roundUp(0, 64) is 0,
        // which is why callers first raise the size to at least 1.
        std::size_t roundUp (std::size_t bytes, std::size_t step) noexcept { return (bytes + step - 1) / step * step; }
    }

    FrameArena::FrameArena (std::size_t bytes, bool willBeWritten)
    {
       #if WLF_ADDRESS_CHECKED
        (void) willBeWritten;
        // mapping and start are the same heap block, so the destructor can free it; take never
        // hands out from it.
        start = static_cast<std::uint8_t*> (allocateZeroedFrames (bytes));
        mapping = start;
        capacity = bytes;
       #else
        // Mapped with a large page's worth to spare, so the block can start on a large-page boundary.
        mappedBytes = roundUp (std::max<std::size_t> (bytes, 1), kLargePage) + kLargePage;
        // An anonymous private mapping is zero-filled by the system and costs memory only for
        // pages that are touched.
        mapping = ::mmap (nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

        if (mapping == MAP_FAILED)
            throw std::bad_alloc();

        const auto address = reinterpret_cast<std::uintptr_t> (mapping);
        // Worked case: 3 MiB requested maps 4 + 2 = 6 MiB; if the mapping begins 1 MiB past a
        // boundary, start moves 1 MiB in and capacity is 5 MiB, still at least the rounded
        // request.
        start = reinterpret_cast<std::uint8_t*> (roundUp (address, kLargePage));
        capacity = mappedBytes - static_cast<std::size_t> (reinterpret_cast<std::uintptr_t> (start) - address);

        // The advice's result is ignored, so a system without large pages simply keeps normal
        // pages.
        if (willBeWritten)
            ::madvise (start, capacity, MADV_HUGEPAGE);
       #endif
    }

    FrameArena::~FrameArena()
    {
       #if WLF_ADDRESS_CHECKED
        // mapping holds the calloc block from allocateZeroedFrames in this build.
        std::free (mapping);
       #else
        ::munmap (mapping, mappedBytes);
       #endif
    }

    void* FrameArena::take (std::size_t bytes) noexcept
    {
       #if WLF_ADDRESS_CHECKED
        (void) bytes;
        // Returning null sends every FrameAllocator request to the heap, where the address checker
        // can see each block's bounds.
        return nullptr;
       #else
        const auto room = roomFor (bytes);

        // used never exceeds capacity, so the subtraction cannot wrap; with capacity 4096 and used
        // 4032, take(100) needs 128 and returns null, leaving used unchanged.
        if (room > capacity - used)
            return nullptr;

        // start is large-page aligned and every room is a multiple of 64, so each block is 64-byte
        // aligned; blocks are never returned one by one.
        void* block = start + used;
        used += room;
        return block;
       #endif
    }

    bool FrameArena::holds (const void* block) const noexcept
    {
        const auto* byte = static_cast<const std::uint8_t*> (block);
        // The range covers the whole capacity, not just the used part, so deallocate skips
        // std::free for any pointer inside the arena.
        return byte >= start && byte < start + capacity;
    }

    std::size_t FrameArena::roomFor (std::size_t bytes) noexcept
    {
        // A zero-byte request still takes 64 bytes, so consecutive takes never return the same
        // address.
        return roundUp (std::max<std::size_t> (bytes, 1), kBufferAlignment);
    }

    void* allocateZeroedFrames (std::size_t bytes)
    {
        // At least one byte is requested, so even an empty buffer gets a non-null block that
        // std::free can release.
        void* block = std::calloc (std::max<std::size_t> (bytes, 1), 1);

        if (block == nullptr)
            throw std::bad_alloc();

        return block;
    }

    std::size_t StereoSampleStruct::frameRoomFor (int framesToHold, bool stereo) noexcept
    {
        // The +1 is the guard entry; 1000 stereo frames give 1001 × 4 = 4004 bytes, rounded to
        // 4032, doubled to 8064, matching the left and right takes that prepare makes.
        const auto entries = static_cast<std::size_t> (std::max (0, framesToHold)) + 1;
        return FrameArena::roomFor (entries * sizeof (float)) * (stereo ? 2 : 1);
    }

    std::size_t StereoSampleStruct::stagingRoomFor (int framesToHold) noexcept
    {
        const auto entries = static_cast<std::size_t> (std::max (0, framesToHold)) + 1;
        // A single 16-bit buffer regardless of channels: 1000 frames give 1001 × 2 = 2002 bytes,
        // rounded to 2048.
        return FrameArena::roomFor (entries * sizeof (std::int16_t));
    }

    void StereoSampleStruct::prepare (int framesToHold, bool stereo, FrameArena* frameArena, FrameArena* stagingArena)
    {
        // A negative count is held as zero frames, which still allocates the one guard entry.
        framesHeld = std::max (0, framesToHold);
        const auto entries = static_cast<std::size_t> (framesHeld) + 1;

        // New storage every time: only a new vector is known to be zero without clearing it.
        leftFrames = FrameVector (entries, FrameAllocator<float> (frameArena));
        // A mono sample gets an empty right vector with a default allocator that has no arena.
        rightFrames = stereo ? FrameVector (entries, FrameAllocator<float> (frameArena)) : FrameVector();
        staging16 = decltype (staging16) (entries, FrameAllocator<std::int16_t> (stagingArena));
        // The loop buffers are emptied but keep their capacity.
        loopLeft.clear();
        loopRight.clear();
    }

    std::int64_t takeUniqueSampleId() noexcept
    {
        // fetch_add returns the previous count, so the first id taken is 1; relaxed order suffices
        // because only uniqueness is needed.
        return UniqueSampleID.fetch_add (1, std::memory_order_relaxed) + 1;
    }

    void unmaskSampleBytes (std::uint8_t* bytes, std::size_t count, std::int64_t firstByte) noexcept
    {
        constexpr auto maskLength = DataKeys::sampleMask.size();
        // A power-of-two length lets the bit mask below stand in for the modulo.
        static_assert ((maskLength & (maskLength - 1)) == 0, "the mask position wraps by a bit mask");
        // firstByte is reduced to a position within the mask so that a read starting mid-channel
        // lines up with the mask as if it had been read from the channel's first byte.
        const auto start = static_cast<std::size_t> (firstByte % DataKeys::sampleMaskLength);

        // Written as a function of the index alone, so the compiler unmasks many bytes at a time.
        for (std::size_t i = 0; i < count; ++i)
            bytes[i] ^= DataKeys::sampleMask[(start + i) & (maskLength - 1)];
    }

    void decodeChannel (std::uint8_t* bytes, int frames, bool sixteenBit, bool masked, float* destination) noexcept
    {
        if (frames <= 0)
            return;

        const auto bytesPerSample = sixteenBit ? 2u : 4u;

        if (masked)
            unmaskSampleBytes (bytes, static_cast<std::size_t> (frames) * bytesPerSample, 0);

        if (sixteenBit)
        {
            // Full scale is 32767, so -32768 lands slightly below -1.
            for (int i = 0; i < frames; ++i)
                destination[i] = static_cast<float> (LittleEndian::read<std::int16_t> (bytes + 2 * i) / 32767.0);
        }
        else
        {
            // Float frames are taken bit for bit from little-endian bytes, with no scaling or
            // clamping.
            for (int i = 0; i < frames; ++i)
                destination[i] = LittleEndian::read<float> (bytes + 4 * i);
        }
    }

    void descrambleName (char* name, int capacity) noexcept
    {
        int length = 0;

        // capacity bounds the scan, so a name with no zero byte is processed over its full
        // capacity.
        while (length < capacity && name[length] != 0)
        {
            const auto b = static_cast<std::uint8_t> (name[length]);
            // The byte arithmetic wraps modulo 256, so a subtraction below zero wraps around
            // instead of going negative.
            name[length] = static_cast<char> (static_cast<std::uint8_t> ((b ^ DataKeys::nameKeyXor) - DataKeys::nameKeySubtract));
            ++length;
        }

        // Only the measured bytes are reversed, so the zero terminator stays where it was.
        std::reverse (name, name + length);
    }
}
