/*
 * Draws a ToggleButton by hand and decides for itself whether a release counts as a click. A press
 * arms the click; with noDragConflict, a drag past dragThreshold disarms it, and the release
 * passes to the framework only when enabled, armed and over the button, otherwise the state is
 * reset without a click. paint fills a circle or rounded square with getFillColour, then draws the
 * image when valid or else the on or off text in black or white for contrast.
 */
#include "ZanSquareButton2.h"
#include "ZanColourContrast.h"

namespace
{
constexpr float litLightness = 0.75f;
constexpr float litSaturation = 0.85f;
constexpr float squareCorner = 3.0f;
constexpr float fontShareOfHeight = 0.6f;
constexpr float minimumFontHeight = 14.0f;
const juce::Colour disabledColour (0xff808080);
} // namespace

// A latching button stores momentary 0, a momentary one 1.
ZanSquareButton2::ZanSquareButton2 (const juce::String& buttonText, bool latch, bool dragCancels)
    : juce::ToggleButton (buttonText),
      momentary (latch ? 0 : 1),
      textOn (buttonText),
      textOff (buttonText),
      noDragConflict (dragCancels)
{
    // Only momentary buttons get the pointing hand cursor.
    if (momentary != 0)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void ZanSquareButton2::setTexts (const juce::String& onText, const juce::String& offText)
{
    textOff = offText;
    // An empty on text falls back to the off text, so both states show the same label.
    textOn = onText.isNotEmpty() ? onText : offText;
    repaint();
}

void ZanSquareButton2::mouseDown (const juce::MouseEvent& e)
{
    clickArmed = true;
    juce::ToggleButton::mouseDown (e);
}

void ZanSquareButton2::mouseDrag (const juce::MouseEvent& e)
{
    // Without drag cancelling, a drag never disarms the click.
    if (! noDragConflict)
        return;

    if (ZanClick::movedFurtherThan (e, dragThreshold))
    {
        clickArmed = false;
        repaint();
    }
}

void ZanSquareButton2::mouseUp (const juce::MouseEvent& e)
{
    // The framework's drag handling does not run here, so its press state never learns that the pointer left the
    // button, and its release handling would click wherever the pointer is let go: a release off the button is
    // turned away here.
    if (isEnabled() && clickArmed && ZanClick::releasedOver (*this, e))
    {
        juce::ToggleButton::mouseUp (e);
        return;
    }

    clickArmed = false;
    // The press is dropped without a click and the look returns to hover or normal.
    setState (isMouseOver() ? juce::Button::buttonOver : juce::Button::buttonNormal);
}

juce::Colour ZanSquareButton2::getFillColour() const
{
    if (! isEnabled())
        return disabledColour;

    auto c = findColour (juce::TextButton::buttonColourId);
    // Only a latching button that is on is lit, to lightness 0.75 and saturation 0.85.
    if (momentary == 0 && getToggleState())
        c = c.withLightness (litLightness).withSaturation (litSaturation);
    return c;
}

float ZanSquareButton2::getFontHeight (int buttonHeight)
{
    // 60% of the height with a 14 pixel floor: 40 gives 24, 20 gives 14 rather than 12.
    return juce::jmax (fontShareOfHeight * (float) buttonHeight, minimumFontHeight);
}

juce::Rectangle<float> ZanSquareButton2::getImageArea() const
{
    if (! buttonImage.isValid())
        return {};

    const auto bounds = getLocalBounds().toFloat();
    const auto iw = (float) buttonImage.getWidth();
    const auto ih = (float) buttonImage.getHeight();
    if (iw <= 0.0f || ih <= 0.0f)
        return {};

    if (buttonImageWidth <= 0 || buttonImageHeight <= 0)
    {
        // Fits while keeping the aspect ratio: a 200×200 image in a 100×50 button scales by 0.25
        // to 50×50, centred.
        const auto scale = juce::jmin (bounds.getWidth() / iw, bounds.getHeight() / ih);
        return juce::Rectangle<float> (iw * scale, ih * scale).withCentre (bounds.getCentre());
    }

    // An explicit size is centred and may spill past the button's bounds.
    return juce::Rectangle<float> ((float) buttonImageWidth, (float) buttonImageHeight).withCentre (bounds.getCentre());
}

void ZanSquareButton2::paint (juce::Graphics& g)
{
    const auto fill = getFillColour();
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (fill);
    if (round)
        g.fillEllipse (bounds);
    else
        g.fillRoundedRectangle (bounds, squareCorner);

    if (buttonImage.isValid())
    {
        g.setOpacity (buttonImageOpacity);
        g.drawImage (buttonImage, getImageArea(), juce::RectanglePlacement::stretchToFit);
        // The image replaces the text entirely.
        return;
    }

    g.setColour (ZanColourContrast::blackOrWhiteFor (fill));
    g.setFont (getFontHeight (getHeight()));
    // The text is fitted on one line.
    g.drawFittedText (getToggleState() ? textOn : textOff, getLocalBounds(), juce::Justification::centred, 1);
}
