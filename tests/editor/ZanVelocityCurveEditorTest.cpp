#include "ZanVelocityCurveEditor.h"
#include "widgets/MouseEventMaker.h"
#include "widgets/WidgetTestHelpers.h"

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
    curve.RebuildVelocityTable();

    struct Case { int input; int output; };
    for (auto c : { Case { 0, 0 }, Case { 1, 1 }, Case { 8, 12 }, Case { 63, 98 }, Case { 64, 100 },
                    Case { 65, 100 }, Case { 100, 115 }, Case { 127, 127 } })
        EXPECT_EQ (entry (curve, c.input), c.output) << c.input;
}

// The straight curve with its second point dragged to input 0 and output 100. The first segment, from input 0 to
// input 0, fills entries 0 and 1 (its end raised to 1); the second starts from the second point's own input, 0:
// entry k = 100 + k x (32 - 100) / 32, truncated toward zero, up to input 32, then the straight line again.
TEST (VelocityCurve, ASegmentAfterARaisedEndStartsAtItsFirstPointsInput)
{
    ZanVelocityCurveEditor curve;
    setPoints (curve, { { 0, 0 }, { 0, 100 }, { 32, 32 }, { 48, 48 }, { 64, 64 }, { 80, 80 }, { 96, 96 },
                        { 112, 112 }, { 127, 127 } });
    curve.RebuildVelocityTable();

    struct Case { int input; int output; };
    for (auto c : { Case { 0, 0 }, Case { 1, 100 }, Case { 2, 96 }, Case { 3, 94 }, Case { 8, 83 }, Case { 13, 73 },
                    Case { 26, 45 }, Case { 31, 35 }, Case { 32, 32 }, Case { 33, 33 }, Case { 100, 100 },
                    Case { 127, 127 } })
        EXPECT_EQ (entry (curve, c.input), c.output) << c.input;
}

TEST (VelocityCurve, HostilePointsNeitherWriteOutsideTheTableNorDivideByZero)
{
    ZanVelocityCurveEditor curve;
    setPoints (curve, { { -50, -9 }, { 40, 2000000000 }, { 40, 10 }, { 40, 60 }, { 500, 127 } });
    curve.RebuildVelocityTable();
    EXPECT_EQ (entry (curve, 0), 0);
    for (int i = 1; i < 128; ++i)
    {
        EXPECT_GE (entry (curve, i), 1) << i;
        EXPECT_LE (entry (curve, i), 127) << i;
    }

    // Fewer than two points change only entry 0; entries past the last point keep their values.
    ZanVelocityCurveEditor single;
    setPoints (single, { { 10, 90 } });
    single.RebuildVelocityTable();
    EXPECT_EQ (entry (single, 10), 10);

    ZanVelocityCurveEditor shortCurve;
    setPoints (shortCurve, { { 0, 127 }, { 50, 127 } });
    shortCurve.RebuildVelocityTable();
    EXPECT_EQ (entry (shortCurve, 50), 127);
    EXPECT_EQ (entry (shortCurve, 51), 51);
}

TEST (VelocityCurve, DraggingMovesPointsBetweenTheirNeighboursAndTheTableFollows)
{
    ZanVelocityCurveEditor curve;
    curve.setSize (1004, 400);
    curve.installDefaultCurve();

    // The middle point (64, 64) is drawn at (503.0, 197.4); a drag that starts on it carries it.
    const auto middle = ZanVelocityCurveEditor::plotPosition ({ 64, 64 }, 1004, 400).toInt();
    EXPECT_EQ (curve.findPointAt (middle), 4);
    EXPECT_EQ (curve.findPointAt (middle + juce::Point<int> (20, 0)), -1);

    curve.dragTo (middle);
    EXPECT_EQ (curve.draggedPoint, 4);
    curve.dragTo ({ middle.x, 39 }); // up to output 127 - 39 * 127 / 390 = 115
    EXPECT_EQ (curve.curvePoints[4], juce::Point<int> (64, 115));
    EXPECT_EQ (entry (curve, 64), 115);
    EXPECT_EQ (entry (curve, 56), 48 + (56 - 48) * (115 - 48) / 16);

    // Past the right neighbour it stops at the neighbour's input; outside the component it does not move.
    curve.dragTo ({ 900, 39 });
    EXPECT_EQ (curve.curvePoints[4].x, (int) ZanVelocityCurveEditor::plotPosition ({ 80, 80 }, 1004, 400).x * 127 / 994);
    const auto held = curve.curvePoints[4];
    curve.dragTo ({ 500, -3 });
    curve.dragTo ({ 1200, 100 });
    EXPECT_EQ (curve.curvePoints[4], held);

    // Let go: the next drag must start on a point again.
    curve.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f,
                                     0.0f, 0.0f, 0.0f, &curve, &curve, juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_EQ (curve.draggedPoint, -1);

    // The end points move only up and down and keep inputs 0 and 127, even on a narrow component.
    for (int width : { 1004, 300 })
    {
        curve.setSize (width, 400);
        curve.installDefaultCurve();
        curve.draggedPoint = 8;
        curve.dragTo ({ 10, 200 });
        EXPECT_EQ (curve.curvePoints[8].x, 127) << width;
        curve.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f,
                                         0.0f, 0.0f, 0.0f, &curve, &curve, juce::Time(), {}, juce::Time(), 1, false));
        curve.draggedPoint = 0;
        curve.dragTo ({ width - 1, 0 });
        EXPECT_EQ (curve.curvePoints[0], juce::Point<int> (0, 127)) << width;
        for (int i = 0; i < 128; ++i)
            ASSERT_TRUE (entry (curve, i) >= 0 && entry (curve, i) <= 127) << i;
    }
}

TEST (VelocityCurve, MarkersFadeOverThirtyTicks)
{
    ZanVelocityCurveEditor curve;
    curve.velocityMarkers[100].store (1.0f);
    int ticks = 0;
    while (curve.decayMarkers())
        ++ticks;
    EXPECT_EQ (ticks, 30);
    EXPECT_EQ (curve.velocityMarkers[100].load(), 0.0f);

    curve.velocityMarkers[5].store (0.5f);
    curve.clearMarkers();
    EXPECT_EQ (curve.velocityMarkers[5].load(), 0.0f);
}

namespace
{
juce::Image paintedCurve (ZanVelocityCurveEditor& curve)
{
    juce::Image image (juce::Image::ARGB, curve.getWidth(), curve.getHeight(), true);
    juce::Graphics g (image);
    curve.paintEntireComponent (g, false);
    return image;
}

using WidgetTest::samePixels;
} // namespace

// The line is kept between paints for the fading markers' sake: whatever changes the points or the size must
// still show, exactly as a component drawn afresh shows it.
TEST (VelocityCurve, DrawingFollowsPointsAndSizeChangedBetweenPaints)
{
    struct Case { const char* what; std::initializer_list<juce::Point<int>> points; int width, height; };
    const Case cases[] = {
        { "points set directly", { { 0, 0 }, { 40, 90 }, { 127, 127 } }, 300, 200 },
        { "size changed", { { 0, 0 }, { 16, 16 }, { 127, 127 } }, 420, 260 },
        { "both", { { 0, 0 }, { 100, 10 }, { 127, 127 } }, 200, 150 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ZanVelocityCurveEditor kept;
        kept.setSize (300, 200);
        setPoints (kept, { { 0, 0 }, { 16, 16 }, { 127, 127 } });
        const auto before = paintedCurve (kept);

        setPoints (kept, c.points);
        kept.setSize (c.width, c.height);

        ZanVelocityCurveEditor fresh;
        fresh.setSize (c.width, c.height);
        setPoints (fresh, c.points);

        const auto after = paintedCurve (kept);
        EXPECT_TRUE (samePixels (after, paintedCurve (fresh)));
        EXPECT_FALSE (samePixels (after, before));
    }
}

// Hovering a point rings it and reads it out; once the mouse leaves the curve both are gone, and the curve is drawn
// exactly as one never hovered.
TEST (VelocityCurve, LeavingTheCurveTakesTheHoverRingAndReadoutAway)
{
    ZanVelocityCurveEditor curve, neverHovered;
    for (auto* c : { &curve, &neverHovered })
    {
        c->setSize (1004, 400);
        c->installDefaultCurve();
    }
    const auto untouched = paintedCurve (neverHovered);

    const auto point = ZanVelocityCurveEditor::plotPosition ({ 48, 48 }, 1004, 400);
    curve.mouseMove (MouseEventMaker::at (curve, point));
    EXPECT_EQ (curve.hoveredPoint, 3);
    EXPECT_FALSE (samePixels (paintedCurve (curve), untouched));

    curve.mouseExit (MouseEventMaker::at (curve, { -20.0f, 200.0f }));
    EXPECT_EQ (curve.hoveredPoint, -1);
    EXPECT_TRUE (samePixels (paintedCurve (curve), untouched));
}
