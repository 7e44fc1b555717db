/*
 * Draws a label whose background fills from the left with the progress, with an optional image at
 * its right end and the label's text on top. setProgress stores progress and text under
 * valuesMutex from any thread, and the label's own change message carries them to the message
 * thread, where changeListenerCallback applies the text and repaints.
 */
#include "ClickableLabelWithProgressBar.h"
#include "ZanClick.h"

ClickableLabelWithProgressBar::ClickableLabelWithProgressBar (const juce::String& labelName, const juce::String& text)
    : juce::Label (labelName, text)
{
    setJustificationType (juce::Justification::centred);
    setColour (juce::Label::backgroundColourId, juce::Colours::transparentWhite);
    addChangeListener (this);
}

ClickableLabelWithProgressBar::~ClickableLabelWithProgressBar()
{
    removeChangeListener (this);
}

void ClickableLabelWithProgressBar::setProgress (double newProgress, const juce::String& text)
{
    {
        const std::lock_guard<std::mutex> lock (valuesMutex);
        progress = juce::jlimit (0.0, 1.0, newProgress);
        if (text.isNotEmpty())
            pendingText = text;
    }
    // Several calls before the message arrives give a single callback, which shows only the latest
    // text.
    sendChangeMessage();
}

double ClickableLabelWithProgressBar::getProgress() const
{
    const std::lock_guard<std::mutex> lock (valuesMutex);
    return progress;
}

void ClickableLabelWithProgressBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    juce::String text;
    {
        const std::lock_guard<std::mutex> lock (valuesMutex);
        text = pendingText;
    }
    if (text.isNotEmpty())
        setText (text, juce::dontSendNotification);
    repaint();
}

void ClickableLabelWithProgressBar::mouseUp (const juce::MouseEvent& e)
{
    if (ZanClick::isClick (*this, e) && onMouseUp != nullptr)
        onMouseUp (e);
}

void ClickableLabelWithProgressBar::paint (juce::Graphics& g)
{
    const double shown = getProgress();
    if (shown > 0.0)
    {
        g.setColour (juce::Colour (0x80add8e6));
        // A width of 200 at progress 0.25 fills the left 50 pixels; the bar is painted before
        // Label::paint so the text stays on top of it.
        g.fillRect (0, 0, (int) (getWidth() * shown), getHeight());
    }

    if (image.isValid())
        g.drawImage (image, getWidth() - image.getWidth(), 0, image.getWidth(), getHeight(),
                     0, 0, image.getWidth(), image.getHeight());

    juce::Label::paint (g);
}
