/*
 * Shows an SVG outline as a button in one of two modes: latching, where the fill follows the
 * toggle state, or momentary, where each press flashes the fill to the on colour and a timer fades
 * it back. The outline comes from an embedded resource or raw bytes, is parsed into a drawable and
 * flattened into one path fitted to the button's current size. paint fills that path and can lay a
 * label over it.
 */
#include "ZanSVGButton.h"
#include "ZanColourContrast.h"
#include "ZanResources.h"

namespace
{
constexpr float textFontHeight = 18.0f;
// The number of fade ticks in a second, used to turn a fade time into a step per tick.
constexpr float fadeTicksPerSecond = 1000.0f / (float) ZanSVGButton::fadeTickMilliseconds;
const juce::Colour disabledIconColour (0xff808080);
} // namespace

ZanSVGButton::ZanSVGButton (bool isLatching, juce::Colour on, juce::Colour off, const juce::String& onText,
                            const juce::String& offText, float fadeOutMs)
    : latch (isLatching),
      textOn (onText),
      textOff (offText),
      colourOn (on),
      colourOff (off),
      fadeStep (fadeStepFor (fadeOutMs))
{
    if (! latch)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ZanSVGButton::~ZanSVGButton()
{
    stopTimer();
}

float ZanSVGButton::fadeStepFor (float fadeOutMs)
{
    // A fade time of zero or less (or not a number) ends the flash on the first tick.
    if (! (fadeOutMs > 0.0f))
        return 1.0f;
    // This equals tick length over fade time: with 20 millisecond ticks, a 200 millisecond fade
    // takes 0.1 per tick, ten ticks in all.
    return (1000.0f / fadeOutMs) / fadeTicksPerSecond;
}

bool ZanSVGButton::loadSvgResource (const juce::String& fileName)
{
    int size = 0;
    // A missing or zero-byte resource returns false before the current outline is touched.
    const char* data = ZanResources::getResource (fileName, size);
    if (data == nullptr || size <= 0)
        return false;
    return loadSvgData (data, (size_t) size);
}

bool ZanSVGButton::loadSvgData (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return false;

    // Each byte is one character; the text ends at the first zero byte or at the end of the data, whichever
    // comes first, so data without a terminator is never read past its end.
    const auto* bytes = static_cast<const juce::uint8*> (data);
    juce::String svgText;
    svgText.preallocateBytes (size + 1);
    for (size_t i = 0; i < size && bytes[i] != 0; ++i)
        svgText += juce::String::charToString ((juce::juce_wchar) bytes[i]);

    // A parse failure returns before the drawable or the outline changes.
    auto xml = juce::parseXML (svgText);
    if (xml == nullptr)
        return false;

    drawable = juce::Drawable::createFromSVG (*xml);
    if (drawable == nullptr)
        return false;

    // The whole drawable becomes one path, so paint fills every shape of the SVG in a single
    // colour.
    shape = drawable->getOutlineAsPath();

    const auto pathBounds = shape.getBounds();
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // Fitting uses the size the button has now; with no width or height, or an outline without
    // extent, the path keeps the SVG's own coordinates.
    if (pathBounds.getWidth() > 0.0f && pathBounds.getHeight() > 0.0f && w > 0.0f && h > 0.0f)
    {
        const auto scale = juce::jmin (w / pathBounds.getWidth(), h / pathBounds.getHeight());
        const auto fitted = pathBounds.withSize (pathBounds.getWidth() * scale, pathBounds.getHeight() * scale);
        const auto target = fitted.withCentre ({ w * 0.5f, h * 0.5f });
        // Moves the outline to the origin, scales it evenly and places it at the centred target:
        // bounds (10, 10, 50, 25) in a 100 by 100 button scale by 2 to 100 by 50 at (0, 25).
        shape.applyTransform (juce::AffineTransform::translation (-pathBounds.getX(), -pathBounds.getY())
                                  .scaled (scale)
                                  .translated (target.getX(), target.getY()));
    }

    repaint();
    return true;
}

void ZanSVGButton::mouseDown (const juce::MouseEvent& e)
{
    // Only a momentary button flashes, and onMouseDown runs before the flash starts; both modes
    // pass the press on to ToggleButton.
    if (! latch)
    {
        if (onMouseDown)
            onMouseDown (e);

        // A press during a fade restarts it at full strength and reuses the running timer.
        fade = 1.0f;
        if (! isTimerRunning())
            startTimer (fadeTickMilliseconds);
        repaint();
    }

    juce::ToggleButton::mouseDown (e);
}

void ZanSVGButton::timerCallback()
{
    fade -= fadeStep;
    // fade may end below zero; getFillColour clamps it, so the last tick draws the off colour.
    if (fade <= 0.0f)
        stopTimer();
    repaint();
}

juce::Colour ZanSVGButton::getFillColour() const
{
    // Being disabled overrides both modes, including a flash still fading.
    if (! isEnabled())
        return disabledIconColour;

    if (latch)
        return getToggleState() ? colourOn : colourOff;

    // A fade of 1 gives the on colour, 0.5 the midpoint and 0 or less the off colour.
    return colourOff.interpolatedWith (colourOn, juce::jlimit (0.0f, 1.0f, fade));
}

void ZanSVGButton::paint (juce::Graphics& g)
{
    // A momentary button never counts as on here, so it always shows textOff against colourOn.
    const auto on = latch && getToggleState();

    g.setColour (getFillColour().withMultipliedAlpha (opacity));
    g.fillPath (shape);

    if (textOn.isNotEmpty() || textOff.isNotEmpty())
    {
        // The text contrasts with the other state's colour.
        g.setColour (ZanColourContrast::blackOrWhiteFor (on ? colourOff : colourOn));
        g.setFont (textFontHeight);
        // The label is fitted on one line within the button's whole bounds.
        g.drawFittedText (on ? textOn : textOff, getLocalBounds(), juce::Justification::centred, 1);
    }
}
