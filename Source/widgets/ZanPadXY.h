#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** A two-axis pad: a knob image dragged over a background image within margins; both axes share one range. */
class ZanPadXY : public juce::Component
{
public:
    /** Creates the pad; the knob starts at the margins. */
    ZanPadXY (const juce::Image& background, const juce::Image& knob, int marginX, int marginY);

    /** Moves the knob to the pointer and reports. */
    void mouseDown (const juce::MouseEvent& e) override;
    /** Moves the knob to the pointer and reports. */
    void mouseDrag (const juce::MouseEvent& e) override;
    /** Moves the knob to the pointer and reports. */
    void mouseUp (const juce::MouseEvent& e) override;
    /** Draws the background, then the knob, both unscaled. */
    void paint (juce::Graphics& g) override;

    /** Stores both values and places the knob for them, without reporting. */
    void setValue (float x, float y);

    /** Called with the x and y values after every press, drag and release. */
    std::function<void (float, float)> onPadMoved;
    /** Called with the event after `onPadMoved`, on press and release only. */
    std::function<void (const juce::MouseEvent&)> onPadMouseEvent;
    /** The pad. */
    juce::Image backgroundImage;
    /** The knob. */
    juce::Image knobImage;
    /** Top-left corner of the knob. */
    juce::Point<int> knobPosition;
    /** Value at the low end of both axes. */
    float minimum = 0.0f;
    /** Value at the high end of both axes. */
    float maximum = 1.0f;
    /** The knob image's width and height. */
    juce::Point<int> knobSize;
    /** Last x and y values. */
    juce::Point<float> value;
    /** Margin of the knob's horizontal travel. */
    int marginX = 0;
    /** Margin of the knob's vertical travel. */
    int marginY = 0;

private:
    struct Axis
    {
        int margin, length, knobHalf;
    };
    Axis axisX() const;
    Axis axisY() const;
    static int cornerForPointer (float pointer, const Axis& axis);
    float valueForCorner (int corner, const Axis& axis) const;
    int cornerForValue (float v, const Axis& axis) const;
    void followPointer (const juce::MouseEvent& e, bool reportEvent);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanPadXY)
};
