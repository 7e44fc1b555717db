/*
 * Draws a knob image over a background and ties the knob's top-left corner to an x/y pair in
 * minimum..maximum. Pointer events go through followPointer, which turns the pointer into a
 * limited corner on each axis, then the corner into a value, and calls onPadMoved; setValue runs
 * the other way, value to corner, with no callback. Each axis is an Axis of margin, component
 * length and half the knob size.
 */
#include "ZanPadXY.h"

#include <limits>

ZanPadXY::ZanPadXY (const juce::Image& background, const juce::Image& knob, int mx, int my)
    : backgroundImage (background),
      knobImage (knob),
      knobPosition (mx, my),
      knobSize (knob.isValid() ? knob.getWidth() : 0, knob.isValid() ? knob.getHeight() : 0),
      marginX (mx),
      marginY (my)
{
}

ZanPadXY::Axis ZanPadXY::axisX() const { return { marginX, getWidth(), knobSize.x / 2 }; }
ZanPadXY::Axis ZanPadXY::axisY() const { return { marginY, getHeight(), knobSize.y / 2 }; }

int ZanPadXY::cornerForPointer (float pointer, const Axis& a)
{
    // The pointer is taken as the knob's centre; e.g. width 200, margin 10, knob 20 wide: pointer
    // 150 gives corner 140, pointer 195 gives 185, limited to 200 - 20 - 10 = 170.
    const auto p = juce::roundToInt (pointer) - a.knobHalf;
    if (p < a.margin)
        return a.margin;
    return juce::jmin (p, a.length - 2 * a.margin - a.knobHalf);
}

float ZanPadXY::valueForCorner (int corner, const Axis& a) const
{
    // A pad too small for its margins and knob has no travel: it reports the low end of the range.
    const auto travel = a.length - 3 * a.margin - a.knobHalf;
    if (travel <= 0)
        return minimum;
    // With those numbers travel is 200 - 30 - 10 = 160, so corner 170 gives maximum and corner 90
    // gives the middle of the range.
    return minimum + (maximum - minimum) * (float) (corner - a.margin) / (float) travel;
}

int ZanPadXY::cornerForValue (float v, const Axis& a) const
{
    const auto span = maximum - minimum;
    const auto travel = a.length - 3 * a.margin - a.knobHalf;
    const auto share = (v - minimum) * (float) travel / span;

    // An empty range (or a value that is not a number) leaves the knob at the start of its travel.
    if (! (span != 0.0f) || ! std::isfinite (share))
        return a.margin;

    // Limited before the cast, since converting an out-of-range float to int is undefined; half
    // the maximum leaves room to add the margin.
    const auto limit = (float) std::numeric_limits<int>::max() / 2.0f;
    return (int) juce::jlimit (-limit, limit, share) + a.margin;
}

void ZanPadXY::followPointer (const juce::MouseEvent& e, bool reportEvent)
{
    const auto ax = axisX();
    const auto ay = axisY();

    knobPosition = { cornerForPointer (e.position.x, ax), cornerForPointer (e.position.y, ay) };
    repaint();

    value = { valueForCorner (knobPosition.x, ax), valueForCorner (knobPosition.y, ay) };

    // onPadMoved may delete this pad, so the second callback runs only if it still exists.
    juce::Component::SafePointer<ZanPadXY> self (this);

    if (onPadMoved)
        onPadMoved (value.x, value.y);

    if (reportEvent && self != nullptr && onPadMouseEvent)
        onPadMouseEvent (e);
}

// Press and release also pass the event to onPadMouseEvent; drags only move the knob and report
// values.
void ZanPadXY::mouseDown (const juce::MouseEvent& e) { followPointer (e, true); }
void ZanPadXY::mouseDrag (const juce::MouseEvent& e) { followPointer (e, false); }
void ZanPadXY::mouseUp (const juce::MouseEvent& e) { followPointer (e, true); }

void ZanPadXY::setValue (float x, float y)
{
    value = { x, y };
    knobPosition = { cornerForValue (x, axisX()), cornerForValue (y, axisY()) };
    repaint();
}

void ZanPadXY::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImageAt (backgroundImage, 0, 0);
    if (knobImage.isValid())
        g.drawImageAt (knobImage, knobPosition.x, knobPosition.y);
}
