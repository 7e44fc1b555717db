#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "ZanClick.h"

/** A filled rounded square (or circle) showing a text or an image; latching or momentary. A latching button that is
    on is drawn lit. A drag may be set to cancel the click, so the button can sit in a scrolling view. */
class ZanSquareButton2 : public juce::ToggleButton
{
public:
    /** Creates the button with its text, latching or momentary, with or without drag cancelling. */
    ZanSquareButton2 (const juce::String& buttonText, bool latch, bool noDragConflict);

    /** Arms the click, then lets the framework handle the press. */
    void mouseDown (const juce::MouseEvent& e) override;
    /** With `noDragConflict`, a move of more than `dragThreshold` pixels disarms the click. */
    void mouseDrag (const juce::MouseEvent& e) override;
    /** Lets the framework click the button when it is enabled, the click is still armed and the pointer is let go
        over the button. */
    void mouseUp (const juce::MouseEvent& e) override;
    /** Draws the filled shape and the text or the image. */
    void paint (juce::Graphics& g) override;

    /** Sets the off text, and the on text to `onText` or, when that is empty, to the off text. */
    void setTexts (const juce::String& onText, const juce::String& offText);
    /** The fill colour for the current state. */
    juce::Colour getFillColour() const;
    /** Font height for a button of the given height. */
    static float getFontHeight (int buttonHeight);
    /** Where the image is drawn, in the button's coordinates; empty without a valid image. */
    juce::Rectangle<float> getImageArea() const;

    /** Pixels a drag may move before it cancels the click. */
    int dragThreshold = ZanClick::wobblePixels;
    /** 1 momentary, 0 latching. */
    int momentary = 0;
    /** Shown instead of the text when valid. */
    juce::Image buttonImage;
    /** Size the image is drawn at; when either is 0 or less the image is scaled to fit the button. */
    int buttonImageWidth = 0;
    /** See `buttonImageWidth`. */
    int buttonImageHeight = 0;
    /** Opacity of the image. */
    float buttonImageOpacity = 1.0f;
    /** Text shown in the on state. */
    juce::String textOn;
    /** Text shown in the off state. */
    juce::String textOff;
    /** A circle instead of a rounded square. */
    bool round = false;
    /** Set at every press, cleared when a drag cancels the click. */
    bool clickArmed = false;
    /** A drag of more than `dragThreshold` pixels cancels the click. */
    bool noDragConflict = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanSquareButton2)
};
