// Positions and sizes of the XML UI description, evaluated without any window.

#include "LayoutExpressions.h"

#include <climits>
#include <gtest/gtest.h>

namespace
{
constexpr auto H = LayoutAxis::horizontal;
constexpr auto V = LayoutAxis::vertical;

struct Case
{
    LayoutAxis axis;
    const char* text;
    int expected;
};

// A 1024 x 512 interface at (0, 0); the control before sat at (680, 160) and measured 100 x 30.
const LayoutReference ui { 0, 0, 1024, 512, 680, 160, 100, 30 };

const char* axisName (LayoutAxis axis) { return axis == H ? "horizontal" : "vertical"; }
} // namespace

TEST (LayoutExpressions, PositionsFollowKeywordsSignsAndNumbers)
{
    const Case cases[] = {
        { H, "last+90", 770 },   { V, "last+30", 190 },   { H, "last", 680 },        { V, "last-16", 144 },
        { H, "center-50", 462 }, { V, "center", 256 },    { H, "right-120", 904 },   { V, "right", 1024 },
        { V, "bottom", 512 },    { H, "bottom-2", 510 },  { H, "left+5", 5 },        { V, "top", 0 },
        { H, "6", 6 },           { H, "+6", 6 },          { H, "-6", -6 },           { H, "last 20", 680 },
        { H, "Last+5", 685 },    { H, "LAST+5", 685 },    { H, "lastx+5", 685 },     { V, "last - 10", 150 },
        // Malformed or unusual text.
        { H, " last", 0 },       { H, "", 0 },            { H, "12abc", 12 },        { H, "abc12", 12 },
        { H, "abc-12", -12 },    { H, "+", 0 },           { H, "last+", 680 },       { H, "?last", 0 },
        { H, "centre+4", 4 },    { H, "lastcenter", 680 },
        // Numbers saturate instead of wrapping round.
        { H, "99999999999999999999", INT_MAX },           { H, "-99999999999999999999", -INT_MAX },
        { H, "last+2147483647", INT_MAX },                { H, "last-99999999999", 680 - INT_MAX },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (axisName (c.axis)) + " \"" + c.text + "\"");
        EXPECT_EQ (evaluatePositionExpression (c.axis, c.text, ui), c.expected);
    }
}

TEST (LayoutExpressions, EdgeKeywordsIgnoreTheAxisAndALaterKeywordWins)
{
    // An interface placed at (7, 3) tells left from top and right from bottom.
    const LayoutReference placed { 7, 3, 1024, 512, 0, 0, 0, 0 };
    const Case cases[] = {
        { H, "left", 7 },   { V, "left", 7 },      { H, "top", 3 },     { V, "top", 3 },
        { H, "right", 1031 }, { V, "right", 1031 }, { H, "bottom", 515 }, { V, "bottom", 515 },
        { H, "topleft", 3 }, { H, "lefttop", 3 },   { H, "bottomright-1", 1030 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (axisName (c.axis)) + " \"" + c.text + "\"");
        EXPECT_EQ (evaluatePositionExpression (c.axis, c.text, placed), c.expected);
    }
}

TEST (LayoutExpressions, SizesNeedDigitsAndTakePercentagesOfTheInterface)
{
    const Case cases[] = {
        { H, "64", 64 },            { H, "50%", 512 },         { V, "25%", 128 },        { H, "width-20", 1004 },
        { V, "width+0", 1024 },     { H, "height+8", 520 },    { V, "height-12", 500 },  { H, "last+0", 100 },
        { V, "last+0", 30 },        { V, "last-10", 20 },      { H, "33%", 337 },        { H, "-50%", 512 },
        { H, "width-50%", 512 },    { H, "12%%", 122 },        { H, "last 20", 100 },    { H, "-8", -8 },
        // No digits, no match.
        { H, "last", 0 },           { V, "height", 0 },        { H, "", 0 },             { H, "abc", 0 },
        { H, "%", 0 },
        // The match is the first place from which digits can be reached.
        { H, "x 12", 12 },          { H, "?width-20", 1004 },  { H, "width last+5", 105 }, { H, "w12", 12 },
        // Saturation.
        { H, "99999999999999999999", INT_MAX },                { H, "-99999999999999999999", -INT_MAX },
        { H, "width+2147483647", INT_MAX },                    { H, "99999999999%", INT_MAX },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (axisName (c.axis)) + " \"" + c.text + "\"");
        EXPECT_EQ (evaluateSizeExpression (c.axis, c.text, ui), c.expected);
    }
}

TEST (LayoutExpressions, PercentageMultipliesBeforeScaling)
{
    // (n x w) x 0.01 in single precision: 10 % of 640 is 64, where n x (w x 0.01) would give 63.
    const LayoutReference narrow { 0, 0, 640, 480, 0, 0, 0, 0 };
    EXPECT_EQ (evaluateSizeExpression (H, "10%", narrow), 64);
    EXPECT_EQ (evaluateSizeExpression (H, "5%", narrow), 32);
    EXPECT_EQ (evaluateSizeExpression (V, "50%", narrow), 240);
}
