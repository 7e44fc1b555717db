#include "ZanVelocityCurveEditor.h"


ZanVelocityCurveEditor::ZanVelocityCurveEditor()
    : factoryCurveNames ({ "Linear", "Fast keyboard 1", "Fast keyboard 2", "Slow keyboard 1", "Slow keyboard 2" })
{
    resetToLinear();
    for (auto& marker : velocityMarkers)
        marker.store (0.0f, std::memory_order_relaxed);
}

void ZanVelocityCurveEditor::resetToLinear()
{
    for (int i = 0; i < tableSize; ++i)
        velocityTable[i].store (i, std::memory_order_relaxed);
}

void ZanVelocityCurveEditor::rebuildVelocityTable()
{
    // Linear segments from point to point, in integers truncating toward zero, each entry kept within 1..127.
    // Points come from a file the user (or anybody) may have edited: they are held to the velocity range, so
    // nothing is written outside the table, and a segment of zero width writes its end value instead of
    // dividing by zero. Entries past the last point keep what they held.
    constexpr int last = tableSize - 1;
    auto clampPoint = [] (juce::Point<int> p) {
        return juce::Point<int> (juce::jlimit (0, last, p.x), juce::jlimit (0, last, p.y));
    };

    const int m = curvePoints.size();
    if (m >= 2)
    {
        int next = 0;
        auto p0 = clampPoint (curvePoints.getReference (0));
        int x0 = p0.x, y0 = p0.y;
        for (int k = 1; k < m; ++k)
        {
            const auto p1 = clampPoint (curvePoints.getReference (k));
            if (next <= p1.x)
            {
                const int end = juce::jmax (p1.x, 1);
                for (int j = next; j <= end; ++j)
                {
                    const int v = end != x0 ? y0 + ((j - x0) * (p1.y - y0)) / (end - x0) : p1.y;
                    velocityTable[j].store (juce::jlimit (1, last, v), std::memory_order_relaxed);
                }
                next = end + 1;
                x0 = end;
            }
            else
            {
                x0 = p1.x;
            }
            y0 = p1.y;
        }
    }

    velocityTable[0].store (0, std::memory_order_relaxed);
}

int ZanVelocityCurveEditor::mapVelocity (int inputVelocity) const noexcept
{
    const int index = juce::jlimit (0, tableSize - 1, inputVelocity);
    return juce::jlimit (0, tableSize - 1, (int) velocityTable[index].load (std::memory_order_relaxed));
}

void ZanVelocityCurveEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff202020));
    g.setColour (juce::Colour (0xffd0a040));

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    juce::Path curve;
    for (int i = 0; i < tableSize; ++i)
    {
        const auto x = w * (float) i / (float) (tableSize - 1);
        const auto y = h - h * (float) velocityTable[i].load (std::memory_order_relaxed) / (float) (tableSize - 1);
        if (i == 0)
            curve.startNewSubPath (x, y);
        else
            curve.lineTo (x, y);
    }
    g.strokePath (curve, juce::PathStrokeType (2.0f));
}
