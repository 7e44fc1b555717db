/*
 * Adds a long-press hook and a right-click hook to a framework slider and, in mobile style,
 * decides per gesture whether this control or an enclosing scrolling view takes a drag. A press
 * starts a one-shot timer that any drag or release stops, so onLongPress runs only for a press
 * held still for longPressMilliseconds. In mobile style, mouseDrag asks claimsGesture about each
 * movement; the first movement past dragThreshold fixes gestureAxis for the rest of the gesture,
 * and mouseUp puts gestureAxis and the viewport flag back before the next press.
 */
#include "ZanLongPressSlider.h"

ZanLongPressSlider::ZanLongPressSlider() = default;

ZanLongPressSlider::~ZanLongPressSlider()
{
    stopTimer();
}

void ZanLongPressSlider::mouseDown (const juce::MouseEvent& e)
{
    juce::Slider::mouseDown (e);

    if (onLongPress)
        startTimer (longPressMilliseconds);
}

bool ZanLongPressSlider::claimsGesture (const juce::MouseEvent& e)
{
    // The cross axis is tested first, so a movement past the threshold on both axes at once goes
    // to the scrolling view; e.g. with horizontalAxis, a move of 3 px right and 3 px down sets a
    // vertical gesture and returns false until release.
    if (gestureAxis == undecidedGesture)
    {
        const auto dx = std::abs (juce::roundToInt (e.position.x - e.mouseDownPosition.x));
        const auto dy = std::abs (juce::roundToInt (e.position.y - e.mouseDownPosition.y));

        const auto claim = [this] (int axis)
        {
            gestureAxis = axis;
            setViewportIgnoreDragFlag (true);
            return true;
        };

        switch (dragAxis)
        {
            case horizontalAxis:
                if (dy > dragThreshold)
                {
                    gestureAxis = verticalGesture;
                    return false;
                }
                if (dx > dragThreshold)
                    return claim (horizontalGesture);
                return false;

            case verticalAxis:
                if (dx > dragThreshold)
                {
                    gestureAxis = horizontalGesture;
                    return false;
                }
                if (dy > dragThreshold)
                    return claim (verticalGesture);
                return false;

            case bothAxes:
            {
                const auto distance = juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition));
                if (distance > dragThreshold)
                    return claim (verticalGesture);
                return true; // a knob follows the pointer from the first movement
            }

            default:
                return false;
        }
    }

    // Once decided, every later drag of the gesture gets the same answer without measuring again;
    // a knob (bothAxes) keeps claiming even though claim recorded it as vertical.
    return (dragAxis == horizontalAxis && gestureAxis == horizontalGesture)
        || (dragAxis == verticalAxis && gestureAxis == verticalGesture)
        || dragAxis == bothAxes;
}

void ZanLongPressSlider::mouseDrag (const juce::MouseEvent& e)
{
    // Any movement of the pressed pointer means this is not a long press.
    stopTimer();

    if (mobileStyle && ! claimsGesture (e))
        return;

    // isEnabled() is false also when a parent is disabled.
    if (isEnabled())
        juce::Slider::mouseDrag (e);
}

void ZanLongPressSlider::mouseUp (const juce::MouseEvent& e)
{
    if (mobileStyle)
    {
        // Reset before the framework release so the next press starts undecided and the scrolling
        // view can drag again.
        gestureAxis = undecidedGesture;
        setViewportIgnoreDragFlag (false);
    }

    juce::Slider::mouseUp (e);
    stopTimer();

    if ((e.mods.isRightButtonDown() || e.mods.isCtrlDown()) && onRightClick)
        onRightClick();
}

void ZanLongPressSlider::timerCallback()
{
    stopTimer();

    if (onLongPress)
        onLongPress();
}
