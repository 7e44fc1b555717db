#pragma once

#include <cstdint>

namespace WLF
{
    /** Builds a four-character target code: the first character lands in the most significant byte. */
    constexpr std::uint32_t FourCharCode (const char (&text)[5]) noexcept
    {
        return (static_cast<std::uint32_t> (static_cast<unsigned char> (text[0])) << 24)
             | (static_cast<std::uint32_t> (static_cast<unsigned char> (text[1])) << 16)
             | (static_cast<std::uint32_t> (static_cast<unsigned char> (text[2])) << 8)
             |  static_cast<std::uint32_t> (static_cast<unsigned char> (text[3]));
    }

    /** One target a user parameter of the instrument header can be bound to, with its range. */
    struct UserParameterStruct
    {
        std::uint32_t code;   ///< four-character code of the target, 0 for none
        char name[32];        ///< name shown for the target
        float min;            ///< value the control gives at 0
        float max;            ///< value the control gives at 1
        float step;           ///< 1 for whole-number targets, else 0
    };

    /** Number of rows in UserParameters. */
    inline constexpr int userParameterRowCount = 28;

    /** The targets a data file may bind its user parameters to; row 0 stands for "no target". */
    extern const UserParameterStruct UserParameters[userParameterRowCount];

    /** The row of UserParameters with this code, or row 0 when no row has it. */
    const UserParameterStruct& FindUserParameter (std::uint32_t code) noexcept;
}
