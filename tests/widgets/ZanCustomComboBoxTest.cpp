#include "ZanCustomComboBox.h"
#include "widgets/WidgetTestHelpers.h"
#include "support/RequireOrSkip.h"

#include <gtest/gtest.h>

namespace
{
constexpr juce::uint32 textColour = 0xff10e020;
constexpr juce::uint32 faceColour = 0xff303090;
constexpr juce::uint32 listColour = 0xff402010;

std::unique_ptr<ZanCustomComboBox> makeBox (juce::Component& parent, juce::Rectangle<int> bounds, int itemCount,
                                            bool menuMode = false, bool noDragConflict = false, int animationMs = 20)
{
    auto box = std::make_unique<ZanCustomComboBox> (animationMs, true, menuMode, noDragConflict);
    box->setColour (juce::ComboBox::textColourId, juce::Colour (textColour));
    box->setColour (juce::Label::backgroundColourId, juce::Colour (faceColour));
    box->setColour (juce::ComboBox::backgroundColourId, juce::Colour (listColour));
    box->setBounds (bounds);
    for (int i = 1; i <= itemCount; ++i)
        box->addItem ("Item " + juce::String (i), i, juce::Colour (0x00000000));
    parent.addAndMakeVisible (*box);
    return box;
}

// Every opening leaves a delayed completion behind; the message loop runs them before the next test.
struct ComboBox : public ::testing::Test
{
    void TearDown() override
    {
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
        WidgetTest::pump (80);
    }
};

/** A press at `from`, moved to `to` in small steps and let go there, delivered through the window's peer. */
void realDrag (juce::Component& window, juce::Point<float> from, juce::Point<float> to)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;
    const auto type = juce::MouseInputSource::InputSourceType::mouse;
    const auto down = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    auto time = juce::Time::currentTimeMillis();
    for (int step = 0; step <= 8; ++step)
        peer->handleMouseEvent (type, from + (to - from) * ((float) step / 8.0f), down,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time += 10);
    peer->handleMouseEvent (type, to, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, time + 10);
}

juce::Rectangle<int> listDestination (ZanCustomComboBox& box)
{
    return juce::Desktop::getInstance().getAnimator().getComponentDestination (&box.listViewport);
}
} // namespace

TEST_F (ComboBox, ListOpensWhereThereIsRoom)
{
    struct Case
    {
        juce::Rectangle<int> box;
        int items, itemHeight, itemWidth;
        bool forceBelow;
        juce::Rectangle<int> list;
        bool above;
    };
    const Case cases[] = {
        { { 10, 10, 120, 30 }, 5, 0, 0, false, { 10, 40, 120, 150 }, false },
        { { 10, 10, 120, 30 }, 0, 0, 0, false, { 10, 40, 120, 0 }, false },
        { { 10, 10, 120, 30 }, 3, 20, 0, false, { 10, 40, 120, 60 }, false },
        // More room below than above: below, as many whole rows as fit above the parent's bottom.
        { { 10, 200, 120, 30 }, 20, 0, 0, false, { 10, 230, 120, 360 }, false },
        // Near the bottom with more room above: above, as many whole rows as fit below the parent's top.
        { { 10, 550, 120, 30 }, 30, 0, 0, false, { 10, 10, 120, 540 }, true },
        { { 10, 550, 120, 30 }, 4, 0, 0, false, { 10, 430, 120, 120 }, true },
        // Forced below with room for less than a row: what room there is.
        { { 10, 550, 120, 30 }, 30, 0, 0, true, { 10, 580, 120, 20 }, false },
        // Too wide for the right edge: the list stands left of the box.
        { { 700, 10, 120, 30 }, 3, 0, 200, false, { 500, 40, 200, 90 }, false },
        { { 680, 10, 120, 30 }, 3, 0, 120, false, { 680, 40, 120, 90 }, false },
    };

    for (const auto& c : cases)
    {
        juce::Component parent;
        parent.setSize (800, 600);
        auto box = makeBox (parent, c.box, c.items);
        box->itemHeight = c.itemHeight;
        box->itemWidth = c.itemWidth;
        box->forceOpenBelow = c.forceBelow;

        box->Show();
        EXPECT_EQ (listDestination (*box), c.list) << c.box.toString() << " items " << c.items;
        EXPECT_EQ (box->openAbove, c.above) << c.box.toString() << " items " << c.items;
        EXPECT_EQ (box->listViewport.getParentComponent(), &parent);
        EXPECT_EQ (parent.getIndexOfChildComponent (&box->listViewport), parent.getNumChildComponents() - 1);
        EXPECT_EQ (box->listViewport.getY(), c.above ? c.box.getY() : c.box.getBottom()) << "starts at the box's edge";
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
    }
}

TEST_F (ComboBox, TheListShowsWholeRowsAndScrollsByWholeRowsToTheSelection)
{
    struct Case { int rows, rowHeight, space, shown; };
    const Case heights[] = {
        { 21, 24, 352, 336 }, { 14, 24, 352, 336 }, { 3, 24, 352, 72 }, { 5, 30, 150, 150 },
        { 5, 30, 20, 20 }, { 5, 30, 0, 0 }, { 0, 30, 100, 0 }, { 5, 0, 100, 0 },
    };
    for (const auto& c : heights)
        EXPECT_EQ (ZanCustomComboBox::shownListHeight (c.rows, c.rowHeight, c.space), c.shown)
            << c.rows << " rows of " << c.rowHeight << " in " << c.space;

    // The settings page's master tuning: 21 rows of 24 below a box whose bottom is at 160 in a page 512 high.
    // Whatever row is selected, the top row shows whole.
    for (int selected = 1; selected <= 21; ++selected)
    {
        juce::Component page;
        page.setSize (1024, 512);
        auto box = makeBox (page, { 26, 128, 298, 32 }, 21);
        box->itemHeight = 24;
        box->forceOpenBelow = true;
        box->setSelectedId (selected);
        box->Show();

        EXPECT_EQ (listDestination (*box), juce::Rectangle<int> (26, 160, 298, 336));
        const int top = box->listViewport.getViewPositionY();
        EXPECT_EQ (top % 24, 0) << "row " << selected;
        EXPECT_EQ (top, juce::jmin ((selected - 1) * 24, 504 - 336)) << "row " << selected;
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
    }
}

TEST_F (ComboBox, CheckMarkAndRowFontFollowTheRowHeight)
{
    struct Case { int itemHeight; int selectedId; bool menuMode; int tickY; float fontHeight; };
    const Case cases[] = {
        { 30, 3, false, 70, 20.0f },    // its square starts at 68
        { 10, 1, false, 0, 0.1f },
        { 11, 1, false, 1, 1.0f },
        { 30, 0, false, 0, 20.0f },
        { 30, 99, false, -20, 20.0f },  // an ID no item has: below 1, no mark
        { 30, 3, true, 0, 20.0f },
    };

    for (const auto& c : cases)
    {
        juce::Component parent;
        parent.setSize (800, 600);
        auto box = makeBox (parent, { 10, 10, 120, 30 }, 5, c.menuMode);
        box->itemHeight = c.itemHeight;
        box->setSelectedId (c.selectedId);
        box->Show();

        EXPECT_EQ (box->listContainer.tickY, c.tickY) << c.itemHeight << " / " << c.selectedId;
        EXPECT_FLOAT_EQ (box->items[0]->getFont().getHeight(), c.fontHeight) << c.itemHeight;
        EXPECT_EQ (box->items[0]->getBounds(), juce::Rectangle<int> (0, 0, 120, c.itemHeight)) << "the whole width";
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
    }
}

TEST_F (ComboBox, ADragBeyondTheToleranceDoesNotOpen)
{
    // The distance decides, not the framework's drag flag (which a press held still for a while also sets). Without
    // `noDragConflict` the click rule's wobble still holds: a press moved along the box is taken back too. (Presses
    // dragged off the box are among the click rule's cases.)
    struct Case { bool noDragConflict; float moved; bool dragged; bool opens; };
    const Case cases[] = {
        { true, 6.0f, true, false }, { true, 5.0f, true, true }, { true, 5.4f, true, true }, { true, 5.6f, true, false },
        { true, 0.0f, true, true }, { true, 20.0f, false, false }, { false, 0.0f, true, true }, { false, 5.0f, true, true },
        { false, 6.0f, true, false }, { false, 40.0f, true, false },
    };

    for (const auto& c : cases)
    {
        juce::Component parent;
        parent.setSize (800, 600);
        auto box = makeBox (parent, { 10, 10, 120, 30 }, 3, false, c.noDragConflict);
        box->mouseUp (WidgetTest::mouseEvent (*box, { 10.0f + c.moved, 10.0f }, { 10.0f, 10.0f }, c.dragged));
        EXPECT_EQ (box->listViewport.getParentComponent() != nullptr, c.opens) << c.moved;

        auto vertical = makeBox (parent, { 10, 50, 120, 30 }, 3, false, c.noDragConflict);
        vertical->mouseUp (WidgetTest::mouseEvent (*vertical, { 10.0f, 10.0f - c.moved }, { 10.0f, 10.0f }, c.dragged));
        EXPECT_EQ (vertical->listViewport.getParentComponent() != nullptr, c.opens) << c.moved;
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
    }
}

TEST_F (ComboBox, PickingReportsEveryTimeAndSeparatorsCannotBePicked)
{
    juce::Component parent;
    parent.setSize (800, 600);
    for (bool menuMode : { false, true })
    {
        auto box = makeBox (parent, { 10, 10, 120, 30 }, 0, menuMode);
        box->addItem ("A", 1, juce::Colour (0x00000000));
        box->addItem ("-", 0, juce::Colour (0x00000000));
        box->addItem ("B", 2, juce::Colour (0xffff0000));
        int reports = 0;
        box->onSelectionChanged = [&] { ++reports; };
        box->Show();

        const auto clickOn = [&] (int index, bool dragged = false, bool heldLong = false)
        {
            // The framework flags a press held over 300 ms as dragged, even where the pointer stayed.
            auto& item = *box->items[index];
            item.mouseUp (WidgetTest::mouseEvent (item, { 5.0f, 5.0f }, { 5.0f, dragged ? 25.0f : 5.0f }, dragged || heldLong));
        };

        clickOn (2);
        EXPECT_EQ (box->getSelectedId(), 2);
        EXPECT_EQ (box->getShownText(), juce::String ("B"));
        EXPECT_TRUE (box->items[2]->selected);
        clickOn (2);
        EXPECT_EQ (reports, 2) << "picking the selected item reports again";

        clickOn (1);
        clickOn (0, true);
        EXPECT_EQ (reports, 2) << "separators and drags pick nothing";
        EXPECT_EQ (box->getSelectedId(), 2);
        clickOn (0, false, true);
        EXPECT_EQ (reports, 3) << "a row pressed slowly, the pointer still, is picked";
        EXPECT_EQ (box->getSelectedId(), 1);
        clickOn (2);
        EXPECT_EQ (box->getNumItems(), 3) << "a separator still takes a row";

        EXPECT_EQ (box->items[0]->findColour (juce::Label::textColourId).getARGB(), textColour);
        EXPECT_EQ (box->items[2]->findColour (juce::Label::textColourId).getARGB(), 0xffff0000u);
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
    }
}

TEST_F (ComboBox, APressAnywhereOnARowPicksItTheCheckMarksColumnIncluded)
{
    juce::Component parent;
    parent.setSize (800, 600);
    auto box = makeBox (parent, { 10, 10, 120, 30 }, 0);
    box->addItem ("A", 1, juce::Colour (0x00000000));
    box->addItem ("-", 0, juce::Colour (0x00000000));
    box->addItem ("B", 2, juce::Colour (0x00000000));
    box->addItem ("C", 3, juce::Colour (0x00000000));
    box->setSelectedId (1);
    juce::Array<int> picks;
    box->onSelectionChanged = [&] { picks.add (box->getSelectedId()); };

    // Every point of a row is the row's, from the list's left edge (the check mark's column, 20 wide) to its right.
    struct Case { int x, row, picked; };
    const Case cases[] = {
        { 0, 0, 1 }, { 10, 2, 2 }, { 19, 3, 3 }, { 20, 2, 2 }, { 60, 0, 1 }, { 119, 3, 3 }, { 5, 1, 0 },
    };
    for (const auto& c : cases)
    {
        box->Show();
        const juce::Point<int> at (c.x, c.row * 30 + 15);
        auto* row = box->listContainer.getComponentAt (at);
        ASSERT_EQ (row, box->items[c.row]) << c.x << ", row " << c.row;

        picks.clear();
        const auto inRow = (at - row->getPosition()).toFloat();
        row->mouseUp (WidgetTest::click (*row, inRow));
        EXPECT_EQ (picks, c.picked > 0 ? juce::Array<int> { c.picked } : juce::Array<int>()) << c.x << ", row " << c.row;
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
    }

    // The row's text stays right of the mark's column, and the highlight of the row under the pointer, which now
    // spans that column, never hides the mark.
    box->setSelectedId (1);
    box->Show();
    auto& first = *box->items[0];
    EXPECT_GE (first.getBorderSize().getLeft(), 20);
    first.mouseEnter (WidgetTest::click (first, { 5.0f, 5.0f }));
    const auto list = WidgetTest::paint (box->listContainer);
    EXPECT_NE (list.getPixelAt (10, 2), juce::Colour (listColour)) << "the row is highlighted in the mark's column";
    EXPECT_EQ (list.getPixelAt (3, 16), juce::Colour (textColour)) << "the mark's frame (tickY 10, square from y 8)";
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
}

TEST_F (ComboBox, SelectionByIdShowsTextWithoutReporting)
{
    juce::Component parent;
    parent.setSize (800, 600);
    auto box = makeBox (parent, { 10, 10, 120, 30 }, 3);
    int reports = 0;
    box->onSelectionChanged = [&] { ++reports; };

    box->setSelectedId (2, juce::sendNotification);
    EXPECT_EQ (box->getShownText(), juce::String ("Item 2"));
    box->setSelectedId (7);
    EXPECT_EQ (box->getShownText(), juce::String ("Item 2")) << "an unknown ID keeps the shown text";
    EXPECT_FALSE (box->items[1]->selected);
    EXPECT_EQ (reports, 0);

    EXPECT_EQ (box->getItemText (-1), juce::String());
    EXPECT_EQ (box->getItemText (3), juce::String());
    EXPECT_EQ (box->getItemText (0), juce::String ("Item 1"));

    box->clear();
    EXPECT_EQ (box->getNumItems(), 0);
    EXPECT_TRUE (box->getShownText().isEmpty());
    EXPECT_EQ (box->getSelectedId(), 7);
}

TEST_F (ComboBox, PaintsItsFaceUnlessInMenuMode)
{
    juce::Component parent;
    parent.setSize (800, 600);
    for (bool menuMode : { false, true })
    {
        auto box = makeBox (parent, { 10, 10, 120, 30 }, 3, menuMode);
        box->setSelectedId (1);
        const auto image = WidgetTest::paint (*box);
        EXPECT_EQ (image.getPixelAt (60, 5) == juce::Colour (faceColour), ! menuMode);
        if (menuMode)
            for (int x = 0; x < 120; x += 7)
                for (int y = 0; y < 30; y += 3)
                    ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
        else
            EXPECT_EQ (image.getPixelAt (96, 15), juce::Colour (textColour)) << "on the chevron";
    }
}

TEST_F (ComboBox, ListShowsTheCheckMarkAndSeparatorLines)
{
    juce::Component parent;
    parent.setSize (800, 600);
    auto box = makeBox (parent, { 10, 10, 120, 30 }, 0);
    box->addItem ("A", 1, juce::Colour (0x00000000));
    box->addItem ("-", 0, juce::Colour (0xff8c8c8c));
    box->setSelectedId (1);
    box->Show();

    const auto list = WidgetTest::paint (box->listContainer);
    EXPECT_EQ (list.getPixelAt (2, 29), juce::Colour (listColour)) << "outside the mark";
    EXPECT_EQ (list.getPixelAt (3, 16), juce::Colour (textColour)) << "the mark's frame (tickY 10, square from y 8)";
    EXPECT_EQ (list.getPixelAt (30 + 20, 45), juce::Colour (0xff646464)) << "the separator, darkened by 0.4";
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
}

TEST_F (ComboBox, DeletingTheBoxFromItsOwnReportIsSafe)
{
    juce::Component parent;
    parent.setSize (800, 600);
    auto box = makeBox (parent, { 10, 10, 120, 30 }, 3);
    box->onSelectionChanged = [&] { box.reset(); };
    box->Show();
    auto& item = *box->items[0];
    item.mouseUp (WidgetTest::click (item, { 5.0f, 5.0f }));
    EXPECT_EQ (box, nullptr);
    EXPECT_EQ (parent.getNumChildComponents(), 0) << "the list left the parent with the box";
    WidgetTest::pump (60); // the open's delayed completion finds the box gone
}

//==============================================================================
// What needs a real window: showing, the delayed completions, outside clicks and focus moves.
TEST (ZanCustomComboBoxWindow, OpensClosesAndLeavesNoListenerBehind)
{
    CORVALA_REQUIRE_OR_SKIP (WidgetTest::hasDisplay(), "needs a display");

    WidgetTest::TestWindow window (800, 600);
    juce::TextEditor first, elsewhere;
    first.setBounds (400, 300, 100, 30);
    elsewhere.setBounds (400, 400, 100, 30);
    window.addAndMakeVisible (first);
    window.addAndMakeVisible (elsewhere);
    auto box = makeBox (window, { 10, 10, 120, 30 }, 5);
    const auto settled = [] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); };
    WidgetTest::pump (50);
    ASSERT_TRUE (box->isShowing());

    // A click on the box opens; once the animation ends the list is open and sees the parent's clicks.
    WidgetTest::realClick (window, { 15.0f, 15.0f });
    ASSERT_TRUE (WidgetTest::pumpUntil ([&] { return box->listOpen; }));
    ASSERT_TRUE (WidgetTest::pumpUntil (settled));
    EXPECT_EQ (box->listViewport.getBounds(), juce::Rectangle<int> (10, 40, 120, 150));

    // A click in the check mark's column of the third row picks that row and closes the list.
    int picks = 0;
    box->onSelectionChanged = [&] { ++picks; };
    WidgetTest::realClick (window, { 15.0f, 100.0f });
    EXPECT_EQ (picks, 1);
    EXPECT_EQ (box->getSelectedId(), 3);
    ASSERT_TRUE (WidgetTest::pumpUntil ([&] { return ! box->listOpen && box->listViewport.getParentComponent() == nullptr; }));

    // A press that scrolls the list leaves it open; a click elsewhere in the window closes it.
    WidgetTest::realClick (window, { 15.0f, 15.0f });
    ASSERT_TRUE (WidgetTest::pumpUntil ([&] { return box->listOpen; }));
    ASSERT_TRUE (WidgetTest::pumpUntil (settled));
    realDrag (window, { 60.0f, 100.0f }, { 60.0f, 60.0f });
    WidgetTest::pump (60);
    EXPECT_TRUE (box->listOpen);
    EXPECT_EQ (picks, 1);
    WidgetTest::realClick (window, { 600.0f, 300.0f });
    ASSERT_TRUE (WidgetTest::pumpUntil ([&] { return ! box->listOpen; }));
    EXPECT_EQ (box->listViewport.getParentComponent(), nullptr);

    // A focus move elsewhere closes an open list (once it has stopped moving).
    first.grabKeyboardFocus();
    WidgetTest::pump (30);
    box->Show();
    ASSERT_TRUE (WidgetTest::pumpUntil ([&] { return box->listOpen; }));
    ASSERT_TRUE (WidgetTest::pumpUntil (settled));
    elsewhere.grabKeyboardFocus();
    ASSERT_TRUE (WidgetTest::pumpUntil ([&] { return ! box->listOpen; }));

    // Deleted while its list opens: no listener or delayed completion reaches it afterwards.
    box->Show();
    WidgetTest::pump (5);
    box.reset();
    WidgetTest::pump (60);
    WidgetTest::realClick (window, { 600.0f, 300.0f });
    box = makeBox (window, { 10, 10, 120, 30 }, 5);
    box->Show();
    ASSERT_TRUE (WidgetTest::pumpUntil ([&] { return box->listOpen; }));

    // Deleted while open and registered with its parent: the parent's later events go nowhere.
    box.reset();
    EXPECT_EQ (window.getNumChildComponents(), 2) << "only the two fields are left";
    WidgetTest::realClick (window, { 600.0f, 300.0f });
    first.grabKeyboardFocus();
    WidgetTest::pump (60);
}

TEST (ZanCustomComboBoxWindow, AClickMeantForTheListNeverReachesTheControlBeneath)
{
    CORVALA_REQUIRE_OR_SKIP (WidgetTest::hasDisplay(), "needs a display");

    // A button stands where the list unrolls: rows 30 high below the box, the third row over the button.
    WidgetTest::TestWindow window (800, 600);
    WidgetTest::CountingButton beneath (window, { 10, 100, 120, 30 });
    auto box = makeBox (window, { 10, 10, 120, 30 }, 5, false, false, 150);
    juce::Array<int> picks;
    box->onSelectionChanged = [&] { picks.add (box->getSelectedId()); };
    const auto closed = [&] { return box->listViewport.getParentComponent() == nullptr; };
    WidgetTest::pump (50);

    // The second click comes before the list has had time to grow: it picks the row that will stand there.
    WidgetTest::realClick (window, { 15.0f, 15.0f });
    WidgetTest::realClick (window, { 60.0f, 115.0f });
    EXPECT_EQ (beneath.clicks, 0);
    EXPECT_EQ (picks, juce::Array<int> { 3 });
    ASSERT_TRUE (WidgetTest::pumpUntil (closed));

    // Open, the list takes the click itself; once it has closed, the button answers again.
    WidgetTest::realClick (window, { 15.0f, 15.0f });
    ASSERT_TRUE (WidgetTest::pumpUntil ([&] { return box->listOpen; }));
    WidgetTest::realClick (window, { 60.0f, 115.0f });
    EXPECT_EQ (beneath.clicks, 0);
    EXPECT_EQ (picks, (juce::Array<int> { 3, 3 }));
    ASSERT_TRUE (WidgetTest::pumpUntil (closed));
    WidgetTest::realClick (window, { 60.0f, 115.0f });
    EXPECT_EQ (beneath.clicks, 1);

    // A row pressed while the list is there and released after it has gone picks nothing.
    WidgetTest::realClick (window, { 15.0f, 15.0f });
    ASSERT_TRUE (WidgetTest::pumpUntil ([&] { return box->listOpen; }));
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    const auto time = juce::Time::currentTimeMillis();
    peer->handleMouseEvent (mouse, { 60.0f, 85.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    box->Hide();
    ASSERT_TRUE (WidgetTest::pumpUntil (closed));
    peer->handleMouseEvent (mouse, { 60.0f, 85.0f }, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, time + 10);
    EXPECT_EQ (picks.size(), 2);
    EXPECT_EQ (beneath.clicks, 1);
}
