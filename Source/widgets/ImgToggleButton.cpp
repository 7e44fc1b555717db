/*
 * Turns a toggle button into a filmstrip drawing and handles the mouse itself. mouseDown marks a
 * press, shows the pressed frame and can start the long-press timer. mouseDrag and timerCallback
 * can end the press early. mouseUp then runs only while the press still stands: it sends a right
 * click, flips a latching state or calls onClick. getFrameToShow picks the frame from pressed, the
 * toggle state and reversed, and paint scales that frame to the whole button.
 */
#include "ImgToggleButton.h"
#include "ZanClick.h"

namespace
{
constexpr int pressedFrame = 1;
// The pressed frame is used only when there are at least three frames, so frame 1 is not the on
// frame.
constexpr int framesWithPressedFrame = 3;

bool isSecondaryPress (const juce::MouseEvent& e)
{
    return e.mods.isRightButtonDown() || e.mods.isCtrlDown();
}
} // namespace

ImgToggleButton::ImgToggleButton (const juce::Image& image, int frameCount, bool isLatching, bool isReversed)
    : latch (isLatching),
      reversed (isReversed),
      filmstrip (image),
      frames (juce::jmax (1, frameCount))
{
    if (filmstrip.isValid())
    {
        frameWidth = filmstrip.getWidth();
        frameHeight = filmstrip.getHeight() / frames;
    }

    setSize (frameWidth, frameHeight);
}

ImgToggleButton::~ImgToggleButton()
{
    stopTimer();
}

void ImgToggleButton::mouseDown (const juce::MouseEvent& e)
{
    pressed = true;

    // A right or Ctrl press stays marked as pressed, so its release can reach onRightClick. It
    // shows no pressed frame and starts no long-press timer.
    if (isSecondaryPress (e))
        return;

    if (frames >= framesWithPressedFrame)
    {
        currentFrame = pressedFrame;
        repaint();
    }

    if (onLongPress)
        startTimer (longPressMilliseconds);
}

void ImgToggleButton::mouseDrag (const juce::MouseEvent& e)
{
    const auto dx = std::abs (juce::roundToInt (e.position.x - e.mouseDownPosition.x));
    const auto dy = std::abs (juce::roundToInt (e.position.y - e.mouseDownPosition.y));

    // The press is cancelled once the pointer is more than the button's width or height from where
    // it went down: a 40-pixel-wide button cancels at 41 pixels across.
    if (dx > getWidth() || dy > getHeight())
    {
        pressed = false;
        repaint();
    }
}

void ImgToggleButton::timerCallback()
{
    // Clearing pressed makes the later mouseUp return at once, so a long press never counts as a
    // click as well.
    stopTimer();
    pressed = false;
    repaint();

    if (onLongPress)
        onLongPress();
}

void ImgToggleButton::mouseUp (const juce::MouseEvent& e)
{
    stopTimer();

    if (! pressed)
        return;

    pressed = false;

    // Dragged off the button, the press is taken back even where it stayed within the button's reach.
    if (! ZanClick::releasedOver (*this, e))
    {
        repaint();
        return;
    }

    if (isSecondaryPress (e))
    {
        if (onRightClick)
            onRightClick();
        return;
    }

    // Toggle listeners and onClick may delete the button, so every step after them first checks
    // that it still exists.
    juce::Component::SafePointer<ImgToggleButton> self (this);

    if (latch)
    {
        setToggleState (! getToggleState(), juce::sendNotification);
        if (self == nullptr)
            return;
        // A latching button shows the last frame when on and frame 0 when off.
        currentFrame = getToggleState() ? frames - 1 : 0;
    }
    else
    {
        currentFrame = 0;
        if (onClick)
            onClick();
        if (self == nullptr)
            return;
    }

    if (onMouseUp)
        onMouseUp (e);

    if (self != nullptr)
        repaint();
}

int ImgToggleButton::getFrameToShow()
{
    if (pressed)
        return juce::jlimit (0, frames - 1, currentFrame);

    // reversed swaps the frames: a button that is on but reversed shows frame 0.
    const auto on = getToggleState() != reversed;
    currentFrame = on ? frames - 1 : 0;
    return currentFrame;
}

void ImgToggleButton::paint (juce::Graphics& g)
{
    const auto frame = getFrameToShow();

    if (filmstrip.isValid() && frameHeight > 0)
        g.drawImage (filmstrip, 0, 0, getWidth(), getHeight(), 0, frame * frameHeight, frameWidth, frameHeight);
}
