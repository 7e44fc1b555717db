/*
 * Tests of ZanImageSlideSelector, a viewer that scrolls sideways over a filmstrip image cut into
 * equal frames and reports the frame it shows. The static helpers frameForPosition, valueForFrame
 * and frameForValue are checked against tables of numbers. The other tests send mouse events to a
 * five-frame strip, where each frame is 100x40, and log onFrameChanged reports. A press near the
 * left or right edge steps one frame, a press in the middle goes to onFrameClicked, and a drag
 * scrolls; afterwards a timer snaps the view onto a whole frame, which settle() waits for. Several
 * tests delete the selector from its own callbacks, or while it is scrolling, to show that no
 * report follows.
 */
#include "ZanImageSlideSelector.h"
#include "MouseEventMaker.h"
#include "WidgetTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
/** A filmstrip of `frames` frames, 100 x 40 each, every frame a flat colour of its own. */
juce::Image makeStrip (int frames)
{
    // The strip is cleared to transparent first, and every frame is then filled completely.
    juce::Image strip (juce::Image::ARGB, 100 * frames, 40, true);
    juce::Graphics g (strip);
    for (int i = 0; i < frames; ++i)
    {
        // Each frame gets the hue i / frames, so frames next to each other differ in colour.
        g.setColour (juce::Colour::fromHSV ((float) i / (float) frames, 1.0f, 1.0f, 1.0f));
        g.fillRect (i * 100, 0, 100, 40);
    }
    return strip;
}

struct SelectorFixture
{
    explicit SelectorFixture (int frames = 5, bool validImage = true)
        : selector (validImage ? makeStrip (frames) : juce::Image(), frames)
    {
        // Without a valid image the selector has no size of its own (0x0), so it is sized by hand
        // to give the arrow areas at x 5 and x 95 a place.
        if (! validImage)
            selector.setSize (100, 40);
        selector.onFrameChanged = [this] (int f) { reports.push_back (f); };
    }

    void clickAt (float x, int clicks = 1)
    {
        // Press and release at the same point; passing 2 for clicks makes the second half of a
        // double click.
        selector.mouseDown (MouseEventMaker::at (selector, { x, 20.0f }, MouseEventMaker::leftButton(), clicks));
        selector.mouseUp (MouseEventMaker::at (selector, { x, 20.0f }, MouseEventMaker::leftButton(), clicks));
    }

    /** Waits until the strip rests on a whole frame and its settle timer has run out. */
    bool settle()
    {
        return WidgetTest::pumpUntil ([this]
        {
            // The strip rests when no timer runs and its x equals frame * width, e.g. frame 2 at
            // width 100 gives 200.
            return ! selector.isTimerRunning() && selector.getViewPositionX() == selector.getCurrentFrame() * selector.getWidth();
        });
    }

    // Gives 0 while nothing has been reported.
    int lastReport() const { return reports.empty() ? 0 : reports.back(); }

    ZanImageSlideSelector selector;
    std::vector<int> reports;
};
} // namespace

TEST (ZanImageSlideSelector, FramePositionsRoundHalvesToEvenAndStayInTheStrip)
{
    struct Case { int x, width, frames, frame; };
    // The frame is x / width rounded half to even and kept within 0 .. frames - 1: 50 gives 0.5
    // and so 0, 150 gives 1.5 and so 2, 250 gives 2.5 and so 2, 260 gives 3, 900 is held at 4 and
    // -80 at 0. A width of 0 or less, or no frames, gives 0.
    for (auto c : { Case { 0, 100, 5, 0 }, Case { 49, 100, 5, 0 }, Case { 50, 100, 5, 0 }, Case { 51, 100, 5, 1 },
                    Case { 150, 100, 5, 2 }, Case { 250, 100, 5, 2 }, Case { 260, 100, 5, 3 }, Case { 350, 100, 5, 4 },
                    Case { 900, 100, 5, 4 }, Case { -80, 100, 5, 0 }, Case { 300, 0, 5, 0 }, Case { 300, -4, 5, 0 },
                    Case { 300, 100, 0, 0 } })
        EXPECT_EQ (ZanImageSlideSelector::frameForPosition (c.x, c.width, c.frames), c.frame)
            << c.x << " / " << c.width << " of " << c.frames;
}

TEST (ZanImageSlideSelector, FrameValuesSpreadOverTheRangeWithoutDividingByZero)
{
    struct Case { int frame, frames; double minimum, maximum, value; };
    // The value is minimum + frame * (maximum - minimum) / (frames - 1): frame 3 of 5 over 0..10
    // gives 7.5, and frame 1 of 3 over -1..1 gives 0. One frame or none gives the minimum, so
    // there is no division by zero.
    for (auto c : { Case { 3, 5, 0.0, 10.0, 7.5 }, Case { 0, 5, 0.0, 10.0, 0.0 }, Case { 4, 5, 0.0, 10.0, 10.0 },
                    Case { 1, 3, -1.0, 1.0, 0.0 }, Case { 0, 1, 2.0, 9.0, 2.0 }, Case { 0, 0, 2.0, 9.0, 2.0 } })
        EXPECT_DOUBLE_EQ (ZanImageSlideSelector::valueForFrame (c.frame, c.frames, c.minimum, c.maximum), c.value)
            << c.frame << " of " << c.frames;

    struct Back { double value; int frames; double minimum, maximum; int frame; };
    // Going back, the fraction is cut down rather than rounded: 7.4 gives 2.96 and so frame 2.
    // Values outside the range are held at the ends, and an empty range, no frames or NaN give
    // frame 0.
    for (auto c : { Back { 7.5, 5, 0.0, 10.0, 3 }, Back { 7.4, 5, 0.0, 10.0, 2 }, Back { 10.0, 5, 0.0, 10.0, 4 },
                    Back { 99.0, 5, 0.0, 10.0, 4 }, Back { -3.0, 5, 0.0, 10.0, 0 }, Back { 5.0, 5, 3.0, 3.0, 0 },
                    Back { 5.0, 0, 0.0, 10.0, 0 }, Back { std::nan (""), 5, 0.0, 10.0, 0 } })
        EXPECT_EQ (ZanImageSlideSelector::frameForValue (c.value, c.frames, c.minimum, c.maximum), c.frame) << c.value;
}

TEST (ZanImageSlideSelector, SizeComesFromTheImageAndFrameCountsBelowOneShowOneFrame)
{
    struct Case { int frames; bool valid; int numFrames, width, height; };
    // A count below one makes the whole 500 px strip a single frame; an invalid image gives a 0x0
    // selector but keeps the count it was given.
    for (auto c : { Case { 5, true, 5, 100, 40 }, Case { 0, true, 1, 500, 40 }, Case { -2, true, 1, 500, 40 },
                    Case { 0, false, 1, 0, 0 }, Case { 5, false, 5, 0, 0 } })
    {
        ZanImageSlideSelector selector (c.valid ? makeStrip (5) : juce::Image(), c.frames);
        EXPECT_EQ (selector.getNumFrames(), c.numFrames) << c.frames << " " << c.valid;
        EXPECT_EQ (selector.getFrameWidth(), c.width);
        EXPECT_EQ (selector.getWidth(), c.width);
        EXPECT_EQ (selector.getHeight(), c.height);
        // Painting has to work in every case, even at zero size.
        WidgetTest::paint (selector);
    }
}

TEST (ZanImageSlideSelector, DragReportsEachFramePassedAndSettlesWithoutAFurtherReport)
{
    SelectorFixture f;
    f.selector.mouseDown (MouseEventMaker::at (f.selector, { 50.0f, 20.0f }, MouseEventMaker::leftButton()));
    // The pointer moves x px to the left, and the view is scrolled to x by hand, as the drag would
    // have scrolled it.
    for (int x = 0; x <= 260; x += 10)
    {
        f.selector.mouseDrag (MouseEventMaker::make (f.selector, { 50.0f - (float) x, 20.0f }, { 50.0f, 20.0f },
                                                     MouseEventMaker::leftButton(), 1, true));
        f.selector.setViewPosition (x, 0);
    }
    // Each frame is reported once as it is crossed: 51..150 is frame 1, 151..250 frame 2 (250
    // rounds to even) and 260 frame 3.
    EXPECT_EQ (f.reports, (std::vector<int> { 1, 2, 3 }));

    // Released at 260 px from the start, the strip settles on frame 3 at 300, which was already
    // reported, so no new report follows.
    f.selector.mouseUp (MouseEventMaker::make (f.selector, { -210.0f, 20.0f }, { 50.0f, 20.0f }, {}, 1, true));
    ASSERT_TRUE (f.settle());
    EXPECT_EQ (f.selector.getViewPositionX(), 300);
    EXPECT_EQ (f.reports, (std::vector<int> { 1, 2, 3 }));
}

TEST (ZanImageSlideSelector, DestroyingAScrolledSelectorReportsNothing)
{
    // An owner's members go in reverse order: the selector may outlive what its callback writes to by moments.
    std::vector<int> reports;
    auto selector = std::make_unique<ZanImageSlideSelector> (makeStrip (5), 5);
    selector->onFrameChanged = [&reports] (int f) { reports.push_back (f); };
    const auto dragged = [&] (float x) { return MouseEventMaker::make (*selector, { x, 20.0f }, { 50.0f, 20.0f },
                                                                       MouseEventMaker::leftButton(), 1, true); };
    selector->mouseDown (MouseEventMaker::at (*selector, { 50.0f, 20.0f }, MouseEventMaker::leftButton()));
    selector->mouseDrag (dragged (-250.0f));
    selector->setViewPosition (300, 0);
    selector->mouseUp (dragged (-250.0f));
    // A single drag step straight to 300 reports only the frame reached, 3, and not the frames in
    // between.
    ASSERT_EQ (reports, (std::vector<int> { 3 }));

    // Destroying the selector while it may still be settling adds no report.
    selector.reset();
    EXPECT_EQ (reports, (std::vector<int> { 3 }));
}

TEST (ZanImageSlideSelector, ArrowClicksReportAtOnceAndSnapToTheFrame)
{
    SelectorFixture f;
    f.selector.showFrame (1);
    ASSERT_TRUE (f.settle());
    EXPECT_TRUE (f.reports.empty()) << "a frame set by the owner is not reported back";

    // x 90 lies in the right arrow area of the 100 px frame; the step is reported at once, before
    // the strip has moved.
    f.clickAt (90.0f);
    EXPECT_EQ (f.reports, (std::vector<int> { 2 }));
    ASSERT_TRUE (f.settle());
    EXPECT_EQ (f.selector.getViewPositionX(), 200);

    f.clickAt (5.0f);
    EXPECT_EQ (f.reports, (std::vector<int> { 2, 1 }));
    ASSERT_TRUE (f.settle());
    EXPECT_EQ (f.selector.getViewPositionX(), 100);
}

TEST (ZanImageSlideSelector, DoubleClickOnAnArrowGoesToTheEndWithoutAReport)
{
    struct Case { float x; int start, afterFirstClick, end; };
    // From frame 1 the right arrow steps to 2 and the double click goes to 4; from frame 3 the
    // left arrow steps to 2 and the double click goes to 0.
    for (auto c : { Case { 95.0f, 1, 2, 4 }, Case { 3.0f, 3, 2, 0 } })
    {
        SelectorFixture f;
        f.selector.showFrame (c.start);
        ASSERT_TRUE (f.settle());

        f.clickAt (c.x, 1);
        // The pause makes the second press arrive as a separate click with a click count of 2.
        WidgetTest::pump (120);
        f.clickAt (c.x, 2);
        ASSERT_TRUE (f.settle());

        EXPECT_EQ (f.selector.getCurrentFrame(), c.end) << c.x;
        EXPECT_EQ (f.selector.getViewPositionX(), c.end * 100);
        // Only the first click of the two is reported, also once the strip has come to rest.
        EXPECT_EQ (f.reports, (std::vector<int> { c.afterFirstClick })) << c.x;
    }
}

TEST (ZanImageSlideSelector, ClickOnThePictureGoesToItsHandlerAndLeavesTheStripAlone)
{
    SelectorFixture f;
    std::vector<int> clicked;
    f.selector.onFrameClicked = [&] (int frame) { clicked.push_back (frame); };
    f.selector.showFrame (2);
    ASSERT_TRUE (f.settle());

    // x 50 is neither arrow, so the current frame goes to onFrameClicked.
    f.clickAt (50.0f);
    EXPECT_EQ (clicked, (std::vector<int> { 2 }));
    EXPECT_FALSE (f.selector.isTimerRunning()) << "a click handled by the owner starts no settling";
}

TEST (ZanImageSlideSelector, OwnerMayDeleteTheSelectorFromItsCallbacks)
{
    struct Case { const char* what; float x; bool clickHandler; };
    for (auto c : { Case { "arrow click reporting a frame", 95.0f, false },
                    Case { "click on the picture", 50.0f, true } })
    {
        SCOPED_TRACE (c.what);
        auto selector = std::make_unique<ZanImageSlideSelector> (makeStrip (5), 5);
        int calls = 0;
        const auto deleteIt = [&] (int)
        {
            ++calls;
            // The owner deletes the selector inside the callback; the test keeps the raw pointer
            // only to end the mouseUp call it is in the middle of.
            selector.reset();
        };
        if (c.clickHandler)
            selector->onFrameClicked = deleteIt;
        else
            selector->onFrameChanged = deleteIt;

        auto* raw = selector.get();
        raw->mouseDown (MouseEventMaker::at (*raw, { c.x, 20.0f }, MouseEventMaker::leftButton()));
        raw->mouseUp (MouseEventMaker::at (*raw, { c.x, 20.0f }, MouseEventMaker::leftButton()));
        // Message-loop time lets any timer the click started run, and none of them may reach the
        // deleted selector.
        WidgetTest::pump (100);

        EXPECT_EQ (calls, 1);
        EXPECT_EQ (selector, nullptr);
    }
}

TEST (ZanImageSlideSelector, PressThatStopsASnapHalfWayStillAgreesWithTheReport)
{
    SelectorFixture f;
    f.clickAt (95.0f);
    ASSERT_EQ (f.reports, (std::vector<int> { 1 }));
    // Waiting until x passes 20 catches the snap toward 100 part of the way there.
    ASSERT_TRUE (WidgetTest::pumpUntil ([&] { return f.selector.getViewPositionX() > 20; }));

    // A press in the middle cancels the snap where it stands; the strip then settles on the nearest frame.
    f.clickAt (50.0f);
    ASSERT_TRUE (f.settle());
    // Whichever frame it settles on, the last report names that frame, so what is reported agrees
    // with what is shown.
    EXPECT_EQ (f.lastReport(), f.selector.getCurrentFrame());
    EXPECT_EQ (f.selector.getViewPositionX(), f.selector.getCurrentFrame() * 100);
}

TEST (ZanImageSlideSelector, ClicksInTheMiddleAndOnAMissingArrowChangeNothing)
{
    SelectorFixture f;
    std::vector<int> clicked;
    f.selector.onFrameClicked = [&] (int frame) { clicked.push_back (frame); };

    f.clickAt (50.0f);
    // With no frame to the left, a press at x 5 counts as a press on the picture and reports frame
    // 0 to onFrameClicked.
    f.clickAt (5.0f); // no left arrow on the first frame
    f.selector.showFrame (4);
    ASSERT_TRUE (f.settle());
    // On the last frame the right edge has no arrow either, so the press goes to onFrameClicked
    // with 4.
    f.clickAt (95.0f); // no right arrow on the last frame

    EXPECT_EQ (clicked, (std::vector<int> { 0, 0, 4 }));
    EXPECT_TRUE (f.reports.empty());
    EXPECT_EQ (f.selector.getCurrentFrame(), 4);
}

TEST (ZanImageSlideSelector, ShowFrameIsLimitedToTheStrip)
{
    SelectorFixture f;
    // Frames out of range are held at the ends: 12 becomes 4 and -3 becomes 0, and neither is
    // reported.
    f.selector.showFrame (12);
    ASSERT_TRUE (f.settle());
    EXPECT_EQ (f.selector.getCurrentFrame(), 4);
    f.selector.showFrame (-3);
    ASSERT_TRUE (f.settle());
    EXPECT_EQ (f.selector.getCurrentFrame(), 0);
    EXPECT_TRUE (f.reports.empty());
}

TEST (ZanImageSlideSelector, InvalidImageStillMovesBetweenFrames)
{
    SelectorFixture f (5, false);
    f.clickAt (95.0f);
    f.clickAt (95.0f);
    EXPECT_EQ (f.selector.getCurrentFrame(), 2);
    EXPECT_EQ (f.reports, (std::vector<int> { 1, 2 }));
    // Nothing can scroll without an image; the selector stays on the frame the arrows chose.
    WidgetTest::pump (1000);
    EXPECT_EQ (f.selector.getCurrentFrame(), 2);
    EXPECT_EQ (f.reports, (std::vector<int> { 1, 2 }));
    WidgetTest::paint (f.selector);
}

TEST (ZanImageSlideSelector, ArrowsShowOnlyWhereTheyLead)
{
    SelectorFixture f;
    f.selector.showArrows = true;
    f.selector.arrowColour = juce::Colour (0xff00ff00);

    const auto arrowsAt = [&] (int frame)
    {
        f.selector.showFrame (frame);
        EXPECT_TRUE (f.settle());
        const auto image = WidgetTest::paint (f.selector);
        // Pixel (3, 20) lies in the left arrow and (96, 20) in the right one; each is drawn only
        // where there is a frame next to it.
        return std::make_pair (image.getPixelAt (3, 20) == f.selector.arrowColour,
                               image.getPixelAt (96, 20) == f.selector.arrowColour);
    };

    EXPECT_EQ (arrowsAt (0), std::make_pair (false, true));
    EXPECT_EQ (arrowsAt (2), std::make_pair (true, true));
    EXPECT_EQ (arrowsAt (4), std::make_pair (true, false));
}
