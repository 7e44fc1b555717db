/*
 * Shows a full-panel prompt: a label, a text field with a round clear button, an OK button and
 * optional extra text. ShowHide builds and places these each time it is called and fades the panel
 * in with the desktop's shared animator. When the animator reports a change while the panel is on
 * screen, changeListenerCallback gives the field the keyboard focus. Return or OK runs
 * ConfirmChange, which passes the text to onTextConfirmed and then hides the panel. Escape or a
 * click outside the field hides it without passing anything on. Hiding fades a proxy image out
 * while the panel itself turns invisible at once.
 */
#include "MobileStyleTextEditor.h"
#include "ZanColourContrast.h"

namespace
{
constexpr juce::uint32 selectionColour = 0xff3399ff;
constexpr juce::uint8 clearCircleAlpha = 0x59;
constexpr int okGap = 5;
constexpr int okWidth = 80;

// One animator serves the whole desktop, so its change messages also come for other components'
// animations.
juce::ComponentAnimator& fadeAnimator() { return juce::Desktop::getInstance().getAnimator(); }
} // namespace

//==============================================================================
MobileStyleTextEditor::TextEditorWithClearButton::TextEditorWithClearButton()
    : juce::TextEditor (juce::String())
{
}

void MobileStyleTextEditor::TextEditorWithClearButton::resized()
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    // The clear button is a square at the right end with a 6-pixel margin. For a height of 30 it
    // is 18 pixels wide and starts 24 pixels from the right edge.
    const float side = juce::jmax (0.0f, h - 12.0f);
    clearButtonArea = { w - h + 6.0f, 6.0f, side, side };
    juce::TextEditor::resized();
}

void MobileStyleTextEditor::TextEditorWithClearButton::paint (juce::Graphics& g)
{
    const auto circle = ZanColourContrast::blackOrWhiteFor (findColour (juce::TextEditor::backgroundColourId));
    // The cross takes the opposite of the circle's black or white so it stays readable on it.
    const auto cross = circle == juce::Colour (0xff000000) ? juce::Colour (0xffffffff) : juce::Colour (0xff000000);

    g.setColour (circle.withAlpha (clearCircleAlpha));
    g.fillEllipse (clearButtonArea);

    // The cross is drawn 5 pixels inside the circle's bounds.
    const auto inner = clearButtonArea.reduced (5.0f);
    g.setColour (cross);
    g.drawLine ({ inner.getTopLeft(), inner.getBottomRight() }, 1.5f);
    g.drawLine ({ inner.getTopRight(), inner.getBottomLeft() }, 1.5f);

    juce::TextEditor::paint (g);
}

void MobileStyleTextEditor::TextEditorWithClearButton::mouseUp (const juce::MouseEvent& e)
{
    // Only a press that began on the cross clears: a drag that selects text and ends on it keeps the text.
    const auto cross = clearButtonArea.toNearestInt();
    // Both points are rounded to whole pixels. The text is emptied without a change message, so
    // onTextChange does not run.
    if (cross.contains (e.getMouseDownPosition().toInt()) && cross.contains (e.getPosition()))
        setText ({}, false);
    // The editor's own release handling runs in every case, cleared or not.
    juce::TextEditor::mouseUp (e);
}

//==============================================================================
MobileStyleTextEditor::MobileStyleTextEditor (int maximumLength, const juce::String& allowed)
    : maxLength (maximumLength), allowedCharacters (allowed)
{
    // The panel's own colours: black background, white text.
    setColour (juce::Label::backgroundColourId, juce::Colour (0xff000000));
    setColour (juce::Label::textColourId, juce::Colour (0xffffffff));

    // The labels would otherwise find the panel's own background and paint a second layer behind their text.
    promptLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    extraTextLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);

    // The listener is removed and the running fade cancelled in the destructor, so the animator is
    // left with no link to a deleted panel.
    fadeAnimator().addChangeListener (this);
}

MobileStyleTextEditor::~MobileStyleTextEditor()
{
    fadeAnimator().removeChangeListener (this);
    fadeAnimator().cancelAnimation (this, false);
    okButton.reset();
}

void MobileStyleTextEditor::ShowHide (bool show, const juce::String& prompt, const juce::String& initialText,
                                      int fieldWidth, int fieldHeight)
{
    if (! show)
    {
        hidePanel();
        return;
    }

    // The font is 85% of the field height, kept between 0.1 and 10000: a 40-pixel field gives a
    // 34-pixel font.
    const juce::Font font (juce::jlimit (0.1f, 10000.0f, (float) fieldHeight * 0.85f));

    addAndMakeVisible (promptLabel);
    promptLabel.setText (prompt, juce::dontSendNotification);
    // The label is exactly as wide as the prompt in this font and as tall as the field.
    promptLabel.setSize ((int) std::ceil (font.getStringWidthFloat (prompt)), fieldHeight);
    promptLabel.setFont (font);
    promptLabel.setCentreRelative (0.5f, 0.05f);
    promptLabel.setInterceptsMouseClicks (false, false);

    addAndMakeVisible (textEditor);
    // Length and character limits are applied again on every show, from the values given at
    // construction.
    textEditor.setInputRestrictions (maxLength, allowedCharacters);
    textEditor.setSelectAllWhenFocused (true);
    textEditor.setFont (font);
    textEditor.setSize (fieldWidth, fieldHeight);
    textEditor.setCentreRelative (0.46f, 0.16f);

    const auto ground = getLookAndFeel().findColour (juce::Label::backgroundColourId);
    textEditor.setColour (juce::TextEditor::backgroundColourId, ground);
    textEditor.setColour (juce::TextEditor::textColourId, ZanColourContrast::blackOrWhiteFor (ground));
    textEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (selectionColour));

    // The handlers are set again on each show and capture this, so they call only into the current
    // panel.
    textEditor.onReturnKey = [this] { ConfirmChange(); };
    textEditor.onEscapeKey = [this] { hidePanel(); };
    textEditor.onTextChange = [this]
    {
        if (forceUpperCase)
            textEditor.setText (textEditor.getText().toUpperCase(), false);
    };

    textEditor.setText (initialText, false);

    // A fresh OK button replaces the old one each time: 5 pixels right of the field, 80 pixels
    // wide and as tall as the field.
    okButton = std::make_unique<juce::TextButton> ("OK");
    addAndMakeVisible (*okButton);
    okButton->setBounds (textEditor.getRight() + okGap, textEditor.getY(), okWidth, textEditor.getHeight());
    okButton->onClick = [this] { ConfirmChange(); };
    okButton->setColour (juce::TextButton::buttonColourId, ground);

    // A panel already visible at full opacity is left as it is, so a repeated call does not
    // restart the fade.
    if (! (isVisible() && juce::approximatelyEqual (getAlpha(), 1.0f)))
    {
        setAlpha (0.0f);
        setVisible (true);
        fadeAnimator().animateComponent (this, getBounds(), 1.0f, fadeMilliseconds, false, 1.0, 1.0);
    }
}

void MobileStyleTextEditor::setExtraText (const juce::String& text)
{
    const juce::Font font (15.0f, juce::Font::italic);
    addAndMakeVisible (extraTextLabel);
    extraTextLabel.setText (text, juce::dontSendNotification);
    extraTextLabel.setSize ((int) std::ceil (font.getStringWidthFloat (text)), 160);
    extraTextLabel.setFont (font);
    extraTextLabel.setCentreRelative (0.5f, 0.25f);
    extraTextLabel.setInterceptsMouseClicks (false, false);
}

void MobileStyleTextEditor::ConfirmChange()
{
    // The owner's callback may open the next prompt, which replaces and deletes this panel: run a copy, and only
    // hide when the panel still exists.
    juce::Component::SafePointer<MobileStyleTextEditor> self (this);

    if (onTextConfirmed)
    {
        // The callback is copied before it runs, so it can still finish if it deletes this panel.
        auto callback = onTextConfirmed;
        callback (textEditor.getText());
    }

    if (self != nullptr)
        self->hidePanel();
}

void MobileStyleTextEditor::hidePanel()
{
    if (isShowing())
        fadeAnimator().animateComponent (this, getBounds(), 0.0f, fadeMilliseconds, true, 1.0, 1.0);
    setVisible (false);
}

void MobileStyleTextEditor::mouseUp (const juce::MouseEvent& e)
{
    // Only clicks that land on the panel itself reach this. Any release outside the field's bounds
    // dismisses the prompt without confirming.
    if (! textEditor.getBounds().contains (e.getPosition()))
        hidePanel();
}

void MobileStyleTextEditor::paint (juce::Graphics& g)
{
    // The Label colour doubles as the panel background; it is black unless set again.
    g.fillAll (findColour (juce::Label::backgroundColourId));
}

void MobileStyleTextEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Messages about other components' animations are ignored.
    if (source != &fadeAnimator())
        return;

    // Focus is taken only while the panel is on screen, so a change message after hiding does not
    // pull focus back.
    if (isShowing() || isOnDesktop())
    {
        textEditor.setVisible (true);
        textEditor.grabKeyboardFocus();
    }
}
