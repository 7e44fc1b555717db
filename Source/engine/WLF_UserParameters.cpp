/*
 * Holds the fixed table of targets a data file's user parameters may be bound to, each with its
 * display name, range and step, and looks a row up by its four-character code.
 */
#include "WLF_UserParameters.h"

namespace WLF
{
    // Row order fixes each target's index, and row 0 with code 0 stands for no target. The codes
    // are built by FourCharCode at compile time. A step of 1 marks whole-number targets: Pitch
    // Bend Up runs from -12 at 0 to 12 at 1 in semitone steps.
    const UserParameterStruct UserParameters[userParameterRowCount] = {
        { 0,                      "OFF",                   0.0f,  0.0f,  0.0f },
        { FourCharCode ("umwh"),  "Mod. Wheel Amount",     0.0f,  1.0f,  0.0f },
        { FourCharCode ("uexp"),  "Expression Amount",     0.0f,  1.0f,  0.0f },
        { FourCharCode ("uaft"),  "Chan.Pres. Amount",     0.0f,  1.0f,  0.0f },
        { FourCharCode ("ul1r"),  "LFO 1 Rate",            0.0f,  10.0f, 0.0f },
        { FourCharCode ("ul1a"),  "LFO 1 Amount",          0.0f,  1.0f,  0.0f },
        { FourCharCode ("ul2r"),  "LFO 2 Rate",            0.0f,  10.0f, 0.0f },
        { FourCharCode ("ul2a"),  "LFO 2 Amount",          0.0f,  1.0f,  0.0f },
        { FourCharCode ("upbu"),  "Pitch Bend Up",         -12.0f, 12.0f, 1.0f },
        { FourCharCode ("upbd"),  "Pitch Bend Down",       -12.0f, 12.0f, 1.0f },
        { FourCharCode ("upor"),  "Portamento Rate",       0.0f,  2.0f,  0.0f },
        { FourCharCode ("upsr"),  "Piano Symp. Resonance", 0.0f,  1.0f,  0.0f },
        { FourCharCode ("updn"),  "Pedal Noise Level",     0.0f,  1.0f,  0.0f },
        { FourCharCode ("ucps"),  "Chan.Pres. Smoothing",  0.0f,  1.0f,  0.0f },
        { FourCharCode ("uzkt"),  "Zone Key Transpose",    -12.0f, 12.0f, 1.0f },
        { FourCharCode ("uzct"),  "Zone Coarse Tune",      -1.0f, 1.0f,  0.0f },
        { FourCharCode ("uzpn"),  "Zone Pan",              0.0f,  1.0f,  0.0f },
        { FourCharCode ("uzaa"),  "Zone Amp Attack",       0.0f,  5.0f,  0.0f },
        { FourCharCode ("uzar"),  "Zone Amp Release",      0.0f,  5.0f,  0.0f },
        { FourCharCode ("uzal"),  "Zone Amp Level",        0.0f,  1.0f,  0.0f },
        { FourCharCode ("uzav"),  "Zone Amp Velocity",     0.0f,  1.0f,  0.0f },
        { FourCharCode ("uzfa"),  "Zone Filt. Attack",     0.0f,  5.0f,  0.0f },
        { FourCharCode ("uzfr"),  "Zone Filt. Release",    0.0f,  5.0f,  0.0f },
        { FourCharCode ("uzfc"),  "Zone Filt. Cutoff",     0.0f,  1.0f,  0.0f },
        { FourCharCode ("uzfs"),  "Zone Filt. Resonance",  0.0f,  1.0f,  0.0f },
        { FourCharCode ("uzfv"),  "Zone Filt. Velocity",   0.0f,  1.0f,  0.0f },
        { FourCharCode ("uzkp"),  "Zone KS Pulse Level",   0.0f,  2.0f,  0.0f },
        { FourCharCode ("uzwo"),  "Zone WS Offset",        -0.5f, 0.5f,  0.0f },
    };

    // Scans the rows in order, so the first match wins. Looking up 0 yields row 0 itself. No
    // search structure is kept, since the table has only 28 rows.
    const UserParameterStruct& FindUserParameter (std::uint32_t code) noexcept
    {
        for (const auto& row : UserParameters)
            if (row.code == code)
                return row;

        // An unknown code falls back to the no-target row, whose range is 0 to 0, rather than
        // failing, so callers always get a valid reference.
        return UserParameters[0];
    }
}
