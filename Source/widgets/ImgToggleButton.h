#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** A button drawn from a filmstrip (off frame, optional pressed frame, on frame), latching or momentary. Its mouse
    handling is its own: a drag out of reach cancels the press, and a held press can fire a long-press hook. */
class ImgToggleButton : public juce::ToggleButton,
                        public juce::Timer
{
public:
    /** How long a press must be held before `onLongPress` runs. */
    static constexpr int longPressMilliseconds = 1000;

    /** Creates the button from a filmstrip of `frames` frames (fewer than one counts as one) and sizes it to one
        frame at its current position. */
    ImgToggleButton (const juce::Image& filmstrip, int frames, bool latch, bool reversed);
    ~ImgToggleButton() override;

    /** Starts a press: shows the pressed frame and starts the long-press timer. */
    void mouseDown (const juce::MouseEvent& e) override;
    /** Cancels the press when the pointer moves out of reach. */
    void mouseDrag (const juce::MouseEvent& e) override;
    /** Clicks the button when the press is still valid and is let go over the button. */
    void mouseUp (const juce::MouseEvent& e) override;
    /** Draws the frame for the state, scaled into the whole button. */
    void paint (juce::Graphics& g) override;
    /** The long press: ends the press and calls `onLongPress`. */
    void timerCallback() override;

    /** The frame the button shows now (and stores in `currentFrame`). */
    int getFrameToShow();

    /** Called when a press made with the right button or the Ctrl key is released. */
    std::function<void()> onRightClick;
    /** Called when a press has been held for a second. */
    std::function<void()> onLongPress;
    /** Called with the event at the end of every release that clicks the button. */
    std::function<void (const juce::MouseEvent&)> onMouseUp;
    /** Latching (true) or momentary. */
    bool latch = false;
    /** A press is in progress and has not been cancelled. */
    bool pressed = false;
    /** The on state shows the off frame and the off state the on frame. */
    bool reversed = false;
    /** Frame 0 off, frame 1 pressed (with three frames or more), the last frame on. */
    juce::Image filmstrip;
    /** Number of frames, at least 1. */
    int frames = 1;
    /** The frame drawn last. */
    int currentFrame = 0;
    /** Width of a frame. */
    int frameWidth = 0;
    /** Height of a frame. */
    int frameHeight = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImgToggleButton)
};
