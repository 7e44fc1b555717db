#include "ZanRockerSwitch.h"
#include "ZanClick.h"

namespace
{
constexpr float labelFontShareOfHeight = 0.75f;
constexpr float maximumFontHeight = 15.0f;
constexpr float disabledOpacity = 0.5f;
constexpr float roundedOutlineThickness = 2.0f;
constexpr float squareOutlineThickness = 1.0f;
constexpr float knobInset = 4.0f;
constexpr float knobCornerReduction = 2.0f;
// Labels keep this far from the switch's outer edge: past the outline and a pixel of air.
constexpr float roundedLabelMargin = 1.0f + roundedOutlineThickness + 1.0f;
constexpr float squareLabelMargin = squareOutlineThickness + 1.0f;
// A label that must shrink is fitted with this much room to spare, so that rounding never shortens it; below the
// smallest height it would be unreadable and is shortened with an ellipsis instead.
constexpr float labelFitSlack = 0.5f;
constexpr float smallestLabelFontHeight = 7.0f;
} // namespace

ZanRockerSwitch::ZanRockerSwitch (const juce::String& buttonText)
    : juce::ToggleButton (buttonText)
{
}

ZanRockerSwitch::~ZanRockerSwitch()
{
    stopTimer();
}

void ZanRockerSwitch::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown())
        return;

    // Dragged off the switch before the release: the person took the click back.
    if (! ZanClick::releasedOver (*this, e))
    {
        setState (juce::Button::buttonNormal);
        return;
    }

    juce::Component::SafePointer<ZanRockerSwitch> self (this);
    setToggleState (! getToggleState(), juce::sendNotification);
    if (self == nullptr)
        return;

    animation = 0.0f;
    switchedOff = getToggleState() ? 0.0f : 1.0f;
    if (! isTimerRunning())
        startTimer (animationTickMilliseconds);

    // The release is handled here, not by the framework, so its press state is ended here too; a press state
    // left down would keep values set from outside from moving the knob.
    setState (isMouseOver() ? juce::Button::buttonOver : juce::Button::buttonNormal);
}

void ZanRockerSwitch::buttonStateChanged()
{
    if (getState() == juce::Button::buttonDown || isTimerRunning())
        return;

    switchedOff = getToggleState() ? 0.0f : 1.0f;
    animation = 1.0f;
    repaint();
}

void ZanRockerSwitch::timerCallback()
{
    animation += animationStep;
    if (animation >= 1.0f)
    {
        animation = 1.0f;
        stopTimer();
    }
    repaint();
}

float ZanRockerSwitch::getKnobPlace() const
{
    return std::abs (animation - switchedOff);
}

juce::Path ZanRockerSwitch::getShape() const
{
    juce::Path p;
    p.addRoundedRectangle (0.0f, 0.0f, (float) compactWidth, (float) getHeight(), cornerSize);
    return p;
}

ZanRockerSwitch::Geometry ZanRockerSwitch::getGeometry() const
{
    const auto switchWidth = fullSize ? getWidth() : compactWidth;
    const auto halfWidth = fullSize ? getWidth() / 2 : compactWidth / 2;
    return { (float) switchWidth, (float) halfWidth, (float) getHeight(), getKnobPlace() };
}

juce::Rectangle<float> ZanRockerSwitch::getLabelArea (bool onLabelSide) const
{
    const auto s = getGeometry();
    const float margin = cornerSize > 0.0f ? roundedLabelMargin : squareLabelMargin;
    const float width = juce::jmax (0.0f, s.halfWidth - margin);
    return { onLabelSide ? margin : s.halfWidth, 0.0f, width, s.height };
}

juce::Font ZanRockerSwitch::getLabelFont() const
{
    // The larger label sets one height for both: smaller than the usual one when that label would not fit its area.
    const juce::Font usual (juce::jmin (labelFontShareOfHeight * (float) getHeight(), maximumFontHeight));
    const float widest = juce::jmax (usual.getStringWidthFloat (onLabel), usual.getStringWidthFloat (offLabel));
    const float room = getLabelArea (true).getWidth();
    if (widest <= room || widest <= 0.0f)
        return usual;
    return usual.withHeight (juce::jmax (smallestLabelFontHeight, usual.getHeight() * (room - labelFitSlack) / widest));
}

void ZanRockerSwitch::paint (juce::Graphics& g)
{
    const auto disabled = ! isEnabled();
    if (disabled)
        g.beginTransparencyLayer (disabledOpacity);

    g.setFont (getLabelFont());
    (this->*paintVersion) (g);

    if (disabled)
        g.endTransparencyLayer();
}

void ZanRockerSwitch::drawOutline (juce::Graphics& g, const Geometry& s, juce::Colour colour)
{
    g.setColour (colour);
    if (cornerSize > 0.0f)
        g.drawRoundedRectangle (1.0f, 1.0f, s.switchWidth - 2.0f, s.height - 2.0f, cornerSize, roundedOutlineThickness);
    else
        g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, s.switchWidth, s.height), squareOutlineThickness);
}

void ZanRockerSwitch::drawLabels (juce::Graphics& g, const Geometry& s, juce::Colour colour)
{
    // The knob's half hides its label whole: nothing of it may show beside a knob inset in its half.
    const juce::Graphics::ScopedSaveState saved (g);
    g.excludeClipRegion (juce::Rectangle<float> (s.place * s.halfWidth, 0.0f, s.halfWidth, s.height)
                             .getSmallestIntegerContainer());

    g.setColour (colour);
    g.drawText (onLabel, getLabelArea (true), juce::Justification::centred, true);
    g.drawText (offLabel, getLabelArea (false), juce::Justification::centred, true);
}

void ZanRockerSwitch::paint_Version1 (juce::Graphics& g)
{
    const auto s = getGeometry();

    g.setColour (backgroundColour);
    g.fillRoundedRectangle (0.0f, 0.0f, s.switchWidth, s.height, cornerSize);

    drawOutline (g, s, switchColour);
    drawLabels (g, s, switchColour);

    g.setColour (switchColour.interpolatedWith (onColour, s.place));
    g.fillRoundedRectangle (s.place * s.halfWidth, 0.0f, s.halfWidth, s.height, cornerSize);
}

juce::Rectangle<float> ZanRockerSwitch::getVersion2KnobArea() const
{
    const auto s = getGeometry();
    if (cornerSize == 0.0f)
        return { s.place * s.halfWidth, 0.0f, s.halfWidth, s.height };

    return { s.place * s.halfWidth + knobInset, knobInset, s.halfWidth - 2.0f * knobInset,
             s.height - 2.0f * knobInset };
}

void ZanRockerSwitch::paint_Version2 (juce::Graphics& g)
{
    const auto s = getGeometry();

    g.setColour (backgroundColour.interpolatedWith (onColour, s.place));
    g.fillRoundedRectangle (0.0f, 0.0f, s.switchWidth, s.height, cornerSize);

    drawOutline (g, s, outlineColour);
    drawLabels (g, s, textColour);

    g.setColour (switchColour);
    const auto knob = getVersion2KnobArea();
    if (cornerSize == 0.0f)
        g.fillRect (knob);
    else
        g.fillRoundedRectangle (knob, juce::jmax (0.0f, cornerSize - knobCornerReduction));
}
