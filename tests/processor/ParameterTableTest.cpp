/*
 * Checks the parameter table on its own. Id lookup must be exact, and ids and MIDI controllers
 * must not repeat. Every row must keep the same shape: a zero minimum, a default within range,
 * fixed reserved fields and an empty value string. Stepped rows must match their prefixes, and
 * values must convert between normalised and own units both ways.
 */
#include "PluginParameters.h"

#include <gtest/gtest.h>
#include <set>

using namespace PluginProject;

TEST (ParameterTable, EveryIdMapsToItsOwnIndex)
{
    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (getParameterIndexFromID (Parameters[i].ID), i) << Parameters[i].ID;

    EXPECT_EQ (getParameterIndexFromID ("sld_Volume"), 0);
    EXPECT_EQ (getParameterIndexFromID ("sld_ReverbSize"), 34);
}

TEST (ParameterTable, NearMissesAreNotFound)
{
    // Lookup is exact: a change of case, a surrounding space, a bare prefix or an empty id all
    // give −1.
    for (const char* id : { "", "SLD_VOLUME", "sld_volume", "sld_Volume ", " sld_Volume", "btn_AmpToggle", "sld_" })
        EXPECT_EQ (getParameterIndexFromID (id), -1) << "'" << id << "'";
}

TEST (ParameterTable, IdsAndControllersAreUnique)
{
    std::set<juce::String> ids;
    std::set<int> controllers;
    for (const auto& row : Parameters)
    {
        EXPECT_TRUE (ids.insert (row.ID).second) << row.ID;
        // A negative MidiCC means the row has no controller, so only the non-negative ones must be
        // unique.
        if (row.MidiCC >= 0)
        {
            EXPECT_TRUE (controllers.insert (row.MidiCC).second) << row.ID << " cc " << row.MidiCC;
        }
    }
    EXPECT_EQ (Parameters[getParameterIndexFromID ("sld_Limiter")].MidiCC, 40);
}

TEST (ParameterTable, PrefixesAgreeWithSteppingAndDefaultsLieInRange)
{
    // Stepped multi-valued rows carry their range in Max above 1. Stepped switches, like all
    // unstepped rows, keep Max at 1.
    const std::set<int> steppedMultiValued { 1, 20, 24 };
    const std::set<int> steppedSwitches { 15, 16, 19 };

    for (int i = 0; i < numParameters; ++i)
    {
        const auto& row = Parameters[i];
        SCOPED_TRACE (row.ID.toStdString());
        EXPECT_TRUE (row.ID.startsWith ("sld_") || row.ID.startsWith ("btn_") || row.ID.startsWith ("cmb_"));
        EXPECT_EQ (row.Min, 0.0f);
        EXPECT_GE (row.Value, row.Min);
        EXPECT_LE (row.Value, row.Max);
        EXPECT_EQ (row.Reserved1, 0);
        EXPECT_EQ (row.Reserved2, 0);
        EXPECT_EQ (row.Reserved3, 127);
        EXPECT_TRUE (row.ValueString.isEmpty());

        EXPECT_EQ (isSteppedParameter (row), steppedMultiValued.count (i) + steppedSwitches.count (i) > 0);
        if (steppedMultiValued.count (i))
        {
            EXPECT_GT (row.Max, 1.0f);
        }
        else
        {
            EXPECT_EQ (row.Max, 1.0f);
        }
    }
}

TEST (ParameterTable, OwnUnitsConversion)
{
    struct Case { const char* id; float normalised; float own; };
    // With Min 0, the conversion scales by Max. Piano type 0.5 → 1 means Max 2, phaser type 0.5 →
    // 2 means Max 4, and volume stays 0.25 because its Max is 1.
    for (auto c : { Case { "cmb_PianoType", 0.5f, 1.0f }, Case { "cmb_PhaserType", 0.5f, 2.0f },
                    Case { "cmb_AmpType", 0.5f, 2.5f }, Case { "sld_Volume", 0.25f, 0.25f } })
    {
        const auto& row = Parameters[getParameterIndexFromID (c.id)];
        EXPECT_FLOAT_EQ (toOwnUnits (row, c.normalised), c.own) << c.id;
        EXPECT_FLOAT_EQ (toNormalised (row, c.own), c.normalised) << c.id;
    }
}
