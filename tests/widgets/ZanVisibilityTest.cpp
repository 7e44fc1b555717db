// Whether a component is on the screen, as the editor's per-frame refresh asks it: the framework's own answer for a
// window that is not minimised, whichever part of the chain is hidden or has no window.

#include "ZanVisibility.h"

#include <gtest/gtest.h>

// The suite puts a window on the display, so its name ends in "Window" (such suites take turns on it).
TEST (ZanVisibilityWindow, AgreesWithTheFrameworkWhicheverPartIsHiddenOrOutOfAWindow)
{
    juce::Component top, middle, leaf;
    top.setSize (200, 100);
    middle.setBounds (0, 0, 100, 100);
    leaf.setBounds (0, 0, 50, 50);
    top.addAndMakeVisible (middle);
    middle.addAndMakeVisible (leaf);

    struct Case
    {
        const char* what;
        bool inWindow, topVisible, middleVisible, leafVisible, shown;
    };
    const Case cases[] = {
        { "all visible, in a window", true, true, true, true, true },
        { "the component hidden", true, true, true, false, false },
        { "its parent hidden", true, true, false, true, false },
        { "the topmost hidden", true, false, true, true, false },
        { "all visible again", true, true, true, true, true },
        { "all visible, in no window", false, true, true, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.inWindow && ! top.isOnDesktop())
            top.addToDesktop (0);
        if (! c.inWindow && top.isOnDesktop())
            top.removeFromDesktop();
        top.setVisible (c.topVisible);
        middle.setVisible (c.middleVisible);
        leaf.setVisible (c.leafVisible);

        EXPECT_EQ (ZanVisibility::isShown (leaf), c.shown);
        EXPECT_EQ (ZanVisibility::isShown (leaf), leaf.isShowing()) << "the framework answers otherwise";
    }
    top.removeFromDesktop();
}
