/*
 * Extends the framework's keyboard component. Keys get gradient shading, coloured overlays,
 * optional note numbers and a velocity bubble. Popup clicks (right button or Ctrl) never reach the
 * base class, so they play nothing. Their release goes to onNoteRightClicked with the note under
 * the pointer. Each key drawing first draws the key, then the overlay from the overlays array on
 * top. The bubble is a hidden child that mouseMove moves, fills with the velocity for the
 * pointer's height, or hides.
 */
#include "MidiKeyboardWithOverlays.h"

namespace
{
constexpr float kKeyShadeDarken = 0.4f;
constexpr float kWhiteKeyInset = 2.0f;
constexpr float kBlackKeyCorner = 4.0f;
constexpr float kHighlightCorner = 3.0f;
constexpr float kHighlightSide = 0.175f;
constexpr float kHighlightLength = 0.875f;
constexpr float kHighlightBrighten = 0.4f;
constexpr float kNoteNumberMaxHeight = 10.0f;
constexpr float kNoteNumberWidthScale = 0.8f;
constexpr float kNoteNumberBottomGap = 16.0f;
constexpr int kBubbleMilliseconds = 1000;
constexpr int kMaxVelocity = 127;
const juce::Colour kShadowColour (0x8c000000);
constexpr int kShadowRadius = 35;
} // namespace

//==============================================================================
MidiKeyboardWithOverlays::BubbleEffect::BubbleEffect()
{
    // Bubbles drawn with this look get a shadow 35 pixels wide, moved 5 pixels right and down.
    shadow.setShadowProperties (juce::DropShadow (kShadowColour, kShadowRadius, { 5, 5 }));
}

MidiKeyboardWithOverlays::BubbleEffect::~BubbleEffect() = default;

void MidiKeyboardWithOverlays::BubbleEffect::setComponentEffectForBubbleComponent (juce::BubbleComponent& bubbleComponent)
{
    bubbleComponent.setComponentEffect (&shadow);
}

//==============================================================================
MidiKeyboardWithOverlays::MidiKeyboardWithOverlays (juce::MidiKeyboardState& keyboardState,
                                                    juce::KeyboardComponentBase::Orientation keyboardOrientation)
    : juce::MidiKeyboardComponent (keyboardState, keyboardOrientation)
{
    // Added hidden; mouseMove shows it only over a key with the bubble turned on.
    addChildComponent (bubble);
    bubble.setLookAndFeel (&bubbleEffect);
    bubbleEffect.setComponentEffectForBubbleComponent (bubble);
    bubble.setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xffffffff));
    // The bubble sits beside the key it points at; it must not hide the keys under it from the pointer.
    bubble.setInterceptsMouseClicks (false, false);
}

MidiKeyboardWithOverlays::~MidiKeyboardWithOverlays()
{
    // bubbleEffect is declared after bubble, so it is destroyed first. Clearing both links here
    // keeps the bubble from pointing at the destroyed look and shadow.
    bubble.setLookAndFeel (nullptr);
    bubble.setComponentEffect (nullptr);
}

void MidiKeyboardWithOverlays::setPlayingChannel (int channel)
{
    const int clamped = clampChannel (channel);
    setMidiChannel (clamped);
    // clampChannel keeps the shift from 0 to 15. Channel 3 gives the mask 1 << 2 = 4, so only that
    // channel's notes show as pressed.
    setMidiChannelsToDisplay (1 << (clamped - 1));
}

int MidiKeyboardWithOverlays::bubbleValueAt (int y, float keyLength) noexcept
{
    // Example: a key 100.6 pixels long gives the divisor 99, and y = 50 gives 50 * 127 / 99 = 64.
    const int divisor = (int) (keyLength - 1.0f);
    if (divisor <= 0)
        return -1;

    // A black key's last pixel row can lie a little beyond its rounded length; the bubble shows velocities only.
    return juce::jlimit (0, kMaxVelocity, (y * kMaxVelocity) / divisor);
}

const MidiKeyboardWithOverlays::KeyOverlay* MidiKeyboardWithOverlays::findOverlay (int note) const
{
    // A linear scan in which the first record for a note wins, so later duplicates are never
    // drawn.
    for (auto& overlay : overlays)
        if (overlay.note == note)
            return &overlay;

    return nullptr;
}

juce::Colour MidiKeyboardWithOverlays::overlayColourFor (const KeyOverlay& overlay, bool whiteKey) const noexcept
{
    // A colour whose ARGB is all zero counts as unset, so fully transparent black cannot be chosen
    // as an overlay's own colour.
    if (overlay.colour.getARGB() != 0)
        return overlay.colour;

    return whiteKey ? whiteKeyOverlayColour : blackKeyOverlayColour;
}

void MidiKeyboardWithOverlays::drawOverlay (int note, juce::Graphics& g, bool whiteKey)
{
    if (const auto* overlay = findOverlay (note))
    {
        g.setColour (overlayColourFor (*overlay, whiteKey));
        // The overlay's stored area is filled as given; it is not fitted to the key being drawn.
        g.fillRect (overlay->area);
    }
}

//==============================================================================
void MidiKeyboardWithOverlays::mouseMove (const juce::MouseEvent& e)
{
    if (showVelocityBubble)
    {
        // The note is -1 off the keys, which then gives the value -1 and hides the bubble.
        const int note = getNoteAndVelocityAtPosition (e.position).note;
        const auto key = note >= 0 ? getRectangleForKey (note) : juce::Rectangle<float>();
        const int value = note >= 0 ? bubbleValueAt (e.getPosition().y, key.getHeight()) : -1;

        // Off the keys (or on a key too short to measure) there is nothing to point at, so the bubble goes.
        if (value < 0)
        {
            bubble.setVisible (false);
        }
        else
        {
            juce::AttributedString text;
            text.append (juce::String (value), juce::Font(), juce::Colours::black);
            // The bubble points at the whole key's rectangle and carries the velocity as black
            // text.
            bubble.showAt (key.toNearestInt(), text, kBubbleMilliseconds, true, false);
        }
    }

    // The base class still receives the move, so key hover keeps working while the bubble shows.
    juce::MidiKeyboardComponent::mouseMove (e);
}

void MidiKeyboardWithOverlays::mouseDown (const juce::MouseEvent& e)
{
    // Popup presses and drags skip the base class, so they neither sound nor hold a note.
    if (isPopupClick (e.mods))
        return;

    juce::MidiKeyboardComponent::mouseDown (e);
}

void MidiKeyboardWithOverlays::mouseDrag (const juce::MouseEvent& e)
{
    if (isPopupClick (e.mods))
        return;

    juce::MidiKeyboardComponent::mouseDrag (e);
}

void MidiKeyboardWithOverlays::mouseUp (const juce::MouseEvent& e)
{
    if (isPopupClick (e.mods))
    {
        // The note is read at the release point and can be -1 off the keys.
        if (onNoteRightClicked)
            onNoteRightClicked (getNoteAndVelocityAtPosition (e.position).note);
        return;
    }

    juce::MidiKeyboardComponent::mouseUp (e);
}

//==============================================================================
void MidiKeyboardWithOverlays::drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                                              bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour)
{
    if (useGradientKeys)
    {
        // The gradient runs down from the white colour darkened by 40% to full white, inside a
        // 2-pixel inset. A 20 by 100 key fills 16 by 96.
        const auto white = findColour (whiteNoteColourId);
        const auto inner = juce::Rectangle<float> (area.getX() + kWhiteKeyInset, area.getY() + kWhiteKeyInset,
                                                   juce::jmax (0.0f, area.getWidth() - 2.0f * kWhiteKeyInset),
                                                   juce::jmax (0.0f, area.getHeight() - 2.0f * kWhiteKeyInset));
        g.setGradientFill (juce::ColourGradient (white.darker (kKeyShadeDarken), 0.0f, 0.0f,
                                                 white, 0.0f, area.getHeight(), false));
        g.fillRect (inner);
    }

    // The standard drawing and the overlay are both drawn over the shading.
    juce::MidiKeyboardComponent::drawWhiteNote (midiNoteNumber, g, area, isDown, isOver, lineColour, textColour);
    drawOverlay (midiNoteNumber, g, true);

    if (showNoteNumbers)
    {
        g.setColour (textColour);
        // The font height is 0.8 of the key width but at most 10. A 16-pixel key gives 12.8, which
        // is capped to 10, then squeezed to 80% width.
        g.setFont (juce::Font (juce::jmin (getKeyWidth() * 0.8f, kNoteNumberMaxHeight)).withHorizontalScale (kNoteNumberWidthScale));
        // The number is centred at the bottom of a box that ends 16 pixels above the key's lower
        // edge.
        g.drawText (juce::String (midiNoteNumber),
                    juce::Rectangle<float> (area.getX() + 1.0f, area.getY(), area.getWidth() - 1.0f,
                                            juce::jmax (0.0f, area.getHeight() - kNoteNumberBottomGap)),
                    juce::Justification::centredBottom, false);
    }
}

void MidiKeyboardWithOverlays::drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                                              bool isDown, bool isOver, juce::Colour noteFillColour)
{
    if (! useGradientKeys)
    {
        // With shading off, the key is drawn the standard way and only the overlay is added.
        juce::MidiKeyboardComponent::drawBlackNote (midiNoteNumber, g, area, isDown, isOver, noteFillColour);
        drawOverlay (midiNoteNumber, g, false);
        return;
    }

    auto c = noteFillColour;
    // Down and hover tints stack on the fill colour in that order.
    if (isDown)
        c = c.overlaidWith (findColour (keyDownOverlayColourId));
    if (isOver)
        c = c.overlaidWith (findColour (mouseOverKeyOverlayColourId));

    g.setColour (c);
    g.fillRoundedRectangle (area, kBlackKeyCorner);

    // A pressed key gets a 1-pixel outline in its fill colour instead of the highlight.
    if (isDown)
    {
        g.setColour (noteFillColour);
        g.drawRoundedRectangle (area, kBlackKeyCorner, 1.0f);
    }
    else
    {
        const float w = area.getWidth(), h = area.getHeight();
        juce::Rectangle<float> highlight;

        // Each facing keeps the highlight against the key's outer edge. Other orientations leave
        // it an empty rectangle, so nothing shows.
        switch (getOrientation())
        {
            case horizontalKeyboard:
                highlight = { area.getX() + kHighlightSide * w, area.getY(), w - 2.0f * kHighlightSide * w, kHighlightLength * h };
                break;
            case verticalKeyboardFacingLeft:
                highlight = { area.getRight() - kHighlightLength * w, area.getY() + kHighlightSide * h,
                              kHighlightLength * w, h - 2.0f * kHighlightSide * h };
                break;
            case verticalKeyboardFacingRight:
                highlight = { area.getX(), area.getY() + kHighlightSide * h, kHighlightLength * w, h - 2.0f * kHighlightSide * h };
                break;
            default:
                break;
        }

        // The gradient runs vertically from the key colour to a 40% brighter one between y = 0 and
        // the key's height.
        g.setGradientFill (juce::ColourGradient (c, 0.0f, 0.0f, c.brighter (kHighlightBrighten), 0.0f, h, false));
        g.fillRoundedRectangle (highlight, kHighlightCorner);
    }

    // The overlay goes last so it sits above the shading.
    drawOverlay (midiNoteNumber, g, false);
}
