/*
 * Converts between a slider's 0..1 value and the number shown or typed in its unit. valueToText
 * raises the value to 1/exponent and maps it onto minimum..maximum, and textToValue limits the
 * typed number and inverts that mapping. bubbleText writes each known slider's formula out
 * directly. The table ties each slider to its range, exponent and prompt.
 */
#include "ValueConversions.h"

#include <cmath>

namespace ValueConversions
{
const juce::Array<SliderConversion>& getSliderConversions()
{
    static const juce::Array<SliderConversion> conversions = juce::Array<SliderConversion> {
        SliderConversion { "sld_DelayTime", 1.0, 500.0, 1.0f, "Enter new value in ms between 1 and 500." },
        SliderConversion { "sld_EQ_Bass", -12.0, 12.0, 1.0f, "Enter new value in dB between -12 and +12." },
        SliderConversion { "sld_EQ_Mid", -12.0, 12.0, 1.0f, "Enter new value in dB between -12 and +12." },
        SliderConversion { "sld_EQ_Treble", -12.0, 12.0, 1.0f, "Enter new value in dB between -12 and +12." },
        SliderConversion { "sld_EQ_MidFreq", 400.0, 8000.0, 1.0f / 3.0f, "Enter new value in Hz between 400 and 8000." },
        SliderConversion { "sld_TremoloRate", 0.0, 20.0, 0.5f, "Enter new value in Hz between 0 and 20." },
        SliderConversion { "sld_PhaserRate", 0.0, 20.0, 0.5f, "Enter new value in Hz between 0 and 20." },
    };
    return conversions;
}

juce::String valueToText (double value, double minimum, double maximum, float exponent)
{
    // For sld_EQ_MidFreq (400..8000, exponent 1/3) a value of 0.5 becomes 0.5^3 = 0.125 and shows
    // 7600 * 0.125 + 400 = 1350.0.
    const float shaped = std::pow ((float) value, 1.0f / exponent);
    return juce::String::formatted ("%.1f", (maximum - minimum) * (double) shaped + minimum);
}

double textToValue (const juce::String& text, double minimum, double maximum, float exponent)
{
    const double typed = juce::jlimit (minimum, maximum, text.getDoubleValue());
    // For sld_DelayTime (1..500, exponent 1) the text 250.5 gives (250.5 - 1) / 499 = 0.5; a
    // number below 1 is first raised to 1 and gives 0.
    return std::pow ((typed - minimum) / (maximum - minimum), (double) exponent);
}

juce::String bubbleText (const juce::String& id, double v)
{
    // Later rules are more specific and replace the text of earlier ones.
    juce::String text;

    // Every slider starts with a whole percent, and the rules below overwrite it; an id not
    // starting with sld keeps the empty text.
    if (id.startsWithIgnoreCase ("sld"))
        text = juce::String::formatted ("%d%%", (int) (100.0 * v));

    if (id == "sld_DelayTime")
        text = juce::String::formatted ("%.1f ms", 499.0 * v + 1.0);

    if (id == "sld_TremoloRate" || id == "sld_PhaserRate")
        text = juce::String::formatted ("%.2f Hz", 20.0 * v * v);

    if (id == "sld_EQ_Bass" || id == "sld_EQ_Mid" || id == "sld_EQ_Treble")
        text = juce::String::formatted ("%.1f dB", 24.0 * v - 12.0);

    if (id == "sld_EQ_MidFreq")
        text = juce::String::formatted ("%.1f Hz", 7600.0 * v * v * v + 400.0);

    // Centred on zero: v = 0.25 shows 50 - 100 = -50%.
    if (id == "sld_AttackPitch" || id == "sld_ReleasePitch")
        text = juce::String::formatted ("%d%%", (int) (200.0 * v) - 100);

    if (id == "sld_BodyOffset")
    {
        // v = 0.3 gives p = 30, shown as Overtone: 70% - Fundamental: 30%.
        const int p = (int) (100.0 * v);
        text = juce::String::formatted ("Overtone: %d%% - Fundamental: %d%%", std::abs (p - 100), p);
    }

    if (id == "sld_BodyFilter")
        text = juce::String::formatted ("%.1f Hz", 480.0 * v * v + 20.0);

    return text;
}

juce::String plainRangePrompt (double minimum, double maximum)
{
    return "Enter a value between " + juce::String (minimum) + " and " + juce::String (maximum) + ": ";
}
} // namespace ValueConversions
