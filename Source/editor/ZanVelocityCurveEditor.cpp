/*
 * Implements the velocity curve component. Dragging a control point rebuilds the lock-free table
 * that mapVelocity reads, then repaints. Markers are set by another thread and are lowered by
 * decayMarkers at each display refresh. paint draws the background, the fading marker bars, the
 * cached area under the curve and its stroke, the points, and the ring and readout of the hovered
 * point. Each edit of curvePoints must be followed by RebuildVelocityTable, or the table keeps
 * mapping the old curve.
 */
#include "ZanVelocityCurveEditor.h"


ZanVelocityCurveEditor::ZanVelocityCurveEditor()
    : factoryCurveNames ({ "Linear", "Fast keyboard 1", "Fast keyboard 2", "Slow keyboard 1", "Slow keyboard 2" })
{
    // The table starts as the identity while curvePoints stays empty until installDefaultCurve or
    // a loaded curve fills it. The markers are stored explicitly rather than left to their default
    // construction.
    resetToLinear();
    for (auto& marker : velocityMarkers)
        marker.store (0.0f, std::memory_order_relaxed);
}

ZanVelocityCurveEditor::~ZanVelocityCurveEditor() = default;

void ZanVelocityCurveEditor::installDefaultCurve()
{
    curvePoints.clearQuick();
    // The inputs are 0, 16, 32 and so on, with the ninth point clamped from 128 down to 127, so
    // the straight line ends exactly at (127, 127).
    for (int k = 0; k < 9; ++k)
        curvePoints.add ({ juce::jmin (16 * k, tableSize - 1), juce::jmin (16 * k, tableSize - 1) });
    RebuildVelocityTable();
}

void ZanVelocityCurveEditor::resetToLinear()
{
    for (int i = 0; i < tableSize; ++i)
        velocityTable[i].store (i, std::memory_order_relaxed);
}

void ZanVelocityCurveEditor::RebuildVelocityTable()
{
    // Each segment runs from point a to point b in integers truncating toward zero, each entry kept within 1..127.
    // A segment's end is raised to at least 1, so that a first point and a second both at input 0 still fill entries
    // 0 and 1; the line itself always starts at a's own input, whatever the segment before it filled.
    // Points come from a file the user (or anybody) may have edited: they are held to the velocity range, so
    // nothing is written outside the table, and a segment of zero width writes its end value instead of dividing
    // by zero. Entries past the last point keep what they held.
    constexpr int last = tableSize - 1;
    auto clampPoint = [] (juce::Point<int> p) {
        return juce::Point<int> (juce::jlimit (0, last, p.x), juce::jlimit (0, last, p.y));
    };

    int next = 0;
    for (int k = 1; k < curvePoints.size(); ++k)
    {
        const auto a = clampPoint (curvePoints.getReference (k - 1));
        const auto b = clampPoint (curvePoints.getReference (k));
        // This skips a point lying inside the range already filled. For example, once 0..32 is
        // filled, next is 33, so a following point at input 20 writes nothing.
        if (next > b.x)
            continue;

        const int end = juce::jmax (b.x, 1);
        for (int j = next; j <= end; ++j)
        {
            // Worked example: with a = (0, 0) and b = (16, 40), end is 16 and entry 5 gets 0 + 5 *
            // 40 / 16 = 200 / 16 = 12, truncated.
            const int v = end != a.x ? a.y + ((j - a.x) * (b.y - a.y)) / (end - a.x) : b.y;
            velocityTable[j].store (juce::jlimit (1, last, v), std::memory_order_relaxed);
        }
        next = end + 1;
    }

    // The loop holds entries to at least 1, so this store is what makes input 0 map to 0.
    velocityTable[0].store (0, std::memory_order_relaxed);
}

int ZanVelocityCurveEditor::mapVelocity (int inputVelocity) const noexcept
{
    const int index = juce::jlimit (0, tableSize - 1, inputVelocity);
    // The stored value is clamped again, so a reader sees a velocity in 0..127 whatever the table
    // holds.
    return juce::jlimit (0, tableSize - 1, (int) velocityTable[index].load (std::memory_order_relaxed));
}

bool ZanVelocityCurveEditor::decayMarkers()
{
    int firstLit = -1, lastLit = -1;
    for (int i = 0; i < tableSize; ++i)
    {
        auto& marker = velocityMarkers[i];
        const float level = marker.load (std::memory_order_relaxed);
        if (level > 0.0f)
        {
            if (firstLit < 0)
                firstLit = i;
            lastLit = i;
            // The level may drop below 0 here. The next call then stores 0 through the else
            // branch, and paint clamps it meanwhile.
            marker.store (level - markerDecay, std::memory_order_relaxed);
        }
        else
        {
            marker.store (0.0f, std::memory_order_relaxed);
        }
    }

    if (firstLit < 0)
        return false;

    // Only the columns of the lit markers change: repainting just them keeps an idle editor cheap.
    const int left = (int) plotPosition ({ firstLit, 0 }, getWidth(), getHeight()).x - 3;
    const int right = (int) plotPosition ({ lastLit, 0 }, getWidth(), getHeight()).x + 4;
    repaint (left, 0, right - left, getHeight());
    return true;
}

void ZanVelocityCurveEditor::clearMarkers()
{
    for (auto& marker : velocityMarkers)
        marker.store (0.0f, std::memory_order_relaxed);
    repaint();
}

juce::Point<float> ZanVelocityCurveEditor::plotPosition (juce::Point<int> point, int width, int height) noexcept
{
    const float w = (float) (width - 2 * margin);
    const float h = (float) (height - 2 * margin);
    // Output is inverted so 127 is at the top. For example, in a 266 by 138 component, (127, 0) is
    // drawn at (261, 133) and (0, 127) at (5, 5).
    return { w * (float) point.x / 127.0f + (float) margin, h - h * (float) point.y / 127.0f + (float) margin };
}

int ZanVelocityCurveEditor::findPointAt (juce::Point<int> position) const
{
    for (int i = 0; i < curvePoints.size(); ++i)
    {
        const auto p = plotPosition (curvePoints.getReference (i), getWidth(), getHeight());
        const double dx = (double) ((int) p.x - position.x);
        const double dy = (double) ((int) p.y - position.y);
        // The distance is truncated before the comparison, so a point 10.7 pixels away counts as
        // 10 and is not caught.
        if ((int) std::sqrt (dx * dx + dy * dy) < catchRadius)
            return i;
    }
    return -1;
}

void ZanVelocityCurveEditor::mouseMove (const juce::MouseEvent& e)
{
    hoveredPoint = findPointAt (e.getPosition());
    repaint();
}

void ZanVelocityCurveEditor::mouseExit (const juce::MouseEvent&)
{
    clearHover();
}

void ZanVelocityCurveEditor::clearHover()
{
    if (hoveredPoint < 0)
        return;
    hoveredPoint = -1;
    repaint();
}

void ZanVelocityCurveEditor::mouseDrag (const juce::MouseEvent& e)
{
    dragTo (e.getPosition());
}

void ZanVelocityCurveEditor::dragTo (juce::Point<int> position)
{
    if (position.x < 0 || position.x > getWidth() || position.y < 0 || position.y > getHeight())
        return;

    // A point is caught only when none is held. A fast drag that outruns the point therefore keeps
    // moving it instead of dropping it.
    if (draggedPoint < 0)
        draggedPoint = findPointAt (position);
    // The index is also checked against the current point count, so a hold that outlived a change
    // of points is dropped, not used.
    if (! juce::isPositiveAndBelow (draggedPoint, curvePoints.size()))
    {
        draggedPoint = -1;
        return;
    }

    dragPointTo (position);
    RebuildVelocityTable();
    repaint();
}

void ZanVelocityCurveEditor::dragPointTo (juce::Point<int> position)
{
    const int w = getWidth(), h = getHeight();
    const int n = curvePoints.size();
    const int plotWidth = juce::jmax (1, w - 2 * margin);
    const int plotHeight = juce::jmax (1, h - 2 * margin);

    int x = position.x;
    // The first and last points move only vertically: their x is pinned to the plot's edges and
    // their input to 0 and 127.
    if (draggedPoint == n - 1)
        x = w - margin;
    else if (draggedPoint == 0)
        x = margin;
    // With y at most the plot height, the output below never drops under 0.
    const int y = juce::jmin (position.y, h - 2 * margin);

    // Clamping to the drawn x of the neighbours keeps the points in increasing input order, which
    // RebuildVelocityTable relies on to fill each input once.
    if (draggedPoint > 0)
        x = juce::jmax (x, (int) plotPosition (curvePoints.getReference (draggedPoint - 1), w, h).x);
    if (draggedPoint <= n - 2)
        x = juce::jmin (x, (int) plotPosition (curvePoints.getReference (draggedPoint + 1), w, h).x);

    // A narrow component would map the last point beyond 127: inputs and outputs stay velocities.
    int input = juce::jlimit (0, tableSize - 1, x * 127 / plotWidth);
    if (draggedPoint == n - 1)
        input = tableSize - 1;
    else if (draggedPoint == 0)
        input = 0;
    // Worked example: with a plot height of 128 and y = 64, the output is 127 - 64 * 127 / 128 =
    // 127 - 63 = 64.
    const int output = juce::jlimit (0, tableSize - 1, 127 - y * 127 / plotHeight);
    curvePoints.set (draggedPoint, { input, output });
}

void ZanVelocityCurveEditor::mouseUp (const juce::MouseEvent&)
{
    draggedPoint = -1;
}

namespace
{
/** Brightens as the drawing does: each of red, green and blue moves toward 255 by the amount given. */
juce::Colour brightenedBy (juce::Colour c, float amount)
{
    const float factor = 1.0f + amount;
    // Worked example: a channel of 96 with amount 0.4 gives 255 - (int) (159 / 1.4) = 255 - 113 =
    // 142. Alpha is kept unchanged.
    auto lift = [factor] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((float) (255 - v) / factor)); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}
} // namespace

void ZanVelocityCurveEditor::updateCurveShapes()
{
    const int w = getWidth(), h = getHeight();
    // The shapes are rebuilt only when the size or the points changed, or when nothing has been
    // built yet, so the frequent marker repaints reuse them.
    if (shapedBounds == getLocalBounds() && shapedPoints == curvePoints && ! curvePath.isEmpty())
        return;

    const float fm = (float) margin;
    curvePath.clear();
    // The outline runs from the bottom-left of the plot through every point to the bottom-right
    // and back, enclosing the area under the curve.
    curvePath.startNewSubPath (fm, (float) (h - margin));
    for (const auto& p : curvePoints)
        curvePath.lineTo (plotPosition (p, w, h));
    curvePath.lineTo ((float) (w - margin), (float) (h - margin));
    curvePath.lineTo (fm, (float) (h - margin));

    curveStroke.clear();
    juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath (curveStroke, curvePath);

    shapedPoints = curvePoints;
    shapedBounds = getLocalBounds();
}

void ZanVelocityCurveEditor::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const float fm = (float) margin;

    g.setGradientFill (juce::ColourGradient (topColour, 0.0f, 0.0f, bottomColour, 0.0f, (float) h, false));
    g.fillAll();

    // A decay of 0 or less turns the marker bars off entirely.
    if (markerDecay > 0.0f)
    {
        const auto markerColour = brightenedBy (topColour, 0.4f);
        for (int i = 0; i < tableSize; ++i)
        {
            const float level = juce::jlimit (0.0f, 1.0f, velocityMarkers[i].load (std::memory_order_relaxed));
            if (level <= 0.0f)
                continue;
            // This is the same x as plotPosition, inlined for a marker index.
            const float x = (float) (w - 2 * margin) * (float) i / 127.0f + fm;
            g.setColour (markerColour.withAlpha ((juce::uint8) juce::roundToInt (level * 255.0f)));
            // A rectangle three pixels wide is the same line, without a path to build per marker and frame.
            g.fillRect (juce::Rectangle<float> (x - 1.5f, fm, 3.0f, (float) (h - 2 * margin) - fm));
        }
    }

    g.setColour (brightenedBy (topColour, 0.7f));
    g.drawRect (juce::Rectangle<float> (fm, fm, (float) (w - 2 * margin), (float) (h - 2 * margin)), 2.0f);

    updateCurveShapes();

    const auto c1 = topColour.contrasting (0.25f);
    // The gradient's far colour is c1 turned a quarter of the hue circle and darkened to
    // brightness 0.25.
    auto c2 = c1.withHue (std::fmod (c1.getHue() + 0.25f, 1.0f)).withBrightness (0.25f);
    g.setGradientFill (juce::ColourGradient (c1, 0.0f, 0.0f, c2, (float) w, (float) h, false));
    g.fillPath (curvePath);

    const auto lineColour = topColour.withBrightness (0.7f);
    g.setColour (lineColour);
    g.fillPath (curveStroke);
    for (const auto& p : curvePoints)
    {
        const auto centre = plotPosition (p, w, h);
        g.fillEllipse (centre.x - 5.0f, centre.y - 5.0f, 10.0f, 10.0f);
    }

    if (juce::isPositiveAndBelow (hoveredPoint, curvePoints.size()))
    {
        const auto point = curvePoints.getReference (hoveredPoint);
        const auto centre = plotPosition (point, w, h);
        juce::Path ring;
        ring.addEllipse (centre.x - 9.0f, centre.y - 9.0f, 18.0f, 18.0f);
        ring.addEllipse (centre.x - 5.0f, centre.y - 5.0f, 10.0f, 10.0f);
        // The even-odd fill leaves the inner ellipse empty, so only a ring is drawn around the
        // point.
        ring.setUsingNonZeroWinding (false);
        g.setColour (topColour.withBrightness (1.0f));
        g.fillPath (ring);

        g.setFont (22.0f);
        g.drawText ("IN = " + juce::String (point.x) + ", OUT = " + juce::String (point.y),
                    juce::Rectangle<int> (10, 10, 400, 24), juce::Justification::centredLeft, true);
    }
}
