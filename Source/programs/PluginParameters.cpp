/*
 * Holds the parameter table, whose row order is the host order, with every row built by one helper
 * that fixes the lower bound at zero. It adds two lookups over the table: a linear search from
 * identifier to host index, and the rule that decides whether a row is stepped. The header's
 * inline conversions between normalised values and own units read Min and Max from these rows.
 */
#include "PluginParameters.h"

namespace PluginProject
{
namespace
{
// Only id, name, default, upper bound and controller vary from row to row; Min is always 0, the
// last three integer fields are 0, 0 and 127, and ValueString is empty. For example, Piano Type's
// default of 0 in the range 0..2 normalises to 0.
ParamStruct row (const char* id, const char* name, float value, float max, int midiCC)
{
    return { id, name, value, 0.0f, max, midiCC, 0, 0, 127, {} };
}
} // namespace

// Defaults are in own units: Tremolo Type's 1 with Max 1 normalises to 1. The list must keep
// exactly numParameters rows, because more will not compile and fewer leave trailing rows
// default-constructed with empty IDs.
const ParamStruct Parameters[numParameters] = {
    row ("sld_Volume",         "Volume",         0.7f, 1.0f, 7),
    row ("cmb_PianoType",      "Piano Type",     0.0f, 2.0f, -1),
    row ("sld_AttackLevel",    "Attack Level",   0.5f, 1.0f, -1),
    row ("sld_AttackPitch",    "Attack Pitch",   0.5f, 1.0f, -1),
    row ("sld_AttackFilter",   "Attack Filter",  0.5f, 1.0f, -1),
    row ("sld_BodyLevel",      "Body Level",     0.5f, 1.0f, -1),
    row ("sld_BodyOffset",     "Body Offset",    0.5f, 1.0f, -1),
    row ("sld_BodyFilter",     "Body Filter",    0.5f, 1.0f, -1),
    row ("sld_ReleaseLevel",   "Release Level",  0.5f, 1.0f, -1),
    row ("sld_ReleasePitch",   "Release Pitch",  0.5f, 1.0f, -1),
    row ("sld_PedalLevel",     "Pedal Level",    0.5f, 1.0f, -1),
    row ("sld_EQ_Bass",        "EQ Bass",        0.5f, 1.0f, 12),
    row ("sld_EQ_Mid",         "EQ Mid",         0.5f, 1.0f, 13),
    row ("sld_EQ_MidFreq",     "EQ Mid Freq",    0.5f, 1.0f, 14),
    row ("sld_EQ_Treble",      "EQ Treble",      0.5f, 1.0f, 15),
    row ("btn_TremoloToggle",  "Tremolo On/Off", 0.0f, 1.0f, 16),
    row ("btn_TremoloType",    "Tremolo Type",   1.0f, 1.0f, 17),
    row ("sld_TremoloRate",    "Tremolo Rate",   0.3f, 1.0f, 18),
    row ("sld_TremoloDepth",   "Tremolo Depth",  0.5f, 1.0f, 19),
    row ("btn_PhaserToggle",   "Phaser On/Off",  0.0f, 1.0f, 31),
    row ("cmb_PhaserType",     "Phaser Type",    0.0f, 4.0f, 32),
    row ("sld_PhaserRate",     "Phaser Rate",    0.2f, 1.0f, 33),
    row ("sld_PhaserDepth",    "Phaser Depth",   0.8f, 1.0f, 34),
    row ("sld_Limiter",        "Limiter",        0.0f, 1.0f, 40),
    row ("cmb_AmpType",        "Amp Type",       0.0f, 5.0f, 35),
    row ("sld_AmpDrive",       "Amp Drive",      0.0f, 1.0f, 36),
    row ("sld_AmpChorus",      "Amp Chorus",     0.0f, 1.0f, 37),
    row ("sld_DelayLevel",     "Delay Level",    0.0f, 1.0f, 93),
    row ("sld_DelayTime",      "Delay Time",     0.6f, 1.0f, 20),
    row ("sld_DelayFeedback",  "Delay Feedback", 0.4f, 1.0f, 21),
    row ("sld_DelaySpread",    "Delay Spread",   1.0f, 1.0f, 22),
    row ("sld_ReverbLevel",    "Reverb Level",   0.3f, 1.0f, 91),
    row ("sld_ReverbDecay",    "Reverb Decay",   0.5f, 1.0f, 23),
    row ("sld_ReverbDamp",     "Reverb Damping", 0.5f, 1.0f, 24),
    row ("sld_ReverbSize",     "Reverb Size",    0.5f, 1.0f, 25),
};

// The scan makes at most numParameters comparisons, and the first matching row wins. An ID that no
// row holds gives -1, and so does the empty string, since every row's ID is non-empty.
int getParameterIndexFromID (const juce::String& id)
{
    for (int i = 0; i < numParameters; ++i)
        if (Parameters[i].ID == id)
            return i;

    return -1;
}

// The prefix test checks only the three letters and ignores case, not the underscore.
// cmb_PhaserType (Max 4) is stepped both by prefix and by range, while sld_Volume (Max 1) is
// stepped by neither.
bool isSteppedParameter (const ParamStruct& row)
{
    return row.ID.startsWithIgnoreCase ("cmb") || row.ID.startsWithIgnoreCase ("btn") || row.Max > 1.0f;
}
} // namespace PluginProject
