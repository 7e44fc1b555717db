#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** A horizontally scrolled filmstrip showing one frame at a time. The user drags it or clicks its arrows, and it
    snaps to whole frames with an animation. */
class ZanImageSlideSelector : public juce::Viewport,
                              public juce::Timer
{
public:
    /** Shows `filmstrip` cut into `frames` frames of equal width; a count below 1 shows the image as one frame. */
    ZanImageSlideSelector (const juce::Image& filmstrip, int frames);
    ~ZanImageSlideSelector() override;

    /** Moves to `frame` like an arrow click, without reporting it (the frame is limited to the strip). */
    void showFrame (int frame);

    /** The frame shown. */
    int getCurrentFrame() const noexcept { return currentFrame; }

    /** The number of frames in the strip (at least 1). */
    int getNumFrames() const noexcept { return numFrames; }

    /** Width and height of one frame, which is the selector's own size. */
    int getFrameWidth() const noexcept { return frameWidth; }
    int getFrameHeight() const noexcept { return frameHeight; }

    /** The frame for a view position: x / width rounded to the nearest integer (halves to the even one), limited
        to the strip; 0 when the width is not positive. */
    static int frameForPosition (int x, int width, int frames) noexcept;

    /** The value of a frame in the range minimum..maximum spread evenly over the frames; minimum for a strip of
        one frame or none. */
    static double valueForFrame (int frame, int frames, double minimum, double maximum) noexcept;

    /** The frame for a value in minimum..maximum (truncated, limited to the strip); 0 for an empty range. */
    static int frameForValue (double value, int frames, double minimum, double maximum) noexcept;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;
    void timerCallback() override;

    /** Called with a newly reached frame. */
    std::function<void (int)> onFrameChanged;

    /** Called with the current frame for a click that does not change the frame. */
    std::function<void (int)> onFrameClicked;

    /** Draws the arrows. */
    bool showArrows = false;

    /** The value range that the owner maps onto the frames. */
    double minimum = 0.0, maximum = 1.0;

    /** Colour of the arrows. */
    juce::Colour arrowColour { juce::Colours::white };

private:
    void moveByArrow (int frame, bool reportIt);
    void report (int frame);

    int targetX = 0;
    int currentFrame = 0;
    int numFrames = 1;
    int frameWidth = 0, frameHeight = 0;
    bool userScrolling = true;
    // The last frame the owner knows of (reported, or set by showFrame); when the strip comes to rest on another
    // frame the owner is told, so what is shown and what was reported never disagree.
    int knownFrame = 0;
    juce::ImageComponent imageComponent;
    juce::ComponentAnimator animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanImageSlideSelector)
};
