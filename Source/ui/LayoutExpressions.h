#pragma once

#include <juce_core/juce_core.h>

/** The axis a layout expression is read on: horizontal for x positions and widths, vertical for y positions and
    heights. Only the keywords "last" and "center" depend on it. */
enum class LayoutAxis
{
    horizontal,
    vertical
};

/** What layout keywords refer to: the bounds of the user interface being laid out and of the control placed last. */
struct LayoutReference
{
    int x = 0;      ///< the user interface's x position in its parent
    int y = 0;      ///< the user interface's y position in its parent
    int w = 0;      ///< the user interface's width
    int h = 0;      ///< the user interface's height
    int lastX = 0;  ///< x of the control placed last
    int lastY = 0;  ///< y of the control placed last
    int lastW = 0;  ///< width of the control placed last
    int lastH = 0;  ///< height of the control placed last
};

/** Evaluates a position such as "last+60", "center-50" or "12": an optional keyword (bottom, center, last, left,
    right, top) and an optional signed number. Numbers saturate at the limits of int instead of overflowing. */
int evaluatePositionExpression (LayoutAxis axis, const juce::String& text, const LayoutReference& reference);

/** Evaluates a size such as "width-20", "last+0", "50%" or "64": an optional keyword (height, last, width) and a
    required number, or a percentage of the interface's width or height. Text without digits gives 0. */
int evaluateSizeExpression (LayoutAxis axis, const juce::String& text, const LayoutReference& reference);
