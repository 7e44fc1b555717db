/*
 * Checks how slider values become display text and typed text becomes slider values. bubbleText
 * picks a unit from the parameter id and formats a 0 to 1 value in it. valueToText and textToValue
 * convert in both directions using the minimum, maximum and exponent of an entry from
 * getSliderConversions. plainRangePrompt builds the prompt for a bare range.
 */
#include "ValueConversions.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace ValueConversions;

// The cases show that an id outside the named units, even in another letter case, reads as a
// percentage, while button and combo ids get an empty bubble.
TEST (ValueBubble, ShowsEachParameterInItsUnit)
{
    struct Case { const char* id; double value; const char* text; };
    const Case cases[] = {
        { "sld_Volume", 0.25, "25%" },
        { "sld_Volume", 0.29, "28%" }, // truncated, not rounded
        { "SLD_Anything", 1.0, "100%" },
        { "sld_DelayTime", 0.0, "1.0 ms" },
        { "sld_DelayTime", 1.0, "500.0 ms" },
        { "sld_TremoloRate", 0.3, "1.80 Hz" },
        { "sld_PhaserRate", 1.0, "20.00 Hz" },
        { "sld_EQ_Bass", 0.5, "0.0 dB" },
        { "sld_EQ_Treble", 0.0, "-12.0 dB" },
        { "sld_EQ_MidFreq", 0.5, "1350.0 Hz" },
        { "sld_BodyFilter", 0.5, "140.0 Hz" },
        { "sld_AttackPitch", 0.5, "0%" },
        { "sld_ReleasePitch", 0.25, "-50%" },
        { "sld_BodyOffset", 0.3, "Overtone: 70% - Fundamental: 30%" },
        { "btn_PhaserToggle", 1.0, "" },
        { "cmb_AmpType", 2.0, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bubbleText (c.id, c.value), juce::String (c.text)) << c.id << " " << c.value;
}

TEST (ValueConversion, TextAndValueAgreeBothWaysInEveryUnit)
{
    struct Case { const char* id; double sliderValue; const char* text; };
    const Case cases[] = {
        { "sld_DelayTime", 0.0, "1.0" },
        { "sld_DelayTime", 1.0, "500.0" },
        { "sld_EQ_Bass", 0.5, "0.0" },
        { "sld_EQ_Mid", 0.75, "6.0" },
        { "sld_EQ_Treble", 0.0, "-12.0" },
        { "sld_EQ_MidFreq", 1.0, "8000.0" },
        { "sld_TremoloRate", 0.5, "5.0" },
        { "sld_PhaserRate", 1.0, "20.0" },
    };

    for (const auto& c : cases)
    {
        // conversion stays null when no entry has this id, and the assertion then ends the test
        // instead of dereferencing it.
        const SliderConversion* conversion = nullptr;
        for (const auto& candidate : getSliderConversions())
            if (candidate.sliderId == c.id)
                conversion = &candidate;
        ASSERT_NE (conversion, nullptr) << c.id;

        // The same row is checked both ways: the value must give exactly this text, and the text
        // must read back to the value within 1e-6.
        EXPECT_EQ (valueToText (c.sliderValue, conversion->minimum, conversion->maximum, conversion->exponent),
                   juce::String (c.text)) << c.id;
        EXPECT_NEAR (textToValue (c.text, conversion->minimum, conversion->maximum, conversion->exponent),
                     c.sliderValue, 1e-6) << c.id;
    }

    // The cases above use seven distinct ids, so this check ties the table's size to exactly those
    // units.
    EXPECT_EQ (getSliderConversions().size(), 7);
}

TEST (ValueConversion, TypedTextIsReadAsANumberAndLimitedToTheRange)
{
    // 1350 Hz lies at (950 / 7600)^(1/3) = 0.5 of the mid-frequency slider, whose bubble then reads 1350.0 Hz.
    const double mid = textToValue ("1350", 400.0, 8000.0, 1.0f / 3.0f);
    EXPECT_NEAR (mid, 0.5, 1e-6);
    EXPECT_EQ (bubbleText ("sld_EQ_MidFreq", mid), "1350.0 Hz");

    struct Case { const char* text; double minimum; double maximum; double value; };
    // With exponent 1 the result is (clamped - minimum) / (maximum - minimum). For example,
    // "12.5kHz" reads as 12.5, giving 12.5 / 20 = 0.625, and "" reads as 0, giving (0 + 12) / 24 =
    // 0.5.
    const Case cases[] = {
        { "900", 1.0, 500.0, 1.0 },  // beyond the range: 500 ms
        { "abc", 1.0, 500.0, 0.0 },  // no number reads as 0, limited to 1 ms
        { "", -12.0, 12.0, 0.5 },    // empty is 0 dB, the middle of the gain slider
        { "-40", -12.0, 12.0, 0.0 },
        { "12.5kHz", 0.0, 20.0, 0.625 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (textToValue (c.text, c.minimum, c.maximum, 1.0f), c.value, 1e-9) << c.text;
}

TEST (ValueConversion, PlainPromptWritesWholeNumbersWithoutDecimals)
{
    // Whole bounds are written without ".0", while -0.5 keeps its fraction.
    EXPECT_EQ (plainRangePrompt (0.0, 1.0), "Enter a value between 0 and 1: ");
    EXPECT_EQ (plainRangePrompt (-0.5, 2.0), "Enter a value between -0.5 and 2: ");
}
