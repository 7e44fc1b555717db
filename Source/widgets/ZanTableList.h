#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "MobileStyleTextEditor.h"

#include <functional>
#include <memory>

/** A table of rows and fixed-width columns with its own look and striped rows. It owns no data: cell texts come
    from and go to callbacks, and every edit, selection, sort, deletion, right click and row move is reported
    through callbacks. Cells are edited in place or, in the mobile style, through the text entry panel; a row can
    be dragged to another place after the mouse has been held on it for a set time. */
class ZanTableList : public juce::Component,
                     public juce::TableListBoxModel,
                     public juce::DragAndDropContainer,
                     public juce::DragAndDropTarget,
                     public juce::Timer
{
public:
    /** Per column: its ID, tooltip and read-only flag. */
    struct colExtraSpecsStruct
    {
        int columnId = 0;
        juce::String toolTip;
        bool readOnly = false;
    };

    /** Per column: its ID and a factory of a cell component (the list box owns what it makes). */
    struct CustomColumnComponentStruct
    {
        int columnId = 0;
        std::function<juce::Component* (int row)> createComponent;
    };

    /** The label of an editable cell. */
    class EditableTextCustomComponent : public juce::Label
    {
    public:
        explicit EditableTextCustomComponent (ZanTableList& owner);

        void mouseUp (const juce::MouseEvent& e) override;
        void textWasEdited() override;
        void editorShown (juce::TextEditor* shownEditor) override;

        ZanTableList& owner;
        int row = 0;
        int columnId = 0;
    };

    ZanTableList();
    ~ZanTableList() override;

    /** Sets the row height (at least 1) and the cell font that goes with it. */
    void setRowHeight (int height);

    /** Turns editing through the text entry panel on or off. */
    void setMobileStyle (bool on);

    /** Appends a fixed-width column; column IDs start at 1 and follow the order of the calls. */
    void addColumn (const juce::String& title, int width, bool sortable, const juce::String& toolTip, bool readOnly);

    /** The cell font height for a row height: 8 for rows lower than 8 pixels, else height - 6. */
    static float fontHeightForRow (int rowHeight) noexcept;

    /** The text of a cell, or an empty text when getCellText holds no function. */
    juce::String cellText (int columnId, int row) const;

    /** The fill of a row's background for the list's background colour. */
    juce::Colour rowBackgroundColour (int row, bool isRowSelected) const;

    /** The text colour of a cell for the list's background colour. */
    juce::Colour cellTextColour (bool isRowSelected) const;

    /** The row at a position in the viewport (-1 beyond the last row or right of the list). */
    int rowAtViewportPosition (juce::Point<int> position) const;

    /** The text entry panel of the mobile style, or nullptr. */
    MobileStyleTextEditor* getMobileTextEditor() const noexcept { return mobileTextEditor.get(); }

    /** Opens the text entry panel for a cell, as a double click in the mobile style does. */
    void showMobileEditor (int columnId, int row, const juce::String& initialText);

    /** The row under the mouse at the last press (-1 for none). */
    int getDraggedRow() const noexcept { return draggedRow; }

    /** True while a row is being dragged. */
    bool isDraggingRow() const noexcept { return rowDragActive; }

    /** The list box's viewport. */
    juce::Viewport* getViewport() const noexcept { return viewport; }

    /** The cell font. */
    const juce::Font& getFont() const noexcept { return font; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override;
    void colourChanged() override;

    int getNumRows() override;
    void selectedRowsChanged (int lastRowSelected) override;
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;
    void paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                              juce::Component* existingComponentToUpdate) override;
    void cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent& e) override;
    void timerCallback() override;
    bool isInterestedInDragSource (const SourceDetails& dragSourceDetails) override;
    void itemDropped (const SourceDetails& dragSourceDetails) override;
    void deleteKeyPressed (int lastRowSelected) override;

    /** The text entry panel of the mobile style (null unless that style is on). */
    std::unique_ptr<MobileStyleTextEditor> mobileTextEditor;

    /** Called after a custom column's component is found or made for a cell. */
    std::function<void (juce::Component*, int columnId, int row, bool isRowSelected)> onUpdateCustomComponent;
    /** Text of a cell. */
    std::function<juce::String (int columnId, int row)> getCellText;
    /** Receives a cell's edited text. */
    std::function<void (int columnId, int row, juce::String)> setCellText;
    /** The selection changed. */
    std::function<void (int lastRowSelected)> onSelectedRowsChanged;
    /** A cell of column 1 was double-clicked. */
    std::function<void (int row)> onRowDoubleClicked;
    /** A right click or control click, with the selected row or -1. */
    std::function<void (int row)> onRightClick;
    /** The delete key was pressed. */
    std::function<void (int lastRowSelected)> onDeleteKey;
    /** The sort column or direction changed. */
    std::function<void (int columnId, bool isForwards)> onSortOrderChanged;
    /** A dragged row was released over another row (-1 outside the rows). */
    std::function<void (int fromRow, int toRow)> onRowDropped;

    /** The table. */
    juce::TableListBox tableListBox;

    /** Number of rows, set by the owner (followed by the list box's updateContent). */
    int numRows = 0;

    /** Rows can be selected. */
    bool allowSelection = true;

    /** Cells are edited through the text entry panel. */
    bool mobileStyle = false;

    /** Editable cells let clicks pass through to the table. */
    bool readOnly = false;

    /** Milliseconds a press must last before a row drag starts; 0 turns row dragging off. */
    int rowDragDelay = 0;

    /** Per column: ID, tooltip, read-only flag. */
    juce::Array<colExtraSpecsStruct> colExtraSpecs;

    /** Per column: ID and a factory of a cell component. */
    juce::Array<CustomColumnComponentStruct> customColumnComponents;

private:
    const colExtraSpecsStruct* findColumnSpecs (int columnId) const;
    const CustomColumnComponentStruct* findCustomColumn (int columnId) const;
    juce::Colour backgroundColour() const;
    void updatePanelColour();

    juce::Font font { 14.0f };
    int columnCounter = 0;
    juce::LookAndFeel_V4 lookAndFeel;
    juce::Viewport* viewport = nullptr;
    int draggedRow = -1;
    juce::Point<int> dragImageOffset;
    bool rowDragActive = false;
    juce::uint32 pressTime = 0; // millisecond counter at the press that may become a row drag

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanTableList)
};
