#include "ZanVelocityCurveEditor.h"

#include <algorithm>
#include <cmath>
#include <vector>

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
    // Points come from a file the user (or anybody) may have edited: clamp them to the velocity range and
    // sort them, so interpolation never divides by zero or writes outside the table.
    std::vector<juce::Point<int>> points;
    points.reserve ((size_t) curvePoints.size());
    for (auto p : curvePoints)
        points.push_back ({ juce::jlimit (0, tableSize - 1, p.x), juce::jlimit (0, tableSize - 1, p.y) });

    if (points.empty())
    {
        resetToLinear();
        return;
    }

    std::stable_sort (points.begin(), points.end(), [] (auto a, auto b) { return a.x < b.x; });

    for (int x = 0; x < tableSize; ++x)
    {
        double y = 0.0;
        if (x <= points.front().x)
            y = points.front().y;
        else if (x >= points.back().x)
            y = points.back().y;
        else
        {
            auto upper = std::upper_bound (points.begin(), points.end(), x, [] (int v, auto p) { return v < p.x; });
            auto lower = upper - 1;
            const int span = upper->x - lower->x; // > 0: lower->x <= x < upper->x
            y = lower->y + (double) (upper->y - lower->y) * (x - lower->x) / span;
        }

        const int value = x == 0 ? 0 : juce::jlimit (1, tableSize - 1, (int) std::lround (y));
        velocityTable[x].store (value, std::memory_order_relaxed);
    }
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
