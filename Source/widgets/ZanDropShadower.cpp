#include "ZanDropShadower.h"

ZanDropShadower::ZanDropShadower (juce::Component& target, juce::Colour shadowColour, int blurRadius,
                                  juce::Point<int> shift, juce::Path outline)
    : colour (shadowColour),
      radius (blurRadius),
      offset (shift),
      shape (std::move (outline))
{
    const auto t = target.getBounds();
    setBounds (t.getX() + offset.x - radius, t.getY() + offset.y - radius, juce::jmax (0, t.getWidth() + 2 * radius),
               juce::jmax (0, t.getHeight() + 2 * radius));

    // The shadow is only a picture: clicks go to whatever lies beneath it.
    setInterceptsMouseClicks (false, false);
    setVisible (true);

    if (auto* parent = target.getParentComponent())
        parent->addAndMakeVisible (this);

    // Where the control's outline lies within the shadower.
    const auto toOwnCoordinates = juce::AffineTransform::translation ((float) (radius - offset.x),
                                                                      (float) (radius - offset.y));
    if (shape.isEmpty())
        shape.addRectangle (0.0f, 0.0f, (float) t.getWidth(), (float) t.getHeight());
    shape.applyTransform (toOwnCoordinates);

    target.toFront (false);
}

void ZanDropShadower::paint (juce::Graphics& g)
{
    auto* parent = getParentComponent();
    if (parent == nullptr || ! parent->isVisible())
        return;

    // `shape` is the control's outline in this component; the shadow falls on it moved by the offset, whatever
    // the offset is and wherever the parent lies.
    if (radius > 0)
    {
        if (blurred.getWidth() != getWidth() || blurred.getHeight() != getHeight() || blurredShape != shape
            || blurredColour != colour || blurredRadius != radius || blurredOffset != offset)
        {
            blurred = {};
            if (getWidth() > 0 && getHeight() > 0)
            {
                blurred = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
                juce::Graphics shadowGraphics (blurred);
                juce::DropShadow (colour, radius, offset).drawForPath (shadowGraphics, shape);
            }
            blurredShape = shape;
            blurredColour = colour;
            blurredRadius = radius;
            blurredOffset = offset;
        }
        if (blurred.isValid())
            g.drawImageAt (blurred, 0, 0);
    }
    else
    {
        g.setColour (colour);
        g.fillPath (shape, juce::AffineTransform::translation ((float) offset.x, (float) offset.y));
    }
}
