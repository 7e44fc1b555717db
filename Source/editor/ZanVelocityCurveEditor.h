#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>

/**
    The velocity curve: control points the player edits and the 128-entry table the audio thread reads.

    The processor owns one for its whole life, with or without an editor; the editor only shows it. Every entry of
    `velocityTable` and `velocityMarkers` is one relaxed atomic 32-bit value, so a reader on the audio thread may
    see a mix of old and new entries while a rebuild runs, but never a torn one.
*/
class ZanVelocityCurveEditor : public juce::Component
{
public:
    static constexpr int tableSize = 128;

    ZanVelocityCurveEditor();

    /** The built-in curve names, in menu order. */
    juce::StringArray factoryCurveNames;

    /** Control points: x = input velocity, y = output velocity. */
    juce::Array<juce::Point<int>> curvePoints;

    /** Output velocity for each input velocity 0..127. */
    std::atomic<int32_t> velocityTable[tableSize];

    /** Marker level per input velocity; the render path sets 1, the display lowers it toward 0. */
    std::atomic<float> velocityMarkers[tableSize];

    /** Rebuilds `velocityTable` from `curvePoints` by linear interpolation between successive points: entries
        1..127 are kept within 1..127, entry 0 is 0, entries past the last point keep their value. Points outside
        0..127, repeated inputs and unsorted points are tolerated. */
    void rebuildVelocityTable();

    /** Makes the table the identity again. */
    void resetToLinear();

    /** Reads one table entry, clamped to a valid MIDI velocity. */
    int mapVelocity (int inputVelocity) const noexcept;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanVelocityCurveEditor)
};
