// Compiled on its own: it asks the framework for its X declarations, whose macros must reach no other test, and
// reads them after the test framework, which they would break.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ZanQueuedInput.h"
#include "WidgetTestHelpers.h"
#include "support/RequireOrSkip.h"

#if JUCE_LINUX
namespace
{
/** A window that counts the presses it is given. */
struct PressCountingWindow : WidgetTest::TestWindow
{
    PressCountingWindow() : TestWindow (200, 100) {}
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    void paint (juce::Graphics& g) override { ++paints; TestWindow::paint (g); }
    int presses = 0, paints = 0;
};

/** Leaves a click in the display library's queue, as a question to the X server does when it waits for its
    answer: the press and release go to the window through the server, and a round trip reads them off the
    connection with the answer. The connection then brings nothing new that would make the framework read. */
void strandClick (juce::Component& window)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    const auto windowHandle = (::Window) window.getPeer()->getNativeHandle();

    juce::XWindowSystemUtilities::ScopedXLock lock;
    for (const int type : { ButtonPress, ButtonRelease })
    {
        XEvent event {};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = windowHandle;
        event.xbutton.x = 100;
        event.xbutton.y = 50;
        event.xbutton.button = Button1;
        event.xbutton.same_screen = True;
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        x->xSendEvent (display, windowHandle, False, NoEventMask, &event);
    }
    x->xSync (display, False);
}

/** Lets the window finish opening: it paints, and the events its opening left in the display library's queue (the
    framework's own round trips as it opens) are read, so that nothing but a click waits there afterwards. Nothing
    here may ask the server anything (Component::isShowing() would), or the event that wakes the reader is read into
    the queue too. */
bool settle (PressCountingWindow& window)
{
    int paintsSeen = -1, quietRounds = 0;
    return WidgetTest::pumpUntil ([&]
    {
        if (ZanQueuedInput::inputWaits())
            ZanQueuedInput::wakeReader (window);
        else if (window.paints > 0 && window.paints == paintsSeen)
            return ++quietRounds >= 20;

        paintsSeen = window.paints;
        quietRounds = 0;
        return false;
    });
}
} // namespace

TEST (ZanQueuedInputWindow, AClickLeftInTheDisplayLibrarysQueueIsHandledWithoutAnotherEvent)
{
    CORVALA_REQUIRE_OR_SKIP (WidgetTest::hasDisplay(), "the window needs a display");

    // Without the watch the framework would handle this click only when something else came in on its connection:
    // on a display of its own, never (another program's windows on a shared display bring it events now and then).
    PressCountingWindow window;
    ASSERT_TRUE (settle (window));
    ZanQueuedInput watch (window);
    strandClick (window);
    ASSERT_TRUE (ZanQueuedInput::inputWaits()) << "the click did not stay in the display library's queue";
    EXPECT_TRUE (WidgetTest::pumpUntil ([&] { return window.presses > 0; })) << "the click was never handled";
    EXPECT_EQ (window.presses, 1);
}
#endif
