#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <functional>

/** A horizontal on-screen piano keyboard with shaded keys, coloured overlays on chosen keys, optional note numbers
    and a bubble that shows the velocity a click at the pointer's height would give. Its only outputs are the
    keyboard state and the popup-click callback. */
class MidiKeyboardWithOverlays : public juce::MidiKeyboardComponent
{
public:
    /** A coloured rectangle drawn over one key. */
    struct KeyOverlay
    {
        int note = 0;                  ///< MIDI note number of the key that carries the overlay
        juce::Rectangle<float> area;   ///< the rectangle to fill, in the keyboard's own coordinates
        juce::Colour colour;           ///< fill colour; 0 means the default overlay colour of the key's kind
    };

    /** The look of the velocity bubble: the standard bubble with a soft drop shadow. */
    class BubbleEffect : public juce::LookAndFeel_V4
    {
    public:
        BubbleEffect();
        ~BubbleEffect() override;

        /** Gives a bubble the drop shadow (the framework's bubble drawing has no hook for it). */
        void setComponentEffectForBubbleComponent (juce::BubbleComponent& bubbleComponent);

        juce::DropShadowEffect shadow; ///< the shadow given to every bubble drawn with this look
    };

    /** Creates the keyboard on `state`; every creator passes the horizontal orientation. */
    MidiKeyboardWithOverlays (juce::MidiKeyboardState& state, juce::KeyboardComponentBase::Orientation orientation);
    ~MidiKeyboardWithOverlays() override;

    /** Plays on `channel` limited to 1..16 and shows only that channel's notes as pressed. */
    void setPlayingChannel (int channel);

    /** A channel number limited to the MIDI channels 1..16. */
    static int clampChannel (int channel) noexcept { return juce::jlimit (1, 16, channel); }

    /** The velocity a click at height `y` (whole pixels from the keyboard's top) gives on a key `keyLength`
        pixels long: y * 127 / trunc (keyLength - 1) with integer division, limited to 0..127; -1 when the key
        is too short to tell (less than 2 pixels), in which case no bubble is shown. */
    static int bubbleValueAt (int y, float keyLength) noexcept;

    /** True for the clicks that report a note instead of playing it: right button or ctrl. */
    static bool isPopupClick (const juce::ModifierKeys& mods) noexcept { return mods.isRightButtonDown() || mods.isCtrlDown(); }

    /** The overlay drawn on `note`: the first record for it, or nullptr. */
    const KeyOverlay* findOverlay (int note) const;

    /** The colour an overlay is drawn in on a white or black key. */
    juce::Colour overlayColourFor (const KeyOverlay& overlay, bool whiteKey) const noexcept;

    /** The velocity bubble (hidden until the pointer moves over a key with the bubble turned on). */
    juce::BubbleMessageComponent& getBubble() noexcept { return bubble; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    void drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override;

    /** Called when a popup-menu click is released, with the note under the pointer (-1 where there is no key). */
    std::function<void (int)> onNoteRightClicked;

    /** Draws the keys with this keyboard's shading; false leaves them to the standard drawing. */
    bool useGradientKeys = true;

    /** Coloured rectangles drawn over keys. */
    juce::Array<KeyOverlay> overlays;

    /** Colour of a white key's overlay whose own colour is 0. */
    juce::Colour whiteKeyOverlayColour { 0x80ff0000 };

    /** Colour of a black key's overlay whose own colour is 0. */
    juce::Colour blackKeyOverlayColour { 0x80ffff00 };

    /** Writes the MIDI note number on every white key. */
    bool showNoteNumbers = false;

    /** The velocity bubble follows the mouse. */
    bool showVelocityBubble = false;

private:
    void drawOverlay (int note, juce::Graphics& g, bool whiteKey);

    juce::BubbleMessageComponent bubble;
    BubbleEffect bubbleEffect;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiKeyboardWithOverlays)
};
