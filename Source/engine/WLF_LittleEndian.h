#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

// Instrument data files are little-endian whatever the machine. Values are assembled from single bytes and
// copied into their type, so no read depends on the host's byte order or on the alignment of the source.
namespace WLF::LittleEndian
{
    /** Reads a value of T (an integer of 1, 2, 4 or 8 bytes, float or double) stored little-endian at bytes. */
    template <typename T>
    T read (const std::uint8_t* bytes) noexcept
    {
        static_assert (std::is_arithmetic_v<T>, "only plain numbers are stored in data files");
        static_assert (sizeof (T) == 1 || sizeof (T) == 2 || sizeof (T) == 4 || sizeof (T) == 8,
                       "data files hold 1, 2, 4 and 8 byte values only");

        using Bits = std::conditional_t<sizeof (T) == 8, std::uint64_t,
                     std::conditional_t<sizeof (T) == 4, std::uint32_t,
                     std::conditional_t<sizeof (T) == 2, std::uint16_t, std::uint8_t>>>;
        Bits bits = 0;

        for (int i = static_cast<int> (sizeof (T)) - 1; i >= 0; --i)
            bits = static_cast<Bits> ((static_cast<std::uint64_t> (bits) << 8) | bytes[i]);

        T value;
        std::memcpy (&value, &bits, sizeof (T));
        return value;
    }

    /** Stores value little-endian at bytes; the engine uses it only to rebuild raw header bytes. */
    template <typename T>
    void write (std::uint8_t* bytes, T value) noexcept
    {
        static_assert (std::is_arithmetic_v<T>, "only plain numbers are stored in data files");

        using Bits = std::conditional_t<sizeof (T) == 8, std::uint64_t,
                     std::conditional_t<sizeof (T) == 4, std::uint32_t,
                     std::conditional_t<sizeof (T) == 2, std::uint16_t, std::uint8_t>>>;
        Bits bits;
        std::memcpy (&bits, &value, sizeof (T));

        for (std::size_t i = 0; i < sizeof (T); ++i)
            bytes[i] = static_cast<std::uint8_t> ((static_cast<std::uint64_t> (bits) >> (8 * i)) & 0xFF);
    }
}
