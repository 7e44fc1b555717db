/*
 * Wraps a TableListBox that uses this object as its model: cell text comes from getCellText, and
 * editable cells get labels that write edits back through setCellText. Column 1 and read-only
 * columns get no component, so their text is painted directly. Row dragging rides on a mouse
 * listener over the whole table: a press records the row and time and starts a timer, the timer
 * starts a drag with a snapshot of the row once the press has been held for rowDragDelay, and the
 * release reports onRowDropped with the source and target rows. In mobile style a double click
 * opens an overlay editor instead of editing in place.
 */
#include "ZanTableList.h"
#include "ZanClick.h"
#include "ZanColourContrast.h"

namespace
{
const juce::Colour kThumbColour (0xffa0a0a0);
const juce::Colour kOutlineColour (0xff202020);
constexpr int kOutlineThickness = 2;
constexpr int kScrollBarThickness = 10;
constexpr int kHorizontalScrollStep = 20;
constexpr float kSmallestFont = 8.0f;
constexpr int kSmallRowHeight = 8; // rows lower than this keep the smallest readable font
constexpr int kFontMargin = 6;
constexpr float kSelectedContrast = 0.85f;
constexpr float kEvenRowBrighten = 0.15f;
constexpr float kHighlightContrast = 0.8f;
constexpr float kPanelDarken = 0.75f;
constexpr juce::uint8 kPanelAlpha = 0xf2;
constexpr int kCellTextInset = 2;
constexpr int kScrollBarZone = 10;
constexpr int kAutoScrollZone = 10;
constexpr int kAutoScrollSpeed = 10;
constexpr int kPromptFieldExtra = 20;

bool isPopupClick (const juce::ModifierKeys& mods) noexcept
{
    // A right button or Ctrl both count as a popup request.
    return mods.isRightButtonDown() || mods.isCtrlDown();
}
} // namespace

//==============================================================================
ZanTableList::EditableTextCustomComponent::EditableTextCustomComponent (ZanTableList& ownerToUse)
    : owner (ownerToUse)
{
    // On the desktop a double click edits in place; in mobile style the overlay editor takes that
    // role.
    setEditable (false, ! owner.mobileStyle, false);
    // The font is set only here, from the row height at creation; refreshComponentForCell does not
    // change it.
    setFont (juce::Font ((float) (owner.tableListBox.getRowHeight() - kFontMargin)));
}

void ZanTableList::EditableTextCustomComponent::mouseUp (const juce::MouseEvent& e)
{
    // A press that scrolled the table, or that was held until it picked its row up, is no click on the cell.
    if (ZanClick::pointerMoved (e) || owner.isDraggingRow())
        return;

    // In mobile style a double click opens the overlay editor; otherwise a click selects according
    // to the modifier keys.
    if (owner.mobileStyle && e.getNumberOfClicks() >= 2)
        owner.showMobileEditor (columnId, row, getText());
    else if (owner.allowSelection)
        owner.tableListBox.selectRowsBasedOnModifierKeys (row, e.mods, false);
}

void ZanTableList::EditableTextCustomComponent::textWasEdited()
{
    if (owner.setCellText)
        owner.setCellText (columnId, row, getText());
}

void ZanTableList::EditableTextCustomComponent::editorShown (juce::TextEditor* shownEditor)
{
    // The editor follows the table background with black or white text, and its selection inverts
    // those colours.
    const auto bg = owner.backgroundColour();
    const auto contrast = ZanColourContrast::blackOrWhiteFor (bg);
    shownEditor->setColour (juce::TextEditor::textColourId, contrast);
    shownEditor->applyColourToAllText (contrast);
    shownEditor->setColour (juce::TextEditor::highlightedTextColourId, bg);
    shownEditor->setColour (juce::TextEditor::highlightColourId, bg.contrasting (kHighlightContrast));
    shownEditor->setColour (juce::TextEditor::backgroundColourId, bg);
}

//==============================================================================
ZanTableList::ZanTableList()
{
    tableListBox.setModel (this);
    addAndMakeVisible (tableListBox);
    // Presses anywhere in the table (rows, cells, header, scroll bar) arrive here for row dragging.
    tableListBox.addMouseListener (this, true);

    // The table draws its scroll bar with this object's look and feel.
    lookAndFeel.setColour (juce::ScrollBar::thumbColourId, kThumbColour);
    tableListBox.setLookAndFeel (&lookAndFeel);
    tableListBox.setColour (juce::ListBox::backgroundColourId, juce::Colours::black);
    tableListBox.setColour (juce::ListBox::outlineColourId, kOutlineColour);
    tableListBox.setOutlineThickness (kOutlineThickness);

    tableListBox.getHeader().setPopupMenuActive (false);

    viewport = tableListBox.getViewport();
    // A vertical bar is shown and horizontal scrolling is not allowed.
    viewport->setScrollBarsShown (true, false, true, false);
    viewport->setScrollBarThickness (kScrollBarThickness);
    // Dragging scrolls the table; a row drag turns this off until the release.
    viewport->setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);

    // Default callbacks: row 3 of column 2 shows "3x2", and edits are dropped.
    getCellText = [] (int columnId, int row) { return juce::String (row) + "x" + juce::String (columnId); };
    setCellText = [] (int, int, juce::String) {};
}

ZanTableList::~ZanTableList()
{
    // Stopping the timer first keeps a pending hold from starting a drag during teardown.
    stopTimer();
    tableListBox.removeMouseListener (this);
    tableListBox.setModel (nullptr);
    tableListBox.setLookAndFeel (nullptr);
    customColumnComponents.clear();
    colExtraSpecs.clear();
    mobileTextEditor.reset();
}

float ZanTableList::fontHeightForRow (int rowHeight) noexcept
{
    // Rows lower than 8 pixels keep a readable font of 8; from 8 pixels on the font is the row less its margins.
    return rowHeight < kSmallRowHeight ? kSmallestFont : (float) (rowHeight - kFontMargin);
}

void ZanTableList::setRowHeight (int height)
{
    const int rowHeight = juce::jmax (1, height);
    tableListBox.setRowHeight (rowHeight);
    // The vertical scroll step is one row; the horizontal step is 20 pixels.
    viewport->setSingleStepSizes (kHorizontalScrollStep, rowHeight);
    tableListBox.updateContent();
    // The font uses the height as passed, before clamping: 4 gives 8, 30 gives 24.
    font = juce::Font (fontHeightForRow (height));
}

void ZanTableList::setMobileStyle (bool on)
{
    mobileStyle = on;

    if (on)
    {
        // A fresh editor is made each time mobile style is turned on; it stays hidden until
        // showMobileEditor.
        mobileTextEditor = std::make_unique<MobileStyleTextEditor> (0, juce::String());
        addChildComponent (*mobileTextEditor);
        updatePanelColour();
        // resized places the new editor over the table.
        resized();
    }
    else
    {
        mobileTextEditor.reset();
    }
}

void ZanTableList::addColumn (const juce::String& title, int width, bool sortable, const juce::String& toolTip, bool columnReadOnly)
{
    // IDs start at 1 in order of adding, so the first column is ID 1, which names rows in the
    // mobile prompt and takes row double clicks.
    const int columnId = ++columnCounter;
    int columnFlags = juce::TableHeaderComponent::visible;
    if (sortable)
        columnFlags |= juce::TableHeaderComponent::sortable;

    // The header takes no column without width.
    const int columnWidth = juce::jmax (1, width);
    // Equal minimum and maximum widths fix the column's width.
    tableListBox.getHeader().addColumn (title, columnId, columnWidth, columnWidth, columnWidth, columnFlags);
    colExtraSpecs.add ({ columnId, toolTip, columnReadOnly });
}

const ZanTableList::colExtraSpecsStruct* ZanTableList::findColumnSpecs (int columnId) const
{
    for (auto& specs : colExtraSpecs)
        if (specs.columnId == columnId)
            return &specs;

    return nullptr;
}

const ZanTableList::CustomColumnComponentStruct* ZanTableList::findCustomColumn (int columnId) const
{
    for (auto& custom : customColumnComponents)
        if (custom.columnId == columnId)
            return &custom;

    return nullptr;
}

juce::Colour ZanTableList::backgroundColour() const
{
    return tableListBox.findColour (juce::ListBox::backgroundColourId);
}

juce::String ZanTableList::cellText (int columnId, int row) const
{
    return getCellText ? getCellText (columnId, row) : juce::String();
}

juce::Colour ZanTableList::rowBackgroundColour (int row, bool isRowSelected) const
{
    const auto bg = backgroundColour();

    // Selection changes the colour only when allowSelection is set.
    if (isRowSelected && allowSelection)
        return bg.contrasting (kSelectedContrast);

    // Even rows (0, 2, 4…) are brightened by 0.15 to stripe the table.
    return row % 2 == 0 ? bg.brighter (kEvenRowBrighten) : bg;
}

juce::Colour ZanTableList::cellTextColour (bool isRowSelected) const
{
    const auto bg = backgroundColour();
    // Selected text takes the background colour to stand out on the contrasting row.
    return isRowSelected && allowSelection ? bg : ZanColourContrast::blackOrWhiteFor (bg);
}

void ZanTableList::updatePanelColour()
{
    if (mobileTextEditor != nullptr)
        mobileTextEditor->setColour (juce::Label::backgroundColourId, backgroundColour().darker (kPanelDarken).withAlpha (kPanelAlpha));
}

//==============================================================================
int ZanTableList::getNumRows()
{
    return numRows;
}

void ZanTableList::paintRowBackground (juce::Graphics& g, int rowNumber, int, int, bool rowIsSelected)
{
    g.fillAll (rowBackgroundColour (rowNumber, rowIsSelected));
}

void ZanTableList::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected)
{
    // Rows past numRows, or a missing getCellText, paint nothing.
    if (! getCellText || rowNumber >= numRows)
        return;

    const auto text = getCellText (columnId, rowNumber);
    if (text.isEmpty())
        return;

    g.setColour (cellTextColour (rowIsSelected));
    g.setFont (font);
    g.drawText (text, kCellTextInset, 0, width - 2 * kCellTextInset, height, juce::Justification::centredLeft, true);
}

juce::Component* ZanTableList::refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                                        juce::Component* existingComponentToUpdate)
{
    const auto* specs = findColumnSpecs (columnId);

    // Column 1 and read-only columns get no component, and any existing one is deleted; paintCell
    // draws their text.
    if (columnId == 1 || (specs != nullptr && specs->readOnly))
    {
        delete existingComponentToUpdate;
        return nullptr;
    }

    // A custom column's component is made once by its factory and then refreshed through
    // onUpdateCustomComponent; a reused component is passed on as it is.
    if (const auto* custom = findCustomColumn (columnId))
    {
        auto* component = existingComponentToUpdate;
        if (component == nullptr && custom->createComponent)
            component = custom->createComponent (rowNumber);

        if (component != nullptr && onUpdateCustomComponent)
            onUpdateCustomComponent (component, columnId, rowNumber, isRowSelected);

        return component;
    }

    // An existing component of another type is replaced by a new label.
    auto* label = dynamic_cast<EditableTextCustomComponent*> (existingComponentToUpdate);
    if (label == nullptr)
    {
        delete existingComponentToUpdate;
        label = new EditableTextCustomComponent (*this);
    }

    label->setColour (juce::Label::textColourId, cellTextColour (isRowSelected));
    label->row = rowNumber;
    label->columnId = columnId;
    label->setText (cellText (columnId, rowNumber), juce::dontSendNotification);
    label->setTooltip (specs != nullptr ? specs->toolTip : juce::String());
    // With the whole table read-only the labels ignore the mouse, so clicks reach the rows
    // underneath.
    label->setInterceptsMouseClicks (! readOnly, ! readOnly);
    return label;
}

void ZanTableList::showMobileEditor (int columnId, int row, const juce::String& initialText)
{
    if (mobileTextEditor == nullptr)
        return;

    auto& header = tableListBox.getHeader();
    // With the default text, row 3 in a column named Gain gives the prompt "3x1 - Gain: ".
    const auto prompt = cellText (1, row) + " - " + header.getColumnName (columnId) + ": ";
    const int fieldWidth = header.getColumnWidth (columnId) + kPromptFieldExtra;

    // The callback captures the cell, so confirming writes to the cell that was opened.
    mobileTextEditor->onTextConfirmed = [this, columnId, row] (juce::String text)
    {
        if (setCellText)
            setCellText (columnId, row, text);
    };
    mobileTextEditor->ShowHide (true, prompt, initialText, fieldWidth, tableListBox.getRowHeight());
}

void ZanTableList::cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent&)
{
    // Only double clicks in the first column are reported.
    if (columnId == 1 && onRowDoubleClicked)
        onRowDoubleClicked (rowNumber);
}

void ZanTableList::selectedRowsChanged (int lastRowSelected)
{
    if (onSelectedRowsChanged)
        onSelectedRowsChanged (lastRowSelected);
}

void ZanTableList::deleteKeyPressed (int lastRowSelected)
{
    if (onDeleteKey)
        onDeleteKey (lastRowSelected);
}

void ZanTableList::sortOrderChanged (int newSortColumnId, bool isForwards)
{
    if (onSortOrderChanged)
        onSortOrderChanged (newSortColumnId, isForwards);
}

//==============================================================================
int ZanTableList::rowAtViewportPosition (juce::Point<int> position) const
{
    const int rowHeight = juce::jmax (1, tableListBox.getRowHeight());
    const int y = position.y + viewport->getViewPositionY();
    // The position is in the viewport and moved by the scroll offset: row height 20, scrolled by
    // 100 and y = 30 gives row 6.
    if (y < 0 || position.x >= tableListBox.getWidth())
        return -1;

    const int row = y / rowHeight;
    return row < numRows ? row : -1;
}

void ZanTableList::mouseDown (const juce::MouseEvent& e)
{
    // A delay of 0 or less turns row dragging off.
    if (rowDragDelay <= 0)
        return;

    const auto position = e.getEventRelativeTo (viewport).getPosition();
    // Presses outside the viewport, such as on the header, or in the 10 pixels beside the right
    // edge where the scroll bar is, start no drag.
    if (! viewport->getLocalBounds().contains (position) || position.x >= viewport->getWidth() - kScrollBarZone)
        return;

    const int rowHeight = juce::jmax (1, tableListBox.getRowHeight());
    // May be -1; the timer then finds no row component and starts nothing.
    draggedRow = rowAtViewportPosition (position);
    const int yInContent = position.y + viewport->getViewPositionY();
    // Keeps the grab point under the pointer: with row height 20 and yInContent 130 the grab lies
    // 10 pixels into row 6, so the offset's y is -10.
    dragImageOffset = -juce::Point<int> (position.x + viewport->getViewPositionX(), yInContent - (yInContent / rowHeight) * rowHeight);
    pressTime = juce::Time::getMillisecondCounter();
    startTimer (juce::jmax (1, rowDragDelay));
}

void ZanTableList::timerCallback()
{
    stopTimer();

    // The framework's timers may come early as well as late (its timer thread counts time that passed before a
    // timer was started), so the hold is measured from the press itself: a press shorter than the delay never
    // becomes a drag, however the timer was served.
    const auto held = (int) (juce::Time::getMillisecondCounter() - pressTime);
    if (held < rowDragDelay)
    {
        // An early timer is restarted for the rest of the hold: delay 500 and 480 held gives 20 ms
        // more.
        startTimer (rowDragDelay - held);
        return;
    }

    // A press that turned into scrolling is no drag.
    if (viewport->isCurrentlyScrollingOnDrag())
        return;

    auto* rowComponent = tableListBox.getComponentForRowNumber (draggedRow);
    if (rowComponent == nullptr)
        return;

    // Moving a row must not scroll the content; mouseUp turns drag scrolling back on.
    viewport->setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never);
    tableListBox.deselectAllRows();

    auto snapshot = rowComponent->createComponentSnapshot (rowComponent->getLocalBounds(), true, 1.0f);
    {
        juce::Graphics g (snapshot);
        // A 1 pixel black or white outline sets the dragged row apart from the background.
        g.setColour (ZanColourContrast::blackOrWhiteFor (backgroundColour()));
        g.drawRect (snapshot.getBounds(), 1);
    }

    rowDragActive = true;
    startDragging ("Row_" + juce::String (draggedRow), rowComponent, juce::ScaledImage (snapshot), true, &dragImageOffset);
}

void ZanTableList::mouseDrag (const juce::MouseEvent& e)
{
    if (! rowDragActive)
        return;

    const auto position = e.getEventRelativeTo (viewport).getPosition();
    // The table scrolls when the pointer nears its edges during a row drag.
    viewport->autoScroll (position.x, position.y, kAutoScrollZone, kAutoScrollSpeed);
}

void ZanTableList::mouseUp (const juce::MouseEvent& e)
{
    if (isTimerRunning())
        stopTimer();

    // Drag scrolling is restored at every release, whether or not a row drag ran.
    viewport->setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);

    if (rowDragActive)
    {
        rowDragActive = false;
        if (onRowDropped)
        {
            // The owner may delete this table from its callback.
            juce::Component::SafePointer<ZanTableList> self (this);
            // The target row comes from the release point and is -1 when that is no row.
            onRowDropped (draggedRow, rowAtViewportPosition (e.getEventRelativeTo (viewport).getPosition()));
            if (self == nullptr)
                return;
        }
    }

    // Only an unmoved popup release asks for the menu; it gets the last selected row while that is
    // still selected, else -1.
    if (isPopupClick (e.mods) && ! ZanClick::pointerMoved (e) && onRightClick)
    {
        const int last = tableListBox.getLastRowSelected();
        onRightClick (tableListBox.isRowSelected (last) ? last : -1);
    }
}

bool ZanTableList::isInterestedInDragSource (const SourceDetails&)
{
    // Every drag source is accepted; the drop itself is handled in mouseUp.
    return true;
}

void ZanTableList::itemDropped (const SourceDetails&)
{
    // The move is reported through onRowDropped when the mouse is released.
}

void ZanTableList::resized()
{
    tableListBox.setBounds (getLocalBounds());
    if (mobileTextEditor != nullptr)
        mobileTextEditor->setBounds (tableListBox.getBounds());
}

void ZanTableList::colourChanged()
{
    // The panel colour is derived from the table background again.
    updatePanelColour();
}
