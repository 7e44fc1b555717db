#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include "ZanClick.h"

/** The kit's drop-down list: a flat box with the selected item's text and a chevron that opens an animated,
    drag-scrolled list below (or above) itself. In menu mode the box draws nothing and the list acts as a pop-up
    menu without a check mark. */
class ZanCustomComboBox : public juce::Component,
                          public juce::KeyListener,
                          public juce::FocusChangeListener
{
public:
    /** One row of the list: a label, or a line when its text is "-". A row spans the list's whole width, the check
        mark's column included; its text starts right of that column. */
    class ClickableLabel : public juce::Label
    {
    public:
        /** Makes an item showing `text` with the given ID. */
        ClickableLabel (const juce::String& text, int id);
        ~ClickableLabel() override;

        /** Highlights the row. */
        void mouseEnter (const juce::MouseEvent& e) override;
        /** Removes the highlight. */
        void mouseExit (const juce::MouseEvent& e) override;
        /** Reports a click (not after a drag) through `onItemClicked`. */
        void mouseUp (const juce::MouseEvent& e) override;
        /** Draws the label, or the separator line. */
        void paint (juce::Graphics& g) override;

        /** Item ID. */
        int itemId = 0;
        /** Marks the selected item. */
        bool selected = false;
        /** Drawn as a line and never picked. */
        bool isSeparator = false;
        /** Called with `itemId` on a click; empty for separators. */
        std::function<void (int)> onItemClicked;
    };

    /** Holds the rows while the list is open and draws the check mark beside the selected one. */
    class ListContainerComponent : public juce::Component
    {
    public:
        ListContainerComponent();
        /** Fills the list background. */
        void paint (juce::Graphics& g) override;
        /** Draws the check mark over the rows, in their left column. */
        void paintOverChildren (juce::Graphics& g) override;

        /** Y position of the check mark; none when below 1. */
        int tickY = 0;
        /** A ticked box, 30 units wide, spanning 1..31 in both axes. */
        juce::Path tickShape;
    };

    /** The scrolling window of the list, with an outline and scroll arrows painted over the rows. */
    class ViewportWithOverlay : public juce::Viewport
    {
    public:
        /** Draws the outline and, unless the list is moving, the arrows that show more rows above or below. */
        void paintOverChildren (juce::Graphics& g) override;
    };

    /** Makes a closed box. */
    ZanCustomComboBox (int animationTime, bool drawArrow, bool menuMode, bool noDragConflict);
    ~ZanCustomComboBox() override;

    /** Appends an item; "-" makes a separator. A colour of 0x00000000 means the box's text colour. */
    void addItem (const juce::String& text, int id, juce::Colour colour);
    /** Closes the list, deletes every item and empties the shown text; the selected ID stays. */
    void clear();
    /** Selects the items with this ID and shows their text; never calls `onSelectionChanged`. */
    void setSelectedId (int id, juce::NotificationType notification = juce::dontSendNotification);
    /** Text of the item at `index`; empty outside the item range. */
    juce::String getItemText (int index) const;
    /** The box's typeface; also given to every item until the list next opens. */
    void setFont (const juce::Font& font);
    /** Opens the list with its animation. */
    void Show();
    /** Closes the list with its animation (only while the box is showing). */
    void Hide();

    /** Opens the list on a click on the box (see ZanClick: a press dragged off the box never opens it), closes it on
        clicks elsewhere while it is open. */
    void mouseUp (const juce::MouseEvent& e) override;
    /** Draws the box (nothing in menu mode). */
    void paint (juce::Graphics& g) override;
    /** Copies the box's colours to the list. */
    void colourChanged() override;
    /** Escape closes an open list. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;
    /** Closes an open list when the focus moves elsewhere. */
    void globalFocusChanged (juce::Component* focusedComponent) override;

    /** The ID of the selected item; 0 and below mean none. */
    int getSelectedId() const noexcept { return selectedId; }
    /** Number of items, separators included. */
    int getNumItems() const noexcept { return items.size(); }
    /** The text drawn in the box. */
    const juce::String& getShownText() const noexcept { return shownText; }

    /** With `noDragConflict`, the largest press-to-release movement in pixels that still opens the list; a smaller
        one than the click rule's wobble tightens that rule, a larger one cannot loosen it. */
    int dragTolerance = ZanClick::wobblePixels;
    /** Called after the user picks an item. */
    std::function<void()> onSelectionChanged;
    /** The list has finished opening and has not been closed since. */
    bool listOpen = false;
    /** The list was last opened above the box. */
    bool openAbove = false;
    /** Never open above the box. */
    bool forceOpenBelow = false;
    /** A release after a movement beyond `dragTolerance` does not open the list. */
    bool noDragConflict = false;
    /** Holds the rows while the list is open. */
    ListContainerComponent listContainer;
    /** Scrolls `listContainer`. */
    ViewportWithOverlay listViewport;
    /** ID of the selected item. */
    int selectedId = 0;
    /** The items in order. */
    juce::OwnedArray<ClickableLabel> items;
    /** Typeface of the box's text. */
    juce::Font boxFont;
    /** Open and close animation time, milliseconds. */
    int animationTime = 0;
    /** Draw the chevron. */
    bool drawArrow = true;
    /** Invisible box, no check mark. */
    bool menuMode = false;
    /** Row height; 0 or less means the box's height. */
    int itemHeight = 0;
    /** List width; 0 or less means the box's width. */
    int itemWidth = 0;
    /** The text drawn in the box. */
    juce::String shownText;

    /** The height the list opens to for `space` pixels of room: whole rows of `rowHeight` (all of them when they
        fit), or the room itself when not even one row fits. */
    static int shownListHeight (int rowCount, int rowHeight, int space);

private:
    /** Lies under the list where it will stand once opened, from the moment it starts opening until it has closed:
        while the list grows or shrinks, a click in that area goes to the list and never to a control beneath. */
    class ListShield : public juce::Component
    {
    public:
        explicit ListShield (ZanCustomComboBox& ownerBox) : owner (ownerBox) {}
        /** While the list opens, a click picks the row that stands there once it is open. */
        void mouseUp (const juce::MouseEvent& e) override;

    private:
        ZanCustomComboBox& owner;
    };

    void itemClicked (int id);
    void selectItems (int id);
    void stopListeningToParent();
    bool isPartOfList (const juce::Component* c) const;

    // The parent whose mouse events the box receives while its list is open, so the box can always leave it.
    juce::Component::SafePointer<juce::Component> listenedParent;
    // Each Show or Hide supersedes the completions of the ones before it.
    int animationGeneration = 0;
    // The list is opening or open (not closing or closed).
    bool opening = false;
    // Where the list view stands once the list is open: the first whole row shown.
    int openViewY = 0;
    ListShield shield { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanCustomComboBox)
};
