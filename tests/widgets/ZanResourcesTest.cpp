/*
 * Checks how ZanResources mangles file names, turns colours into text and back, and what it gives
 * for a name it does not know.
 */
#include "ZanResources.h"

#include <gtest/gtest.h>

TEST (ZanResources, MangledNamesFollowTheResourceRule)
{
    struct Case { const char* file; const char* mangled; };
    // Dots become underscores and hyphens are dropped: "a.b-c.png" becomes "a_bc_png".
    for (auto c : { Case { "a.b-c.png", "a_bc_png" }, Case { "MainUI.xml", "MainUI_xml" },
                    Case { "Suitcase.wav", "Suitcase_wav" }, Case { "help.htm", "help_htm" }, Case { "", "" } })
        EXPECT_EQ (ZanResources::mangleResourceName (c.file), juce::String (c.mangled)) << c.file;
}

TEST (ZanResources, ColoursRoundTripAndBadTextFallsBack)
{
    EXPECT_EQ (ZanResources::colourFromText ("0xFF102030").getARGB(), 0xff102030u);
    EXPECT_EQ (ZanResources::colourFromText ("0x80abcdef").getARGB(), 0x80abcdefu);
    // Colours are written as "0x" with eight zero-padded upper-case hex digits, alpha first.
    EXPECT_EQ (ZanResources::colourToText (juce::Colour (0x0a0b0c0du)), "0x0A0B0C0D");

    // Anything other than "0x" followed by exactly eight hex digits gives the fallback colour.
    for (const char* bad : { "", "0x", "FF102030", "0xFF1020", "0xFF10203040", "0xGG102030", "red" })
        EXPECT_EQ (ZanResources::colourFromText (bad, juce::Colours::red), juce::Colours::red) << bad;
}

TEST (ZanResources, MissingResourceGivesNothing)
{
    // The size starts at 123 to show that a miss sets it to 0.
    int size = 123;
    EXPECT_EQ (ZanResources::getResource ("no-such-file.png", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_FALSE (ZanResources::getImage ("no-such-file.png").isValid());
}
