#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

/** A label with a single-line text field to its right; the field's events go to four callbacks. */
class TextFieldWithLabel : public juce::Component
{
public:
    /** Builds the label ("lbl_" + ID) and the field ("txe_" + ID) side by side. */
    TextFieldWithLabel (const juce::String& idToUse, const juce::String& labelText, const juce::String& initialText,
                        int labelWidth, int fieldWidth, int height);
    ~TextFieldWithLabel() override;

    /** Called with the field's whole text after every edit. */
    std::function<void (juce::String)> onTextChange;
    /** Called when Return is pressed in the field. */
    std::function<void()> onReturnKey;
    /** Called when Escape is pressed in the field. */
    std::function<void()> onEscapeKey;
    /** Called when the field loses the keyboard focus. */
    std::function<void()> onFocusLost;

    /** The label, left. */
    std::unique_ptr<juce::Label> label;
    /** The field, right of the label. */
    std::unique_ptr<juce::TextEditor> textEditor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextFieldWithLabel)
};
