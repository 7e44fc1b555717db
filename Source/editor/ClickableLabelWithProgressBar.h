#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <mutex>

/**
    A label with a progress bar behind its text: the bar fills the label's width in proportion to `progress`.

    `setProgress` may be called from any thread: it stores the values under a lock and the text reaches the
    label on the message thread, through the label's own change message.
*/
class ClickableLabelWithProgressBar : public juce::Label,
                                      public juce::ChangeBroadcaster,
                                      private juce::ChangeListener
{
public:
    /** A centred label with the given component name and text, no progress shown. */
    ClickableLabelWithProgressBar (const juce::String& labelName, const juce::String& text);
    ~ClickableLabelWithProgressBar() override;

    /** Called when the label is clicked without dragging; empty: nothing. */
    std::function<void (const juce::MouseEvent&)> onMouseUp;

    /** Drawn at the right end when set. */
    juce::Image image;

    /** Sets the progress (0..1) and, when text is not empty, the text to show; any thread. */
    void setProgress (double newProgress, const juce::String& text);

    /** The progress now shown. */
    double getProgress() const;

    /** Calls `onMouseUp` for a click on the label (the pointer neither moved nor left it). */
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    mutable std::mutex valuesMutex;
    double progress = 0.0;      // guarded by valuesMutex
    juce::String pendingText;   // guarded by valuesMutex

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickableLabelWithProgressBar)
};
