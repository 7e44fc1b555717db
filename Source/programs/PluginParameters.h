#pragma once

#include <juce_core/juce_core.h>

namespace PluginProject
{
/** One row of the parameter table, and also one stored value of a program. */
struct ParamStruct
{
    juce::String ID;          ///< identifier; its prefix tells the kind of control ("sld_", "btn_", "cmb_")
    juce::String Name;        ///< display name the host shows
    float Value = 0.0f;       ///< default (or stored) value in the parameter's own units
    float Min = 0.0f;         ///< lower bound of the own units
    float Max = 1.0f;         ///< upper bound of the own units
    int32_t MidiCC = -1;      ///< MIDI controller that sets this parameter, -1 for none
    int32_t Reserved1 = 0;
    int32_t Reserved2 = 0;
    int32_t Reserved3 = 127;
    juce::String ValueString; ///< textual form of a value; empty in the table
};

/** Number of host parameters. */
constexpr int numParameters = 35;

/** The parameter table, in host order: a parameter's host index is its row index. */
extern const ParamStruct Parameters[numParameters];

/** Index of the row whose ID equals id exactly (case-sensitive), or -1. Allocates nothing. */
int getParameterIndexFromID (const juce::String& id);

/** True for rows the host sees as stepped whole numbers 0..Max ("cmb_", "btn_", or a range above 1). */
bool isSteppedParameter (const ParamStruct& row);

/** The parameter's own units for a normalised value: Min + v * (Max - Min). */
inline float toOwnUnits (const ParamStruct& row, float normalised)
{
    return row.Min + normalised * (row.Max - row.Min);
}

/** The normalised value for a value in the parameter's own units. */
inline float toNormalised (const ParamStruct& row, float ownValue)
{
    return (ownValue - row.Min) / (row.Max - row.Min);
}
} // namespace PluginProject
