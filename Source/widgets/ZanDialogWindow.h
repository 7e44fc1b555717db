#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

/** The flat rounded text button of the dialog window (OK and Cancel). */
class SquareButton : public juce::Button
{
public:
    /** Makes a momentary button showing `text`; the integer argument is not used. */
    SquareButton (juce::String text, int unused = 0);

    /** Reports a click (not after a drag, not for a release off the button, not while disabled) through `onMouseUp`. */
    void mouseUp (const juce::MouseEvent& e) override;
    /** Draws the rounded face, the optional image and the text. */
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /** Called with the mouse event of a click; may be empty. */
    std::function<void (const juce::MouseEvent&)> onMouseUp;
    /** True: a click does not flip `toggleState`. */
    bool momentary = true;
    /** The latched state of a non-momentary button. */
    bool toggleState = false;
    /** Optional picture drawn in the button's left square. */
    juce::Image image;
    /** Text shown while on, and while off. */
    juce::String onText, offText;
};

/** The single in-window message and confirmation box: title bar, text body, OK or OK and Cancel, fades in and
    out, modal while open. Kinds: 1 countdown (closes by itself), 2 error (red), 3 confirmation, 4 busy pendulum.

    Modal here means that the rest of the window's parent takes no input while the dialog is open: a cover over the
    parent stops every press and the keyboard focus stays on the dialog. The framework's own modal state is never
    entered, because a host closing the editor would find it and put off deleting the editor until later, when the
    host's window is already gone. */
class ZanDialogWindow : public juce::Component,
                        public juce::KeyListener,
                        public juce::Timer
{
public:
    /** The result callback: true for OK, false for Cancel. */
    using ResultCallback = std::function<void (bool)>;

    /** Builds the hidden window, 400 x 200. */
    ZanDialogWindow (bool draggable, bool modal);
    ~ZanDialogWindow() override;

    /** Shows a dialog of the given kind; from another thread it opens on the message thread's next turn. */
    void Open (int kind, juce::String title, juce::String text, ResultCallback callback);
    /** Fades the window out and frees the rest of the parent again, without calling the result callback; from
        another thread on the message thread's next turn. */
    void Close();

    /** True while an open modal dialog keeps input from the rest of its parent. */
    bool isBlockingParent() const noexcept { return blocker.getParentComponent() != nullptr; }

    /** Brings the window to the front and starts a drag when draggable. */
    void mouseDown (const juce::MouseEvent& e) override;
    /** Drags the window when draggable. */
    void mouseDrag (const juce::MouseEvent& e) override;
    /** Draws the panel, title bar, countdown or pendulum and body text. */
    void paint (juce::Graphics& g) override;
    /** Advances the countdown (kind 1) or the pendulum (kind 4). */
    void timerCallback() override;
    /** Return answers true, Escape false (no modifier keys); never consumes the key. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;
    /** While the dialog blocks its parent, the Tab key keeps the focus on the dialog. */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    /** Panel colour of an error dialog. */
    static constexpr juce::uint32 errorColour = 0xfac02020;
    /** Countdown and pendulum tick, milliseconds. */
    static constexpr int tickMilliseconds = 33;
    /** Fade in and out, milliseconds. */
    static constexpr int fadeMilliseconds = 150;

    /** The OK button. */
    std::unique_ptr<SquareButton> okButton;
    /** The Cancel button (kinds other than 0, 1 and 2). */
    std::unique_ptr<SquareButton> cancelButton;
    /** Kind of the current dialog; -1 before the first `Open`. */
    int kind = -1;
    /** Title bar text. */
    juce::String title;
    /** Body text. */
    juce::String text;
    /** Panel colour of the current dialog. */
    juce::Colour backgroundColour;
    /** The user may drag the window. */
    bool draggable = false;
    /** `Open` blocks input to the rest of the parent until the dialog closes. */
    bool modal = true;
    /** Kind 1: countdown in pixels; kind 4: pendulum angle in radians. */
    float animationPhase = 0.0f;
    /** Pixels added to the countdown per tick. */
    float countdownStep = 0.0f;
    /** Result callback of the current dialog; may be empty. */
    ResultCallback onDialogResult;
    /** Called on the message thread whenever an open dialog closes (answered, timed out or closed by its owner),
        before the result callback runs; may be empty. */
    std::function<void()> onClose;
    /** Drag state. */
    juce::ComponentDragger dragger;

private:
    /** Lies over the whole parent just behind the open dialog: a press there goes no further and gives the
        keyboard focus back to the dialog. */
    class InputBlocker : public juce::Component
    {
    public:
        explicit InputBlocker (ZanDialogWindow& dialogToKeepInFront) : dialog (dialogToKeepInFront) {}
        void mouseDown (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
        void mouseMagnify (const juce::MouseEvent&, float) override {}

    private:
        ZanDialogWindow& dialog;
    };

    void answer (bool result);
    void blockParent();
    void unblockParent();

    InputBlocker blocker { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanDialogWindow)
};
