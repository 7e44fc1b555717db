/*
 * Tests of ZanSlideMenu, a panel that slides in over its parent, lists entries and reports the
 * chosen id through onItemSelected only after it has slid out again. MenuFixture puts a 400x300
 * menu on a parent with three entries, Open (7), a separator and Close (9), and a short animation;
 * openFully waits until the panel's bounds equal its shown bounds. The pending result is -1 while
 * the menu is open with nothing chosen, the chosen id once an entry is released, and -2 when the
 * menu closes without a choice. The closing tests need a display and are skipped without one.
 */
#include "ZanSlideMenu.h"
#include "MouseEventMaker.h"
#include "WidgetTestHelpers.h"
#include "support/RequireOrSkip.h"

#include <gtest/gtest.h>

namespace
{
// A short slide keeps the waits in these tests brief.
constexpr int kFastAnimation = 20;

/** A menu on a parent, as the builder places it, with its reports collected. */
struct MenuFixture
{
    MenuFixture()
    {
        parent.setSize (400, 300);
        parent.addAndMakeVisible (menu);
        menu.setMenuSize (200, 300); // as the builder does after adding it, which closes it again
        menu.animationTime = kFastAnimation;
        menu.menuColour = juce::Colour (0xff304050);
        menu.addMenuItem ("Open", 7, "Ctrl+O");
        menu.addMenuItem ("--Edit", 0, {});
        menu.addMenuItem ("Close", 9, {});
        menu.onItemSelected = [this] (int id) { reports.push_back (id); };
    }

    void openFully()
    {
        menu.showMenu();
        WidgetTest::pumpUntil ([this] { return menu.getMenuPanel().getBounds() == menu.getShownBounds(); });
    }

    void releaseOn (juce::Label& entry)
    {
        const auto centre = entry.getLocalBounds().getCentre().toFloat();
        menu.mouseUp (MouseEventMaker::at (entry, centre));
    }

    bool waitUntilClosed() { return WidgetTest::pumpUntil ([this] { return ! menu.isVisible(); }); }

    juce::Component parent;
    ZanSlideMenu menu { 400, 300, "Menu", false };
    std::vector<int> reports;
};
} // namespace

TEST (ZanSlideMenu, SpacingIsAPercentageOfTheItemHeightUpToHalf)
{
    struct Case { int height, percent, spacing; };
    // Spacing is height * percent / 100, capped at half the height and never below 0: 40 at 80%
    // would be 32 but is capped at 20, and 30 at 10% gives 3.
    for (auto c : { Case { 40, 80, 20 }, Case { 40, 50, 20 }, Case { 40, 25, 10 }, Case { 30, 10, 3 },
                    Case { 40, -5, 0 }, Case { 0, 30, 0 } })
        EXPECT_EQ (ZanSlideMenu::spacingForHeight (c.height, c.percent), c.spacing) << c.height << " " << c.percent;

    ZanSlideMenu menu (300, 200, "T", false);
    menu.setItemHeight (40, 80);
    EXPECT_EQ (menu.getItemHeight(), 40);
    EXPECT_EQ (menu.getItemSpacing(), 20);
    // Setting the item height sets the title height of the panel to the same value.
    EXPECT_EQ (menu.getMenuPanel().titleHeight, 40);
}

TEST (ZanSlideMenu, EntryTextsStartingWithMinusMakeSeparators)
{
    struct Case { const char* text; bool separator; const char* shown; };
    // All leading minus signs are stripped ("---" leaves ""), later ones are kept ("-a-b" shows
    // "a-b"), and a leading space means no separator.
    for (auto c : { Case { "--Word", true, "Word" }, Case { "-", true, "" }, Case { "---", true, "" },
                    Case { "-a-b", true, "a-b" }, Case { "Item", false, "Item" }, Case { "a-", false, "a-" },
                    Case { " -x", false, " -x" } })
    {
        ZanSlideMenu menu (200, 200, "T", false);
        menu.addMenuItem (c.text, 12, "S");
        ASSERT_EQ (menu.getItems().size(), 1);
        auto* entry = menu.getItems()[0];
        EXPECT_EQ (dynamic_cast<ZanSlideMenu::MenuSeparator*> (entry) != nullptr, c.separator) << c.text;
        EXPECT_EQ (entry->getText(), juce::String (c.shown)) << c.text;
        // A separator's component ID is "-2" whatever id it was given; other entries carry their
        // id as text.
        EXPECT_EQ (entry->getComponentID(), c.separator ? "-2" : "12") << c.text;
        EXPECT_EQ (entry->getParentComponent(), &menu.getMenuPanel());

        if (auto* label = dynamic_cast<ZanSlideMenu::MenuLabel*> (entry))
        {
            EXPECT_EQ (label->shortcut, "S");
        }
    }
}

TEST (ZanSlideMenu, SeparatorLineRunsAlongTheBottomWithTextAndThroughTheMiddleWithout)
{
    ZanSlideMenu menu (200, 300, "T", false);
    menu.menuColour = juce::Colour (0xff000000);
    menu.addMenuItem ("--Word", 0, {});
    menu.addMenuItem ("-", 0, {});

    auto* withText = dynamic_cast<ZanSlideMenu::MenuSeparator*> (menu.getItems()[0]);
    auto* bare = dynamic_cast<ZanSlideMenu::MenuSeparator*> (menu.getItems()[1]);
    ASSERT_NE (withText, nullptr);
    ASSERT_NE (bare, nullptr);
    // The line colour is the menu colour contrasted by 0.25.
    EXPECT_EQ (withText->lineColour, juce::Colour (0xff000000).contrasting (0.25f));

    const auto lineColour = withText->lineColour;
    const auto textImage = WidgetTest::paint (*withText);
    const auto bareImage = WidgetTest::paint (*bare);
    const int h = withText->getHeight();
    ASSERT_EQ (h, 30);

    // With text, the line runs along the bottom row and not through the middle.
    EXPECT_EQ (textImage.getPixelAt (2, h - 1), lineColour);
    EXPECT_NE (textImage.getPixelAt (2, h / 2), lineColour);
    // Without text, the line runs through the middle and not along the bottom.
    EXPECT_EQ (bareImage.getPixelAt (2, h / 2), lineColour);
    EXPECT_NE (bareImage.getPixelAt (2, h - 1), lineColour);
}

TEST (ZanSlideMenu, OpeningSlidesThePanelInAndLaysEntriesBelowTheTitle)
{
    MenuFixture f;
    EXPECT_FALSE (f.menu.isVisible());
    // Before opening, the menu is hidden and the panel rests at its hidden bounds.
    EXPECT_EQ (f.menu.getMenuPanel().getBounds(), f.menu.getHiddenBounds());

    f.openFully();
    EXPECT_TRUE (f.menu.isVisible());
    EXPECT_EQ (f.menu.getPendingResult(), -1);
    EXPECT_EQ (f.menu.getMenuPanel().getBounds(), juce::Rectangle<int> (0, 0, 200, 300));
    EXPECT_EQ (f.menu.getItems()[0]->getBounds(), juce::Rectangle<int> (0, 35, 200, 30));
    // Entries are 30 high and begin 35 px down, below the title, stacked without a gap: 35, 65 and
    // 95.
    EXPECT_EQ (f.menu.getItems()[2]->getBounds(), juce::Rectangle<int> (0, 95, 200, 30));
}

TEST (ZanSlideMenuWindow, ReleaseOnAnEntryReportsItsIdAfterTheSlide)
{
    CORVALA_REQUIRE_OR_SKIP (WidgetTest::hasDisplay(), "the closing slide draws through the display");

    MenuFixture f;
    f.openFully();
    f.releaseOn (*f.menu.getItems()[2]);
    // The release sets the pending result at once, while the report waits.
    EXPECT_EQ (f.menu.getPendingResult(), 9);
    EXPECT_TRUE (f.reports.empty()) << "reported only once the panel has slid out";

    ASSERT_TRUE (f.waitUntilClosed());
    EXPECT_EQ (f.reports, (std::vector<int> { 9 }));
    EXPECT_EQ (f.menu.getMenuPanel().getBounds(), f.menu.getHiddenBounds());
}

TEST (ZanSlideMenuWindow, AClickWhileTheMenuSlidesOutKeepsTheChoice)
{
    CORVALA_REQUIRE_OR_SKIP (WidgetTest::hasDisplay(), "the closing slide draws through the display");

    MenuFixture f;
    f.openFully();
    f.releaseOn (*f.menu.getItems()[0]);
    // x 350 lies outside the 200 px panel; once a choice is made, neither this press nor a release
    // on another entry changes it.
    f.menu.mouseUp (MouseEventMaker::at (f.menu, { 350.0f, 150.0f }));
    f.releaseOn (*f.menu.getItems()[2]);
    EXPECT_EQ (f.menu.getPendingResult(), 7);

    ASSERT_TRUE (f.waitUntilClosed());
    EXPECT_EQ (f.reports, (std::vector<int> { 7 }));
}

TEST (ZanSlideMenuWindow, SeparatorOutsideClickAndEscapeCloseWithoutReport)
{
    CORVALA_REQUIRE_OR_SKIP (WidgetTest::hasDisplay(), "the closing slide draws through the display");

    // The menu is closed three ways: a release on the separator, a press outside the panel, and
    // Escape.
    for (int way = 0; way < 3; ++way)
    {
        MenuFixture f;
        f.openFully();

        if (way == 0)
            f.releaseOn (*f.menu.getItems()[1]);
        else if (way == 1)
            f.menu.mouseUp (MouseEventMaker::at (f.menu, { 350.0f, 150.0f }));
        else
            EXPECT_TRUE (f.menu.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), &f.menu));

        EXPECT_EQ (f.menu.getPendingResult(), -2) << way;
        ASSERT_TRUE (f.waitUntilClosed()) << way;
        EXPECT_TRUE (f.reports.empty()) << way;
    }
}

TEST (ZanSlideMenu, EscapeWithAModifierAndOtherKeysKeepTheMenuOpen)
{
    MenuFixture f;
    f.openFully();
    // Shift+Escape and an ordinary key are both taken by the menu, yet neither closes it.
    EXPECT_TRUE (f.menu.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), &f.menu));
    EXPECT_TRUE (f.menu.keyPressed (juce::KeyPress ('a'), &f.menu));
    EXPECT_EQ (f.menu.getPendingResult(), -1);
    // Three animation lengths give any closing slide time to finish.
    WidgetTest::pump (3 * kFastAnimation);
    EXPECT_TRUE (f.menu.isVisible());
}

TEST (ZanSlideMenu, HoverHighlightsTheEntryUnderThePointer)
{
    MenuFixture f;
    f.openFully();
    auto& panel = f.menu.getMenuPanel();
    const auto over = f.menu.getItems()[2]->getBounds().getCentre().toFloat();
    f.menu.mouseMove (MouseEventMaker::at (panel, over));

    // The entry under the pointer is filled with the menu colour brightened by 0.4; the others
    // stay transparent.
    EXPECT_EQ (f.menu.getItems()[2]->findColour (juce::Label::backgroundColourId), f.menu.menuColour.brighter (0.4f));
    EXPECT_EQ (f.menu.getItems()[0]->findColour (juce::Label::backgroundColourId), juce::Colour (0x00ffffff));
}

TEST (ZanSlideMenu, CoverDarkensOrBlursWhatLiesUnderTheMenu)
{
    struct RedGround : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::red); }
    };

    const auto coverPixel = [] (bool blur)
    {
        RedGround ground;
        ground.setSize (400, 300);
        ZanSlideMenu menu (400, 300, "T", blur);
        ground.addAndMakeVisible (menu);
        menu.setMenuSize (200, 300);
        menu.animationTime = kFastAnimation;
        menu.showMenu();
        WidgetTest::pumpUntil ([&] { return menu.getMenuPanel().getBounds() == menu.getShownBounds(); });
        // The point (300, 150) lies outside the 200 px panel, where only the cover is seen over
        // the red ground.
        return WidgetTest::paint (ground).getPixelAt (300, 150);
    };

    const auto veiled = coverPixel (false);
    // Without blur, the red ground is seen through a black veil of alpha 0xa0, give or take 1.
    EXPECT_NEAR (veiled.getRed(), juce::Colours::red.overlaidWith (juce::Colour (0xa0000000)).getRed(), 1);

    // The blurred picture keeps the colour of what lies under it, behind a lighter veil.
    const auto blurred = coverPixel (true);
    EXPECT_GT (blurred.getRed(), veiled.getRed());
    // With blur, red remains while green and blue stay near zero, so the colour under it still
    // shows through.
    EXPECT_LT (blurred.getGreen(), 10);
    EXPECT_LT (blurred.getBlue(), 10);
}
