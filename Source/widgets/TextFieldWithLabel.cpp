/*
 * Builds a label and a text field side by side, with the component's size, the font and both
 * children's bounds all set once in the constructor. The field's four events are forwarded to the
 * owner's callbacks. Each forwarder checks for an empty callback, so the owner may set the
 * callbacks at any time after construction.
 */
#include "TextFieldWithLabel.h"

TextFieldWithLabel::TextFieldWithLabel (const juce::String& idToUse, const juce::String& labelText,
                                        const juce::String& initialText, int labelWidth, int fieldWidth, int height)
{
    setSize (labelWidth + fieldWidth, height);
    setComponentID (idToUse);

    // The font height is the row height less 6, but at least 8: a 20-pixel row gives a 14-pixel
    // font, and a 10-pixel row gives 8.
    const juce::Font font (juce::jlimit (0.1f, 10000.0f, (float) juce::jmax (height - 6, 8)));

    label = std::make_unique<juce::Label> ("lbl_" + idToUse, labelText);
    label->setBounds (0, 0, labelWidth, height);
    label->setFont (font);
    addAndMakeVisible (*label);

    textEditor = std::make_unique<juce::TextEditor> ("txe_" + idToUse);
    textEditor->setBounds (labelWidth, 0, fieldWidth, height);
    textEditor->setFont (font);
    textEditor->setScrollbarsShown (false);
    textEditor->setText (initialText, false); // no owner callback is installed yet
    textEditor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff000000));
    textEditor->setColour (juce::TextEditor::outlineColourId, juce::Colours::lightblue);
    textEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xffffffff));
    addAndMakeVisible (*textEditor);

    // Each forwarder captures `this`, so it must not run after this component is gone.
    textEditor->onTextChange = [this]
    {
        if (onTextChange)
            onTextChange (textEditor->getText());
    };
    textEditor->onReturnKey = [this]
    {
        if (onReturnKey)
            onReturnKey();
    };
    textEditor->onEscapeKey = [this]
    {
        if (onEscapeKey)
            onEscapeKey();
    };
    textEditor->onFocusLost = [this]
    {
        if (onFocusLost)
            onFocusLost();
    };
}

TextFieldWithLabel::~TextFieldWithLabel()
{
    // The field, whose forwarders capture `this`, is deleted first, while the rest of the object
    // still exists.
    textEditor.reset();
    label.reset();
}
