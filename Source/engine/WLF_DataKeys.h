#pragma once

#include <array>
#include <cstdint>

// The fixed values that tie instrument data files to this instrument. Every data file we ship, and every
// file the test tools write, is built with exactly these values; changing one makes existing files unreadable.
namespace WLF::DataKeys
{
    /** Sample frame bytes of a masked data file are XORed with this sequence, position restarting per channel. */
    inline constexpr std::array<std::uint8_t, 16> sampleMask { 0x59, 0xB1, 0x3B, 0xA9, 0xCC, 0x23, 0x5A, 0xA1,
                                                               0xAC, 0x44, 0x9E, 0xC6, 0xFF, 0x14, 0x38, 0xE7 };

    /** Length of the sample mask in bytes. */
    inline constexpr int sampleMaskLength = static_cast<int> (sampleMask.size());

    /** First zone-name key: a stored name byte is XORed with it before the second key is subtracted. */
    inline constexpr std::uint8_t nameKeyXor = 0x5D;

    /** Second zone-name key: subtracted (modulo 256) after the XOR. */
    inline constexpr std::uint8_t nameKeySubtract = 0xC9;

    /** Identifier every data file of this instrument carries in header word 3. */
    inline constexpr std::int32_t instrumentId = 0x12AC965E;
}
