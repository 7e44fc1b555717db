#include "ZanImageSlideSelector.h"
#include "ZanClick.h"

#include <cmath>

namespace
{
constexpr int kArrowZone = 20;
constexpr int kSettleDelayMs = 300;
constexpr int kArrowDelayMs = 50;
constexpr int kSnapTimeMs = 500;
constexpr double kSnapStartSpeed = 2.0;
constexpr float kArrowHeadWidth = 0.25f;
constexpr float kArrowHeadLength = 20.0f;
} // namespace

ZanImageSlideSelector::ZanImageSlideSelector (const juce::Image& filmstrip, int frames)
    : numFrames (juce::jmax (1, frames))
{
    if (filmstrip.isValid())
    {
        frameWidth = filmstrip.getWidth() / numFrames;
        frameHeight = filmstrip.getHeight();
        setSize (frameWidth, frameHeight);
        imageComponent.setImage (filmstrip, juce::RectanglePlacement::centred);
        imageComponent.setBounds (imageComponent.getX(), imageComponent.getY(), filmstrip.getWidth(), filmstrip.getHeight());
    }

    setViewedComponent (&imageComponent, false);
    setScrollBarsShown (false, false, true, true);
    setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);

    // The viewport's content holder covers the whole selector, so listening to it (and to everything in it)
    // brings every press exactly once.
    if (auto* holder = imageComponent.getParentComponent())
        holder->addMouseListener (this, true);
}

ZanImageSlideSelector::~ZanImageSlideSelector()
{
    // Taking the strip out of the view moves the visible area back to the start; whoever listens may already be
    // half destroyed along with this selector, so nobody hears of that move.
    onFrameChanged = nullptr;
    onFrameClicked = nullptr;
    animator.cancelAllAnimations (false);
    if (auto* holder = imageComponent.getParentComponent())
        holder->removeMouseListener (this);
    setViewedComponent (nullptr, false);
    stopTimer();
}

int ZanImageSlideSelector::frameForPosition (int x, int width, int frames) noexcept
{
    if (width <= 0)
        return 0;

    const auto frame = (int) std::nearbyint ((double) x / (double) width);
    return juce::jlimit (0, juce::jmax (1, frames) - 1, frame);
}

double ZanImageSlideSelector::valueForFrame (int frame, int frames, double minimum, double maximum) noexcept
{
    if (frames <= 1)
        return minimum;

    return minimum + (maximum - minimum) * (double) frame / (double) (frames - 1);
}

int ZanImageSlideSelector::frameForValue (double value, int frames, double minimum, double maximum) noexcept
{
    if (frames <= 1 || ! (maximum != minimum) || ! std::isfinite (value))
        return 0;

    const double position = (double) (frames - 1) * (value - minimum) / (maximum - minimum);
    if (! std::isfinite (position))
        return 0;

    return (int) juce::jlimit (0.0, (double) (frames - 1), position);
}

void ZanImageSlideSelector::report (int frame)
{
    if (frame == knownFrame)
        return;

    knownFrame = frame;
    if (onFrameChanged)
        onFrameChanged (frame);
}

void ZanImageSlideSelector::showFrame (int frame)
{
    frame = juce::jlimit (0, numFrames - 1, frame);
    knownFrame = frame;

    if (frame == currentFrame)
        return;

    // A snap still running towards another frame would otherwise overwrite this one as it moves on.
    animator.cancelAllAnimations (false);
    currentFrame = frame;
    userScrolling = false;
    targetX = frame * getWidth();
    startTimer (kArrowDelayMs);
}

void ZanImageSlideSelector::moveByArrow (int frame, bool reportIt)
{
    currentFrame = juce::jlimit (0, numFrames - 1, frame);
    userScrolling = false;
    targetX = currentFrame * getWidth();
    startTimer (kArrowDelayMs);

    // The second click of a double click jumps to the end of the strip without a report; the owner keeps the
    // frame the first click reported, and the strip coming to rest there is no news to it either.
    if (reportIt)
        report (currentFrame);
    else
        knownFrame = currentFrame;
}

void ZanImageSlideSelector::mouseDown (const juce::MouseEvent&)
{
    animator.cancelAllAnimations (false);
}

void ZanImageSlideSelector::mouseDrag (const juce::MouseEvent&)
{
    userScrolling = true;
}

void ZanImageSlideSelector::mouseUp (const juce::MouseEvent& e)
{
    if (ZanClick::pointerMoved (e))
    {
        userScrolling = true;
        startTimer (kSettleDelayMs);
        return;
    }

    const int x = e.getEventRelativeTo (this).getPosition().x;
    const bool doubleClick = e.getNumberOfClicks() >= 2;

    if (x < kArrowZone && currentFrame > 0)
    {
        moveByArrow (doubleClick ? 0 : currentFrame - 1, ! doubleClick);
    }
    else if (x > getWidth() - kArrowZone && currentFrame < numFrames - 1)
    {
        moveByArrow (doubleClick ? numFrames - 1 : currentFrame + 1, ! doubleClick);
    }
    else if (onFrameClicked)
    {
        // The owner decides what a click on the picture does; it may even delete this selector.
        onFrameClicked (currentFrame);
    }
    else
    {
        // A press that stopped a snap half-way still ends on a whole frame.
        userScrolling = true;
        startTimer (kSettleDelayMs);
    }
}

void ZanImageSlideSelector::paintOverChildren (juce::Graphics& g)
{
    if (! showArrows)
        return;

    const float w = (float) getWidth(), h = (float) getHeight(), zone = (float) kArrowZone;
    g.setColour (arrowColour);

    if (currentFrame < numFrames - 1)
        g.drawArrow ({ w - zone, h * 0.5f, w, h * 0.5f }, 0.0f, h * kArrowHeadWidth, kArrowHeadLength);

    if (currentFrame > 0)
        g.drawArrow ({ zone, h * 0.5f, 0.0f, h * 0.5f }, 0.0f, h * kArrowHeadWidth, kArrowHeadLength);
}

void ZanImageSlideSelector::resized()
{
    juce::Viewport::resized();
    imageComponent.setComponentID (getComponentID());
}

void ZanImageSlideSelector::visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea)
{
    if (getWidth() > 0)
    {
        const int frame = frameForPosition (newVisibleArea.getX(), getWidth(), numFrames);

        if (frame != currentFrame)
        {
            currentFrame = frame;

            if (userScrolling && onFrameChanged)
            {
                userScrolling = false;

                // The owner may delete this selector from its callback.
                juce::Component::SafePointer<ZanImageSlideSelector> self (this);
                report (frame);
                if (self == nullptr)
                    return;
            }
        }
    }

    stopTimer();
    if (! isCurrentlyScrollingOnDrag())
        startTimer (kSettleDelayMs);
}

void ZanImageSlideSelector::timerCallback()
{
    stopTimer();

    if (animator.isAnimating())
        return;

    targetX = getWidth() * currentFrame;

    if (imageComponent.getX() != -targetX || imageComponent.getY() != 0)
    {
        animator.animateComponent (&imageComponent,
                                   { -targetX, 0, imageComponent.getWidth(), imageComponent.getHeight() },
                                   1.0f, kSnapTimeMs, false, kSnapStartSpeed, 0.0);
        return;
    }

    // At rest on a whole frame: the owner hears of it if the last frame it was told of is another one.
    report (currentFrame);
}
