// Typed value entry, slider unit conversions and the value bubble.

#include "PluginEditor.h"
#include "PluginUI.h"
#include "ZanLongPressSlider.h"
#include "MobileStyleTextEditor.h"
#include "ValueConversions.h"

// Each conversion is attached to the slider of the same ID in panel_main. Conversions whose slider
// is not found there are skipped.
void PluginProjectAudioProcessorEditor::SetSlidersWithValueConversions()
{
    auto* panel = findPanel ("panel_main");
    if (panel == nullptr)
        return;

    for (const auto& conversion : ValueConversions::getSliderConversions())
    {
        auto* slider = dynamic_cast<juce::Slider*> (pluginUI->getChildComponentByID (conversion.sliderId, panel, 0));
        if (slider == nullptr)
            continue;

        // The limits are copied into locals, so the lambdas capture plain values rather than the
        // conversion entry.
        const double minimum = conversion.minimum, maximum = conversion.maximum;
        const float exponent = conversion.exponent;
        slider->textFromValueFunction = [=] (double v) { return ValueConversions::valueToText (v, minimum, maximum, exponent); };
        slider->valueFromTextFunction = [=] (const juce::String& text) {
            return ValueConversions::textToValue (text, minimum, maximum, exponent);
        };
        slider->setHelpText (conversion.prompt);
    }
}

void PluginProjectAudioProcessorEditor::SliderValueEnterForm (ZanLongPressSlider* slider)
{
    if (slider == nullptr || pluginUI == nullptr)
        return;

    auto& entry = openTextEntry (5, "0123456789.-", 0xf02a2a2a);
    // The slider may be deleted before the text is confirmed, so it is held through a SafePointer.
    juce::Component::SafePointer<juce::Slider> target (slider);

    // The converted form is used only when both conversion functions are set; otherwise the raw
    // range is offered.
    if (slider->textFromValueFunction != nullptr && slider->valueFromTextFunction != nullptr)
    {
        entry.ShowHide (true, slider->getHelpText(), slider->textFromValueFunction (slider->getValue()), 560, 36);
        entry.onTextConfirmed = [target] (const juce::String& text) {
            if (target != nullptr)
                target->setValue (target->valueFromTextFunction (text), juce::sendNotificationAsync);
        };
    }
    else
    {
        entry.ShowHide (true, ValueConversions::plainRangePrompt (slider->getMinimum(), slider->getMaximum()),
                        juce::String (slider->getValue()), 560, 36);
        entry.onTextConfirmed = [target] (const juce::String& text) {
            if (target != nullptr)
                target->setValue (juce::jlimit (target->getMinimum(), target->getMaximum(), text.getDoubleValue()),
                                  juce::sendNotificationAsync);
        };
    }
}

void PluginProjectAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    auto* pressed = e.eventComponent;
    if (pressed == nullptr || pluginUI == nullptr)
        return;

    // A click on the bubble turns its ID back into a parameter ID: the "BubbleFor=" prefix is 10
    // characters, so "BubbleFor=gain" gives "gain". That slider's entry form then opens.
    if (pressed == valueBubble.get())
    {
        const auto sliderId = pressed->getComponentID().substring (10);
        if (auto* slider = dynamic_cast<ZanLongPressSlider*> (pluginUI->getSlider (sliderId)))
        {
            SliderValueEnterForm (slider);
            return;
        }
    }

    // The clicked component's bounds are kept as the place where the bubble will point.
    bubbleTarget = pressed->getBoundsInParent();

    const auto id = pressed->getComponentID();
    const int index = PluginProject::getParameterIndexFromID (id);
    if (index >= 0 && juce::isPositiveAndBelow (index, audioProcessor.getParameters().size()))
    {
        const auto& row = PluginProject::Parameters[index];
        // The normalised value is mapped onto the parameter's range. For example, Min -12, Max 12
        // and 0.25 give 0.25 × 24 − 12 = −6.
        const float value = audioProcessor.getParameters()[index]->getValue() * (row.Max - row.Min) + row.Min;
        ShowBubbleForParameter (id, (double) value);
    }
}

void PluginProjectAudioProcessorEditor::ShowBubbleForParameter (const juce::String& parameterId, double value)
{
    const auto text = ValueConversions::bubbleText (parameterId, value);
    // An empty text means the parameter has no bubble.
    if (text.isEmpty() || valueBubble == nullptr)
        return;

    juce::AttributedString content;
    content.append (text, juce::Font(), juce::Colours::white);
    content.setJustification (juce::Justification::centred);
    content.setWordWrap (juce::AttributedString::byWord);

    // The bubble disappears after 1000 ms or on a click, and is not deleted, so it can be reused.
    valueBubble->showAt (bubbleTarget, content, 1000, true, false);
    // The ID is set after showing so that a later click on the bubble can find the parameter
    // again.
    valueBubble->setComponentID ("BubbleFor=" + parameterId);
}
