#include "ZanVelocityCurveEditor.h"

#include <gtest/gtest.h>

namespace
{
int entry (const ZanVelocityCurveEditor& curve, int i) { return curve.velocityTable[i].load(); }

void setPoints (ZanVelocityCurveEditor& curve, std::initializer_list<juce::Point<int>> points)
{
    curve.curvePoints.clearQuick();
    for (auto p : points)
        curve.curvePoints.add (p);
}
} // namespace

TEST (VelocityCurve, StartsAsTheIdentityWithTheFiveBuiltInNames)
{
    ZanVelocityCurveEditor curve;
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (entry (curve, i), i);
    EXPECT_EQ (curve.factoryCurveNames,
               juce::StringArray ({ "Linear", "Fast keyboard 1", "Fast keyboard 2", "Slow keyboard 1", "Slow keyboard 2" }));
    EXPECT_TRUE (curve.curvePoints.isEmpty());
    EXPECT_EQ (curve.velocityMarkers[64].load(), 0.0f);
}

TEST (VelocityCurve, SegmentsInterpolateWithTruncationAndStayWithinRange)
{
    ZanVelocityCurveEditor curve;
    setPoints (curve, { { 0, 0 }, { 64, 100 }, { 127, 127 } });
    curve.rebuildVelocityTable();

    struct Case { int input; int output; };
    for (auto c : { Case { 0, 0 }, Case { 1, 1 }, Case { 8, 12 }, Case { 63, 98 }, Case { 64, 100 },
                    Case { 65, 100 }, Case { 100, 115 }, Case { 127, 127 } })
        EXPECT_EQ (entry (curve, c.input), c.output) << c.input;
}

TEST (VelocityCurve, HostilePointsNeitherWriteOutsideTheTableNorDivideByZero)
{
    ZanVelocityCurveEditor curve;
    setPoints (curve, { { -50, -9 }, { 40, 2000000000 }, { 40, 10 }, { 40, 60 }, { 500, 127 } });
    curve.rebuildVelocityTable();
    EXPECT_EQ (entry (curve, 0), 0);
    for (int i = 1; i < 128; ++i)
    {
        EXPECT_GE (entry (curve, i), 1) << i;
        EXPECT_LE (entry (curve, i), 127) << i;
    }

    // Fewer than two points change only entry 0; entries past the last point keep their values.
    ZanVelocityCurveEditor single;
    setPoints (single, { { 10, 90 } });
    single.rebuildVelocityTable();
    EXPECT_EQ (entry (single, 10), 10);

    ZanVelocityCurveEditor shortCurve;
    setPoints (shortCurve, { { 0, 127 }, { 50, 127 } });
    shortCurve.rebuildVelocityTable();
    EXPECT_EQ (entry (shortCurve, 50), 127);
    EXPECT_EQ (entry (shortCurve, 51), 51);
}
