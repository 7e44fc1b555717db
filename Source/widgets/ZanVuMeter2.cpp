/*
 * Draws a vertical bar of equally tall segments, one per entry of segmentColours, lit from the
 * bottom (or from the top when reversed) up to the level that setLevelFromGain derives through
 * ZanMeterScale. The segment the level stops inside is drawn with its alpha scaled by how far into
 * it the level reaches. The peak hold is run by paint itself, so holdFrames counts paints, not
 * time.
 */
#include "ZanVuMeter2.h"
#include "ZanMeterScale.h"

namespace
{
constexpr int defaultGreen = 7, defaultYellow = 2, defaultRed = 1;
constexpr float greenBrightness = 0.7f, yellowBrightness = 0.8f, redBrightness = 1.1f;
constexpr float separatorThickness = 2.0f;
} // namespace

ZanVuMeter2::ZanVuMeter2()
{
    setSpecs (defaultGreen, defaultYellow, defaultRed);
}

// Segments are stacked in call order, green first at index 0, which paint draws at the bottom;
// zero counts for all three leave only background and outline.
void ZanVuMeter2::setSpecs (int green, int yellow, int red)
{
    segmentColours.clearQuick();

    for (int i = 0; i < green; ++i)
        segmentColours.add (juce::Colours::green.withBrightness (greenBrightness));
    for (int i = 0; i < yellow; ++i)
        segmentColours.add (juce::Colours::yellow.withBrightness (yellowBrightness));
    for (int i = 0; i < red; ++i)
        segmentColours.add (juce::Colours::red.withBrightness (redBrightness));
}

void ZanVuMeter2::setLevelFromGain (float gain)
{
    level = ZanMeterScale::levelFromGain (gain, linearScale, dbMin, dbMax);
    repaint();
}

void ZanVuMeter2::drawSegment (juce::Graphics& g, float y, float s, juce::Colour colour)
{
    const auto w = (float) getWidth();
    g.setColour (colour);

    if (roundedStyle)
    {
        g.fillEllipse (1.0f, y, w - 2.0f, s - 2.0f);
        return;
    }

    // Rectangular segments get a separator: a 2-pixel line in the background colour across the
    // segment's top edge.
    g.fillRect (0.0f, y, w, s);
    g.setColour (backgroundColour);
    g.drawLine (1.0f, y, w - 1.0f, y, separatorThickness);
}

void ZanVuMeter2::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto n = segmentColours.size();

    g.fillAll (backgroundColour);
    g.setOpacity (1.0f);

    if (n > 0)
    {
        const auto s = h / (float) n;
        const auto shown = ZanMeterScale::safeLevel (level);
        // E.g. n = 10 and shown = 0.37 give lit = 3 and a fraction of 0.7: segments 0 to 2 are
        // full and segment 3 is drawn at 70% alpha.
        const auto lit = juce::jlimit (0, n, (int) (shown * (float) n));
        const auto segmentTop = [&] (int i) { return reversed ? (float) i * s : h - (float) (i + 1) * s; };

        for (int i = 0; i < lit; ++i)
            drawSegment (g, segmentTop (i), s, segmentColours[i]);

        if (lit < n)
        {
            const auto fraction = shown * (float) n - (float) lit;
            drawSegment (g, segmentTop (lit), s, segmentColours[lit].withMultipliedAlpha (fraction));
        }

        if (holdPeak && ! reversed)
        {
            if (shown > peakLevel)
            {
                holdCounter = 0;
                peakLevel = shown;
                // k counts the fully lit segments, so peakY is the top of segment k - 1 and the
                // peak takes that segment's colour; the clamp keeps the index in range when k is
                // 0.
                const auto k = (int) ((float) n * shown);
                peakY = h - (float) k * s;
                peakColour = segmentColours[juce::jlimit (0, n - 1, k - 1)];
            }

            if (peakY >= 0.0f)
                drawSegment (g, peakY, s, peakColour);

            // Without a higher level, the peak is dropped on the holdFrames + 1th paint after it
            // was taken.
            if (holdCounter++ >= holdFrames)
            {
                holdCounter = 0;
                peakLevel = 0.0f;
                peakY = -1.0f;
            }
        }
    }

    g.setColour (backgroundColour.brighter (ZanMeterScale::outlineBrightening));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), 1.0f);
}
