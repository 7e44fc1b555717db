/*
 * Cycles through a list of entries, one step per click, and draws a two-arrow icon at the left
 * with the current entry's text beside it. mouseDown arms a click, mouseDrag disarms it once the
 * pointer strays past clickTolerance, and mouseUp advances selectedIndex through nextIndex and
 * reports the new ID; setSelectedId moves the index without reporting.
 */
#include "ZanRollerBox.h"

namespace
{
constexpr float kIconScale = 0.75f;
constexpr float kIconDarken = 0.4f;
constexpr float kIconLeft = 4.0f;
} // namespace

ZanRollerBox::ZanRollerBox()
    : rollIcon (createRollIcon())
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ZanRollerBox::~ZanRollerBox() = default;

juce::Path ZanRollerBox::createRollIcon()
{
    // Two arcs of a ring, each ending in an arrowhead that points round the circle.
    juce::Path icon;
    // Sizes are fractions of a unit square centred at 0.5; angles are in radians, and each half
    // leaves a gap of 0.35 at both of its ends.
    const float c = 0.5f, outer = 0.42f, inner = 0.30f, gap = 0.35f;
    const float pi = juce::MathConstants<float>::pi;

    for (int half = 0; half < 2; ++half)
    {
        // The first arc runs from 0.35 to about 2.79, the second from about 3.49 to 5.93, so the
        // halves sit opposite each other.
        const float start = (float) half * pi + gap;
        const float end = start + pi - 2.0f * gap;
        juce::Path arc;
        arc.addCentredArc (c, c, outer, outer, 0.0f, start, end, true);
        // The inner arc runs back from end to start, so closing the sub-path gives a band between
        // radii 0.30 and 0.42.
        arc.addCentredArc (c, c, inner, inner, 0.0f, end, start, false);
        arc.closeSubPath();
        icon.addPath (arc);

        const float mid = (outer + inner) * 0.5f, headHalf = (outer - inner) * 1.1f;
        // The tip lies 0.3 radians past the arc's end at the band's middle radius of 0.36; the
        // base spans radii 0.228 to 0.492, wider than the band.
        const auto tip = juce::Point<float> (c, c).getPointOnCircumference (mid, end + 0.3f);
        const auto a = juce::Point<float> (c, c).getPointOnCircumference (mid + headHalf, end);
        const auto b = juce::Point<float> (c, c).getPointOnCircumference (mid - headHalf, end);
        icon.addTriangle (a, tip, b);
    }

    return icon;
}

void ZanRollerBox::addItem (const juce::String& text, int id, juce::var value)
{
    items.add ({ text, id, std::move (value) });
}

void ZanRollerBox::setSelectedId (int id, juce::NotificationType)
{
    // Searching from the end makes the first hit the last matching entry; without a hit
    // selectedIndex stays as it was.
    for (int i = items.size(); --i >= 0;)
    {
        if (items.getReference (i).itemId == id)
        {
            selectedIndex = i;
            break;
        }
    }

    repaint();
}

int ZanRollerBox::nextIndex (int index, int count) noexcept
{
    const int next = index + 1;
    // With 3 entries, 0 goes to 1 and 2 wraps to 0; any negative index, or any index in an empty
    // list, gives 0.
    return (next >= count || next < 0) ? 0 : next;
}

void ZanRollerBox::mouseDown (const juce::MouseEvent&)
{
    clickPending = true;
}

void ZanRollerBox::mouseDrag (const juce::MouseEvent& e)
{
    const auto offset = e.getOffsetFromDragStart();
    // With a tolerance of 2, a movement of 2 pixels still counts as a click and 3 on either axis
    // cancels it until the next press.
    if (std::abs (offset.x) > clickTolerance || std::abs (offset.y) > clickTolerance)
        clickPending = false;
}

void ZanRollerBox::mouseUp (const juce::MouseEvent&)
{
    if (! clickPending)
        return;

    clickPending = false;
    selectedIndex = nextIndex (selectedIndex, items.size());

    // Shown before the owner hears of it: the owner may delete this box from its callback.
    repaint();

    if (onItemChanged)
        onItemChanged (juce::isPositiveAndBelow (selectedIndex, items.size()) ? items.getReference (selectedIndex).itemId : 0);
}

void ZanRollerBox::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    const float height = (float) getHeight();
    const float s = height * kIconScale;
    // At height 20 the icon square is 15 pixels at (4, 2.5) and ends before x 20, where the text
    // area starts one height in.
    const juce::Rectangle<float> iconArea (kIconLeft, (height - s) * 0.5f, s, s);

    if (! rollIcon.isEmpty() && s > 0.0f)
    {
        g.setColour (textColour.darker (kIconDarken));
        g.fillPath (rollIcon, rollIcon.getTransformToScaleToFit (iconArea, true));
    }

    if (juce::isPositiveAndBelow (selectedIndex, items.size()))
    {
        g.setColour (textColour);
        // The text is as tall as the icon.
        g.setFont (juce::Font (s));
        g.drawText (items.getReference (selectedIndex).itemText,
                    juce::Rectangle<int> (getHeight(), 0, juce::jmax (0, getWidth() - getHeight()), getHeight()),
                    juce::Justification::centred, false);
    }
}
