/*
 * Builds a rotary knob that is both a slider and its own look-and-feel. The constructor stores
 * default colours on the look-and-feel side and installs the knob as its own look, so JUCE's
 * slider painting calls back into `drawRotarySlider`. The destructor uninstalls it. `getKnobShape`
 * rebuilds the same circle in component coordinates for a shadow drawn by other code.
 */
#include "ZanCustomKnob.h"

namespace
{
constexpr float innerLabelFontHeight = 12.0f;
constexpr float notchHalfWidth = 1.5f;
constexpr float notchInnerEnd = 0.7f; // the notch runs from the rim to 70 % of the radius
constexpr float rimThickness = 1.0f;
} // namespace

ZanCustomKnob::ZanCustomKnob (float reduction, bool mobile)
    : radiusReduction (reduction)
{
    dragAxis = bothAxes;
    mobileStyle = mobile;
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // Dragging 256 pixels moves the value across its whole range.
    setMouseDragSensitivity (dragPixelsForFullRange);

    // The qualified call is needed because both bases have a `setColour`; this one stores the
    // colour on the look-and-feel. `Slider::findColour` falls back to it when the component sets
    // none of its own.
    juce::LookAndFeel_V4::setColour (juce::Slider::backgroundColourId, juce::Colour (0xff404040));
    juce::LookAndFeel_V4::setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff606060));
    juce::LookAndFeel_V4::setColour (juce::Slider::thumbColourId, juce::Colour (0xffabab2a));
    setLookAndFeel (this);
}

ZanCustomKnob::~ZanCustomKnob()
{
    // No component may still refer to the knob's own look while it goes away.
    setLookAndFeel (nullptr);
}

void ZanCustomKnob::setKnobColour (int colourId, juce::Colour colour)
{
    juce::LookAndFeel_V4::setColour (colourId, colour);
    repaint();
}

juce::Colour ZanCustomKnob::getKnobColour (int colourId) const
{
    // A colour set on the component itself takes precedence over one stored by `setKnobColour`.
    return juce::Slider::findColour (colourId);
}

juce::Path ZanCustomKnob::getKnobShape() const
{
    const auto cx = (float) (getWidth() / 2);
    const auto cy = (float) (getHeight() / 2);
    // The halves use integer division: width 41, height 30 and reduction 3 give min(20, 15) - 3 =
    // 12.
    const auto r = (float) juce::jmin (getWidth() / 2, getHeight() / 2) - radiusReduction;

    juce::Path p;
    // A radius of zero or less yields an empty path.
    if (r > 0.0f)
        p.addEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
    return p;
}

void ZanCustomKnob::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                      float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto r = (float) juce::jmin (height / 2, width / 2) - radiusReduction;
    // Written as a negation, this check also returns on NaN as well as on zero or a negative
    // radius.
    if (! (r > 0.0f))
        return;

    const auto cx = (float) x + 0.5f * (float) width;
    const auto cy = (float) y + 0.5f * (float) height;
    const juce::Rectangle<float> square (cx - r, cy - r, 2.0f * r, 2.0f * r);

    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.fillEllipse (square);

    if (innerLabel.isNotEmpty())
    {
        g.setColour (slider.findColour (juce::Slider::textBoxTextColourId));
        g.setFont (juce::Font (innerLabelFontHeight, juce::Font::plain));
        // The float square is truncated to whole pixels for `drawText`.
        const juce::Rectangle<int> labelArea ((int) square.getX(), (int) square.getY(),
                                              (int) square.getWidth(), (int) square.getHeight());
        g.drawText (innerLabel, labelArea, juce::Justification::centred, true);
    }

    g.setColour (slider.findColour (juce::Slider::textBoxOutlineColourId));
    g.drawEllipse (square, rimThickness);

    // The value's proportion is interpolated between the angles, so start -2.5, end 2.5 and
    // position 0.5 give angle 0, straight up.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    juce::Path notch;
    // The notch starts at the centre and points up, along negative y, from -r to -0.7r; with r =
    // 12 it spans 3.6 pixels. It is rotated about the origin and only then moved to the centre.
    notch.addRectangle (-notchHalfWidth, -r, 2.0f * notchHalfWidth, (1.0f - notchInnerEnd) * r);
    notch.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillPath (notch);
}
