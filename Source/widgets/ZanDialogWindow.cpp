/*
 * Implements the dialog's flat button and the dialog window. Open stores the kind, title, text and
 * result callback, lays out OK alone (kinds 0 to 2) or OK and Cancel, starts the timer for kinds 1
 * and 4, fades the window in and, when modal, lays the blocker over the parent. A click, Return or
 * Escape goes through answer, which closes first and then runs the result callback. Close fades
 * out, removes the blocker, stops the timer and calls onClose once for a dialog that was open.
 * Either call made off the message thread posts itself to that thread.
 */
#include "ZanDialogWindow.h"
#include "ZanClick.h"

namespace
{
constexpr int buttonWidth = 120;
constexpr int buttonHeight = 30;
// Distance from the window's bottom edge to the top of the button row: 200 - 40 puts the buttons
// at y = 160.
constexpr int buttonBottomGap = 40;
// Radians added to the pendulum phase per tick.
constexpr float pendulumStep = 0.2f;
constexpr float pi = 3.1415927f;
constexpr juce::uint32 titleBarColour = 0xffa0a0a0;
constexpr juce::uint32 inkColour = 0xfffafafa;
constexpr juce::uint32 countdownColour = 0x80ffffff;

/** Every step of the keyboard focus lands on the dialog itself. */
struct StayOnDialog : public juce::ComponentTraverser
{
    explicit StayOnDialog (juce::Component& d) : dialog (d) {}
    juce::Component* getDefaultComponent (juce::Component*) override { return &dialog; }
    juce::Component* getNextComponent (juce::Component*) override { return &dialog; }
    juce::Component* getPreviousComponent (juce::Component*) override { return &dialog; }
    std::vector<juce::Component*> getAllComponents (juce::Component*) override { return { &dialog }; }

    juce::Component& dialog;
};
} // namespace

//==============================================================================
SquareButton::SquareButton (juce::String buttonText, int)
    : juce::Button (buttonText), onText (buttonText), offText (buttonText)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SquareButton::mouseUp (const juce::MouseEvent& e)
{
    // The base class sees every release first, so its pressed state is reset even when the release
    // is not a click.
    juce::Button::mouseUp (e);

    if (! isEnabled() || ! ZanClick::isClick (*this, e))
        return;

    if (! momentary)
        toggleState = ! toggleState;

    // Taken before the handler runs, because the handler may delete this button; the repaint below
    // happens only if it still exists.
    juce::Component::SafePointer<SquareButton> self (this);

    if (onMouseUp)
    {
        auto callback = onMouseUp; // the handler may replace or delete this button
        callback (e);
    }

    if (self != nullptr)
        repaint();
}

void SquareButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (toggleState ? 0xfffffafa : 0xff404244));
    g.fillRoundedRectangle (bounds, 2.0f);

    if (image.isValid())
    {
        // The image fills a square as high as the button: on a 120 x 30 button it is drawn at 30 x
        // 30 from the left edge.
        const int side = juce::jmin (getWidth(), getHeight());
        g.drawImage (image, 0, 0, side, side, 0, 0, image.getWidth(), image.getHeight());
    }

    // 60% of the height, capped at 14: a 30-pixel button gives 18, so 14 is used.
    g.setFont (juce::jmin (0.6f * (float) getHeight(), 14.0f));
    g.setColour (! isEnabled() ? juce::Colour (0xff808080)
                               : (toggleState ? juce::Colours::black : juce::Colours::white));
    g.drawFittedText (toggleState ? onText : offText, getLocalBounds(), juce::Justification::centred, 1);
}

//==============================================================================
ZanDialogWindow::ZanDialogWindow (bool isDraggable, bool isModal)
    : draggable (isDraggable), modal (isModal)
{
    setSize (400, 200);
    addKeyListener (this);
    setWantsKeyboardFocus (true);

    okButton = std::make_unique<SquareButton> ("OK", 0);
    okButton->onMouseUp = [this] (const juce::MouseEvent&) { answer (true); };
    addAndMakeVisible (*okButton);

    cancelButton = std::make_unique<SquareButton> ("Cancel", 0);
    // On the 400 x 200 window this puts Cancel at x = 240, y = 160, spanning 240 to 360.
    cancelButton->setBounds (getWidth() - 160, getHeight() - buttonBottomGap, buttonWidth, buttonHeight);
    cancelButton->onMouseUp = [this] (const juce::MouseEvent&) { answer (false); };
    addChildComponent (*cancelButton);

    // Integer division: 400 / 150 gives 2 pixels per tick, so the countdown bar empties in 200
    // ticks of 33 ms, about 6.6 seconds.
    countdownStep = (float) (getWidth() / 150);
    setVisible (false);
}

ZanDialogWindow::~ZanDialogWindow()
{
    stopTimer();
    removeKeyListener (this);
    // Takes the blocker out of the parent so the parent keeps no child that belongs to a destroyed
    // dialog.
    unblockParent();
}

void ZanDialogWindow::InputBlocker::mouseDown (const juce::MouseEvent&)
{
    dialog.toFront (true);
}

void ZanDialogWindow::blockParent()
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    // The cover is resized to the parent on each call and added only once; raising it here, before
    // Open raises the dialog, leaves it just behind the dialog.
    blocker.setBounds (parent->getLocalBounds());
    if (blocker.getParentComponent() != parent)
        parent->addChildComponent (blocker);
    blocker.setVisible (true);
    blocker.toFront (false);
}

void ZanDialogWindow::unblockParent()
{
    if (auto* parent = blocker.getParentComponent())
        parent->removeChildComponent (&blocker);
}

std::unique_ptr<juce::ComponentTraverser> ZanDialogWindow::createKeyboardFocusTraverser()
{
    // Only while the blocker is in place; otherwise focus moves as the framework would move it.
    if (isBlockingParent())
        return std::make_unique<StayOnDialog> (*this);
    return juce::Component::createKeyboardFocusTraverser();
}

void ZanDialogWindow::answer (bool result)
{
    // Closing first means a dialog opened from the callback is not closed again afterwards.
    Close();

    // The callback may open the next dialog, which replaces onDialogResult: run a copy so the function that is
    // running stays alive until it returns.
    if (auto callback = onDialogResult)
        callback (result);
}

void ZanDialogWindow::Open (int newKind, juce::String newTitle, juce::String newText, ResultCallback callback)
{
    // Everything the window keeps is written on the message thread only. Another thread never takes the
    // message-thread lock here: the message thread may itself be waiting for that thread (a download or a fetch
    // being stopped), and both would then wait forever. The dialog is handed over instead and opens on the
    // message thread's next turn, unless the window is gone by then.
    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        juce::Component::SafePointer<ZanDialogWindow> window (this);
        // The strings and callback are captured by value; mutable lets them be moved into the
        // call.
        juce::MessageManager::callAsync ([window, newKind, newTitle, newText, callback]() mutable {
            if (window != nullptr)
                window->Open (newKind, std::move (newTitle), std::move (newText), std::move (callback));
        });
        return;
    }

    kind = newKind;
    title = std::move (newTitle);
    text = std::move (newText);
    onDialogResult = std::move (callback);

    animationPhase = 0.0f;
    // Reset on every Open so an earlier error dialog's red panel does not carry over.
    backgroundColour = findColour (juce::AlertWindow::backgroundColourId);
    setDescription ("Alert window: " + title + "Text: " + text);

    okButton->setVisible (true);
    // Stops any earlier countdown or pendulum before the new kind decides whether the timer runs.
    stopTimer();

    if (kind == 0 || kind == 1 || kind == 2)
    {
        // Centred: (400 - 120) / 2 = 140.
        okButton->setBounds ((getWidth() - buttonWidth) / 2, getHeight() - buttonBottomGap, buttonWidth, buttonHeight);
        cancelButton->setVisible (false);
        if (kind == 1)
            startTimer (tickMilliseconds);
        else if (kind == 2)
            backgroundColour = juce::Colour (errorColour);
    }
    else
    {
        // Any kind other than 0, 1 or 2 gets OK on the left (x 40 to 160) and Cancel on the right.
        okButton->setBounds (40, getHeight() - buttonBottomGap, buttonWidth, buttonHeight);
        cancelButton->setVisible (true);
        // The busy pendulum only moves while the timer runs.
        if (kind == 4)
            startTimer (tickMilliseconds);
    }

    repaint();
    if (getParentComponent() != nullptr)
        centreWithSize (getWidth(), getHeight());

    // A dialog already fully shown is only refreshed; a hidden one, or one still faded, fades in
    // from alpha 0.
    if (! (isVisible() && juce::approximatelyEqual (getAlpha(), 1.0f)))
    {
        setAlpha (0.0f);
        setVisible (true);
        juce::Desktop::getInstance().getAnimator().animateComponent (this, getBounds(), 1.0f, fadeMilliseconds,
                                                                     false, 1.0, 1.0);
    }

    // Laid down before the dialog is raised below, so the dialog ends up above the cover.
    if (modal)
        blockParent();

    // Only a window on the screen can take the keyboard focus.
    toFront (isShowing());
}

void ZanDialogWindow::Close()
{
    // As in Open: another thread hands the close to the message thread rather than waiting for its lock.
    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        juce::Component::SafePointer<ZanDialogWindow> window (this);
        juce::MessageManager::callAsync ([window] {
            if (window != nullptr)
                window->Close();
        });
        return;
    }

    // Read before hiding, so repeated Close calls, or a Close on a hidden window, never call
    // onClose.
    const bool wasOpen = isVisible();

    // The fade uses a proxy image, so it stays visible while the component itself is hidden right
    // away.
    if (isShowing())
        juce::Desktop::getInstance().getAnimator().animateComponent (this, getBounds(), 0.0f, fadeMilliseconds,
                                                                     true, 1.0, 1.0);
    setVisible (false);
    unblockParent();
    stopTimer();

    if (wasOpen && onClose)
    {
        auto callback = onClose; // the owner may replace it from here
        callback();
    }
}

void ZanDialogWindow::mouseDown (const juce::MouseEvent& e)
{
    // The press also takes the keyboard focus, so Return and Escape reach the dialog.
    if (e.eventComponent != nullptr)
        e.eventComponent->toFront (true);
    if (draggable)
        dragger.startDraggingComponent (this, e);
}

void ZanDialogWindow::mouseDrag (const juce::MouseEvent& e)
{
    if (draggable)
        dragger.dragComponent (this, e, nullptr);
}

void ZanDialogWindow::timerCallback()
{
    if (kind == 4)
    {
        animationPhase += pendulumStep;
        // Keeps the phase within (-pi, pi]; at 0.2 rad per tick one full swing takes about 31
        // ticks, roughly a second.
        if (animationPhase > pi)
            animationPhase -= 2.0f * pi;
        repaint();
    }
    else if (kind == 1)
    {
        animationPhase += countdownStep;
        // Ends the countdown when the bar is used up; Close does not call the result callback, so
        // a timed-out dialog gives no answer.
        if (animationPhase >= (float) getWidth())
        {
            stopTimer();
            Close();
        }
        repaint();
    }
}

bool ZanDialogWindow::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto code = key.getKeyCode();
    const bool plain = ! key.getModifiers().isAnyModifierKeyDown();

    if (plain && (code == juce::KeyPress::returnKey || code == juce::KeyPress::escapeKey))
        answer (code == juce::KeyPress::returnKey);

    // Returning false leaves the key free for other listeners even after it answered.
    return false;
}

void ZanDialogWindow::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    g.setColour (backgroundColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);

    g.setColour (juce::Colour (titleBarColour));
    g.fillRoundedRectangle (2.0f, 2.0f, (float) (w - 4), 30.0f, 5.0f);

    g.setColour (juce::Colour (inkColour));
    g.setFont (22.0f);
    g.drawText (title, juce::Rectangle<int> (6, 4, w - 12, 30), juce::Justification::centredLeft, true);

    if (kind == 1)
    {
        // The bar shrinks from the full width: after 50 ticks at 2 pixels it is 400 - 100 = 300
        // wide.
        const float barWidth = (float) w - animationPhase;
        if (barWidth > 0.0f)
        {
            g.setColour (juce::Colour (countdownColour));
            g.fillRoundedRectangle (2.0f, 2.0f, barWidth, 30.0f, 5.0f);
        }
    }
    else if (kind == 4)
    {
        const float s = std::sin (animationPhase);
        // On a 400 x 200 window the bob swings from x 160 to 240 and rises from y 180 at the
        // centre to 170 at either end; the rod hangs from (200, 100).
        const juce::Point<float> bob ((1.0f + 0.2f * s) * (float) w / 2.0f, (float) h - 20.0f - 10.0f * s * s);
        g.drawLine ((float) (w / 2), 100.0f, bob.x, bob.y, 5.0f);
        g.fillEllipse (bob.x - 20.0f, bob.y - 20.0f, 40.0f, 40.0f);
    }

    if (text.isNotEmpty())
    {
        g.setColour (juce::Colour (inkColour));
        g.setFont (16.0f);
        // Body text starts at y 60, below the 30-pixel title bar.
        g.drawMultiLineText (text, 10, 60, w - 20, juce::Justification::topLeft, 0.0f);
    }
}
