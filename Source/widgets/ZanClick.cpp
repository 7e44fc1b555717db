/*
 * Shared click tests. Movement is measured from the press position, and a release is a click only
 * within the wobble and over the target's bounds and hit test.
 */
#include "ZanClick.h"

namespace ZanClick
{
bool movedFurtherThan (const juce::MouseEvent& e, int pixels)
{
    const auto moved = e.position - e.mouseDownPosition;
    // Each axis is rounded separately: with a 5-pixel limit, 5.4 pixels counts as 5 and passes,
    // while 5.6 counts as 6 and fails.
    return std::abs (juce::roundToInt (moved.x)) > pixels || std::abs (juce::roundToInt (moved.y)) > pixels;
}

bool pointerMoved (const juce::MouseEvent& e)
{
    return movedFurtherThan (e, wobblePixels);
}

bool releasedOver (juce::Component& target, const juce::MouseEvent& e)
{
    const auto at = e.getEventRelativeTo (&target).position.roundToInt();
    return juce::isPositiveAndBelow (at.x, target.getWidth()) && juce::isPositiveAndBelow (at.y, target.getHeight())
        && target.hitTest (at.x, at.y);
}

bool isClick (juce::Component& target, const juce::MouseEvent& e)
{
    return ! pointerMoved (e) && releasedOver (target, e);
}
} // namespace ZanClick
