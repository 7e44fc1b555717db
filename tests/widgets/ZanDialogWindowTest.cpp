/*
 * Exercises ZanDialogWindow, a dialog placed inside a parent component. Each test opens it with
 * Open(kind, title, text, callback), drives it through keyPressed, the buttons' mouseUp,
 * timerCallback and Close, and then reads its public members back. The fixture puts one window
 * into an 800 x 600 parent and appends every answer to results, so an empty vector means no answer
 * was given. The tests cover the layout of each kind, answers from keys and buttons, the timed
 * close, the order of onClose against the answer, replacing an open dialog, opening from another
 * thread, dragging and the modal cover. The last test checks SquareButton.
 */
#include "ZanDialogWindow.h"
#include "widgets/WidgetTestHelpers.h"
#include "widgets/MouseEventMaker.h"
#include "support/RequireOrSkip.h"

#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace
{
// Set as the window's AlertWindow background in the fixture; every kind tested here except 2 is
// expected to paint exactly this panel colour.
constexpr juce::uint32 alertColour = 0xfa1a1010;

struct DialogWindow : public ::testing::Test
{
    DialogWindow()
    {
        parent.setSize (800, 600);
        window.setColour (juce::AlertWindow::backgroundColourId, juce::Colour (alertColour));
        // addChildComponent leaves the window hidden, and only Open shows it. The 800 x 600 size
        // is what the centring check relies on: a 400 x 200 dialog lands at (200, 200).
        parent.addChildComponent (window);
    }

    ZanDialogWindow::ResultCallback record()
    {
        // Captures this, so the callback must not outlive the fixture; each answer appends one
        // entry.
        return [this] (bool ok) { results.push_back (ok); };
    }

    juce::Component parent;
    // Built neither draggable nor modal. The later tests show that the first flag allows dragging
    // and the second makes an open dialog block its parent.
    ZanDialogWindow window { false, false };
    std::vector<bool> results;
};

// Painting through premultiplied pixels may move a translucent colour's channels by one step.
::testing::AssertionResult sameColour (juce::Colour actual, juce::uint32 expected)
{
    const juce::Colour e (expected);
    // Allows up to two steps per channel, so a red of 26 passes against 28 but fails against 29.
    const auto near = [] (int a, int b) { return std::abs (a - b) <= 2; };
    if (near (actual.getAlpha(), e.getAlpha()) && near (actual.getRed(), e.getRed())
        && near (actual.getGreen(), e.getGreen()) && near (actual.getBlue(), e.getBlue()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toString() << " is not " << e.toString();
}

// No text character is given, so only the key code and the modifiers can decide how the dialog
// reacts.
juce::KeyPress key (int code, int modifiers = 0) { return juce::KeyPress (code, juce::ModifierKeys (modifiers), 0); }
} // namespace

TEST_F (DialogWindow, KindsChooseTheirButtonsAndLook)
{
    // Per kind: whether Cancel shows, the OK button's x, whether the timer runs, and the panel
    // colour expected in both the member and the painted pixels.
    struct Case { int kind; bool cancel; int okX; bool timer; juce::uint32 panel; };
    // Kinds -1, 3, 4 and 5 show Cancel, with OK at x 40 and Cancel at 240. Kinds 0, 1 and 2 hide
    // Cancel and centre OK: (400 − 120) / 2 = 140. Only kinds 1 and 4 start the timer, and only
    // kind 2 changes the panel colour.
    const Case cases[] = {
        { -1, true, 40, false, alertColour }, { 0, false, 140, false, alertColour }, { 1, false, 140, true, alertColour },
        { 2, false, 140, false, 0xfac02020 }, { 3, true, 40, false, alertColour }, { 4, true, 40, true, alertColour },
        { 5, true, 40, false, alertColour },
    };

    // The same window is reopened on each pass, so Open must reset the buttons, timer and colour
    // left by the previous kind.
    for (const auto& c : cases)
    {
        window.Open (c.kind, "Title", "Text", record());
        EXPECT_EQ (window.kind, c.kind);
        EXPECT_TRUE (window.isVisible());
        EXPECT_EQ (window.cancelButton->isVisible(), c.cancel) << c.kind;
        EXPECT_TRUE (window.okButton->isVisible());
        EXPECT_EQ (window.okButton->getBounds(), juce::Rectangle<int> (c.okX, 160, 120, 30)) << c.kind;
        EXPECT_EQ (window.isTimerRunning(), c.timer) << c.kind;
        EXPECT_EQ (window.backgroundColour.getARGB(), c.panel) << c.kind;
        EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (200, 200, 400, 200)) << "centred in its parent";
        EXPECT_EQ (window.getDescription(), juce::String ("Alert window: TitleText: Text"));

        const auto image = WidgetTest::paint (window);
        // (5, 100) lies just inside the left edge at half height, where nothing but the panel
        // should be drawn.
        EXPECT_TRUE (sameColour (image.getPixelAt (5, 100), c.panel)) << c.kind;
    }
    // Checked after the loop, where the last kind, 5, shows Cancel to the right of OK.
    EXPECT_EQ (window.cancelButton->getBounds(), juce::Rectangle<int> (240, 160, 120, 30));
    // Opening and painting never answer.
    EXPECT_TRUE (results.empty());
}

TEST_F (DialogWindow, ReturnAnswersYesEscapeNoAndModifiersNothing)
{
    // An empty answer means the key must neither call back nor close the dialog.
    struct Case { int kind; juce::KeyPress press; std::optional<bool> answer; };
    const Case cases[] = {
        { 3, key (juce::KeyPress::returnKey), true },
        { 3, key (juce::KeyPress::escapeKey), false },
        { 1, key (juce::KeyPress::returnKey), true },
        { 2, key (juce::KeyPress::escapeKey), false },
        { 3, key (juce::KeyPress::returnKey, juce::ModifierKeys::commandModifier), std::nullopt },
        { 3, key (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier), std::nullopt },
        { 3, key (juce::KeyPress::returnKey, juce::ModifierKeys::altModifier), std::nullopt },
        { 3, key ('a'), std::nullopt },
    };

    for (const auto& c : cases)
    {
        // The fixture is shared by all cases, so earlier answers are cleared first.
        results.clear();
        window.Open (c.kind, "T", "", record());
        // Plain Return answers true and plain Escape answers false for kinds 1, 2 and 3. Any
        // modifier, or any other key, leaves the dialog open and unanswered.
        EXPECT_FALSE (window.keyPressed (c.press, &window)) << "keys travel on";
        if (c.answer.has_value())
        {
            EXPECT_EQ (results, std::vector<bool> { *c.answer }) << c.press.getTextDescription();
            EXPECT_FALSE (window.isVisible());
        }
        else
        {
            EXPECT_TRUE (results.empty()) << c.press.getTextDescription();
            EXPECT_TRUE (window.isVisible());
        }
    }
}

TEST_F (DialogWindow, ButtonsCloseAndAnswer)
{
    window.Open (3, "T", "", record());
    // Cancel answers false and OK answers true, and each click closes the dialog; that is why it
    // is reopened before the next click.
    window.cancelButton->mouseUp (WidgetTest::click (*window.cancelButton, { 5.0f, 5.0f }));
    window.Open (3, "T", "", record());
    window.okButton->mouseUp (WidgetTest::click (*window.okButton, { 5.0f, 5.0f }));
    window.Open (3, "T", "", record());
    // This release comes 45 px away from its press point, so it counts as a drag: no answer is
    // given and the third dialog stays open.
    window.okButton->mouseUp (WidgetTest::mouseEvent (*window.okButton, { 50.0f, 5.0f }, { 5.0f, 5.0f }, true));
    EXPECT_EQ (results, (std::vector<bool> { false, true })) << "a drag over OK answers nothing";
    EXPECT_TRUE (window.isVisible());
}

TEST_F (DialogWindow, CountdownClosesByItselfWithoutAnswering)
{
    window.Open (1, "Saved", "", record());
    // Ticks 1 to 199 leave the dialog open, and the phase grows by 2 a tick (199 × 2 = 398). The
    // 200th tick closes it, stops the timer and calls no answer.
    for (int tick = 1; tick < 200; ++tick)
        window.timerCallback();
    EXPECT_TRUE (window.isVisible()) << "still open after 199 ticks";
    EXPECT_FLOAT_EQ (window.animationPhase, 398.0f);
    window.timerCallback();
    EXPECT_FALSE (window.isVisible());
    EXPECT_FALSE (window.isTimerRunning());
    EXPECT_TRUE (results.empty());
}

TEST_F (DialogWindow, TellsItsOwnerWhenAnOpenDialogClosesBeforeTheAnswerRuns)
{
    std::vector<juce::String> events;
    // Expected to run before the answer callback, and only when a showing dialog actually closes.
    window.onClose = [&] { events.push_back ("closed"); };
    const auto answered = [&] (bool ok) { events.push_back (ok ? "OK" : "Cancel"); };

    window.Open (3, "T", "", answered);
    window.keyPressed (key (juce::KeyPress::escapeKey), &window);
    window.Close();   // already closed: nothing to tell
    window.Open (1, "Saved", "", answered);
    for (int tick = 0; tick < 200; ++tick)
        window.timerCallback();
    window.Open (3, "T", "", answered);
    window.Open (2, "Replaced", "", answered);   // replaced while open: it has not closed
    window.Close();

    // Escape gives "closed" and then "Cancel". Close on an already closed window adds nothing. The
    // countdown gives "closed" with no answer. Replacing kind 3 with kind 2 adds nothing. The
    // final Close gives "closed".
    EXPECT_EQ (events, (std::vector<juce::String> { "closed", "Cancel", "closed", "closed" }));
}

TEST_F (DialogWindow, PendulumSwingsAndWraps)
{
    window.Open (4, "Busy", "", record());
    const auto resting = WidgetTest::paint (window);
    // At rest the bob is drawn at (200, 180), the horizontal middle of the 400 wide window.
    EXPECT_EQ (resting.getPixelAt (200, 180), juce::Colour (0xfffafafa)) << "the bob hangs in the middle";

    for (int tick = 0; tick < 16; ++tick)
        window.timerCallback();
    // Sixteen ticks bring the phase to 3.2. That value has passed π, so one whole turn of 2π is
    // taken off, leaving about −3.083.
    EXPECT_NEAR (window.animationPhase, 3.2f - 6.2831853f, 1.0e-4f);
}

TEST_F (DialogWindow, ANewDialogReplacesTheShowingOneAndDropsItsCallback)
{
    // use_count counts the copies of token held by callbacks. It is 2 while the window holds the
    // first callback and 1 once a new Open has destroyed that callback.
    auto token = std::make_shared<int> (0);
    window.Open (3, "First", "", [token, this] (bool) { results.push_back (true); });
    EXPECT_EQ (token.use_count(), 2);
    window.Open (2, "Second", "", record());
    EXPECT_EQ (token.use_count(), 1) << "the first callback is destroyed";
    EXPECT_EQ (window.title, juce::String ("Second"));
    EXPECT_FALSE (window.cancelButton->isVisible());

    window.keyPressed (key (juce::KeyPress::returnKey), &window);
    EXPECT_EQ (results, std::vector<bool> { true });
    window.Open (3, "Third", "", record());
    // The panel colour is reset by each Open, so kind 2's colour does not carry over to kind 3.
    EXPECT_EQ (window.backgroundColour.getARGB(), alertColour) << "the red look was for the error only";
}

TEST_F (DialogWindow, AnAnswerMayOpenTheNextDialog)
{
    // The running callback is replaced by the dialog it opens; it must stay alive until it returns.
    auto captured = std::make_shared<juce::String> ("kept alive");
    juce::String seen;
    // This callback replaces itself by calling Open. Reading captured after the Open call only
    // works if the window keeps the running callback alive until it returns.
    window.Open (3, "First", "", [this, captured, &seen] (bool)
    {
        window.Open (3, "Second", "", record());
        seen = *captured;
    });

    window.keyPressed (key (juce::KeyPress::returnKey), &window);
    EXPECT_EQ (seen, juce::String ("kept alive"));
    EXPECT_EQ (window.title, juce::String ("Second"));
    EXPECT_TRUE (window.isVisible());

    window.keyPressed (key (juce::KeyPress::escapeKey), &window);
    // Escape reaches the second dialog, whose callback comes from record().
    EXPECT_EQ (results, std::vector<bool> { false });
}

TEST_F (DialogWindow, OpensFromAnotherThreadWithoutWaitingForTheMessageThread)
{
    // The message thread waits for the other thread to finish, as it does when it stops a download: the other
    // thread's Open and Close must return without the message thread's help, and take effect afterwards.
    {
        // Open runs off the message thread and the thread is joined before any messages are
        // pumped. Open must therefore hand its work over instead of waiting, and the change
        // appears only once pumpUntil runs the message loop.
        std::thread other ([&] { window.Open (2, "Download failed", "Line one\nLine two", record()); });
        other.join();
    }
    ASSERT_TRUE (WidgetTest::pumpUntil ([&] { return window.kind == 2; }));
    EXPECT_EQ (window.title, juce::String ("Download failed"));
    EXPECT_TRUE (window.isVisible());

    {
        // Close takes the same hand-over path as Open.
        std::thread other ([&] { window.Close(); });
        other.join();
    }
    ASSERT_TRUE (WidgetTest::pumpUntil ([&] { return ! window.isVisible(); }));

    // A window gone before the hand-over arrives is left alone.
    auto doomed = std::make_unique<ZanDialogWindow> (false, false);
    parent.addChildComponent (*doomed);
    {
        std::thread other ([&] { doomed->Open (3, "Late", "", record()); });
        other.join();
    }
    // The window is destroyed while its handed-over Open is still queued; delivering that message
    // must find the window gone and give no answer.
    doomed.reset();
    // Runs the message loop for 50 ms so the queued hand-over is delivered before results is
    // checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (results.empty());
}

TEST_F (DialogWindow, DraggingOnlyWhenAllowed)
{
    for (bool draggable : { false, true })
    {
        ZanDialogWindow w (draggable, false);
        parent.addChildComponent (w);
        // An empty callback is accepted; no answer is expected in this test.
        w.Open (3, "T", "", {});
        const auto before = w.getPosition();
        w.mouseDown (MouseEventMaker::at (w, { 10.0f, 10.0f }, MouseEventMaker::leftButton()));
        // Drags 50 px right and 30 px down from the press point; the position changes only for the
        // draggable window.
        w.mouseDrag (MouseEventMaker::make (w, { 60.0f, 40.0f }, { 10.0f, 10.0f }, MouseEventMaker::leftButton(), 1, true));
        EXPECT_EQ (w.getPosition() != before, draggable);
    }
}

TEST_F (DialogWindow, ModalWhileOpenWithoutTheFrameworksModalState)
{
    // A host that closes the editor while the framework has a modal component puts off deleting the editor.
    ZanDialogWindow modalWindow (false, true);
    parent.addChildComponent (modalWindow);
    modalWindow.Open (3, "T", "", {});
    EXPECT_TRUE (modalWindow.isBlockingParent());
    // The window blocks its parent without using the framework's modal state, so no currently
    // modal component is reported.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    modalWindow.Open (1, "T", "", {});
    EXPECT_TRUE (modalWindow.isBlockingParent());
    // The fixture's window, modalWindow and one cover. Reopening as kind 1 keeps the single cover
    // instead of adding another.
    EXPECT_EQ (parent.getNumChildComponents(), 3) << "the two windows and one cover";
    modalWindow.Close();
    EXPECT_FALSE (modalWindow.isBlockingParent());
    // Close takes the cover away again.
    EXPECT_EQ (parent.getNumChildComponents(), 2);

    // Gone while open: nothing of it stays over the parent.
    {
        ZanDialogWindow shortLived (false, true);
        parent.addChildComponent (shortLived);
        shortLived.Open (3, "T", "", {});
    }
    // Destroying a window that is still open also removes its cover.
    EXPECT_EQ (parent.getNumChildComponents(), 2);

    window.Open (3, "T", "", {});
    EXPECT_FALSE (window.isBlockingParent()) << "a window built without modal blocks nothing";
}

TEST (ZanDialogWindowWindow, AnOpenDialogKeepsClicksAndKeysFromTheRestOfItsParent)
{
    // The test sends real clicks and key presses through a peer, so it is skipped when no display
    // is available.
    CORVALA_REQUIRE_OR_SKIP (WidgetTest::hasDisplay(), "needs a display");

    WidgetTest::TestWindow parent (800, 600);
    WidgetTest::CountingButton behind (parent, { 10, 10, 100, 30 });
    ZanDialogWindow dialog (false, true);
    parent.addChildComponent (dialog);
    std::vector<bool> answers;
    auto* peer = parent.getPeer();
    ASSERT_NE (peer, nullptr);

    dialog.Open (3, "T", "", [&] (bool ok) { answers.push_back (ok); });
    // (50, 25) falls inside the button's bounds (10, 10, 100, 30). The cover takes the click, and
    // focus returns to the dialog.
    WidgetTest::realClick (parent, { 50.0f, 25.0f });
    EXPECT_EQ (behind.clicks, 0);
    EXPECT_TRUE (dialog.hasKeyboardFocus (true)) << "a click beside the dialog gives it the focus back";

    // Tab keeps the focus on the dialog, and Return reaches it.
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
    // Neither Tab nor Shift-Tab can move the focus out of the dialog.
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_TRUE (dialog.hasKeyboardFocus (true));
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (answers, std::vector<bool> { true });

    // Closed, it leaves the parent as it was.
    WidgetTest::realClick (parent, { 50.0f, 25.0f });
    // Once Return has answered and closed the dialog, the same click reaches the button.
    EXPECT_EQ (behind.clicks, 1);
}

TEST (SquareButton, TogglesOnlyWhenLatchingAndDrawsItsState)
{
    // The button starts momentary, so a click calls onMouseUp but does not latch.
    SquareButton button ("Go", 7);
    button.setSize (80, 30);
    int clicks = 0;
    button.onMouseUp = [&] (const juce::MouseEvent&) { ++clicks; };

    button.mouseUp (WidgetTest::click (button, { 5.0f, 5.0f }));
    EXPECT_FALSE (button.toggleState);
    button.momentary = false;
    button.mouseUp (WidgetTest::click (button, { 5.0f, 5.0f }));
    EXPECT_TRUE (button.toggleState);
    EXPECT_EQ (WidgetTest::paint (button).getPixelAt (3, 3), juce::Colour (0xfffffafa));

    button.setEnabled (false);
    button.mouseUp (WidgetTest::click (button, { 5.0f, 5.0f }));
    // Only the two enabled clicks reached onMouseUp; the disabled click neither called back nor
    // toggled.
    EXPECT_EQ (clicks, 2);
    EXPECT_TRUE (button.toggleState);
}
