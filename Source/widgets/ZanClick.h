#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** When a press and its release make a click.

    A press is a click unless the pointer moved: the framework's "dragged since the press" flag cannot decide this,
    because it also comes on for any press held longer than 300 ms with the pointer still, so a slow, deliberate press
    would be lost. And a press that was dragged off its control is how a person takes a click back: a release away from
    the control never acts on it. */
namespace ZanClick
{
/** How far, in pixels horizontally or vertically, the pointer may wander between press and release for the release
    to still be a click: what a steady hand wobbles. */
constexpr int wobblePixels = 5;

/** True when the pointer is more than `pixels` away from where it was pressed, horizontally or vertically (each
    offset rounded to whole pixels). */
bool movedFurtherThan (const juce::MouseEvent& e, int pixels);

/** True when the pointer moved beyond the wobble since the press: the press was a drag, not a click. */
bool pointerMoved (const juce::MouseEvent& e);

/** True when the event's position lies on `target` (within its bounds and its hit test). */
bool releasedOver (juce::Component& target, const juce::MouseEvent& e);

/** True when a release clicks `target`: the pointer stayed within the wobble and was let go over it. */
bool isClick (juce::Component& target, const juce::MouseEvent& e);
} // namespace ZanClick
