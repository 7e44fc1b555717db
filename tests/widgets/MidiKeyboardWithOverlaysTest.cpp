/*
 * Tests for MidiKeyboardWithOverlays: the static helpers bubbleValueAt and clampChannel, painting
 * (gradient white keys, per-note overlays, note numbers) and mouse handling. KeyboardFixture
 * builds a keyboard for the paint and helper tests. WindowFixture puts it in a desktop window,
 * because finding the key under the pointer asks the window. The tests that need the window skip
 * when no display exists. Pixel checks sample points from pointOnKey, low on white keys, so black
 * keys do not cover them.
 */
#include "MidiKeyboardWithOverlays.h"
#include "MouseEventMaker.h"
#include "WidgetTestHelpers.h"
#include "support/RequireOrSkip.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour kWhiteKeys (0xffd0d0d0);

/** A keyboard set up as the builder sets up a Keyboard control with its defaults, on a wider area than its keys. */
struct KeyboardFixture
{
    // Notes 60..84 hold 15 white keys, and a key width of 300 / 15 = 20 fills only 300 of the 400
    // pixels. Points at x 350 therefore hit no key. The mouse-over overlay is fully transparent,
    // so hovering never alters sampled pixels.
    KeyboardFixture()
    {
        keyboard.setSize (400, 80);
        keyboard.setAvailableRange (60, 84);
        keyboard.setScrollButtonsVisible (false);
        keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, kWhiteKeys);
        keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, kWhiteKeys.darker (0.4f));
        keyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, juce::Colour (0x00ffffff));
        keyboard.setPlayingChannel (1);
        keyboard.setKeyWidth (300.0f / 15.0f);
        keyboard.setBlackNoteLengthProportion (0.61f);
        keyboard.setLowestVisibleKey (60);
    }

    // The point is 3 pixels in from the key's left edge, at fractionDown of its height. The
    // default 0.9 lands below the black keys, which reach 0.61 × 80 = 48.8 pixels down.
    juce::Point<float> pointOnKey (int note, float fractionDown = 0.9f) const
    {
        const auto r = keyboard.getRectangleForKey (note);
        return { r.getX() + 3.0f, r.getY() + r.getHeight() * fractionDown };
    }

    juce::MidiKeyboardState state;
    MidiKeyboardWithOverlays keyboard { state, juce::KeyboardComponentBase::horizontalKeyboard };
};

/** The keyboard in a window on the desktop: finding the key under the pointer asks the window what is there. */
struct WindowFixture : KeyboardFixture
{
    WindowFixture() { window.addAndMakeVisible (keyboard); }

    WidgetTest::TestWindow window { 400, 80 };
};

bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace

// The value runs from 0 on the top row to 127 on the key's last row, with 40 of 80 giving 64. The
// last row of a 48.8-long key is 47; row 48 stays at 127. Length 2.0 still works, but 1.9, 0 and
// negative lengths give -1.
TEST (MidiKeyboardWithOverlays, BubbleValueRunsFromTopToLastRowAndNeedsAKeyToMeasure)
{
    struct Case { int y; float length; int value; };
    for (auto c : { Case { 0, 80.0f, 0 }, Case { 79, 80.0f, 127 }, Case { 40, 80.0f, 64 }, Case { 47, 48.8f, 127 },
                    Case { 48, 48.8f, 127 }, Case { 24, 48.8f, 64 }, Case { 1, 2.0f, 127 }, Case { 0, 2.0f, 0 }, Case { 1, 1.9f, -1 },
                    Case { 0, 0.0f, -1 }, Case { 5, -3.0f, -1 } })
        EXPECT_EQ (MidiKeyboardWithOverlays::bubbleValueAt (c.y, c.length), c.value) << c.y << " on " << c.length;
}

// Requested channels are clamped to 1..16. The displayed-channels mask holds only the playing
// channel's bit, so 9 gives 1 << 8. A note on channel 2 therefore shows pressed only once channel
// 2 is the playing one.
TEST (MidiKeyboardWithOverlays, ChannelIsLimitedToMidiChannelsAndOnlyItsNotesShowPressed)
{
    struct Case { int asked, played; };
    for (auto c : { Case { -4, 1 }, Case { 0, 1 }, Case { 1, 1 }, Case { 9, 9 }, Case { 16, 16 }, Case { 17, 16 }, Case { 300, 16 } })
    {
        EXPECT_EQ (MidiKeyboardWithOverlays::clampChannel (c.asked), c.played);

        KeyboardFixture f;
        f.keyboard.setPlayingChannel (c.asked);
        EXPECT_EQ (f.keyboard.getMidiChannel(), c.played) << c.asked;
        EXPECT_EQ (f.keyboard.getMidiChannelsToDisplay(), 1 << (c.played - 1)) << c.asked;
    }

    KeyboardFixture f;
    const auto probe = f.pointOnKey (62, 0.8f).toInt();
    f.state.noteOn (2, 62, 1.0f);
    EXPECT_NE (WidgetTest::paint (f.keyboard).getPixelAt (probe.x, probe.y), kWhiteKeys.darker (0.4f));
    f.keyboard.setPlayingChannel (2);
    EXPECT_EQ (WidgetTest::paint (f.keyboard).getPixelAt (probe.x, probe.y), kWhiteKeys.darker (0.4f));
}

// Unpressed white keys shade from 0xff949494 near the top to the key colour at the bottom. A
// pressed key reads 0xff949494 at mid-height, and with the gradient off the key is flat
// kWhiteKeys.
TEST (MidiKeyboardWithOverlays, WhiteKeysShadeFromDarkTopToTheKeyColour)
{
    KeyboardFixture f;
    const auto image = WidgetTest::paint (f.keyboard);
    const auto top = f.pointOnKey (60, 0.0f).toInt();
    EXPECT_TRUE (near (image.getPixelAt (top.x, 3), juce::Colour (0xff949494))) << image.getPixelAt (top.x, 3).toString();
    EXPECT_TRUE (near (image.getPixelAt (top.x, 77), kWhiteKeys)) << image.getPixelAt (top.x, 77).toString();

    f.state.noteOn (1, 60, 1.0f);
    EXPECT_EQ (WidgetTest::paint (f.keyboard).getPixelAt (top.x, 40), juce::Colour (0xff949494));

    f.keyboard.useGradientKeys = false;
    f.state.noteOff (1, 60, 0.0f);
    EXPECT_EQ (WidgetTest::paint (f.keyboard).getPixelAt (top.x, 40), kWhiteKeys);
}

// An overlay with an all-zero colour takes a default, 0x80ff0000 when the flag is true and
// 0x80ffff00 when false. Any other colour, even a nearly transparent one, is used as given. Of two
// overlays on note 64, findOverlay returns the first, so only the first is painted.
TEST (MidiKeyboardWithOverlays, OnlyTheFirstOverlayOfANoteIsDrawnAndZeroMeansTheDefault)
{
    KeyboardFixture f;
    using Overlay = MidiKeyboardWithOverlays::KeyOverlay;
    EXPECT_EQ (f.keyboard.overlayColourFor (Overlay { 60, {}, juce::Colour() }, true), juce::Colour (0x80ff0000));
    EXPECT_EQ (f.keyboard.overlayColourFor (Overlay { 61, {}, juce::Colour() }, false), juce::Colour (0x80ffff00));
    EXPECT_EQ (f.keyboard.overlayColourFor (Overlay { 61, {}, juce::Colour (0x01020304) }, false), juce::Colour (0x01020304));

    const auto key = f.keyboard.getRectangleForKey (64);
    // Both rectangles lie at y 60 to 70, below the black keys' 48.8 pixels, so only the white key
    // is under them.
    const juce::Rectangle<float> first (key.getX() + 2, 60, 6, 10), second (key.getX() + 10, 60, 6, 10);
    f.keyboard.overlays.add (Overlay { 64, first, juce::Colour (0xff0000ff) });
    f.keyboard.overlays.add (Overlay { 64, second, juce::Colour (0xff00ff00) });
    ASSERT_EQ (f.keyboard.findOverlay (64), &f.keyboard.overlays.getReference (0));
    EXPECT_EQ (f.keyboard.findOverlay (65), nullptr);

    for (const bool gradient : { true, false })
    {
        f.keyboard.useGradientKeys = gradient;
        const auto image = WidgetTest::paint (f.keyboard);
        EXPECT_EQ (image.getPixelAt ((int) first.getCentreX(), (int) first.getCentreY()), juce::Colour (0xff0000ff)) << gradient;
        EXPECT_NE (image.getPixelAt ((int) second.getCentreX(), (int) second.getCentreY()), juce::Colour (0xff00ff00)) << gradient;
    }

    // A black key's overlay with colour 0 is the yellow default laid over the key.
    const auto black = f.keyboard.getRectangleForKey (61);
    f.keyboard.useGradientKeys = true;
    const auto before = WidgetTest::paint (f.keyboard).getPixelAt ((int) black.getCentreX(), 10);
    f.keyboard.overlays.add (Overlay { 61, black, juce::Colour() });
    const auto after = WidgetTest::paint (f.keyboard).getPixelAt ((int) black.getCentreX(), 10);
    // The tolerance allows rounding in the 50% alpha blend.
    EXPECT_TRUE (near (after, before.overlaidWith (juce::Colour (0x80ffff00)))) << after.toString();
}

// Numbers are written inside key 65's rectangle whether or not gradient keys are on. More than 5
// changed pixels counts as text drawn.
TEST (MidiKeyboardWithOverlays, NoteNumbersAreWrittenOnWhiteKeysWhenAsked)
{
    KeyboardFixture f;
    const auto key = f.keyboard.getRectangleForKey (65).toNearestInt();
    const auto changedPixels = [&] (const juce::Image& a, const juce::Image& b)
    {
        int n = 0;
        for (int y = key.getY(); y < key.getBottom(); ++y)
            for (int x = key.getX(); x < key.getRight(); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    };

    const auto plain = WidgetTest::paint (f.keyboard);
    f.keyboard.showNoteNumbers = true;
    const auto numbered = WidgetTest::paint (f.keyboard);
    EXPECT_GT (changedPixels (plain, numbered), 5);

    f.keyboard.useGradientKeys = false;
    const auto basePlainNumbers = WidgetTest::paint (f.keyboard);
    f.keyboard.showNoteNumbers = false;
    EXPECT_GT (changedPixels (WidgetTest::paint (f.keyboard), basePlainNumbers), 5);
}

// A right click or ctrl with left button reports the note under the pointer through
// onNoteRightClicked and does not turn it on. A click beyond the keys reports -1. With no hook
// set, a release still plays nothing.
TEST (MidiKeyboardWithOverlaysWindow, PopupClicksReportTheNoteInsteadOfPlayingIt)
{
    CORVALA_REQUIRE_OR_SKIP (WidgetTest::hasDisplay(), "the key under the pointer is looked up through a window");

    WindowFixture f;
    std::vector<int> reported;
    f.keyboard.onNoteRightClicked = [&] (int note) { reported.push_back (note); };

    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);
    for (auto mods : { MouseEventMaker::rightButton(), ctrl })
    {
        f.keyboard.mouseDown (MouseEventMaker::at (f.keyboard, f.pointOnKey (64), mods));
        EXPECT_FALSE (f.state.isNoteOnForChannels (0xffff, 64));
        f.keyboard.mouseUp (MouseEventMaker::at (f.keyboard, f.pointOnKey (64), mods));
    }
    f.keyboard.mouseDown (MouseEventMaker::at (f.keyboard, { 350.0f, 40.0f }, MouseEventMaker::rightButton()));
    f.keyboard.mouseUp (MouseEventMaker::at (f.keyboard, { 350.0f, 40.0f }, MouseEventMaker::rightButton()));
    EXPECT_EQ (reported, (std::vector<int> { 64, 64, -1 }));

    f.keyboard.onNoteRightClicked = nullptr;
    f.keyboard.mouseUp (MouseEventMaker::at (f.keyboard, f.pointOnKey (64), MouseEventMaker::rightButton()));
    EXPECT_FALSE (f.state.isNoteOnForChannels (0xffff, 64));
}

// The note goes on only on playing channel 5. The 0xffff mask checks that release turns it off on
// every channel.
TEST (MidiKeyboardWithOverlaysWindow, LeftClickPlaysAndReleasesOnThePlayingChannel)
{
    CORVALA_REQUIRE_OR_SKIP (WidgetTest::hasDisplay(), "the key under the pointer is looked up through a window");

    WindowFixture f;
    f.keyboard.setPlayingChannel (5);
    f.keyboard.mouseDown (MouseEventMaker::at (f.keyboard, f.pointOnKey (67), MouseEventMaker::leftButton()));
    EXPECT_TRUE (f.state.isNoteOn (5, 67));
    f.keyboard.mouseUp (MouseEventMaker::at (f.keyboard, f.pointOnKey (67), MouseEventMaker::leftButton()));
    EXPECT_FALSE (f.state.isNoteOnForChannels (0xffff, 67));
}

// The bubble is a child of the keyboard, hidden until showVelocityBubble is set, and hidden again
// when the pointer leaves the keys.
TEST (MidiKeyboardWithOverlaysWindow, VelocityBubbleFollowsThePointerOverKeysOnly)
{
    CORVALA_REQUIRE_OR_SKIP (WidgetTest::hasDisplay(), "the key under the pointer is looked up through a window");

    WindowFixture f;
    auto& bubble = f.keyboard.getBubble();
    EXPECT_FALSE (bubble.isVisible());
    EXPECT_EQ (bubble.getParentComponent(), &f.keyboard);

    f.keyboard.mouseMove (MouseEventMaker::at (f.keyboard, f.pointOnKey (64, 0.5f)));
    EXPECT_FALSE (bubble.isVisible()) << "off unless asked for";

    f.keyboard.showVelocityBubble = true;
    f.keyboard.mouseMove (MouseEventMaker::at (f.keyboard, f.pointOnKey (64, 0.5f)));
    EXPECT_TRUE (bubble.isVisible());

    // The bubble lies over neighbouring keys without hiding them from the pointer.
    const auto bubbleCentre = bubble.getBounds().getCentre().toFloat();
    // A position at the bubble's centre still resolves to a key of 60 or above, so the bubble does
    // not block key lookup.
    EXPECT_GE (f.keyboard.getNoteAndVelocityAtPosition (bubbleCentre).note, 60);

    f.keyboard.mouseMove (MouseEventMaker::at (f.keyboard, { 350.0f, 40.0f }));
    EXPECT_FALSE (bubble.isVisible());
}
