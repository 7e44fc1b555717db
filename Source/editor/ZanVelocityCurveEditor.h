#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>

/**
    The velocity curve: nine control points the player drags and the 128-entry table the audio thread reads.

    The processor owns one for its whole life, with or without an editor; the editor only shows it. Every entry of
    `velocityTable` and `velocityMarkers` is one relaxed atomic 32-bit value, so a reader on the audio thread may
    see a mix of old and new entries while a rebuild runs, but never a torn one.
*/
class ZanVelocityCurveEditor : public juce::Component
{
public:
    static constexpr int tableSize = 128;
    /** Pixels between the component's edge and the plot. */
    static constexpr int margin = 5;
    /** A point is caught when the mouse is less than this many pixels away. */
    static constexpr int catchRadius = 10;

    ZanVelocityCurveEditor();
    ~ZanVelocityCurveEditor() override;

    /** The built-in curve names, in menu order. */
    juce::StringArray factoryCurveNames;

    /** Output velocity for each input velocity 0..127. */
    std::atomic<int32_t> velocityTable[tableSize];

    /** Control points: x = input velocity, y = output velocity, in increasing x. */
    juce::Array<juce::Point<int>> curvePoints;

    /** Top of the background and base of every other colour of the drawing. */
    juce::Colour topColour { 0xe060606a };
    /** Bottom of the background. */
    juce::Colour bottomColour { 0xe020202a };
    /** Outline of the area under the curve, rebuilt by a paint when the points or the size changed. */
    juce::Path curvePath;
    /** Index of the point being dragged, -1 for none. */
    int draggedPoint = -1;
    /** Index of the point under the mouse, -1 for none. */
    int hoveredPoint = -1;

    /** Marker level per input velocity; the render path sets 1, the display lowers it toward 0. */
    std::atomic<float> velocityMarkers[tableSize];
    /** Subtracted from every lit marker at each display refresh; markers are drawn only while above 0. */
    float markerDecay = 1.0f / 30.0f;

    /** Rebuilds `velocityTable` from `curvePoints` by linear interpolation between successive points: entries
        1..127 are kept within 1..127, entry 0 is 0, entries past the last point keep their value. Points outside
        0..127, repeated inputs and unsorted points are tolerated. */
    void RebuildVelocityTable();

    /** Makes the table the identity again. */
    void resetToLinear();

    /** Installs the straight curve of nine points from (0, 0) to (127, 127) and rebuilds the table. */
    void installDefaultCurve();

    /** Reads one table entry, clamped to a valid MIDI velocity. */
    int mapVelocity (int inputVelocity) const noexcept;

    /** Lowers every lit marker by `markerDecay` (others become 0); repaints and returns true when any was lit. */
    bool decayMarkers();

    /** Puts every marker out. */
    void clearMarkers();

    /** Forgets the point under the mouse, so that neither its ring nor its readout is drawn. */
    void clearHover();

    /** Where a point (input, output) is drawn in a component of the given size. */
    static juce::Point<float> plotPosition (juce::Point<int> point, int width, int height) noexcept;

    /** The index of the first point drawn less than `catchRadius` pixels from a position, or -1. */
    int findPointAt (juce::Point<int> position) const;

    /** One drag step to a position in the component: catches the first point under the mouse when none is held,
        moves the held one (never past its neighbours) and rebuilds the table. Outside the component nothing
        moves. */
    void dragTo (juce::Point<int> position);

    void mouseMove (const juce::MouseEvent& e) override;
    /** The mouse has left the curve: the hovered point's ring and readout go with it. */
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics&) override;

private:
    /** Moves the dragged point to a mouse position, keeping it between its neighbours and within 0..127. */
    void dragPointTo (juce::Point<int> position);

    /** Rebuilds `curvePath` and its stroke when the points or the size differ from those they were made for. */
    void updateCurveShapes();

    /** The curve's line as a filled outline, made with `curvePath`: the fading markers repaint many times a
        second and the line rarely changes. */
    juce::Path curveStroke;
    /** The points and the size `curvePath` and `curveStroke` were made for. */
    juce::Array<juce::Point<int>> shapedPoints;
    juce::Rectangle<int> shapedBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanVelocityCurveEditor)
};
