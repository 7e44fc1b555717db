/*
 * Renders a red, yellow and green scale into scaleImage once per size; each paint draws that image
 * and covers the part beyond the level with the background colour. The image is laid out for
 * bottom-up and left-to-right growth, and the other two orientations draw it turned half a turn
 * about the centre. Changes to the dB range, zone levels or colours therefore show only after the
 * next resized. The held peak bar takes its colour from the image pixel at its position.
 */
#include "ZanVuMeter3.h"
#include "ZanMeterScale.h"

namespace
{
constexpr float gradientBlend = 0.35f;

void fillZone (juce::Graphics& g, juce::Rectangle<float> zone, juce::Colour from, juce::Colour to, bool gradient)
{
    // An empty or inverted zone, such as yellow when yellowLevel lies above redLevel, is skipped.
    if (zone.getWidth() <= 0.0f || zone.getHeight() <= 0.0f)
        return;

    if (gradient)
        g.setGradientFill (juce::ColourGradient (from, zone.getX(), zone.getY(), to, zone.getWidth(),
                                                 zone.getHeight(), false));
    else
        g.setColour (from);

    g.fillRect (zone);
}
} // namespace

ZanVuMeter3::ZanVuMeter3() = default;

void ZanVuMeter3::setLevelFromGain (float gain)
{
    level = ZanMeterScale::levelFromGain (gain, linearScale, dbMin, dbMax);
    repaint();
}

float ZanVuMeter3::zoneFraction (float db) const
{
    // A scale without a dB range has no zone boundaries to place: it shows green throughout.
    if (! (dbMax > dbMin))
        return 1.0f;

    // With the defaults (-64 to 6 dB), red starts at 64/70 ≈ 0.914 and yellow at 52/70 ≈ 0.743;
    // values outside the range give fractions outside 0 to 1.
    const auto f = (db - dbMin) / (dbMax - dbMin);
    return std::isfinite (f) ? f : 1.0f;
}

void ZanVuMeter3::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (w <= 0 || h <= 0)
    {
        scaleImage = {};
        return;
    }

    scaleImage = juce::Image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (scaleImage);

    const auto W = (float) w;
    const auto H = (float) h;
    const auto r = zoneFraction (redLevel);
    const auto y = zoneFraction (yellowLevel);

    juce::Rectangle<float> red, yellow, green;

    if (orientation == bottomUp || orientation == topDown)
    {
        // For H = 100 and the defaults: red covers y 0 to 8.6, yellow 8.6 to 25.7, and green from
        // 25.7 downwards.
        red = { 0.0f, 0.0f, W, H - r * H };
        yellow = { 0.0f, H - r * H, W, (H - y * H) - (H - r * H) };
        green = { 0.0f, H - y * H, W, H };
    }
    else if (orientation == leftToRight || orientation == rightToLeft)
    {
        // Horizontal zones are painted over each other from the left: red across all, then yellow
        // up to r, then green up to y, leaving green, yellow and red from left to right.
        red = { 0.0f, 0.0f, W, H };
        yellow = { 0.0f, 0.0f, r * W, H };
        green = { 0.0f, 0.0f, y * W, H };
    }
    else
    {
        // An unknown orientation leaves the new image transparent, so paint draws no scale.
        return;
    }

    fillZone (g, red, colourRed, colourRed.interpolatedWith (colourGreen, gradientBlend), drawGradients);
    fillZone (g, yellow, colourYellow, colourYellow.interpolatedWith (colourRed, gradientBlend), drawGradients);
    fillZone (g, green, colourGreen, colourGreen.interpolatedWith (colourYellow, gradientBlend), drawGradients);
}

void ZanVuMeter3::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto shown = ZanMeterScale::safeLevel (level);
    const auto knownOrientation = orientation >= bottomUp && orientation <= rightToLeft;

    if (knownOrientation && scaleImage.isValid())
    {
        const auto turned = juce::AffineTransform::rotation (juce::MathConstants<float>::pi, W * 0.5f, H * 0.5f);
        g.setColour (juce::Colours::black);

        switch (orientation)
        {
            case bottomUp:    g.drawImageAt (scaleImage, 0, 0); break;
            case leftToRight: g.drawImageAt (scaleImage, 0, 0); break;
            default:          g.drawImageTransformed (scaleImage, turned); break;
        }

        g.setColour (colourBackground);

        switch (orientation)
        {
            // Each case covers the span from the level to the far end; e.g. bottomUp with H = 100
            // and shown = 0.3 covers y 0 to 70.
            case bottomUp:    g.fillRect (0.0f, 0.0f, W, H - shown * H); break;
            case leftToRight: g.fillRect (shown * W, 0.0f, W, H); break;
            case topDown:     g.fillRect (0.0f, shown * H, W, H); break;
            default:          g.fillRect (0.0f, 0.0f, W - shown * W, H); break;
        }
    }

    if (holdPeak && knownOrientation)
    {
        if (shown > peakLevel)
        {
            holdCounter = 0;
            peakLevel = shown;

            switch (orientation)
            {
                case bottomUp:
                    peakPosition = H - shown * H + 1.0f;
                    peakColour = scaleImage.getPixelAt (0, (int) peakPosition);
                    break;
                case leftToRight:
                    // E.g. W = 200, shown = 0.5 and a 2-pixel bar give 97, so the bar ends just
                    // inside the lit span; topDown reads its pixel at H - position because the
                    // image is drawn turned.
                    peakPosition = shown * W - (peakThickness + 1.0f);
                    peakColour = scaleImage.getPixelAt ((int) peakPosition, 0);
                    break;
                case topDown:
                    peakPosition = shown * H - (peakThickness + 1.0f);
                    peakColour = scaleImage.getPixelAt (0, (int) (H - peakPosition));
                    break;
                default:
                    peakPosition = W - shown * W + 1.0f;
                    peakColour = scaleImage.getPixelAt ((int) (W - peakPosition), 0);
                    break;
            }
        }

        // A position of 0 or less means no bar, so in leftToRight and topDown, whose positions
        // subtract the bar's thickness, a peak very near the start is not drawn.
        if (peakPosition > 0.0f)
        {
            g.setColour (peakColour);
            if (orientation == bottomUp || orientation == topDown)
                g.fillRect (0.0f, peakPosition, W, peakThickness);
            else
                g.fillRect (peakPosition, 0.0f, peakThickness, H);
        }

        if (holdCounter++ >= holdFrames)
        {
            holdCounter = 0;
            peakLevel = 0.0f;
            peakPosition = 0.0f;
        }
    }

    if (drawOutline)
    {
        // The alpha is forced to 1 so that a translucent background still gives an opaque outline.
        g.setColour (colourBackground.brighter (ZanMeterScale::outlineBrightening).withAlpha (1.0f));
        g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, W, H), 1.0f);
    }
}
