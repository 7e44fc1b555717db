/*
 * Tests the display widgets headless: the gain-to-level conversion, the segmented and the
 * continuous VU meters, the filmstrip displays, the LED, the XY pad and the drop shadower. Each
 * test sets a widget's public fields, paints it onto a transparent image with
 * ControlTest::paintToImage and samples pixels or reads fields back. Several widgets advance state
 * while painting, such as the peak-hold counters, so the number and order of paints in a test is
 * part of what it checks. The degenerate cases only require painting to complete and values to
 * stay finite.
 */
#include "ImgAnimation.h"
#include "NeedleVuMeter.h"
#include "ControlTestHelpers.h"
#include "ZanDropShadower.h"
#include "ZanMeterScale.h"
#include "ZanPadXY.h"
#include "ZanRealisticLED.h"
#include "ZanVuMeter2.h"
#include "ZanVuMeter3.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

using ControlTest::Gesture;

namespace
{
// NaN and infinity stand for inputs that are not levels; the degenerate tests below feed them to
// every widget that takes a level or value.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
} // namespace

TEST (MeterScale, GainToLevel)
{
    // Each case maps a gain to the expected 0..1 level. On the dB scale the gain becomes decibels
    // placed within dbMin..dbMax: gain 0.1 is -20 dB, which on -60..0 gives 40/60, and gain 1 is 0
    // dB, which on -64..6 gives 64/70. Gains outside the range clamp: 4 (+12 dB) gives 1, and 1e-6
    // (-120 dB) gives 0. A linear scale clamps the gain itself.
    struct Case { float gain; bool linear; float dbMin, dbMax; float level; };
    const Case cases[] = {
        { 1.0f, false, -60.0f, 0.0f, 1.0f },
        { 0.0f, false, -60.0f, 0.0f, 0.0f },
        { 1.0f, false, -64.0f, 6.0f, 64.0f / 70.0f },
        { 0.1f, false, -60.0f, 0.0f, 40.0f / 60.0f },
        { 1.0e-6f, false, -60.0f, 0.0f, 0.0f },
        { 4.0f, false, -60.0f, 0.0f, 1.0f },
        { 0.3f, true, -60.0f, 0.0f, 0.3f },
        { 1.5f, true, -60.0f, 0.0f, 1.0f },
        // Values that are not levels show nothing.
        { notANumber, false, -60.0f, 0.0f, 0.0f },
        { notANumber, true, -60.0f, 0.0f, 0.0f },
        { -1.0f, false, -60.0f, 0.0f, 0.0f },
        { infinity, false, -60.0f, 0.0f, 0.0f },
        // A dB range without width is a threshold at its single value.
        { 1.0f, false, 0.0f, 0.0f, 1.0f },
        { 0.5f, false, 0.0f, 0.0f, 0.0f },
        { 0.5f, false, -6.0f, -12.0f, 1.0f },
        { 0.1f, false, -6.0f, -12.0f, 0.0f },
    };

    // The ranges -6..-12 and 0..0 are expected to give only full or empty, never a fraction.
    for (const auto& c : cases)
    {
        const auto level = ZanMeterScale::levelFromGain (c.gain, c.linear, c.dbMin, c.dbMax);
        // The tolerance of 1e-5 covers float rounding in the dB conversion.
        EXPECT_NEAR (level, c.level, 1.0e-5f) << c.gain << " " << c.dbMin << ".." << c.dbMax;
    }
}

namespace
{
// Samples the middle of segment i, counting from the bottom; s is the integer segment height. For
// 100 rows and 10 segments, s is 10, segment 0 is read at y 95 and segment 5 at y 45.
juce::Colour segmentPixel (const juce::Image& image, int i, int segments = 10)
{
    const auto s = image.getHeight() / segments;
    return image.getPixelAt (image.getWidth() / 2, image.getHeight() - i * s - s / 2);
}
} // namespace

TEST (ZanVuMeter2, LitSegmentsFollowTheLevel)
{
    ZanVuMeter2 meter;
    meter.setBounds (0, 0, 20, 100);
    // The defaults must give ten segments, matching segmentPixel's default.
    ASSERT_EQ (meter.segmentColours.size(), 10);

    // A level of 0.55 lights segments 0 to 4 fully and half of segment 5, since 0.05 is half of
    // one segment's 0.1.
    meter.level = 0.55f;
    auto image = ControlTest::paintToImage (meter);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (segmentPixel (image, i).getARGB(), meter.segmentColours[i].getARGB()) << i;

    // The half-lit segment is expected as its colour at alpha 0.5 over black; the tolerance of 3
    // allows for rounding in the blend.
    const auto half = juce::Colours::black.overlaidWith (meter.segmentColours[5].withAlpha (0.5f));
    EXPECT_TRUE (ControlTest::near (segmentPixel (image, 5), half, 3));
    // Unlit segments are painted opaque black, not left transparent.
    EXPECT_EQ (segmentPixel (image, 6).getARGB(), 0xff000000u);

    meter.level = 0.0f;
    image = ControlTest::paintToImage (meter);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (segmentPixel (image, i).getARGB(), 0xff000000u) << i;
}

TEST (ZanVuMeter2, SegmentColoursFromSpecs)
{
    ZanVuMeter2 meter;
    // With these specs the list holds three colours and the first is green at brightness 0.7.
    meter.setSpecs (3, 0, -2);
    ASSERT_EQ (meter.segmentColours.size(), 3);
    EXPECT_EQ (meter.segmentColours[0], juce::Colours::green.withBrightness (0.7f));

    meter.setSpecs (1, 1, 1);
    // The test reads index 2, so these specs give at least three colours, the third of them opaque
    // red.
    EXPECT_EQ (meter.segmentColours[2].getARGB(), 0xffff0000u);
}

TEST (ZanVuMeter2, PeakHoldsForHoldFramesPaints)
{
    ZanVuMeter2 meter;
    meter.setBounds (0, 0, 20, 100);
    meter.holdPeak = true;
    meter.holdFrames = 3;

    meter.level = 0.8f;
    ControlTest::paintToImage (meter);
    // peakY is measured from the top: level 0.8 on 100 rows puts the peak at 100 - 80 = 20.
    EXPECT_FLOAT_EQ (meter.peakY, 20.0f);

    meter.level = 0.0f;
    std::vector<bool> shown;
    // With holdFrames 3 the dropped level leaves segment 7 showing for three paints and clears it
    // on the fourth.
    for (int paint = 0; paint < 5; ++paint)
        shown.push_back (segmentPixel (ControlTest::paintToImage (meter), 7) == meter.segmentColours[7]);
    EXPECT_EQ (shown, (std::vector<bool> { true, true, true, false, false }));

    // A higher level restarts the hold.
    meter.level = 0.5f;
    ControlTest::paintToImage (meter);
    meter.level = 0.9f;
    ControlTest::paintToImage (meter);
    EXPECT_FLOAT_EQ (meter.peakY, 10.0f);
    // After the 0.9 paint the peak moves to row 10 and holdCounter reads 1, the single paint since
    // it was set.
    EXPECT_EQ (meter.holdCounter, 1);
}

TEST (ZanVuMeter2, ReversedFillsFromTheTopWithoutPeak)
{
    ZanVuMeter2 meter;
    meter.setBounds (0, 0, 20, 100);
    meter.reversed = true;
    meter.holdPeak = true;
    meter.level = 0.3f;
    const auto image = ControlTest::paintToImage (meter);
    EXPECT_EQ (image.getPixelAt (10, 5).getARGB(), meter.segmentColours[0].getARGB());
    EXPECT_EQ (image.getPixelAt (10, 95).getARGB(), 0xff000000u);
    // With reversed set, a negative peakY means no peak is held even though holdPeak is on.
    EXPECT_LT (meter.peakY, 0.0f);
}

TEST (ZanVuMeter2, DegenerateConfigurationsPaintSafely)
{
    ZanVuMeter2 meter;
    meter.holdPeak = true;

    // Zero segments, zero bounds and levels that are NaN, infinite, negative or above 1 are
    // painted only to show painting completes.
    meter.setSpecs (0, 0, 0);
    meter.setBounds (0, 0, 20, 100);
    meter.level = 0.7f;
    ControlTest::paintToImage (meter);

    meter.setSpecs (7, 2, 1);
    meter.setBounds (0, 0, 0, 0);
    ControlTest::paintToImage (meter);

    meter.setBounds (0, 0, 20, 100);
    for (float level : { notANumber, infinity, -3.0f, 7.0f })
    {
        meter.level = level;
        ControlTest::paintToImage (meter);
    }

    meter.dbMin = meter.dbMax = 0.0f;
    // With a zero-width range at 0 dB, gain 0.5 (about -6 dB) falls below the threshold and gives
    // level 0.
    meter.setLevelFromGain (0.5f);
    EXPECT_EQ (meter.level, 0.0f);
}

TEST (ZanVuMeter3, ScaleUncoversInEachOrientation)
{
    struct Case
    {
        int orientation;
        int w, h;
        // lit and covered are sample points at 10% and 90% along the long axis; level 0.5 leaves
        // the far half covered in dark grey.
        juce::Point<int> lit, covered;
    };
    const Case cases[] = {
        { ZanVuMeter3::bottomUp, 20, 100, { 10, 90 }, { 10, 10 } },
        { ZanVuMeter3::leftToRight, 100, 20, { 10, 10 }, { 90, 10 } },
        { ZanVuMeter3::topDown, 20, 100, { 10, 10 }, { 10, 90 } },
        { ZanVuMeter3::rightToLeft, 100, 20, { 90, 10 }, { 10, 10 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.orientation);
        ZanVuMeter3 meter;
        meter.orientation = c.orientation;
        meter.setBounds (0, 0, c.w, c.h);
        // The scale image must already exist after setBounds, before any paint.
        ASSERT_TRUE (meter.scaleImage.isValid());
        meter.level = 0.5f;
        const auto image = ControlTest::paintToImage (meter);
        EXPECT_EQ (image.getPixelAt (c.covered.x, c.covered.y).getARGB(), juce::Colours::darkgrey.getARGB());
        EXPECT_NE (image.getPixelAt (c.lit.x, c.lit.y).getARGB(), juce::Colours::darkgrey.getARGB());
        // The lit end of the meter shows the green zone.
        EXPECT_GT (image.getPixelAt (c.lit.x, c.lit.y).getGreen(), image.getPixelAt (c.lit.x, c.lit.y).getBlue());
    }
}

TEST (ZanVuMeter3, FlatZonesSitAtTheirDecibelLevels)
{
    ZanVuMeter3 meter;
    meter.drawGradients = false;
    meter.dbMin = -60.0f;
    meter.dbMax = 0.0f;
    meter.redLevel = -6.0f;    // red from 90 %
    meter.yellowLevel = -30.0f; // yellow from 50 %
    // On 100 rows the red zone covers y below 10 and the yellow zone y from 10 to 50, so rows 5,
    // 30 and 70 each fall in one zone.
    meter.setBounds (0, 0, 10, 100);

    EXPECT_EQ (meter.scaleImage.getPixelAt (5, 5), juce::Colours::red);
    EXPECT_EQ (meter.scaleImage.getPixelAt (5, 30), juce::Colours::yellow);
    EXPECT_EQ (meter.scaleImage.getPixelAt (5, 70), juce::Colours::green);
}

TEST (ZanVuMeter3, PeakBarHoldsThenClears)
{
    ZanVuMeter3 meter;
    meter.setBounds (0, 0, 20, 100);
    meter.holdPeak = true;
    meter.holdFrames = 2;
    meter.level = 0.8f;
    ControlTest::paintToImage (meter);
    // Level 0.8 on 100 rows puts the peak bar at 21, a row lower than ZanVuMeter2's peakY for the
    // same level.
    EXPECT_FLOAT_EQ (meter.peakPosition, 21.0f);

    meter.level = 0.0f;
    ControlTest::paintToImage (meter);
    ControlTest::paintToImage (meter);
    // holdFrames 2 means the two paints at level 0 both clear the bar position and reset the held
    // peak level.
    EXPECT_FLOAT_EQ (meter.peakPosition, 0.0f);
    EXPECT_FLOAT_EQ (meter.peakLevel, 0.0f);
}

TEST (ZanVuMeter3, DegenerateConfigurationsPaintSafely)
{
    ZanVuMeter3 meter;
    meter.holdPeak = true;
    meter.dbMin = meter.dbMax = 0.0f;
    meter.redLevel = meter.yellowLevel = 0.0f;
    meter.setBounds (0, 0, 20, 100);
    meter.setLevelFromGain (1.0f);
    // A zero-width range at 0 dB makes gain 1 (exactly 0 dB) a full level.
    EXPECT_EQ (meter.level, 1.0f);
    ControlTest::paintToImage (meter);

    // Orientations 9 and -1 lie outside the four named ones; each must still paint.
    for (int orientation : { 0, 1, 2, 3, 9, -1 })
    {
        meter.orientation = orientation;
        meter.setBounds (0, 0, 0, 0);
        // Zero bounds leave no scale image, and painting must cope with its absence.
        EXPECT_FALSE (meter.scaleImage.isValid());
        ControlTest::paintToImage (meter);
        meter.setBounds (0, 0, 30, 30);
        for (float level : { notANumber, 1.0f, -infinity })
        {
            meter.level = level;
            ControlTest::paintToImage (meter);
        }
    }
}

TEST (FilmstripDisplays, FrameForValue)
{
    struct Case { int frames; float value; int frame; };
    // The expected frame is the value times (frames - 1), truncated: 0.5 on 10 frames gives 4.5,
    // so frame 4; 0.999 gives 8.991, so frame 8. Values outside 0..1 clamp, NaN and infinity give
    // frame 0, and a count of zero or below acts as one frame.
    const Case cases[] = {
        { 10, 0.0f, 0 }, { 10, 1.0f, 9 }, { 10, 0.5f, 4 }, { 10, 0.999f, 8 },
        { 10, 1.5f, 9 }, { 10, -1.0f, 0 }, { 10, notANumber, 0 }, { 10, infinity, 0 },
        { 1, 1.0f, 0 }, { 0, 0.5f, 0 }, { -4, 1.0f, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.frames) + " frames at " + juce::String (c.value));
        // The strip is built with at least one frame so its colours can be matched, while the
        // widgets receive the raw count.
        const auto frames = juce::jmax (1, c.frames);
        const auto strip = ControlTest::makeFilmstrip (frames, 12, 8);

        NeedleVuMeter needle ({}, strip, c.frames);
        needle.setBounds (0, 0, 12, 8);
        needle.setValue (c.value);
        EXPECT_EQ (needle.currentFrame, c.frame);
        // The painted centre pixel is mapped back to a frame index through its fill colour, so the
        // drawn frame is checked as well as the field.
        EXPECT_EQ (ControlTest::frameOfColour (ControlTest::paintToImage (needle).getPixelAt (6, 4), frames), c.frame);

        ImgAnimation animation (strip, c.frames);
        animation.setBounds (0, 0, 12, 8);
        animation.setValue (c.value);
        EXPECT_EQ (animation.currentFrame, c.frame);
        EXPECT_EQ (ControlTest::frameOfColour (ControlTest::paintToImage (animation).getPixelAt (6, 4), frames), c.frame);
    }
}

TEST (FilmstripDisplays, MissingImages)
{
    ImgAnimation animation ({}, 0);
    animation.setBounds (0, 0, 10, 10);
    // With no strip the animation fills with opaque black rather than leaving the image
    // transparent.
    EXPECT_EQ (ControlTest::paintToImage (animation).getPixelAt (5, 5).getARGB(), 0xff000000u);

    // A strip shorter than its frame count has frames of no height: nothing is drawn.
    NeedleVuMeter needle (ControlTest::makeImage (10, 10, juce::Colours::blue), ControlTest::makeImage (10, 3, juce::Colours::red), 5);
    needle.setBounds (0, 0, 10, 10);
    needle.setValue (1.0f);
    // Three rows over five frames gives a frame height of 0 in integer division, so the blue
    // background shows at row 1.
    EXPECT_EQ (ControlTest::paintToImage (needle).getPixelAt (5, 1).getARGB(), juce::Colours::blue.getARGB());
}

TEST (ZanRealisticLED, BrightnessAndGlow)
{
    struct Case { float value; float brightness; int glow; };
    // Brightness has a floor of 0.4 and a ceiling of 1, NaN falls to the floor, and the glow
    // radius is brightness times 10 on a 40-pixel LED.
    for (auto c : { Case { 0.0f, 0.4f, 4 }, Case { 0.3f, 0.4f, 4 }, Case { 0.7f, 0.7f, 7 }, Case { 1.0f, 1.0f, 10 },
                    Case { 3.0f, 1.0f, 10 }, Case { notANumber, 0.4f, 4 } })
    {
        ZanRealisticLED led;
        led.setBounds (0, 0, 40, 40);
        led.setValue (c.value);
        EXPECT_FLOAT_EQ (led.brightness, c.brightness) << c.value;
        EXPECT_EQ (led.getGlowRadius(), c.glow) << c.value;

        const auto image = ControlTest::paintToImage (led);
        // Below and right of the highlight the body shows the colour at its brightness.
        EXPECT_TRUE (ControlTest::near (image.getPixelAt (26, 26), juce::Colours::red.withBrightness (c.brightness), 12))
            << c.value;
        // Pixel (6, 20) lies outside the body, so any alpha there comes from the glow.
        EXPECT_GT (image.getPixelAt (6, 20).getAlpha(), 0) << "glow outside the body";
    }

    ZanRealisticLED tiny;
    tiny.setBounds (0, 0, 0, 0);
    // Zero and 2-pixel sizes are painted only to show painting completes.
    ControlTest::paintToImage (tiny);
    tiny.setBounds (0, 0, 2, 2);
    ControlTest::paintToImage (tiny);
}

TEST (ZanPadXY, PointerPlacesTheKnobAndReportsValues)
{
    struct Case { juce::Point<float> pointer; juce::Point<int> corner; float value; };
    // With a 200-pixel pad, margins of 10 and a 20-pixel knob, the knob corner travels from 10 to
    // 170, a span of 160. A pointer at 110 centres the knob at corner 100, giving (100 - 10) / 160
    // = 90/160; pointers at 0 and 400 clamp to the two ends.
    const Case cases[] = {
        { { 110.0f, 110.0f }, { 100, 100 }, 90.0f / 160.0f },
        { { 0.0f, 0.0f }, { 10, 10 }, 0.0f },
        { { 400.0f, 400.0f }, { 170, 170 }, 1.0f },
    };

    for (const auto& c : cases)
    {
        ZanPadXY pad (ControlTest::makeImage (200, 200, juce::Colours::grey), ControlTest::makeImage (20, 20, juce::Colours::white), 10, 10);
        pad.setBounds (0, 0, 200, 200);
        std::vector<juce::String> calls;
        // Values are formatted to four decimals so the call log compares as strings.
        pad.onPadMoved = [&] (float x, float y) { calls.push_back (juce::String (x, 4) + "," + juce::String (y, 4)); };
        pad.onPadMouseEvent = [&] (const juce::MouseEvent&) { calls.push_back ("event"); };

        Gesture g (pad, c.pointer);
        g.down();
        EXPECT_EQ (pad.knobPosition, c.corner);
        EXPECT_FLOAT_EQ (pad.value.x, c.value);
        EXPECT_FLOAT_EQ (pad.value.y, c.value);
        g.dragTo (c.pointer);
        g.up();

        const auto v = juce::String (c.value, 4);
        // The press reports the move and then the event, the drag reports a move, and the release
        // reports a move and then the event.
        EXPECT_EQ (calls, (std::vector<juce::String> { v + "," + v, "event", v + "," + v, v + "," + v, "event" }));
    }
}

TEST (ZanPadXY, SetValuePlacesTheKnobWithoutReporting)
{
    ZanPadXY pad (ControlTest::makeImage (200, 200, juce::Colours::grey), ControlTest::makeImage (20, 20, juce::Colours::white), 10, 10);
    pad.setBounds (0, 0, 200, 200);
    bool reported = false;
    pad.onPadMoved = [&] (float, float) { reported = true; };
    pad.setValue (0.5f, 0.25f);
    // The knob corner is the margin plus value times 160: 10 + 0.5 * 160 = 90 across and 10 + 0.25
    // * 160 = 50 down.
    EXPECT_EQ (pad.knobPosition, juce::Point<int> (90, 50));
    EXPECT_FALSE (reported);

    const auto image = ControlTest::paintToImage (pad);
    // Pixel (95, 55) lies inside the white knob and (50, 150) on the grey background.
    EXPECT_EQ (image.getPixelAt (95, 55).getARGB(), juce::Colours::white.getARGB());
    EXPECT_EQ (image.getPixelAt (50, 150).getARGB(), juce::Colours::grey.getARGB());
}

TEST (ZanPadXY, DegeneratePadsStayFinite)
{
    struct Case { int size; int margin; float minimum, maximum; };
    // A pad too small for its margins and knob, and pads whose value range is empty.
    for (auto c : { Case { 30, 10, 0.0f, 1.0f }, Case { 200, 10, 0.5f, 0.5f }, Case { 0, 0, 0.0f, 0.0f } })
    {
        // An empty background image is passed; a 30-pixel pad leaves no room for knob travel, and
        // equal minimum and maximum give an empty value range.
        ZanPadXY pad ({}, ControlTest::makeImage (20, 20, juce::Colours::white), c.margin, c.margin);
        pad.setBounds (0, 0, c.size, c.size);
        pad.minimum = c.minimum;
        pad.maximum = c.maximum;

        float reported = notANumber;
        pad.onPadMoved = [&] (float x, float) { reported = x; };
        Gesture (pad, { 15.0f, 15.0f }).click();
        EXPECT_TRUE (std::isfinite (reported));

        pad.setValue (0.7f, notANumber);
        // A NaN value places the knob at the margin, where a value of 0 would.
        EXPECT_EQ (pad.knobPosition.y, c.margin);
        ControlTest::paintToImage (pad);
    }
}

namespace
{
/** The alpha-weighted centre of what a component painted. */
juce::Point<float> centreOfInk (const juce::Image& image)
{
    double sum = 0, sx = 0, sy = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto a = image.getPixelAt (x, y).getAlpha();
            sum += a;
            sx += a * (x + 0.5);
            sy += a * (y + 0.5);
        }
    // Each pixel counts at its centre, hence the + 0.5; an image with no ink returns (-1, -1)
    // instead of dividing by zero, so the checks then fail.
    return sum > 0 ? juce::Point<float> ((float) (sx / sum), (float) (sy / sum)) : juce::Point<float> (-1.0f, -1.0f);
}
} // namespace

TEST (ZanDropShadower, PlacementBehindTheControl)
{
    juce::Component parent;
    parent.setBounds (0, 0, 400, 400);
    juce::Component control;
    control.setBounds (30, 210, 60, 60);
    parent.addAndMakeVisible (control);

    ZanDropShadower shadower (control, juce::Colours::black, 10, { 1, 1 }, {});
    // The shadower takes the control's bounds moved by the offset and grown by the radius on each
    // side: 30 - 10 + 1 = 21 across, 60 + 2 * 10 = 80 wide.
    EXPECT_EQ (shadower.getBounds(), juce::Rectangle<int> (21, 201, 80, 80));
    EXPECT_EQ (shadower.getParentComponent(), &parent);
    EXPECT_TRUE (shadower.isVisible());
    // It sits in the control's parent, below the control in z-order.
    EXPECT_LT (parent.getIndexOfChildComponent (&shadower), parent.getIndexOfChildComponent (&control));
    // The outline is kept at the control's own place in the shadower's coordinates, 30 - 21 = 9,
    // so the offset moves only the component.
    EXPECT_EQ (shadower.shape.getBounds(), juce::Rectangle<float> (9.0f, 9.0f, 60.0f, 60.0f));

    bool intercepts = true, childrenIntercept = true;
    shadower.getInterceptsMouseClicks (intercepts, childrenIntercept);
    EXPECT_FALSE (intercepts);
}

TEST (ZanDropShadower, ShadowFallsUnderTheControlMovedByTheOffset)
{
    struct Case
    {
        const char* what;
        juce::Point<int> offset;
        juce::Point<int> parentPosition;
        bool circle;
    };
    const Case cases[] = {
        { "zero offset", { 0, 0 }, { 0, 0 }, false },
        { "offset", { 5, 3 }, { 0, 0 }, false },
        { "negative offset", { -4, 6 }, { 0, 0 }, false },
        { "parent away from the origin", { 3, 3 }, { 37, 52 }, false },
        { "zero offset, round outline", { 0, 0 }, { 0, 0 }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Component top;
        top.setBounds (0, 0, 500, 500);
        juce::Component panel;
        panel.setBounds (c.parentPosition.x, c.parentPosition.y, 300, 300);
        top.addAndMakeVisible (panel);
        juce::Component control;
        control.setBounds (50, 60, 40, 30);
        panel.addAndMakeVisible (control);

        juce::Path outline;
        if (c.circle)
            outline.addEllipse (10.0f, 0.0f, 30.0f, 30.0f); // right part of the control
        ZanDropShadower shadower (control, juce::Colours::black, 8, c.offset, outline);

        const auto image = ControlTest::paintToImage (shadower);
        // The ink centre is taken into the panel's coordinates by adding the shadower's position,
        // where the control's bounds are given.
        const auto ink = centreOfInk (image) + shadower.getPosition().toFloat();
        // The ellipse at (10, 0, 30, 30) in the control centres at (25, 15); with the control at
        // (50, 60) that is (75, 75) in the panel.
        const auto outlineCentre = c.circle ? juce::Point<float> (75.0f, 75.0f) : control.getBounds().toFloat().getCentre();
        EXPECT_NEAR (ink.x, outlineCentre.x + (float) c.offset.x, 0.6f);
        EXPECT_NEAR (ink.y, outlineCentre.y + (float) c.offset.y, 0.6f);
    }
}

TEST (ZanDropShadower, HiddenParentOrZeroRadius)
{
    juce::Component parent;
    parent.setBounds (0, 0, 200, 200);
    juce::Component control;
    control.setBounds (50, 50, 20, 20);
    parent.addAndMakeVisible (control);

    ZanDropShadower sharp (control, juce::Colours::black, 0, { 2, 2 }, {});
    // A radius of 0 leaves the bounds at the control's size, moved only by the offset of (2, 2).
    EXPECT_EQ (sharp.getBounds(), juce::Rectangle<int> (52, 52, 20, 20));
    // While the parent is not visible, the shadower paints nothing.
    EXPECT_EQ (ControlTest::paintToImage (sharp).getPixelAt (10, 10).getAlpha(), 0) << "parent not visible";

    parent.setVisible (true);
    const auto image = ControlTest::paintToImage (sharp);
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 255);

    juce::Component orphan;
    orphan.setBounds (0, 0, 10, 10);
    ZanDropShadower alone (orphan, juce::Colours::black, 4, {}, {});
    // A control with no parent leaves the shadower unparented; painting must still complete.
    EXPECT_EQ (alone.getParentComponent(), nullptr);
    ControlTest::paintToImage (alone);
}

// The blurred shadow is kept between paints: a change of colour, offset, radius or outline must still show,
// exactly as a shadower made afresh with it draws.
TEST (ZanDropShadower, KeptShadowFollowsChangesMadeBetweenPaints)
{
    struct Case
    {
        const char* what;
        std::function<void (ZanDropShadower&)> change;
    };
    const Case cases[] = {
        { "colour", [] (ZanDropShadower& s) { s.colour = juce::Colours::red; } },
        { "offset", [] (ZanDropShadower& s) { s.offset = { 4, -3 }; } },
        { "radius", [] (ZanDropShadower& s) { s.radius = 3; } },
        { "outline", [] (ZanDropShadower& s) { s.shape.clear(); s.shape.addEllipse (10.0f, 10.0f, 20.0f, 20.0f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Component parent;
        parent.setBounds (0, 0, 200, 200);
        parent.setVisible (true);
        juce::Component control;
        control.setBounds (50, 50, 40, 40);
        parent.addAndMakeVisible (control);

        ZanDropShadower kept (control, juce::Colours::black, 8, { 2, 2 }, {});
        // The first paint comes before the change, so the kept shadow already exists when the
        // change lands.
        const auto before = ControlTest::paintToImage (kept);
        c.change (kept);

        ZanDropShadower fresh (control, juce::Colours::black, 8, { 2, 2 }, {});
        // The fresh shadower gets the same change before its first paint, giving the reference
        // image.
        c.change (fresh);

        const auto after = ControlTest::paintToImage (kept);
        const auto expected = ControlTest::paintToImage (fresh);
        bool same = true, changed = false;
        for (int y = 0; y < after.getHeight(); ++y)
            for (int x = 0; x < after.getWidth(); ++x)
            {
                same = same && after.getPixelAt (x, y) == expected.getPixelAt (x, y);
                changed = changed || after.getPixelAt (x, y) != before.getPixelAt (x, y);
            }
        EXPECT_TRUE (same);
        // Requiring a visible difference from the first paint keeps the equality check from
        // passing merely because nothing changed.
        EXPECT_TRUE (changed);
    }
}
