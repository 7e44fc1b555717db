#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** The base of the kit's knobs and sliders: a framework slider with a long-press hook and, in mobile style, a
    choice between dragging the control and leaving the gesture to an enclosing scrolling view. */
class ZanLongPressSlider : public juce::Slider,
                           public juce::Timer
{
public:
    /** Drag directions, numbered as the framework's matching slider styles. */
    enum DragAxis
    {
        horizontalAxis = 0,
        verticalAxis = 1,
        bothAxes = 7
    };

    /** Directions a mobile-style gesture can have been given. */
    enum GestureAxis
    {
        undecidedGesture = 0,
        verticalGesture = 1,
        horizontalGesture = 2
    };

    /** How long a still press must be held before `onLongPress` runs. */
    static constexpr int longPressMilliseconds = 1000;

    /** Creates the slider; subclasses set `dragAxis` and `mobileStyle`. */
    ZanLongPressSlider();
    ~ZanLongPressSlider() override;

    /** Lets the framework handle the press, then starts the long-press timer when `onLongPress` is set. */
    void mouseDown (const juce::MouseEvent& e) override;
    /** Cancels the long press and, in mobile style, decides whether this control or a scrolling view drags. */
    void mouseDrag (const juce::MouseEvent& e) override;
    /** Ends the gesture, lets the framework handle the release and reports a right or Ctrl click. */
    void mouseUp (const juce::MouseEvent& e) override;
    /** The single long-press tick: stops itself and calls `onLongPress`. */
    void timerCallback() override;

    /** Pixels the pointer must move before a mobile-style gesture is decided. */
    int dragThreshold = 2;
    /** Called once when a press has been held still for a second; empty until the owner sets it. */
    std::function<void()> onLongPress;
    /** Called at a release made with the right button or the Ctrl key; empty until the owner sets it. */
    std::function<void()> onRightClick;
    /** The direction this control is dragged in (a `DragAxis` value). */
    int dragAxis = horizontalAxis;
    /** Drag arbitration with an enclosing scrolling view on or off. */
    bool mobileStyle = false;
    /** Direction of the current mobile-style gesture (a `GestureAxis` value). */
    int gestureAxis = undecidedGesture;

private:
    bool claimsGesture (const juce::MouseEvent& e);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanLongPressSlider)
};
