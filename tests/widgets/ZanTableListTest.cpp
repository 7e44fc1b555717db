/*
 * Tests for the table list widget: font size from row height, column setup and the editable label
 * cells, row and text colours, painting, and the desktop and mobile edit paths. They also cover
 * click selection, read-only pass-through, forwarding of model callbacks, right-click reporting,
 * hit-testing rows and the press-and-hold row drag. Most tests build a TableFixture and call the
 * table's list-box model methods directly, treating the components it returns as owned by the
 * test. The suite whose name ends in Window sends real mouse events through a window's peer and
 * skips itself when there is no display.
 */
#include "ZanTableList.h"
#include "MouseEventMaker.h"
#include "WidgetTestHelpers.h"
#include "support/RequireOrSkip.h"

#include <gtest/gtest.h>

namespace
{
/** A table as the builder makes one: no header, rows of 20 pixels, three columns, eight rows. */
struct TableFixture
{
    // With the header height at zero, row n covers list-box pixels n * 20 to n * 20 + 19, which
    // the paint, hit-test and drag tests rely on; for example, a press at y 90 lands in row 4.
    TableFixture()
    {
        table.setSize (300, 200);
        table.tableListBox.setHeaderHeight (0);
        table.setRowHeight (20);
        table.addColumn ("Name", 100, true, "the name", false);
        table.addColumn ("Note", 80, false, "a note", false);
        table.addColumn ("Size", 60, true, {}, true);
        // The row count only reaches the list box after updateContent, so it must come after
        // numRows is set.
        table.numRows = 8;
        table.tableListBox.updateContent();
        // Clearing the selection gives the selection and right-click tests a known empty start.
        table.tableListBox.deselectAllRows();
    }

    /** The cell component of a row and column, as the list box asks for it. */
    juce::Component* cell (int row, int columnId)
    {
        // With no existing component passed in, the table returns either nullptr or a new
        // component that the caller then owns, which is why the tests wrap the result in a
        // unique_ptr.
        return table.refreshComponentForCell (row, columnId, false, nullptr);
    }

    ZanTableList table;
};
} // namespace

TEST (ZanTableList, CellFontIsEightBelowEightPixelsElseTheRowLessSix)
{
    // Heights of 8 and above give a font six pixels smaller: 30 gives 24, 15 gives 9 and 8 gives
    // 2. Anything below 8, zero and negative included, gives 8, so the font jumps from 2 at height
    // 8 to 8 at height 7.
    struct Case { int rowHeight; float font; };
    for (auto c : { Case { 30, 24.0f }, Case { 6, 8.0f }, Case { 7, 8.0f }, Case { 8, 2.0f }, Case { 9, 3.0f },
                    Case { 14, 8.0f }, Case { 15, 9.0f }, Case { 0, 8.0f }, Case { -5, 8.0f } })
    {
        EXPECT_FLOAT_EQ (ZanTableList::fontHeightForRow (c.rowHeight), c.font) << c.rowHeight;

        // A fresh table per case checks that setRowHeight updates the table's font, not only the
        // static function's result.
        ZanTableList table;
        table.setRowHeight (c.rowHeight);
        EXPECT_FLOAT_EQ (table.getFont().getHeight(), c.font) << c.rowHeight;
        // The list box never holds a row height below one: 0 and -5 both become 1.
        EXPECT_EQ (table.tableListBox.getRowHeight(), juce::jmax (1, c.rowHeight));
    }
}

TEST (ZanTableList, ColumnsGetIdsInOrderAndOnlyEditableColumnsGetLabels)
{
    TableFixture f;
    auto& header = f.table.tableListBox.getHeader();
    // Header indexes count from zero and column ids from one, so index 0 is id 1 and index 2 is id
    // 3, while getColumnName and getColumnWidth take an id.
    ASSERT_EQ (header.getNumColumns (true), 3);
    EXPECT_EQ (header.getColumnIdOfIndex (0, true), 1);
    EXPECT_EQ (header.getColumnIdOfIndex (2, true), 3);
    EXPECT_EQ (header.getColumnName (2), "Note");
    EXPECT_EQ (header.getColumnWidth (2), 80);
    EXPECT_EQ (f.table.colExtraSpecs[2].readOnly, true);

    // Columns 1 and 3 produce no cell component; of the three, only id 2 gets a label.
    EXPECT_EQ (f.cell (0, 1), nullptr);
    EXPECT_EQ (f.cell (0, 3), nullptr);

    std::unique_ptr<juce::Component> component (f.cell (0, 2));
    auto* label = dynamic_cast<ZanTableList::EditableTextCustomComponent*> (component.get());
    ASSERT_NE (label, nullptr);
    // With the fixture's default cell text, row 0 of column 2 reads "0x2", the row, then "x", then
    // the column id.
    EXPECT_EQ (label->getText(), "0x2");
    EXPECT_EQ (label->getTooltip(), "a note");
    // In desktop style the label edits on a double click only, so a single click is left for row
    // selection.
    EXPECT_TRUE (label->isEditableOnDoubleClick());
    EXPECT_FALSE (label->isEditableOnSingleClick());
    // The label's font height follows the table's font, which comes from the row height.
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), f.table.getFont().getHeight());

    // A refresh reuses the label for another row; a column without a component gives it back.
    auto* reused = f.table.refreshComponentForCell (3, 2, false, component.release());
    EXPECT_EQ (reused, label);
    // The reused label takes the new row's text, 3x2 here.
    EXPECT_EQ (label->getText(), "3x2");
    EXPECT_EQ (f.table.refreshComponentForCell (3, 1, false, reused), nullptr);
}

TEST (ZanTableList, RowsAreStripedAndTextContrastsWithTheBackground)
{
    struct Case { juce::uint32 background; int row; bool selected; bool allowSelection; juce::uint32 fill, text; };
    // The selected fill is derived with the same contrasting call on the background, so these
    // cases don't spell out its ARGB value.
    const auto blackSelected = juce::Colour (0xff000000).contrasting (0.85f).getARGB();
    const auto whiteSelected = juce::Colour (0xffffffff).contrasting (0.85f).getARGB();
    // On black, row 0 gets the 0xff212121 stripe and row 1 the plain background. A selected row
    // takes the contrasting fill with black text only when allowSelection is on; otherwise it
    // paints as if unselected. Text is white on black and black on white or mid grey.
    for (auto c : { Case { 0xff000000, 0, false, true, 0xff212121, 0xffffffff },
                    Case { 0xff000000, 1, false, true, 0xff000000, 0xffffffff },
                    Case { 0xff000000, 1, true, true, blackSelected, 0xff000000 },
                    Case { 0xff000000, 1, true, false, 0xff000000, 0xffffffff },
                    Case { 0xffffffff, 2, false, true, 0xffffffff, 0xff000000 },
                    Case { 0xffffffff, 3, true, true, whiteSelected, 0xffffffff },
                    Case { 0xff808080, 1, false, true, 0xff808080, 0xff000000 } })
    {
        ZanTableList table;
        table.tableListBox.setColour (juce::ListBox::backgroundColourId, juce::Colour (c.background));
        table.allowSelection = c.allowSelection;
        EXPECT_EQ (table.rowBackgroundColour (c.row, c.selected).getARGB(), c.fill) << std::hex << c.background << " row " << c.row;
        EXPECT_EQ (table.cellTextColour (c.selected).getARGB(), c.text) << std::hex << c.background << " row " << c.row;
    }
}

TEST (ZanTableList, PaintsStripedRowsAndTextOnlyInRowsThatExist)
{
    TableFixture f;
    // Two rows leave row 2, y 40 to 59, inside the 200-pixel-high table but past the last row.
    f.table.numRows = 2;
    f.table.tableListBox.updateContent();
    f.table.getCellText = [] (int, int) { return juce::String ("WWWWWW"); };
    const auto image = WidgetTest::paint (f.table);

    // x 95 is still inside the 100-pixel first column; y 10 is in row 0 and y 30 in row 1.
    EXPECT_EQ (image.getPixelAt (95, 10), juce::Colour (0xff212121));
    EXPECT_EQ (image.getPixelAt (95, 30), juce::Colour (0xff000000));

    const auto hasTextInRow = [&] (int row)
    {
        // Only the first column's inner width, x 2 to 97, is scanned for white text pixels within
        // the row's 20 pixel lines.
        for (int y = row * 20; y < row * 20 + 20; ++y)
            for (int x = 2; x < 98; ++x)
                if (image.getPixelAt (x, y) == juce::Colours::white)
                    return true;
        return false;
    };
    EXPECT_TRUE (hasTextInRow (0));
    EXPECT_TRUE (hasTextInRow (1));
    EXPECT_FALSE (hasTextInRow (2));
}

TEST (ZanTableList, EmptyCellFunctionsAreSkipped)
{
    TableFixture f;
    // With both cell functions null, painting, building a label, editing it and confirming the
    // mobile panel must all go through without calling anything.
    f.table.getCellText = nullptr;
    f.table.setCellText = nullptr;
    f.table.setMobileStyle (true);

    WidgetTest::paint (f.table);
    std::unique_ptr<juce::Component> component (f.cell (1, 2));
    auto* label = dynamic_cast<ZanTableList::EditableTextCustomComponent*> (component.get());
    ASSERT_NE (label, nullptr);
    EXPECT_TRUE (label->getText().isEmpty());

    label->setText ("typed", juce::dontSendNotification);
    label->textWasEdited();
    f.table.showMobileEditor (2, 1, "x");
    f.table.getMobileTextEditor()->ConfirmChange();
    // cellText gives an empty string when there is no getCellText.
    EXPECT_EQ (f.table.cellText (1, 1), juce::String());
}

TEST (ZanTableList, DesktopEditReportsTheNewText)
{
    TableFixture f;
    std::vector<std::tuple<int, int, juce::String>> edits;
    // setCellText receives the column first, then the row, then the text.
    f.table.setCellText = [&] (int column, int row, juce::String text) { edits.emplace_back (column, row, text); };

    std::unique_ptr<juce::Component> component (f.cell (4, 2));
    auto* label = dynamic_cast<ZanTableList::EditableTextCustomComponent*> (component.get());
    ASSERT_NE (label, nullptr);
    label->setText ("renamed", juce::dontSendNotification);
    label->textWasEdited();
    ASSERT_EQ (edits.size(), 1u);
    // Row 4, column 2 is reported as the tuple (2, 4, "renamed").
    EXPECT_EQ (edits[0], std::make_tuple (2, 4, juce::String ("renamed")));
}

TEST (ZanTableList, MobileStyleDoubleClickOpensThePanelForTheCell)
{
    TableFixture f;
    // Turning mobile style on creates the panel hidden, laid over exactly the list box's bounds.
    f.table.setMobileStyle (true);
    auto* panel = f.table.getMobileTextEditor();
    ASSERT_NE (panel, nullptr);
    EXPECT_FALSE (panel->isVisible());
    EXPECT_EQ (panel->getBounds(), f.table.tableListBox.getBounds());

    std::vector<std::tuple<int, int, juce::String>> edits;
    f.table.setCellText = [&] (int column, int row, juce::String text) { edits.emplace_back (column, row, text); };
    f.table.getCellText = [] (int column, int row) { return "r" + juce::String (row) + "c" + juce::String (column); };

    std::unique_ptr<juce::Component> component (f.cell (5, 2));
    auto* label = dynamic_cast<ZanTableList::EditableTextCustomComponent*> (component.get());
    ASSERT_NE (label, nullptr);
    // In mobile style the label does not edit in place; a double click opens the panel instead.
    EXPECT_FALSE (label->isEditableOnDoubleClick());

    // The last argument is a click count of 2, a double click delivered through mouseUp.
    label->mouseUp (MouseEventMaker::at (*label, { 5.0f, 5.0f }, MouseEventMaker::leftButton(), 2));
    EXPECT_TRUE (panel->isVisible());
    // The prompt joins column 1's text for the row with the edited column's name: "r5c1" and
    // "Note" give "r5c1 - Note: ".
    EXPECT_EQ (panel->promptLabel.getText(), "r5c1 - Note: ");
    EXPECT_EQ (panel->textEditor.getText(), "r5c2");
    // The editor is the column width plus 20, 80 + 20 = 100, and one row, 20 pixels, high.
    EXPECT_EQ (panel->textEditor.getWidth(), 80 + 20);
    EXPECT_EQ (panel->textEditor.getHeight(), 20);

    panel->textEditor.setText ("new", false);
    panel->ConfirmChange();
    ASSERT_EQ (edits.size(), 1u);
    EXPECT_EQ (edits[0], std::make_tuple (2, 5, juce::String ("new")));

    f.table.setMobileStyle (false);
    // Turning mobile style off takes the panel away, so the getter then returns nullptr.
    EXPECT_EQ (f.table.getMobileTextEditor(), nullptr);
}

TEST (ZanTableList, ClicksOnCellsSelectRowsOnlyWhenAllowed)
{
    for (const bool allowed : { true, false })
    {
        TableFixture f;
        f.table.allowSelection = allowed;
        std::unique_ptr<juce::Component> component (f.cell (3, 2));
        auto* label = dynamic_cast<ZanTableList::EditableTextCustomComponent*> (component.get());
        ASSERT_NE (label, nullptr);

        // A plain left click released on the label selects its row, row 3, only when
        // allowSelection is on.
        label->mouseUp (MouseEventMaker::at (*label, { 5.0f, 5.0f }, MouseEventMaker::leftButton()));
        EXPECT_EQ (f.table.tableListBox.isRowSelected (3), allowed);

        // A click that was a drag selects nothing.
        label->mouseUp (MouseEventMaker::make (*label, { 40.0f, 5.0f }, { 5.0f, 5.0f }, MouseEventMaker::leftButton(), 1, true));
        // The count stays where the plain click left it: one row when allowed, none otherwise.
        EXPECT_EQ (f.table.tableListBox.getNumSelectedRows(), allowed ? 1 : 0);
    }
}

TEST (ZanTableList, ReadOnlyTableLetsClicksPassThroughItsLabels)
{
    TableFixture f;
    // readOnly is set before the cell is built, so the label is created not intercepting clicks
    // for itself or its children.
    f.table.readOnly = true;
    std::unique_ptr<juce::Component> component (f.cell (0, 2));
    bool self = true, children = true;
    component->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST (ZanTableList, ModelCallbacksAreForwardedWhenSet)
{
    TableFixture f;
    const auto event = MouseEventMaker::at (f.table, { 5.0f, 5.0f });

    // Nothing set: nothing happens.
    f.table.cellDoubleClicked (1, 1, event);
    f.table.selectedRowsChanged (1);
    f.table.deleteKeyPressed (1);
    f.table.sortOrderChanged (1, true);

    std::vector<juce::String> log;
    f.table.onRowDoubleClicked = [&] (int row) { log.push_back ("double " + juce::String (row)); };
    f.table.onSelectedRowsChanged = [&] (int row) { log.push_back ("selected " + juce::String (row)); };
    f.table.onDeleteKey = [&] (int row) { log.push_back ("delete " + juce::String (row)); };
    f.table.onSortOrderChanged = [&] (int column, bool forwards) { log.push_back ("sort " + juce::String (column) + (forwards ? "+" : "-")); };

    f.table.cellDoubleClicked (6, 1, event);
    // A double click in column 2 is not forwarded; only the column 1 call above shows up as
    // "double 6".
    f.table.cellDoubleClicked (6, 2, event);
    f.table.selectedRowsChanged (4);
    f.table.deleteKeyPressed (4);
    f.table.sortOrderChanged (3, false);
    EXPECT_EQ (log, (std::vector<juce::String> { "double 6", "selected 4", "delete 4", "sort 3-" }));
}

TEST (ZanTableList, RightClickReportsTheSelectedRowOrMinusOne)
{
    TableFixture f;
    std::vector<int> reported;
    f.table.onRightClick = [&] (int row) { reported.push_back (row); };

    const auto rightClick = MouseEventMaker::at (f.table, { 50.0f, 50.0f }, MouseEventMaker::rightButton());
    // The first right-click comes with nothing selected and reports -1; after row 2 is selected
    // the second reports 2, and the left click reports nothing.
    f.table.mouseUp (rightClick);
    f.table.tableListBox.selectRow (2);
    f.table.mouseUp (rightClick);
    f.table.mouseUp (MouseEventMaker::at (f.table, { 50.0f, 50.0f }, MouseEventMaker::leftButton()));
    EXPECT_EQ (reported, (std::vector<int> { -1, 2 }));
}

TEST (ZanTableList, RowUnderAPointStopsAtTheLastRowAndTheListsWidth)
{
    TableFixture f;
    struct Case { int x, y, row; };
    // Row is y / 20 while y is below 8 * 20 = 160 and x lies in 0 to 299: y 19 is row 0, y 20 row
    // 1 and y 159 row 7. y 165, x 300 and y -3 all give -1.
    for (auto c : { Case { 5, 5, 0 }, Case { 5, 19, 0 }, Case { 5, 20, 1 }, Case { 100, 159, 7 },
                    Case { 5, 165, -1 }, Case { 300, 5, -1 }, Case { 5, -3, -1 } })
        EXPECT_EQ (f.table.rowAtViewportPosition ({ c.x, c.y }), c.row) << c.x << "," << c.y;
}

TEST (ZanTableList, PressReleasedBeforeTheDelayStartsNoDrag)
{
    TableFixture f;
    f.table.rowDragDelay = 500;
    bool dropped = false;
    f.table.onRowDropped = [&] (int, int) { dropped = true; };

    // Released before the message loop could serve the timer, so the release surely comes first however slow the
    // machine is; then the loop runs for twice the delay, and nothing starts.
    auto* viewport = f.table.getViewport();
    // y 90 falls in row 4 (90 / 20 = 4), which getDraggedRow reports straight after the press.
    const auto press = MouseEventMaker::at (*viewport, { 50.0f, 90.0f }, MouseEventMaker::leftButton());
    f.table.mouseDown (press);
    EXPECT_TRUE (f.table.isTimerRunning());
    EXPECT_EQ (f.table.getDraggedRow(), 4);
    f.table.mouseUp (press);
    EXPECT_FALSE (f.table.isTimerRunning());
    // Pumping for twice the delay gives a stray timer every chance to fire after the release.
    WidgetTest::pump (2 * f.table.rowDragDelay);
    EXPECT_FALSE (f.table.isDraggingRow());
    EXPECT_FALSE (dropped);

    // A timer served before the delay has passed (the framework's timers may come early) starts nothing and
    // waits for the rest. The delay is longer than any test runs, so the early tick surely comes before it.
    f.table.rowDragDelay = 3600 * 1000;
    f.table.mouseDown (press);
    // The timer callback is called directly, long before the one-hour delay has passed.
    f.table.timerCallback();
    EXPECT_FALSE (f.table.isDraggingRow());
    EXPECT_TRUE (f.table.isTimerRunning());
    f.table.mouseUp (press);
    EXPECT_FALSE (f.table.isTimerRunning());
    EXPECT_FALSE (dropped);

    // Presses on the scroll bar strip or with dragging off start nothing.
    f.table.mouseDown (MouseEventMaker::at (*viewport, { 295.0f, 90.0f }, MouseEventMaker::leftButton()));
    EXPECT_FALSE (f.table.isTimerRunning());
    // A delay of zero turns row dragging off, so even a press in the middle of a row starts
    // nothing.
    f.table.rowDragDelay = 0;
    f.table.mouseDown (MouseEventMaker::at (*viewport, { 50.0f, 90.0f }, MouseEventMaker::leftButton()));
    EXPECT_FALSE (f.table.isTimerRunning());
}

TEST (ZanTableListWindow, RowHeldForTheDelayIsDraggedAndItsDropReported)
{
    // Without a display the test is skipped instead of failing.
    CORVALA_REQUIRE_OR_SKIP (WidgetTest::hasDisplay(), "dragging needs a real mouse on a window");

    WidgetTest::TestWindow window (300, 200);
    TableFixture f;
    window.addAndMakeVisible (f.table);
    f.table.rowDragDelay = 500;
    std::vector<std::pair<int, int>> drops;
    f.table.onRowDropped = [&] (int from, int to) { drops.emplace_back (from, to); };

    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto type = juce::MouseInputSource::InputSourceType::mouse;
    // Events go through the window's peer, so the framework's real mouse source drives the press,
    // the moves, the release and the drag-and-drop.
    const auto send = [&] (juce::Point<float> position, juce::ModifierKeys mods)
    {
        peer->handleMouseEvent (type, position, mods, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };

    // The drag begins once the row has been held for the delay, and not before, on the clock the table measures
    // the hold with (a busy machine only makes it later).
    const auto pressed = juce::Time::getMillisecondCounter();
    send ({ 50.0f, 90.0f }, MouseEventMaker::leftButton());
    ASSERT_TRUE (WidgetTest::pumpUntil ([&] { return f.table.isDraggingRow(); }));
    // The elapsed time uses getMillisecondCounter, the clock the comment above says the table
    // measures the hold on.
    EXPECT_GE (juce::Time::getMillisecondCounter() - pressed, (juce::uint32) f.table.rowDragDelay);
    // The drag description names the pressed row: "Row_" followed by the row number.
    EXPECT_EQ (f.table.getCurrentDragDescription().toString(), "Row_4");

    // The pointer moves up in two steps with the button held; the event with no modifiers is the
    // release.
    send ({ 52.0f, 60.0f }, MouseEventMaker::leftButton());
    send ({ 52.0f, 30.0f }, MouseEventMaker::leftButton());
    send ({ 52.0f, 30.0f }, juce::ModifierKeys());
    EXPECT_TRUE (WidgetTest::pumpUntil ([&] { return ! drops.empty(); }));

    // The drop at y 30 lands on row 1, so moving row 4 is reported as (4, 1).
    EXPECT_EQ (drops, (std::vector<std::pair<int, int>> { { 4, 1 } }));
    EXPECT_FALSE (f.table.isDraggingRow());

    // The drag picture fades out on the desktop; let it go before the window does.
    EXPECT_TRUE (WidgetTest::pumpUntil ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); }));
}

TEST (ZanTableListWindow, OwnerMayDeleteTheTableWhenARowIsDropped)
{
    if (! WidgetTest::hasDisplay())
        GTEST_SKIP() << "dragging needs a real mouse on a window";

    WidgetTest::TestWindow window (300, 200);
    auto f = std::make_unique<TableFixture>();
    window.addAndMakeVisible (f->table);
    f->table.rowDragDelay = 500;
    std::vector<std::pair<int, int>> drops;
    // The callback destroys the whole fixture, and the table with it, while the table is still
    // running its drop code.
    f->table.onRowDropped = [&] (int from, int to)
    {
        drops.emplace_back (from, to);
        f.reset();
    };

    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto type = juce::MouseInputSource::InputSourceType::mouse;
    const auto send = [&] (juce::Point<float> position, juce::ModifierKeys mods)
    {
        peer->handleMouseEvent (type, position, mods, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };

    send ({ 50.0f, 90.0f }, MouseEventMaker::leftButton());
    ASSERT_TRUE (WidgetTest::pumpUntil ([&] { return f->table.isDraggingRow(); }));

    send ({ 52.0f, 60.0f }, MouseEventMaker::leftButton());
    send ({ 52.0f, 30.0f }, MouseEventMaker::leftButton());
    send ({ 52.0f, 30.0f }, juce::ModifierKeys());
    EXPECT_TRUE (WidgetTest::pumpUntil ([&] { return ! drops.empty(); }));

    EXPECT_EQ (drops, (std::vector<std::pair<int, int>> { { 4, 1 } }));
    // The fixture is gone once the drop is reported, and the test carries on without touching the
    // table again.
    EXPECT_EQ (f, nullptr);
    EXPECT_TRUE (WidgetTest::pumpUntil ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); }));
}
