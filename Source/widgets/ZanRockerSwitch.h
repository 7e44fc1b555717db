#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An on/off switch with two labels and a knob that slides between them, in two looks. A click animates the knob;
    a state set from outside moves it at once. */
class ZanRockerSwitch : public juce::ToggleButton,
                        public juce::Timer
{
public:
    /** Milliseconds between two animation steps. */
    static constexpr int animationTickMilliseconds = 33;
    /** Width of the switch when it does not span the control. */
    static constexpr int compactWidth = 80;

    /** Creates the switch; `buttonText` is the control's label. */
    explicit ZanRockerSwitch (const juce::String& buttonText);
    ~ZanRockerSwitch() override;

    /** Toggles the switch and starts the knob's slide (not for a right-button or Ctrl release, nor for a release off
        the switch). */
    void mouseUp (const juce::MouseEvent& e) override;
    /** Draws through `paintVersion`. */
    void paint (juce::Graphics& g) override;
    /** Moves the knob at once to a state changed from outside. */
    void buttonStateChanged() override;
    /** One animation step. */
    void timerCallback() override;

    /** The first look: outline, labels and knob in the switch colour; the knob turns to the on colour. */
    void paint_Version1 (juce::Graphics& g);
    /** The second look: the ground lights up in the on colour, the knob is inset. */
    void paint_Version2 (juce::Graphics& g);

    /** The switch outline for its drop shadow. */
    juce::Path getShape() const;
    /** The knob's place: 0 at the left, 1 at the right. */
    float getKnobPlace() const;
    /** The knob's rectangle as the second look draws it. */
    juce::Rectangle<float> getVersion2KnobArea() const;
    /** Where a label is centred: its half of the switch, kept off the outline at the switch's outer edge. */
    juce::Rectangle<float> getLabelArea (bool onLabelSide) const;
    /** The labels' font: the usual height (three quarters of the switch's, at most 15), made smaller when the
        longer label would not fit its area. */
    juce::Font getLabelFont() const;

    /** Drawn in the right half. */
    juce::String offLabel { "OFF" };
    /** Drawn in the left half. */
    juce::String onLabel { "ON" };
    /** Ground of the switch. */
    juce::Colour backgroundColour { 0x00000000 };
    /** Outline in the second look. */
    juce::Colour outlineColour { 0x00000000 };
    /** Knob colour (and outline and labels in the first look). */
    juce::Colour switchColour { 0xffa0a0a0 };
    /** Labels in the second look. */
    juce::Colour textColour { 0xff000000 };
    /** Colour toward which the knob (first look) or the ground (second look) turns when on. */
    juce::Colour onColour { 0xffa0a0a0 };
    /** Corner radius; 0 draws square corners. */
    float cornerSize = 0.0f;
    /** The switch spans the control's width instead of `compactWidth` pixels. */
    bool fullSize = false;
    /** The look used by `paint`. */
    void (ZanRockerSwitch::*paintVersion) (juce::Graphics&) = &ZanRockerSwitch::paint_Version1;
    /** Animation progress, 0 to 1. */
    float animation = 0.0f;
    /** Amount `animation` gains per tick. */
    float animationStep = 2.0f / 9.0f;
    /** 0.0 when on, 1.0 when off. */
    float switchedOff = 0.0f;

private:
    struct Geometry
    {
        float switchWidth, halfWidth, height, place;
    };
    Geometry getGeometry() const;
    void drawLabels (juce::Graphics& g, const Geometry& geometry, juce::Colour colour);
    void drawOutline (juce::Graphics& g, const Geometry& geometry, juce::Colour colour);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanRockerSwitch)
};
