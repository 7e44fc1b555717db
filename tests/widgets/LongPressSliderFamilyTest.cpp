/*
 * Tests for the ZanLongPressSlider family: the custom slider and knob, the image-based vertical
 * slider and the filmstrip rotary knob. Each test builds a fresh control and drives it with
 * ControlTest::Gesture, which sends press, drag and release events to the component, or renders it
 * with paintToImage and checks single pixels. The shared behaviour tested covers the following: on
 * mobile-style controls, a gesture latches an axis and sets the viewport-ignore-drag flag until
 * release. A held press fires onLongPress from a timer. A right or ctrl click calls onRightClick.
 * Per-type tests then check geometry, frame choice and knob placement.
 */
#include "ImgRotaryKnob.h"
#include "ImgVerticalSlider.h"
#include "ControlTestHelpers.h"
#include "ZanCustomKnob.h"
#include "ZanCustomSlider.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using ControlTest::Gesture;

namespace
{
// Picks the concrete control from axis: horizontalAxis gives a ZanCustomSlider, verticalAxis a
// 40x200 ImgVerticalSlider, and any other value, bothAxes or the 7 used below, a 60x60 knob with a
// 4-pixel inset.
std::unique_ptr<ZanLongPressSlider> makeSlider (int axis, bool mobile)
{
    std::unique_ptr<ZanLongPressSlider> s;
    if (axis == ZanLongPressSlider::horizontalAxis)
        s = std::make_unique<ZanCustomSlider> (150, 30, mobile);
    else if (axis == ZanLongPressSlider::verticalAxis)
    {
        auto v = std::make_unique<ImgVerticalSlider> (mobile);
        v->setBounds (0, 0, 40, 200);
        s = std::move (v);
    }
    else
    {
        auto k = std::make_unique<ZanCustomKnob> (4.0f, mobile);
        k->setBounds (0, 0, 60, 60);
        s = std::move (k);
    }

    // A continuous 0..1 range starting at 0.5 without notification, so the tests can read any
    // value other than 0.5 as proof that a drag reached the control.
    s->setRange (0.0, 1.0, 0.0);
    s->setValue (0.5, juce::dontSendNotification);
    s->setVisible (true);
    return s;
}
} // namespace

// Each case is a drag path plus what must hold while the button is still down. It lists whether
// the value left 0.5, which gesture axis was latched and whether the viewport is told to ignore
// the drag. After release, every case must be back to undecided with the flag clear.
TEST (LongPressSliderFamily, MobileStyleDragArbitration)
{
    // Offsets handed one by one to Gesture::dragBy.
    struct Move { float dx, dy; };
    struct Case
    {
        const char* what;
        int axis;
        bool mobile;
        std::vector<Move> moves;
        bool valueMoves;
        // The axis the control has latched for this gesture, compared with gestureAxis while the
        // button is held.
        int gestureAxis;
        // Expected getViewportIgnoreDragFlag while held; it is set only when the control claimed
        // the gesture.
        bool ignoreDragFlag;
    };

    using S = ZanLongPressSlider;
    // The cases show a threshold. A (2, 2) move leaves a slider undecided and unmoved, while 3
    // pixels on one axis decide. Once decided against the slider's own axis, a later (30, 3) move
    // no longer changes it. A knob moves even on (1, -1) without claiming. On (3, -3), with equal
    // components, it claims verticalGesture. Desktop style never arbitrates.
    const Case cases[] = {
        { "horizontal slider, vertical gesture first", S::horizontalAxis, true, { { 0, 3 }, { 30, 3 } }, false, S::verticalGesture, false },
        { "horizontal slider, horizontal gesture", S::horizontalAxis, true, { { 3, 0 }, { 30, 0 } }, true, S::horizontalGesture, true },
        { "horizontal slider, within threshold", S::horizontalAxis, true, { { 2, 2 } }, false, S::undecidedGesture, false },
        { "vertical slider, sideways first", S::verticalAxis, true, { { 3, 0 }, { 3, -40 } }, false, S::horizontalGesture, false },
        { "vertical slider, vertical gesture", S::verticalAxis, true, { { 0, -3 }, { 0, -40 } }, true, S::verticalGesture, true },
        { "knob, small move drags at once", S::bothAxes, true, { { 1, -1 } }, true, S::undecidedGesture, false },
        { "knob, beyond threshold claims", S::bothAxes, true, { { 3, -3 } }, true, S::verticalGesture, true },
        { "desktop style ignores direction", S::horizontalAxis, false, { { 0, 3 }, { 30, 3 } }, true, S::undecidedGesture, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto slider = makeSlider (c.axis, c.mobile);
        // (20, 20) lies inside all three control sizes that makeSlider creates.
        Gesture g (*slider, { 20.0f, 20.0f });
        g.down();
        for (auto m : c.moves)
            g.dragBy (m.dx, m.dy);

        EXPECT_EQ (slider->getValue() != 0.5, c.valueMoves);
        EXPECT_EQ (slider->gestureAxis, c.gestureAxis);
        EXPECT_EQ (slider->getViewportIgnoreDragFlag(), c.ignoreDragFlag);

        // Releasing must reset the latched axis and the flag, or the next gesture would start
        // already decided.
        g.up();
        EXPECT_EQ (slider->gestureAxis, S::undecidedGesture);
        EXPECT_FALSE (slider->getViewportIgnoreDragFlag());
    }
}

// The disabled parent makes the slider report itself disabled. The same 3-pixel and 40-pixel
// horizontal drags that move an enabled mobile slider must leave 0.5 untouched.
TEST (LongPressSliderFamily, DisabledControlNeverDrags)
{
    juce::Component parent;
    auto slider = makeSlider (ZanLongPressSlider::horizontalAxis, true);
    parent.addAndMakeVisible (*slider);
    parent.setEnabled (false);

    Gesture g (*slider, { 20.0f, 15.0f });
    g.down();
    g.dragBy (3, 0);
    g.dragBy (40, 0);
    g.up();
    EXPECT_EQ (slider->getValue(), 0.5);
}

// Axes 0, 1 and 7 cover all three control types, all desktop style. The test calls timerCallback
// directly instead of waiting for the long-press delay.
TEST (LongPressSliderFamily, LongPressFiresOnceOnlyForAStillPress)
{
    struct Case
    {
        const char* what;
        bool hookSet;
        bool moveBeforeTick;
        int expectedCalls;
    };
    const Case cases[] = {
        { "held still", true, false, 1 },
        { "moved one pixel", true, true, 0 },
        { "no hook, no timer", false, false, 0 },
    };

    for (int axis : { 0, 1, 7 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + " axis " + juce::String (axis));
            auto slider = makeSlider (axis, false);
            int calls = 0;
            if (c.hookSet)
                slider->onLongPress = [&] { ++calls; };

            Gesture g (*slider, { 20.0f, 20.0f });
            g.down();
            // The long-press timer starts on press only when an onLongPress hook exists; without
            // one there is nothing to time.
            EXPECT_EQ (slider->isTimerRunning(), c.hookSet);
            // Even a one-pixel move must stop the timer, so the later tick is skipped and calls
            // stays 0.
            if (c.moveBeforeTick)
                g.dragBy (1, 0);

            if (slider->isTimerRunning())
                slider->timerCallback(); // the second elapses while the button is still down

            // After one tick, the timer must have stopped itself, so the hook cannot fire a second
            // time while the button stays down.
            EXPECT_FALSE (slider->isTimerRunning());
            g.up();
            // Release adds no call of its own: the count is only what the tick produced.
            EXPECT_EQ (calls, c.expectedCalls);
            EXPECT_FALSE (slider->isTimerRunning());
        }
}

// A click is a press followed at once by release, with no tick between. The release must stop the
// pending timer, so onLongPress never runs.
TEST (LongPressSliderFamily, ReleaseBeforeTheSecondCancelsTheLongPress)
{
    auto slider = makeSlider (ZanLongPressSlider::bothAxes, false);
    int calls = 0;
    slider->onLongPress = [&] { ++calls; };
    Gesture g (*slider, { 30.0f, 30.0f });
    g.click();
    EXPECT_FALSE (slider->isTimerRunning());
    EXPECT_EQ (calls, 0);
}

// Right button alone and ctrl with left button both count as a right click. A plain left click
// does not. A right click with no hook set must simply do nothing.
TEST (LongPressSliderFamily, RightOrCtrlReleaseReportsRightClick)
{
    struct Case { int mods; bool hookSet; int expected; };
    const Case cases[] = {
        { juce::ModifierKeys::rightButtonModifier, true, 1 },
        { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier, true, 1 },
        { juce::ModifierKeys::leftButtonModifier, true, 0 },
        { juce::ModifierKeys::rightButtonModifier, false, 0 },
    };

    for (const auto& c : cases)
    {
        auto slider = makeSlider (ZanLongPressSlider::horizontalAxis, false);
        int calls = 0;
        if (c.hookSet)
            slider->onRightClick = [&] { ++calls; };
        Gesture g (*slider, { 20.0f, 15.0f }, juce::ModifierKeys (c.mods));
        g.click();
        EXPECT_EQ (calls, c.expected) << c.mods;
    }
}

// With a 4-pixel inset on a 60x60 control, the knob shape is the 52x52 circle at (4, 4): its
// centre is (30, 30) and its radius is 26. These are the numbers the notch check below relies on.
TEST (LongPressSliderFamily, CustomKnobGeometryAndColours)
{
    ZanCustomKnob knob (4.0f, false);
    knob.setBounds (0, 0, 60, 60);
    EXPECT_EQ (knob.getKnobShape().getBounds(), juce::Rectangle<float> (4.0f, 4.0f, 52.0f, 52.0f));
    EXPECT_EQ (knob.dragAxis, (int) ZanLongPressSlider::bothAxes);
    EXPECT_EQ (knob.getMouseDragSensitivity(), 256);
    knob.setRange (0.0, 1.0, 0.0);

    struct Case { double value; float sinSign; };
    for (auto c : { Case { 0.0, -1.0f }, Case { 1.0, 1.0f } })
    {
        knob.setValue (c.value, juce::dontSendNotification);
        const auto image = ControlTest::paintToImage (knob);

        // The notch lies near the rim, at seven o'clock for the minimum and five o'clock for the maximum.
        const auto r = 26.0f, along = 0.85f * r;
        // Angles run clockwise from twelve o'clock, since x adds the sine and y subtracts the
        // cosine. At the minimum, the angle is 1.2π, with sin ≈ -0.588 and cos ≈ -0.809. With
        // along = 22.1, that gives nx ≈ 17.0 and ny ≈ 47.9, so pixel (17, 47). The maximum uses
        // 2.8π, which is the same as 0.8π, and gives pixel (42, 47), the same height on the right.
        const auto angle = juce::MathConstants<float>::pi * (c.value == 0.0 ? 1.2f : 2.8f);
        const auto nx = 30.0f + along * std::sin (angle), ny = 30.0f - along * std::cos (angle);
        // Guards the trace above: the minimum's notch must fall left of centre and the maximum's
        // right of it.
        EXPECT_EQ (std::signbit (std::sin (angle)), std::signbit (c.sinSign));
        EXPECT_TRUE (ControlTest::near (image.getPixelAt ((int) nx, (int) ny), juce::Colour (0xffabab2a), 40))
            << nx << "," << ny << " " << image.getPixelAt ((int) nx, (int) ny).toString();

        // The mirrored point carries the face colour; outside the circle nothing is drawn.
        EXPECT_EQ (image.getPixelAt ((int) (60.0f - nx), (int) ny).getARGB(), 0xff404040u);
        // (1, 1) is inside the 4-pixel inset and outside the circle, so it stays fully
        // transparent.
        EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
    }
}

// Colours set through the knob are stored on the knob and read back unchanged. An id that was not
// set here reads as 0xff606060.
TEST (LongPressSliderFamily, CustomKnobOwnColoursAreSetThroughTheKnob)
{
    ZanCustomKnob knob (4.0f, false);
    knob.setBounds (0, 0, 60, 60);
    knob.setRange (0.0, 1.0, 0.0);
    knob.setValue (0.0, juce::dontSendNotification);

    knob.setKnobColour (juce::Slider::backgroundColourId, juce::Colour (0xff2060a0));
    knob.setKnobColour (juce::Slider::thumbColourId, juce::Colour (0xff00ff00));
    EXPECT_EQ (knob.getKnobColour (juce::Slider::backgroundColourId), juce::Colour (0xff2060a0));
    EXPECT_EQ (knob.getKnobColour (juce::Slider::thumbColourId), juce::Colour (0xff00ff00));
    EXPECT_EQ (knob.getKnobColour (juce::Slider::textBoxOutlineColourId), juce::Colour (0xff606060));

    // The drawing uses them: the face's centre shows the new background.
    const auto image = ControlTest::paintToImage (knob);
    // (30, 30) is the face centre, away from the notch, so it shows the face colour unmixed.
    EXPECT_EQ (image.getPixelAt (30, 30).getARGB(), 0xff2060a0u);
}

// An inset of 40 on a 30x30 control leaves no room: the shape is empty and painting leaves even
// the centre transparent.
TEST (LongPressSliderFamily, KnobSmallerThanItsReductionDrawsNothing)
{
    ZanCustomKnob knob (40.0f, false);
    knob.setBounds (0, 0, 30, 30);
    EXPECT_TRUE (knob.getKnobShape().isEmpty());
    const auto image = ControlTest::paintToImage (knob);
    EXPECT_EQ (image.getPixelAt (15, 15).getAlpha(), 0);
}

// The track colour comes from slider.colour by a fixed change, so it differs from the colour set.
TEST (LongPressSliderFamily, CustomSliderThumbTravelAndTrackColour)
{
    ZanCustomSlider slider (150, 30, false);
    slider.setRange (0.0, 1.0, 0.0);
    slider.colour = juce::Colour (0xffe7eaeb);
    EXPECT_EQ (slider.getTrackColour().getARGB(), 0xff393a3au);

    struct Case { double value; float x; };
    // The 25x25 thumb moves linearly from x 2.5 to x 122.5, a travel of 120 pixels. At 0.5 it sits
    // at 2.5 + 60 = 62.5. At every value it stays 2.5 from the top of the 30-high control.
    for (auto c : { Case { 0.0, 2.5f }, Case { 1.0, 122.5f }, Case { 0.5, 62.5f } })
    {
        slider.setValue (c.value, juce::dontSendNotification);
        const auto thumb = slider.getThumbArea();
        EXPECT_FLOAT_EQ (thumb.getX(), c.x) << c.value;
        EXPECT_FLOAT_EQ (thumb.getY(), 2.5f);
        EXPECT_FLOAT_EQ (thumb.getWidth(), 25.0f);
        EXPECT_FLOAT_EQ (thumb.getHeight(), 25.0f);
    }

    slider.setValue (0.0, juce::dontSendNotification);
    const auto image = ControlTest::paintToImage (slider);
    // At value 0 the thumb covers x 2.5 to 27.5, so (15, 15) is on the thumb and (100, 15) is on
    // the bare track.
    EXPECT_EQ (image.getPixelAt (15, 15).getARGB(), 0xffe7eaebu); // thumb
    EXPECT_EQ (image.getPixelAt (100, 15).getARGB(), 0xff393a3au); // track
}

// Frame counts below 1 are raised to 1, so 0 and -3 behave as one frame and always show frame 0.
// With 64 frames, 0.5 picks frame 31, below the 31.5 midpoint of 0..63. A reversed strip runs from
// 63 at the minimum down to 0 at the maximum.
TEST (LongPressSliderFamily, FilmstripKnobFrameSelection)
{
    struct Case { int frames; bool reversed; double value; int frame; };
    const Case cases[] = {
        { 64, false, 0.0, 0 }, { 64, false, 1.0, 63 }, { 64, false, 0.5, 31 },
        { 64, true, 0.0, 63 }, { 64, true, 1.0, 0 },
        { 1, false, 0.7, 0 }, { 0, false, 1.0, 0 }, { -3, true, 0.2, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.frames) + (c.reversed ? " reversed " : " ") + juce::String (c.value));
        const auto frames = juce::jmax (1, c.frames);
        // Each filmstrip frame is 8x6 in its own colour. That lets frameOfColour read back from
        // the painted centre which frame was drawn, and match it against currentFrame.
        ImgRotaryKnob knob (ControlTest::makeFilmstrip (frames, 8, 6), c.frames, c.reversed, false);
        EXPECT_EQ (knob.frames, frames);
        EXPECT_EQ (knob.frameHeight, 6);
        knob.setBounds (0, 0, 8, 6);
        knob.setValue (c.value, juce::dontSendNotification);

        const auto image = ControlTest::paintToImage (knob);
        EXPECT_EQ (knob.currentFrame, c.frame);
        EXPECT_EQ (ControlTest::frameOfColour (image.getPixelAt (4, 3), frames), c.frame);
    }
}

// With no image, the frame size stays 16x16 and painting draws nothing. Value text is empty, so
// setting a suffix yields the suffix alone.
TEST (LongPressSliderFamily, FilmstripKnobWithoutImageKeepsDefaultFrame)
{
    ImgRotaryKnob knob ({}, 10, false, false);
    EXPECT_EQ (knob.frameWidth, 16);
    EXPECT_EQ (knob.frameHeight, 16);
    knob.setBounds (0, 0, 16, 16);
    EXPECT_EQ (ControlTest::paintToImage (knob).getPixelAt (8, 8).getAlpha(), 0);
    EXPECT_EQ (knob.getTextFromValue (0.3), juce::String());
    knob.setTextValueSuffix (" dB");
    EXPECT_EQ (knob.getTextFromValue (0.3), " dB");
}

// At 128 pixels per range, a 12.8-pixel drag changes the value by 0.1. A reversed knob turns the
// same drag into a decrease. A normal knob stops at 1.0. Passing false as stopAtEnd makes it
// endless, so 0.9 + 0.2 wraps to 0.1 and 0.1 - 0.2 wraps to 0.9.
TEST (LongPressSliderFamily, FilmstripKnobDragging)
{
    struct Case
    {
        const char* what;
        bool reversed;
        bool endless;
        double start;
        float dx;
        double expected;
    };
    // 128 pixels move the whole range.
    const Case cases[] = {
        { "forward", false, false, 0.5, 12.8f, 0.6 },
        { "reversed lowers", true, false, 0.5, 12.8f, 0.4 },
        { "stops at the end", false, false, 0.9, 25.6f, 1.0 },
        { "endless wraps past the maximum", false, true, 0.9, 25.6f, 0.1 },
        { "endless wraps past the minimum", false, true, 0.1, -25.6f, 0.9 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ImgRotaryKnob knob (ControlTest::makeFilmstrip (8, 8, 8), 8, c.reversed, false);
        knob.setBounds (0, 0, 40, 40);
        knob.setVisible (true);
        if (c.endless)
            knob.setRotaryParameters (knob.getRotaryParameters().startAngleRadians,
                                      knob.getRotaryParameters().endAngleRadians, false);
        knob.setValue (c.start, juce::dontSendNotification);

        Gesture g (knob, { 20.0f, 20.0f });
        g.down();
        g.dragBy (c.dx, 0.0f);
        g.up();
        EXPECT_NEAR (knob.getValue(), c.expected, 1.0e-4);
    }
}

// Travel is the control height minus the knob image height; for 200 - 40 that is 160. The knob's
// top is travel × (1 - value), so 0.25 gives 120 and 1.0 gives 0. Zero or negative travel still
// follows the formula, for example -50 × 0.5 = -25. Drag sensitivity is kept at least 1.
TEST (LongPressSliderFamily, ImageSliderKnobPlacement)
{
    struct Case { int height; int knobHeight; double value; int travel; int knobY; };
    const Case cases[] = {
        { 200, 40, 0.25, 160, 120 },
        { 200, 40, 1.0, 160, 0 },
        { 200, 40, 0.0, 160, 160 },
        { 200, 200, 0.5, 0, 0 },     // no travel
        { 200, 250, 0.5, -50, -25 }, // a knob taller than the control
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.knobHeight) + " in " + juce::String (c.height));
        ImgVerticalSlider slider (false);
        slider.setBounds (0, 0, 30, c.height);
        slider.setKnobImage (ControlTest::makeImage (30, c.knobHeight, juce::Colours::orange));
        EXPECT_EQ (slider.knobTravel, c.travel);
        EXPECT_EQ (slider.getMouseDragSensitivity(), juce::jmax (1, c.travel));
        slider.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (slider.getKnobY(), c.knobY);

        // Dragging a slider without travel stays finite and within the range.
        slider.setVisible (true);
        Gesture g (slider, { 10.0f, 100.0f });
        g.down();
        // A 30-pixel upward drag, which must leave the value inside 0..1 even with zero or
        // negative travel.
        g.dragBy (0.0f, -30.0f);
        g.up();
        EXPECT_TRUE (slider.getValue() >= 0.0 && slider.getValue() <= 1.0);
        // Restores the value the drag changed, so the paint check matches the placement above.
        slider.setValue (c.value, juce::dontSendNotification);

        const auto image = ControlTest::paintToImage (slider);
        // The knob image's top edge must sit exactly at knobY: orange just below it, transparent
        // just above, since no background image is set.
        if (c.travel > 0)
        {
            EXPECT_EQ (image.getPixelAt (15, c.knobY + 1).getARGB(), juce::Colours::orange.getARGB());
            EXPECT_EQ (image.getPixelAt (15, c.knobY - 1).getAlpha(), 0);
        }
    }
}

// Empty images passed later are ignored. Travel stays 160 and both earlier images are still drawn:
// at value 1.0 the knob covers rows 0 to 39 and the background shows at row 100.
TEST (LongPressSliderFamily, ImageSliderKeepsPreviousImagesForInvalidOnes)
{
    ImgVerticalSlider slider (false);
    slider.setBounds (0, 0, 30, 200);
    slider.setKnobImage (ControlTest::makeImage (30, 40, juce::Colours::orange));
    slider.setBackgroundImage (ControlTest::makeImage (30, 200, juce::Colours::blue));
    slider.setKnobImage ({});
    slider.setBackgroundImage ({});
    EXPECT_EQ (slider.knobTravel, 160);
    EXPECT_TRUE (slider.knobImage.isValid());
    EXPECT_TRUE (slider.backgroundImage.isValid());

    slider.setValue (1.0, juce::dontSendNotification);
    const auto image = ControlTest::paintToImage (slider);
    EXPECT_EQ (image.getPixelAt (15, 20).getARGB(), juce::Colours::orange.getARGB());
    EXPECT_EQ (image.getPixelAt (15, 100).getARGB(), juce::Colours::blue.getARGB());
}

TEST (LongPressSliderFamily, ImageSliderShadowFollowsTheKnob)
{
    ImgVerticalSlider slider (false);
    slider.setBounds (0, 0, 30, 200);
    slider.setKnobImage (ControlTest::makeImage (20, 40, juce::Colours::white));
    slider.shadowEnabled = true;
    slider.shadow = juce::DropShadow (juce::Colours::black, 4, { 6, 0 });
    slider.shadowBaseY = 5;
    slider.setValue (0.5, juce::dontSendNotification);

    const auto image = ControlTest::paintToImage (slider);
    // The shadow's vertical offset is shadowBaseY plus knobY. At 0.5, knobY is 80, so 5 + 80 = 85.
    EXPECT_EQ (slider.shadow.offset.y, 5 + 80);
    // Right of the knob, at the shadow's height: shadow; far above it: nothing.
    EXPECT_GT (image.getPixelAt (23, 80 + 5 + 20).getAlpha(), 100);
    EXPECT_EQ (image.getPixelAt (23, 20).getAlpha(), 0);
}

// A double click jumps to the return value at once, but listeners hear of it only after the
// message loop runs. That is why the count is 0 before runDispatchLoopUntil and 1 after.
TEST (LongPressSliderFamily, ImageSliderDoubleClickNotifiesLater)
{
    struct Listener : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider*) override { ++calls; }
        int calls = 0;
    } listener;

    ImgVerticalSlider slider (false);
    slider.setBounds (0, 0, 30, 200);
    slider.setDoubleClickReturnValue (true, 0.7);
    slider.addListener (&listener);
    slider.setVisible (true);

    Gesture g (slider, { 10.0f, 100.0f });
    slider.mouseDoubleClick (g.at ({ 10.0f, 100.0f }, false, 2));
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.7);
    EXPECT_EQ (listener.calls, 0);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (listener.calls, 1);
    slider.removeListener (&listener);
    EXPECT_EQ (slider.getTextFromValue (0.7), juce::String());
}
