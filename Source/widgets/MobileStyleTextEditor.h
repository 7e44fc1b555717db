#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

/** A panel that covers its parent and asks for one line of text: a prompt, a field with a round clear button, an
    "OK" button and an optional explanatory line. It fades in when shown and out when confirmed or cancelled. */
class MobileStyleTextEditor : public juce::Component,
                              public juce::ChangeListener
{
public:
    /** The single-line field with a round clear button at its right end. */
    class TextEditorWithClearButton : public juce::TextEditor
    {
    public:
        TextEditorWithClearButton();

        /** Draws the clear button under the field's own background. */
        void paint (juce::Graphics& g) override;
        /** A release in the clear button empties the field without a change notification. */
        void mouseUp (const juce::MouseEvent& e) override;
        /** Places the clear button: a square inset 6 pixels from the top, bottom and right edges. */
        void resized() override;

        /** Where the clear button is; empty until the first layout. */
        juce::Rectangle<float> clearButtonArea;
    };

    /** Makes a hidden panel whose field accepts at most `maxLength` characters (0 or less: no limit) of
        `allowedCharacters` (empty: any). */
    MobileStyleTextEditor (int maxLength, const juce::String& allowedCharacters);
    ~MobileStyleTextEditor() override;

    /** With `show` true lays the panel out, fills the field and fades the panel in; with false hides it. */
    void ShowHide (bool show, const juce::String& prompt, const juce::String& initialText, int fieldWidth, int fieldHeight);
    /** Shows an explanatory line below the field. */
    void setExtraText (const juce::String& text);
    /** Hands the field's text to `onTextConfirmed`, then hides the panel. */
    void ConfirmChange();

    /** A click on the backdrop cancels the entry. */
    void mouseUp (const juce::MouseEvent& e) override;
    /** Fills the panel with its own background colour. */
    void paint (juce::Graphics& g) override;
    /** Gives the field the keyboard focus once the fade-in is under way. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Called with the field's text on confirmation. */
    std::function<void (juce::String)> onTextConfirmed;
    /** The prompt above the field. */
    juce::Label promptLabel;
    /** The optional explanatory line. */
    juce::Label extraTextLabel;
    /** The input field. */
    TextEditorWithClearButton textEditor;
    /** The "OK" button; a new one is made by every showing. */
    std::unique_ptr<juce::TextButton> okButton;
    /** Longest text the field accepts; 0 or less means no limit. */
    int maxLength = 0;
    /** Turn every text of the field into upper case. */
    bool forceUpperCase = false;
    /** Characters the field accepts; empty means any. */
    juce::String allowedCharacters;

    /** Fade time, milliseconds. */
    static constexpr int fadeMilliseconds = 200;

private:
    void hidePanel();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MobileStyleTextEditor)
};
