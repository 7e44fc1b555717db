#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

/**
    The user's velocity curves, kept in "VelocityCurves.xml" in the user data folder: one Preset per curve, named,
    with one Parameter per point ("0".."8", value "input,output").

    Writers go through a temporary file and a rename, and hold an inter-process lock while they read, change and
    write, so two instances saving at once never lose each other's curves.
*/
namespace VelocityCurveFile
{
/** The root tag the file carries (compared ignoring case). */
inline constexpr const char* rootTag = "VelocityCurves.xml";

/** The names of the user curves, in file order; empty when the file is missing or not a curve file. */
juce::StringArray readCurveNames (const juce::File& file);

/** Writes the points under a name: an existing curve of that name is rewritten in place, else one is appended.
    False when the file could not be written (nothing is then changed on disk), or when the file holds
    something other than curves (it is then left alone). */
bool saveCurve (const juce::File& file, const juce::String& name, const juce::Array<juce::Point<int>>& points);

/** Removes the first curve of a name. False when the curve was not there or the file could not be written. */
bool deleteCurve (const juce::File& file, const juce::String& name);
} // namespace VelocityCurveFile
