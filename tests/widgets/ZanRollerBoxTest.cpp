/*
 * Tests of ZanRollerBox, a box that moves to the next item on each click, wrapping from the last
 * item to the first, and reports the new item's id through onItemChanged. RollerFixture sizes the
 * box to 120x24 and logs the reports; press() sends a press, a drag when the pointer moved, and a
 * release marked as moved in that case. The tests cover the index arithmetic, the movement
 * tolerance that cancels a click, id lookup, painting, and deleting the box from its callback.
 */
#include "ZanRollerBox.h"
#include "MouseEventMaker.h"
#include "WidgetTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
struct RollerFixture
{
    RollerFixture()
    {
        box.setSize (120, 24);
        box.onItemChanged = [this] (int id) { reports.push_back (id); };
    }

    void press (juce::Point<float> down, juce::Point<float> up)
    {
        box.mouseDown (MouseEventMaker::at (box, down));
        if (up != down)
            box.mouseDrag (MouseEventMaker::make (box, up, down, {}, 1, true));
        // The last argument marks the release as moved whenever the points differ.
        box.mouseUp (MouseEventMaker::make (box, up, down, {}, 1, up != down));
    }

    void click() { press ({ 60.0f, 12.0f }, { 60.0f, 12.0f }); }

    ZanRollerBox box;
    std::vector<int> reports;
};
} // namespace

TEST (ZanRollerBox, NextPositionWrapsAndNeverRunsPastTheList)
{
    struct Case { int index, count, next; };
    // The last index wraps to 0; an index outside the list (9 or -5 of 3) restarts at 0, and an
    // empty list always gives 0.
    for (auto c : { Case { 0, 3, 1 }, Case { 1, 3, 2 }, Case { 2, 3, 0 }, Case { 0, 1, 0 },
                    Case { 0, 0, 0 }, Case { 7, 0, 0 }, Case { 9, 3, 0 }, Case { -5, 3, 0 } })
        EXPECT_EQ (ZanRollerBox::nextIndex (c.index, c.count), c.next) << c.index << " of " << c.count;
}

TEST (ZanRollerBox, ClickAdvancesWrapsAndReportsTheNewId)
{
    RollerFixture f;
    f.box.addItem ("One", 11, 1);
    f.box.addItem ("Two", 22, 2);
    f.box.addItem ("Three", 33, 3);
    f.box.setSelectedId (33, juce::sendNotification);
    ASSERT_EQ (f.box.getSelectedIndex(), 2);
    // Setting the id from code, even with sendNotification, does not call onItemChanged.
    EXPECT_TRUE (f.reports.empty());

    f.click();
    f.click();
    EXPECT_EQ (f.box.getSelectedIndex(), 1);
    // From index 2 the first click wraps to index 0 (id 11), and the second goes to index 1 (id
    // 22).
    EXPECT_EQ (f.reports, (std::vector<int> { 11, 22 }));
}

TEST (ZanRollerBox, EmptyListReportsZeroAndStaysAtTheStart)
{
    RollerFixture f;
    for (int i = 0; i < 5; ++i)
        f.click();

    EXPECT_EQ (f.box.getSelectedIndex(), 0);
    // Each click on an empty list reports id 0 and leaves the index at 0.
    EXPECT_EQ (f.reports, (std::vector<int> (5, 0)));

    // Items added later are reached from the first one, not from a position far past the end.
    f.box.addItem ("A", 1, {});
    f.box.addItem ("B", 2, {});
    f.click();
    // The click goes from index 0 to index 1, so id 2 is reported.
    EXPECT_EQ (f.reports.back(), 2);
    WidgetTest::paint (f.box);
}

TEST (ZanRollerBox, MovementBeyondTheToleranceCancelsTheClick)
{
    struct Case { float dx, dy; bool advances; };
    // Moving 2 px along either axis, or both, still clicks; 3 px along one axis cancels the click.
    for (auto c : { Case { 2, 0, true }, Case { 0, 2, true }, Case { 3, 0, false }, Case { 0, -3, false },
                    Case { 2, 2, true } })
    {
        RollerFixture f;
        f.box.addItem ("A", 5, {});
        f.box.addItem ("B", 6, {});
        f.press ({ 50.0f, 10.0f }, { 50.0f + c.dx, 10.0f + c.dy });
        EXPECT_EQ (f.box.getSelectedIndex(), c.advances ? 1 : 0) << c.dx << "," << c.dy;
        EXPECT_EQ (f.reports.size(), c.advances ? 1u : 0u);
    }
}

TEST (ZanRollerBox, SetSelectedIdTakesTheLastMatchAndIgnoresUnknownIds)
{
    RollerFixture f;
    f.box.addItem ("a", 5, {});
    f.box.addItem ("b", 7, {});
    f.box.addItem ("c", 5, {});

    // Id 5 appears twice, and the later entry, index 2, is chosen.
    f.box.setSelectedId (5, juce::sendNotification);
    EXPECT_EQ (f.box.getSelectedIndex(), 2);
    f.box.setSelectedId (42, juce::sendNotification);
    EXPECT_EQ (f.box.getSelectedIndex(), 2);
    f.box.setSelectedId (7, juce::dontSendNotification);
    EXPECT_EQ (f.box.getSelectedIndex(), 1);
    // Neither notification mode calls onItemChanged.
    EXPECT_TRUE (f.reports.empty());
}

TEST (ZanRollerBox, PaintsFaceIconAndText)
{
    ZanRollerBox box;
    box.setSize (120, 24);
    box.backgroundColour = juce::Colour (0xff102030);
    box.textColour = juce::Colours::white;
    box.addItem ("WWWW", 1, {});

    const auto image = WidgetTest::paint (box);
    // The far corner shows the background colour, so the face fills the whole box.
    EXPECT_EQ (image.getPixelAt (119, 0), juce::Colour (0xff102030));

    // The icon sits in the square at the left, in the darkened text colour; the text in the rest.
    bool iconDrawn = false, textDrawn = false;
    for (int y = 0; y < 24; ++y)
    {
        for (int x = 4; x < 22; ++x)
            iconDrawn |= image.getPixelAt (x, y) == juce::Colours::white.darker (0.4f);
        for (int x = 30; x < 120; ++x)
            textDrawn |= image.getPixelAt (x, y) == juce::Colours::white;
    }
    EXPECT_TRUE (iconDrawn);
    EXPECT_TRUE (textDrawn);
}

TEST (ZanRollerBox, OwnerMayDeleteTheBoxFromItsCallback)
{
    auto box = std::make_unique<ZanRollerBox>();
    box->setSize (120, 24);
    box->addItem ("a", 1, {});
    box->addItem ("b", 2, {});
    int reported = 0;
    box->onItemChanged = [&] (int id)
    {
        reported = id;
        // The owner deletes the box inside the callback; the release must not touch it after that.
        box.reset();
    };

    auto* raw = box.get();
    raw->mouseDown (MouseEventMaker::at (*raw, { 60.0f, 12.0f }));
    raw->mouseUp (MouseEventMaker::at (*raw, { 60.0f, 12.0f }));

    // From "a" the click moved to "b", whose id is 2.
    EXPECT_EQ (reported, 2);
    EXPECT_EQ (box, nullptr);
}
