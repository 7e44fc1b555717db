/*
 * Drives the image and shape buttons, the rocker switch and the group frame through synthetic
 * mouse gestures from ControlTest::Gesture. It then checks toggle state, callbacks and the pixels
 * that ControlTest::paintToImage renders. Filmstrip frames are told apart by colour, so the shown
 * frame can be read back from a single pixel. Timers are never left to run: each test calls
 * timerCallback itself and counts the ticks, which makes long presses, fades and knob slides
 * deterministic. Several tests run a table of cases through the same gesture, with SCOPED_TRACE or
 * a streamed message naming the failing case.
 */
#include "ImgToggleButton.h"
#include "SingleFrameImgButton.h"
#include "ControlTestHelpers.h"
#include "ZanCustomGroupComponent.h"
#include "ZanRockerSwitch.h"
#include "ZanSVGButton.h"
#include "ZanSquareButton2.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

using ControlTest::Gesture;

namespace
{
using M = juce::ModifierKeys;

// Paints the button, reads the pixel at its centre and maps that colour back to a frame index
// among b.frames. This relies on frameOfColour recognising the colour each frame of the test
// filmstrip paints.
int shownFrame (ImgToggleButton& b)
{
    return ControlTest::frameOfColour (ControlTest::paintToImage (b).getPixelAt (b.getWidth() / 2, b.getHeight() / 2),
                                      b.frames);
}

// Builds a button from a filmstrip of the given number of frames, each 40 x 20, and makes it
// visible before any gesture reaches it.
std::unique_ptr<ImgToggleButton> makeToggle (int frames, bool latch, bool reversed)
{
    auto b = std::make_unique<ImgToggleButton> (ControlTest::makeFilmstrip (frames, 40, 20), frames, latch, reversed);
    b->setVisible (true);
    return b;
}
} // namespace

// The button takes the size of one frame, 40 x 20. Built from no image and zero frames, it counts
// one frame and paints nothing, so the corner pixel stays transparent.
TEST (ImgToggleButton, SizesItselfToOneFrame)
{
    auto b = makeToggle (3, true, false);
    EXPECT_EQ (b->getWidth(), 40);
    EXPECT_EQ (b->getHeight(), 20);

    ImgToggleButton none ({}, 0, true, false);
    EXPECT_EQ (none.frames, 1);
    EXPECT_EQ (ControlTest::paintToImage (none).getPixelAt (0, 0).getAlpha(), 0);
}

// For each mode the table gives the frame shown at rest, while pressed, after the first click and
// after the second. A latching button moves to its on frame, a two-frame strip keeps the rest
// frame while pressed, reversed order counts down from the last frame, and a momentary button
// returns to frame 0 on release.
TEST (ImgToggleButton, FramesThroughPressAndRelease)
{
    struct Case
    {
        const char* what;
        int frames;
        bool latch;
        bool reversed;
        int idle, pressed, afterFirst, afterSecond;
    };
    const Case cases[] = {
        { "latching, three frames", 3, true, false, 0, 1, 2, 0 },
        { "latching, two frames keeps the shown frame while pressed", 2, true, false, 0, 0, 1, 0 },
        { "latching reversed", 3, true, true, 2, 1, 0, 2 },
        { "momentary, three frames", 3, false, false, 0, 1, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto b = makeToggle (c.frames, c.latch, c.reversed);
        int clicks = 0;
        b->onClick = [&] { ++clicks; };

        EXPECT_EQ (shownFrame (*b), c.idle);
        // The press lands at 10, 10, inside the 40 x 20 button.
        Gesture g (*b, { 10.0f, 10.0f });
        g.down();
        EXPECT_EQ (shownFrame (*b), c.pressed);
        g.up();
        EXPECT_EQ (shownFrame (*b), c.afterFirst);
        g.click();
        EXPECT_EQ (shownFrame (*b), c.afterSecond);
        // Both clicks fire onClick. Two latching clicks return the button to off, and the
        // momentary case also ends off, so the state is false in every case.
        EXPECT_EQ (clicks, 2);
        EXPECT_EQ (b->getToggleState(), false);
    }
}

TEST (ImgToggleButton, DragOutOfReachCancelsTheClick)
{
    struct Case { float x, y, dx, dy; bool clicks; };
    // The button is 40 x 20: the press is cancelled beyond those distances, and a release off the button never
    // clicks, even within them.
    for (auto c : { Case { 0, 10, 39, 0, true }, Case { 0, 10, 41, 0, false }, Case { 10, 19, 0, -19, true },
                    Case { 10, 19, 0, -21, false }, Case { 10, 10, -41, 0, false }, Case { 10, 10, 40, 0, false },
                    Case { 10, 10, 0, -20, false } })
    {
        // For example, a press at 0, 10 dragged by 41 ends at x 41, just past the 40-pixel width,
        // so no click happens, and a press at 10, 10 dragged by 40 ends at x 50.
        auto b = makeToggle (3, true, false);
        Gesture g (*b, { c.x, c.y });
        g.down();
        g.dragBy (c.dx, c.dy);
        g.up();
        EXPECT_EQ (b->getToggleState(), c.clicks) << c.x << "," << c.y << " by " << c.dx << "," << c.dy;
    }
}

// A press starts a timer, and calling timerCallback stands in for the hold running out. That fires
// onLongPress, and the release then neither clicks nor toggles.
TEST (ImgToggleButton, LongPressReplacesTheClick)
{
    auto b = makeToggle (3, true, false);
    int longPresses = 0, clicks = 0;
    b->onLongPress = [&] { ++longPresses; };
    b->onClick = [&] { ++clicks; };

    Gesture g (*b, { 10.0f, 10.0f });
    g.down();
    ASSERT_TRUE (b->isTimerRunning());
    b->timerCallback();
    EXPECT_EQ (longPresses, 1);
    g.up();
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (b->getToggleState());

    // Released early: the timer stops, the release clicks.
    g.click();
    EXPECT_FALSE (b->isTimerRunning());
    EXPECT_EQ (longPresses, 1);
    EXPECT_EQ (clicks, 1);
}

// A right button and a left button with Ctrl both count as a right click. No long-press timer
// starts, onRightClick fires once, and neither onMouseUp nor the toggle state changes.
TEST (ImgToggleButton, RightClickReportsWithoutToggling)
{
    for (int mods : { (int) M::rightButtonModifier, M::leftButtonModifier | M::ctrlModifier })
    {
        auto b = makeToggle (3, true, false);
        int rightClicks = 0, mouseUps = 0;
        b->onRightClick = [&] { ++rightClicks; };
        b->onMouseUp = [&] (const juce::MouseEvent&) { ++mouseUps; };
        // onLongPress gets a handler so that the absent timer cannot come from a missing handler.
        b->onLongPress = [] {};

        Gesture g (*b, { 10.0f, 10.0f }, M (mods));
        g.down();
        EXPECT_FALSE (b->isTimerRunning());
        g.up();
        EXPECT_EQ (rightClicks, 1);
        EXPECT_EQ (mouseUps, 0);
        EXPECT_FALSE (b->getToggleState());
    }
}

// A click toggles in both modes, but only the latching button lightens its fill when on. The pixel
// at 40, 3 confirms the painted fill matches getFillColour.
TEST (ZanSquareButton2, FillAndTextFollowTheMode)
{
    struct Case { bool latch; bool litWhenOn; };
    for (auto c : { Case { true, true }, Case { false, false } })
    {
        ZanSquareButton2 b ("Go", c.latch, false);
        b.setBounds (0, 0, 80, 40);
        b.setVisible (true);
        b.setTexts ("On", "Off");
        const juce::Colour base (0xff2060a0);
        b.setColour (juce::TextButton::buttonColourId, base);

        EXPECT_EQ (b.getFillColour(), base);
        Gesture (b, { 10.0f, 10.0f }).click();
        EXPECT_TRUE (b.getToggleState()) << "a click toggles in both modes";
        EXPECT_EQ (b.getFillColour(), c.litWhenOn ? base.withLightness (0.75f).withSaturation (0.85f) : base);
        EXPECT_EQ (ControlTest::paintToImage (b).getPixelAt (40, 3).getARGB(), b.getFillColour().getARGB());
    }
}

// The constructor text serves as both the on and the off text, and setTexts with an empty on text
// falls back to the off text.
TEST (ZanSquareButton2, TextsAndFontHeights)
{
    ZanSquareButton2 b ("Curve", true, false);
    EXPECT_EQ (b.textOn, "Curve");
    EXPECT_EQ (b.textOff, "Curve");
    b.setTexts ({}, "Off");
    EXPECT_EQ (b.textOn, "Off");
    b.setTexts ("On", "Off");
    EXPECT_EQ (b.textOn, "On");

    // The font is not a fixed share of the height: 60 gives 36, a ratio of 0.6, while 20 gives 14,
    // a ratio of 0.7.
    EXPECT_FLOAT_EQ (ZanSquareButton2::getFontHeight (60), 36.0f);
    EXPECT_FLOAT_EQ (ZanSquareButton2::getFontHeight (20), 14.0f);
}

// With noDragConflict set, a vertical move of more than 5 pixels either way cancels the click: 5
// still clicks, 6 and -6 do not. Without the flag, a 15-pixel move still clicks.
TEST (ZanSquareButton2, DragConflictCancelsTheClick)
{
    struct Case { bool noDragConflict; float move; bool clicks; };
    // Pressed in the middle of a 40 x 40 button: a move of 20 or more lets go off it, which never clicks.
    for (auto c : { Case { true, 6, false }, Case { true, 5, true }, Case { true, -6, false },
                    Case { false, 15, true }, Case { false, 50, false }, Case { true, 50, false } })
    {
        ZanSquareButton2 b ("x", true, c.noDragConflict);
        b.setBounds (0, 0, 40, 40);
        b.setVisible (true);
        Gesture g (b, { 20.0f, 20.0f });
        g.down();
        g.dragBy (0.0f, c.move);
        g.up();
        EXPECT_EQ (b.getToggleState(), c.clicks) << c.noDragConflict << " " << c.move;
    }
}

// A disabled button ignores the click and paints its fill as opaque mid grey 0xff808080.
TEST (ZanSquareButton2, DisabledIsGreyAndTakesNoClick)
{
    ZanSquareButton2 b ("x", true, false);
    b.setBounds (0, 0, 40, 40);
    b.setVisible (true);
    b.setEnabled (false);
    Gesture (b, { 20.0f, 20.0f }).click();
    EXPECT_FALSE (b.getToggleState());
    EXPECT_EQ (b.getFillColour().getARGB(), 0xff808080u);
}

// A 240 x 60 image sits in a 120 x 60 button. With no fixed size it is scaled to fit with its 4:1
// shape kept, giving 120 x 30 at y (60-30)/2=15. A fixed 60 x 20 is centred at x (120-60)/2=30, y
// (60-20)/2=20.
TEST (ZanSquareButton2, ImagePlacement)
{
    struct Case { int w, h; juce::Rectangle<float> area; };
    const Case cases[] = {
        { 0, 0, { 0.0f, 15.0f, 120.0f, 30.0f } },   // scaled to fit, centred
        { 60, 20, { 30.0f, 20.0f, 60.0f, 20.0f } }, // fixed size, centred
    };

    for (const auto& c : cases)
    {
        ZanSquareButton2 b ("x", true, false);
        b.setBounds (0, 0, 120, 60);
        b.buttonImage = ControlTest::makeImage (240, 60, juce::Colours::orange);
        b.buttonImageWidth = c.w;
        b.buttonImageHeight = c.h;
        EXPECT_EQ (b.getImageArea(), c.area);
        const auto image = ControlTest::paintToImage (b);
        EXPECT_EQ (image.getPixelAt ((int) c.area.getCentreX(), (int) c.area.getCentreY()).getARGB(),
                   juce::Colours::orange.getARGB());
    }
}

namespace
{
// A 10 x 20 drawing of a single black rectangle, loaded both with and without a target area.
const char* const rectangleSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"20\"><rect x=\"0\" y=\"0\" width=\"10\" "
    "height=\"20\" fill=\"#000\"/></svg>";
}

// In a 100 x 100 button, the 10 x 20 drawing is scaled by 5 to keep its shape, giving 50 x 100,
// and centred at x (100-50)/2=25.
TEST (ZanSVGButton, DrawingIsReadWithinItsSizeAndFitted)
{
    // The data carries no terminating zero: reading stops at its end.
    const std::vector<char> data (rectangleSvg, rectangleSvg + std::strlen (rectangleSvg));
    ZanSVGButton b (true, juce::Colours::white, juce::Colours::black, {}, {}, 250.0f);
    b.setBounds (0, 0, 100, 100);
    ASSERT_TRUE (b.loadSvgData (data.data(), data.size()));
    const auto bounds = b.shape.getBounds();
    EXPECT_NEAR (bounds.getX(), 25.0f, 0.01f);
    EXPECT_NEAR (bounds.getY(), 0.0f, 0.01f);
    EXPECT_NEAR (bounds.getWidth(), 50.0f, 0.01f);
    EXPECT_NEAR (bounds.getHeight(), 100.0f, 0.01f);

    // A zero byte ends the text early; what follows it is not read.
    std::vector<char> cut (data);
    // Byte 20 falls inside the opening svg tag, so the text before the zero is not a complete
    // drawing.
    cut[20] = 0;
    ZanSVGButton other (true, juce::Colours::white, juce::Colours::black, {}, {}, 250.0f);
    EXPECT_FALSE (other.loadSvgData (cut.data(), cut.size()));
    // A failed load leaves the shape empty.
    EXPECT_TRUE (other.shape.isEmpty());

    // Text that is not SVG, a null pointer with size 0, and a resource the lookup cannot find all
    // fail to load.
    EXPECT_FALSE (other.loadSvgData ("not a drawing", 13));
    EXPECT_FALSE (other.loadSvgData (nullptr, 0));
    EXPECT_FALSE (other.loadSvgResource ("missing.svg"));
}

// With no bounds set there is no area to fit into, so the shape keeps the drawing's own 0, 0, 10 x
// 20.
TEST (ZanSVGButton, DrawingOfAButtonWithoutAreaStaysUntransformed)
{
    ZanSVGButton b (true, juce::Colours::white, juce::Colours::black, {}, {}, 250.0f);
    ASSERT_TRUE (b.loadSvgData (rectangleSvg, std::strlen (rectangleSvg)));
    EXPECT_EQ (b.shape.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 20.0f));
}

// A momentary button takes the on colour at the press and fades back to the off colour over timer
// ticks after the release.
TEST (ZanSVGButton, MomentaryFlashFadesInSevenTicks)
{
    const juce::Colour on (0xffe0e0e0), off (0xff303030);
    ZanSVGButton b (false, on, off, {}, {}, 250.0f);
    // A 250 ms fade gives a step of 0.16 per tick.
    EXPECT_FLOAT_EQ (b.fadeStep, 0.16f);
    b.setBounds (0, 0, 40, 40);
    b.setVisible (true);

    Gesture g (b, { 20.0f, 20.0f });
    g.down();
    EXPECT_EQ (b.getFillColour(), on);
    ASSERT_TRUE (b.isTimerRunning());
    g.up();

    int ticks = 0;
    // The loop stops at 100 ticks, so a timer that never stops fails the count instead of hanging
    // the test.
    while (b.isTimerRunning() && ticks < 100)
    {
        b.timerCallback();
        ++ticks;
    }
    // Seven ticks: six steps of 0.16 reach 0.96, short of a full fade, and the seventh completes
    // it.
    EXPECT_EQ (ticks, 7);
    EXPECT_EQ (b.getFillColour(), off);
}

// A latching button switches colour at once on a click and starts no fade.
TEST (ZanSVGButton, LatchingColoursAndDegenerateFadeTimes)
{
    ZanSVGButton b (true, juce::Colours::white, juce::Colours::black, "I", "O", 250.0f);
    b.setBounds (0, 0, 40, 40);
    b.setVisible (true);
    EXPECT_EQ (b.getFillColour(), juce::Colours::black);
    Gesture (b, { 20.0f, 20.0f }).click();
    EXPECT_TRUE (b.getToggleState());
    EXPECT_EQ (b.getFillColour(), juce::Colours::white);
    EXPECT_FALSE (b.isTimerRunning());

    // A fade time of zero, a negative one or NaN all give a step of 1, a fade that finishes in one
    // tick.
    for (float ms : { 0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN() })
        EXPECT_FLOAT_EQ (ZanSVGButton::fadeStepFor (ms), 1.0f) << ms;
}

// Left and right presses both click, while a 30-pixel drag cancels the click. In every case the 10
// x 10 image covers the 40 x 40 button, so the pixel at 35, 35 has the image's colour.
TEST (SingleFrameImgButton, ClickUnlessDragged)
{
    struct Case { int mods; float drag; bool clicks; };
    for (auto c : { Case { M::leftButtonModifier, 0, true }, Case { M::rightButtonModifier, 0, true },
                    Case { M::leftButtonModifier, 30, false } })
    {
        SingleFrameImgButton b (ControlTest::makeImage (10, 10, juce::Colours::orange));
        b.setBounds (0, 0, 40, 40);
        int clicks = 0;
        b.onClick = [&] { ++clicks; };
        Gesture g (b, { 5.0f, 5.0f }, M (c.mods));
        g.down();
        if (c.drag > 0)
            g.dragBy (c.drag, 0);
        g.up();
        EXPECT_EQ (clicks == 1, c.clicks);
        EXPECT_EQ (ControlTest::paintToImage (b).getPixelAt (35, 35).getARGB(), juce::Colours::orange.getARGB());
    }
}

// The toggle state flips on the click, but the knob place stays at 0 until timer ticks slide it,
// and five ticks bring it to 1.
TEST (ZanRockerSwitch, ClickSlidesTheKnobInFiveTicks)
{
    ZanRockerSwitch s ("Tremolo");
    s.setBounds (0, 0, 80, 30);
    s.setVisible (true);
    EXPECT_FLOAT_EQ (s.getKnobPlace(), 0.0f);

    Gesture g (s, { 40.0f, 15.0f });
    g.click();
    EXPECT_TRUE (s.getToggleState());
    EXPECT_FLOAT_EQ (s.getKnobPlace(), 0.0f);

    int ticks = 0;
    while (s.isTimerRunning() && ticks < 100)
    {
        s.timerCallback();
        ++ticks;
    }
    EXPECT_EQ (ticks, 5);
    EXPECT_FLOAT_EQ (s.getKnobPlace(), 1.0f);

    // A value set from outside (no notification) moves the knob at once, also right after a click.
    s.setToggleState (false, juce::dontSendNotification);
    EXPECT_FLOAT_EQ (s.getKnobPlace(), 0.0f);
    EXPECT_FALSE (s.isTimerRunning());
}

// A release with the right button, or with Ctrl and the left button, changes no state and starts
// no slide.
TEST (ZanRockerSwitch, RightOrCtrlReleaseChangesNothing)
{
    for (int mods : { (int) M::rightButtonModifier, M::leftButtonModifier | M::ctrlModifier })
    {
        ZanRockerSwitch s ("x");
        s.setBounds (0, 0, 80, 30);
        s.setVisible (true);
        Gesture (s, { 40.0f, 15.0f }, M (mods)).click();
        EXPECT_FALSE (s.getToggleState());
        EXPECT_FALSE (s.isTimerRunning());
    }
}

// With the second look and corner size 7 in an 80 x 30 switch, the knob is 32 x 22, inset by 4:
// off at x 4, on at x 80-4-32=44.
TEST (ZanRockerSwitch, SecondLookKnobGeometry)
{
    ZanRockerSwitch s ("x");
    s.setBounds (0, 0, 80, 30);
    s.paintVersion = &ZanRockerSwitch::paint_Version2;
    s.cornerSize = 7.0f;

    // Setting off first makes the call that sets on a real change of state, and the knob place
    // follows at once without a notification.
    s.setToggleState (false, juce::dontSendNotification);
    s.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (s.getVersion2KnobArea(), juce::Rectangle<float> (44.0f, 4.0f, 32.0f, 22.0f));
    s.setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (s.getVersion2KnobArea(), juce::Rectangle<float> (4.0f, 4.0f, 32.0f, 22.0f));

    s.switchColour = juce::Colours::orange;
    const auto image = ControlTest::paintToImage (s);
    // The pixel at 20, 15 lies in the off knob, which spans x 4 to 36, so it takes switchColour.
    EXPECT_EQ (image.getPixelAt (20, 15).getARGB(), juce::Colours::orange.getARGB());
}

// Without fullSize, the switch in a 200-wide control draws only 80 pixels, so the pixel at x 150
// stays transparent and the shape's bounds are 80 x 30. With fullSize set, the switch reaches x
// 150.
TEST (ZanRockerSwitch, CompactSwitchIsEightyPixelsWide)
{
    ZanRockerSwitch s ("x");
    s.setBounds (0, 0, 200, 30);
    s.backgroundColour = juce::Colours::blue;
    s.setToggleState (true, juce::dontSendNotification);

    auto image = ControlTest::paintToImage (s);
    EXPECT_EQ (image.getPixelAt (150, 15).getAlpha(), 0);
    EXPECT_EQ (s.getShape().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 80.0f, 30.0f));

    s.fullSize = true;
    image = ControlTest::paintToImage (s);
    EXPECT_GT (image.getPixelAt (150, 15).getAlpha(), 0);
}

// With every colour blue, a pixel inside the disabled switch shows about half alpha, within 2 of
// 128.
TEST (ZanRockerSwitch, DisabledDrawsAtHalfOpacity)
{
    ZanRockerSwitch s ("x");
    s.setBounds (0, 0, 80, 30);
    s.backgroundColour = juce::Colours::blue;
    s.switchColour = juce::Colours::blue;
    s.onColour = juce::Colours::blue;
    s.setEnabled (false);
    const auto alpha = ControlTest::paintToImage (s).getPixelAt (60, 15).getAlpha();
    EXPECT_NEAR (alpha, 128, 2);
}

// A label keeps off the outline at the switch's outer edge and fits its half whole (smaller when it must); the label
// under the knob is hidden whole, with no fragment beside a knob that is inset in its half. Each switch is drawn
// with its labels and without them: pixels may differ only where the visible label is.
TEST (ZanRockerSwitch, LabelsFitInsideTheOutlineAndTheCoveredOneIsHiddenWhole)
{
    // Each case sets a size, the look, corner size, fullSize and the two label texts, and both
    // toggle states are run for every case.
    struct Case { const char* what; int width, height; bool secondLook; float corner; bool fullSize; const char* on; const char* off; };
    const Case cases[] = {
        { "tremolo type", 140, 26, true, 7.0f, true, "AUTO-PAN", "TREMOLO" },
        { "small on and off", 56, 16, true, 7.0f, true, "ON", "OFF" },
        { "settings on and off", 140, 28, true, 7.0f, true, "ON", "OFF" },
        { "first look, square", 80, 30, false, 0.0f, false, "AUTO-PAN", "TREMOLO" },
        { "first look, oval, compact in a wide control", 200, 30, false, 15.0f, false, "STEREO", "X" },
    };

    for (const auto& c : cases)
        for (bool on : { true, false })
        {
            SCOPED_TRACE (juce::String (c.what) + (on ? ", on" : ", off"));
            ZanRockerSwitch s ("x");
            s.setBounds (0, 0, c.width, c.height);
            s.paintVersion = c.secondLook ? &ZanRockerSwitch::paint_Version2 : &ZanRockerSwitch::paint_Version1;
            s.cornerSize = c.corner;
            s.fullSize = c.fullSize;
            s.backgroundColour = juce::Colour (0xff120f0d);
            s.outlineColour = juce::Colour (0xff5c4e40);
            s.switchColour = juce::Colour (0xffb9a68c);
            s.textColour = juce::Colour (0xffe6d5ba);
            s.onColour = juce::Colour (0xff120f0d);
            // The state is first set to its opposite, so the second call changes it and places the
            // knob.
            s.setToggleState (! on, juce::dontSendNotification);
            s.setToggleState (on, juce::dontSendNotification);

            s.onLabel = c.on;
            s.offLabel = c.off;
            // Measured in the switch's label font, each text must fit within the width of its own
            // label area.
            const auto font = s.getLabelFont();
            for (bool side : { true, false })
                EXPECT_LE (font.getStringWidthFloat (side ? s.onLabel : s.offLabel), s.getLabelArea (side).getWidth());
            const auto labelled = ControlTest::paintToImage (s);

            // Clearing both labels gives a bare painting, so every pixel that differs from the
            // labelled one was drawn by a label.
            s.onLabel = {};
            s.offLabel = {};
            const auto bare = ControlTest::paintToImage (s);

            // A compact switch spans compactWidth rather than the control's width, so its halves
            // split at compactWidth / 2.
            const int switchWidth = c.fullSize ? c.width : ZanRockerSwitch::compactWidth;
            const int half = switchWidth / 2;
            const auto visibleLabel = s.getLabelArea (on).getSmallestIntegerContainer();
            int differing = 0;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                {
                    if (labelled.getPixelAt (x, y) == bare.getPixelAt (x, y))
                        continue;
                    ++differing;
                    // When on, the visible label is the on label in the left half, because the
                    // knob sits at the right. When off, it is the off label in the right half.
                    EXPECT_TRUE (visibleLabel.contains (x, y) && (on ? x < half : x >= half))
                        << "label pixel at " << x << ", " << y;
                }
            // At least one pixel must differ, so the visible label is actually drawn.
            EXPECT_GT (differing, 0);
        }
}

// Checks the framed and filled group styles and where the title area sits.
TEST (ZanCustomGroupComponent, StylesAndTitlePlacement)
{
    const juce::Colour label (0xffe8f0f4);
    // The frame colour is the label colour contrasted by 0.65.
    const auto frame = label.contrasting (0.65f);

    ZanCustomGroupComponent group ("panel_fx", "Delay");
    group.setBounds (0, 0, 200, 100);
    group.setColour (juce::GroupComponent::textColourId, label);
    group.setColour (juce::GroupComponent::outlineColourId, juce::Colours::darkblue);

    group.style = ZanCustomGroupComponent::framedStyle;
    auto image = ControlTest::paintToImage (group);
    // In framed style, the title band at 5, 15 and the right frame line at x 199 take the frame
    // colour, the line within a looser tolerance of 80, while the inside stays transparent.
    EXPECT_TRUE (ControlTest::near (image.getPixelAt (5, 15), frame)); // title band
    EXPECT_TRUE (ControlTest::near (image.getPixelAt (199, 60), frame, 80)); // frame line
    EXPECT_EQ (image.getPixelAt (100, 60).getAlpha(), 0);

    group.style = ZanCustomGroupComponent::filledStyle;
    image = ControlTest::paintToImage (group);
    // Filled style fills the inside with the outline colour.
    EXPECT_EQ (image.getPixelAt (100, 60).getARGB(), juce::Colours::darkblue.getARGB());

    // The title area is 20 high. By default it starts at x 10 and runs to the right edge, and
    // centred justification widens it to the full 200.
    EXPECT_EQ (group.getTitleArea(), juce::Rectangle<int> (10, 0, 190, 20));
    group.setTextLabelPosition (juce::Justification::centred);
    EXPECT_EQ (group.getTitleArea(), juce::Rectangle<int> (0, 0, 200, 20));
}
