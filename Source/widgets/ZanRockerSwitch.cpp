#include "ZanRockerSwitch.h"

namespace
{
constexpr float fontShareOfHeight = 0.75f;
constexpr float maximumFontHeight = 15.0f;
constexpr float disabledOpacity = 0.5f;
constexpr float roundedOutlineThickness = 2.0f;
constexpr float squareOutlineThickness = 1.0f;
constexpr float knobInset = 4.0f;
constexpr float knobCornerReduction = 2.0f;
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

juce::Font ZanRockerSwitch::getLabelFont() const
{
    return juce::Font (juce::jmin (fontShareOfHeight * (float) getHeight(), maximumFontHeight));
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
    g.setColour (colour);
    g.drawText (onLabel, juce::Rectangle<float> (0.0f, 0.0f, s.halfWidth, s.height), juce::Justification::centred,
                true);
    g.drawText (offLabel, juce::Rectangle<float> (s.halfWidth, 0.0f, s.halfWidth, s.height),
                juce::Justification::centred, true);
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
