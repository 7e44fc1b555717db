#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** A box showing one item of a list; every click moves on to the next item, wrapping round, and reports its ID. */
class ZanRollerBox : public juce::Component
{
public:
    /** One entry of the box. */
    struct ItemEntry
    {
        juce::String itemText; ///< the text shown
        int itemId = 0;        ///< the number reported when the entry is reached
        juce::var itemValue;   ///< the value given to addItem; the box keeps it for its owner
    };

    /** Creates an empty box showing the cycle icon and the pointing-hand cursor. */
    ZanRollerBox();
    ~ZanRollerBox() override;

    /** Appends an entry. */
    void addItem (const juce::String& text, int id, juce::var value);

    /** Shows the last entry whose ID is `id` (nothing changes when no entry has it). Never calls onItemChanged. */
    void setSelectedId (int id, juce::NotificationType notification = juce::dontSendNotification);

    /** Position of the entry shown. */
    int getSelectedIndex() const noexcept { return selectedIndex; }

    /** The position a click moves to from `index` in a list of `count` entries: the next one, or 0 after the
        last (and 0 for an empty list, so the position never runs away). */
    static int nextIndex (int index, int count) noexcept;

    /** Paints the outline of the two-arrow cycle icon into a unit square. */
    static juce::Path createRollIcon();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** Largest movement in pixels during a press that still counts as a click. */
    int clickTolerance = 2;

    /** The entries in order. */
    juce::Array<ItemEntry> items;

    /** Called with the new entry's ID after a click (0 when the list is empty). */
    std::function<void (int)> onItemChanged;

    /** Face colour. */
    juce::Colour backgroundColour { 0xff000000 };

    /** Text colour; the icon uses it darkened. */
    juce::Colour textColour { 0xffffffff };

private:
    bool clickPending = false;
    juce::Path rollIcon;
    int selectedIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanRollerBox)
};
