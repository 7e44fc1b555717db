#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** A menu panel that slides in from the left edge over a darkened cover, with a title bar, items, shortcut texts
    and separators. A click reports the chosen item's ID once the panel has slid out again. */
class ZanSlideMenu : public juce::Component,
                     public juce::KeyListener,
                     public juce::ChangeListener
{
public:
    /** The sliding panel that holds the entries below its title bar. */
    class MenuPanel : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override;

        int titleHeight = 30;                      ///< height of the title bar (without its 5 pixel margin)
        juce::Colour panelColour { 0x00000000 };   ///< fill colour; the title bar uses it darkened
        juce::String title;                        ///< the text of the title bar
    };

    /** Darkens everything under the menu and catches clicks outside the panel. */
    class BackgroundCover : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override;

        juce::Image blurredSnapshot; ///< a blurred picture of what lies under the menu, when blurring is on
        bool blurOn = false;         ///< draw blurredSnapshot instead of the dark veil
    };

    /** A selectable entry, with an optional shortcut text at its right. */
    class MenuLabel : public juce::Label
    {
    public:
        void paintOverChildren (juce::Graphics& g) override;

        juce::String shortcut; ///< drawn right-aligned over the entry when not empty
    };

    /** A separator line, with an optional text above it. */
    class MenuSeparator : public juce::Label
    {
    public:
        void paintOverChildren (juce::Graphics& g) override;

        juce::Colour lineColour; ///< colour of the line
    };

    /** Creates a closed, invisible menu of the given size; `useBlur` asks for a blurred cover when it opens. */
    ZanSlideMenu (int width, int height, juce::String title, bool useBlur);
    ~ZanSlideMenu() override;

    /** Sets the entry height and the gap between entries as a percentage (0..50) of that height. */
    void setItemHeight (int height, int spacingPercent);

    /** Sets the panel's size; the menu closes (becomes invisible). */
    void setMenuSize (int width, int height);

    /** Appends an entry. A text starting with "-" makes a separator showing the rest of the text. */
    void addMenuItem (const juce::String& text, int id, const juce::String& shortcut);

    /** Opens the menu: shows it with its cover and slides the panel in from the left. */
    void showMenu();

    /** The text of a separator made from an entry text: the text without its leading "-" characters. */
    static juce::String separatorText (const juce::String& entryText);

    /** True when an entry text makes a separator. */
    static bool isSeparatorText (const juce::String& entryText) { return entryText.startsWithChar ('-'); }

    /** The number of pixels between entries for an entry height and a spacing percentage (limited to 0..50). */
    static int spacingForHeight (int height, int spacingPercent);

    /** The result of the menu so far: -1 while open, -2 when closed without a choice, else the chosen ID. */
    int getPendingResult() const noexcept { return pendingResult; }

    /** The entries in order (each a MenuLabel or a MenuSeparator). */
    const juce::OwnedArray<juce::Label>& getItems() const noexcept { return items; }

    /** The sliding panel. */
    MenuPanel& getMenuPanel() noexcept { return menuPanel; }

    /** The bounds of the panel when closed and when open. */
    juce::Rectangle<int> getHiddenBounds() const noexcept { return hiddenBounds; }
    juce::Rectangle<int> getShownBounds() const noexcept { return shownBounds; }

    /** Entry height and gap between entries, in pixels. */
    int getItemHeight() const noexcept { return itemHeight; }
    int getItemSpacing() const noexcept { return itemSpacing; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override;
    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Called with the chosen entry's ID once the panel has slid out. */
    std::function<void (int)> onItemSelected;

    /** Panel colour; separators and hover colours derive from it. */
    juce::Colour menuColour { 0x00000000 };

    /** Slide and fade time in milliseconds. */
    int animationTime = 250;

private:
    void closeMenu();
    void layoutItems();
    void takeBlurredSnapshot();

    MenuPanel menuPanel;
    BackgroundCover backgroundCover;
    juce::OwnedArray<juce::Label> items;
    juce::Rectangle<int> hiddenBounds, shownBounds;
    int itemHeight = 30;
    int menuWidth = 200, menuHeight = 0;
    int itemSpacing = 0;
    bool useBlur = false;
    int pendingResult = -1;
    juce::ComponentAnimator animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanSlideMenu)
};
