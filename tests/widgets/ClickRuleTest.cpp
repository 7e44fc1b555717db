// A press is a click unless the pointer moved, however long it was held; a press dragged off a control and let go
// elsewhere never acts on it. The framework flags a press held longer than 300 ms as dragged even with the pointer
// still, so every control here is given that flag for a slow press, as the framework would deliver it.

#include "CZanLogo.h"
#include "ClickableLabelWithProgressBar.h"
#include "ControlTestHelpers.h"
#include "ImgToggleButton.h"
#include "PluginUI.h"
#include "SingleFrameImgButton.h"
#include "ZanClick.h"
#include "ZanCustomComboBox.h"
#include "ZanDialogWindow.h"
#include "ZanRockerSwitch.h"
#include "ZanSVGButton.h"
#include "ZanSquareButton2.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <optional>

namespace
{
using M = juce::ModifierKeys;

/** A mouse event of one press on `c`, pressed at `down` a given time ago. */
juce::MouseEvent pressEvent (juce::Component& c, juce::Point<float> position, juce::Point<float> down, bool dragFlag,
                             int heldMilliseconds)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, M (M::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down,
                             now - juce::RelativeTime::milliseconds (heldMilliseconds), 1, dragFlag);
}

/** One way of pressing and letting go: where the pointer goes while held (nowhere when empty), where it is let go
    (relative to the press) and how long it is held. */
struct PressAndRelease
{
    enum Kind { still, wobbling, movedOnTheControl, draggedOff };

    const char* what;
    Kind kind;
    std::optional<juce::Point<float>> dragTo;
    juce::Point<float> releaseAt;
    int heldMilliseconds;
};

void play (juce::Component& c, juce::Point<float> pressAt, const PressAndRelease& g)
{
    const bool flagged = g.heldMilliseconds > 300 || g.dragTo.has_value();
    c.mouseDown (pressEvent (c, pressAt, pressAt, false, 0));
    if (g.dragTo)
        c.mouseDrag (pressEvent (c, pressAt + *g.dragTo, pressAt, flagged, g.heldMilliseconds / 2));
    c.mouseUp (pressEvent (c, pressAt + g.releaseAt, pressAt, flagged, g.heldMilliseconds));
}

/** A control of the kit, 60 x 30, with a count of the times it acted. */
struct Control
{
    std::unique_ptr<juce::Component> component;
    std::function<int()> actions;
};

struct ControlKind
{
    const char* name;
    std::function<Control()> make;
    // What a press that moved beyond the wobble and was let go on the control does: a control that takes a moving
    // press for a drag ignores it; the switches and toggles still act, as a hand sliding on them means to.
    bool actsAfterMovingOnIt;
    // The framework's own button handling follows the real pointer while the press moves, which these headless
    // events do not move: for such a control only the gestures that leave the pointer where it was pressed, or take
    // it off the control, are checked here.
    bool followsTheRealPointer = false;
};

template <typename T>
Control countingToggle (std::unique_ptr<T> toggle)
{
    toggle->setVisible (true);
    auto* t = toggle.get();
    auto count = std::make_shared<int> (0);
    t->onClick = [count] { ++*count; };
    return { std::move (toggle), [count] { return *count; } };
}

/** A drop-down box on a page; it has acted once its list is opening or open. The list opens into the box's
    parent, which lives as long as the box's count does. */
Control dropDownBox (bool menuMode)
{
    auto page = std::make_shared<juce::Component>();
    page->setSize (400, 300);
    auto box = std::make_unique<ZanCustomComboBox> (0, true, menuMode, false);
    box->setBounds (0, 0, 60, 30);
    box->addItem ("One", 1, juce::Colour());
    page->addAndMakeVisible (*box);
    auto* list = &box->listViewport;
    return Control { std::move (box),
                     [page, list] { return list->getParentComponent() == page.get() ? 1 : 0; } };
}

const std::vector<ControlKind>& controlKinds()
{
    static const std::vector<ControlKind> kinds {
        { "image button (program arrows, save, cog, help)",
          []
          {
              auto b = std::make_unique<SingleFrameImgButton> (ControlTest::makeImage (10, 10, juce::Colours::orange));
              b->setSize (60, 30);
              auto count = std::make_shared<int> (0);
              b->onClick = [count] { ++*count; };
              return Control { std::move (b), [count] { return *count; } };
          },
          false },
        { "dialog button (OK, Cancel)",
          []
          {
              auto b = std::make_unique<SquareButton> ("OK");
              b->setSize (60, 30);
              b->setVisible (true);
              auto count = std::make_shared<int> (0);
              b->onMouseUp = [count] (const juce::MouseEvent&) { ++*count; };
              return Control { std::move (b), [count] { return *count; } };
          },
          false },
        { "progress label",
          []
          {
              auto l = std::make_unique<ClickableLabelWithProgressBar> ("ProgressBar", "Downloading");
              l->setSize (60, 30);
              auto count = std::make_shared<int> (0);
              l->onMouseUp = [count] (const juce::MouseEvent&) { ++*count; };
              return Control { std::move (l), [count] { return *count; } };
          },
          false },
        { "logo (opens the about screen)",
          []
          {
              auto logo = std::make_unique<CZanLogo>();
              logo->setSize (60, 30);
              auto count = std::make_shared<int> (0);
              logo->onClick = [count] (const juce::MouseEvent&) { ++*count; };
              return Control { std::move (logo), [count] { return *count; } };
          },
          false },
        { "clickable label of a UI description",
          []
          {
              auto l = std::make_unique<PluginUI::ClickableLabel> ("lbl_x", "Help");
              l->setSize (60, 30);
              auto count = std::make_shared<int> (0);
              l->onMouseUp = [count] (const juce::MouseEvent&) { ++*count; };
              return Control { std::move (l), [count] { return *count; } };
          },
          false },
        { "drop-down box (program name, piano model)", [] { return dropDownBox (false); }, false },
        { "menu box (the program menu's button)", [] { return dropDownBox (true); }, false },
        { "square button with drag cancelling",
          []
          {
              auto b = std::make_unique<ZanSquareButton2> ("x", false, true);
              b->setSize (60, 30);
              return countingToggle (std::move (b));
          },
          false },
        { "square button",
          []
          {
              auto b = std::make_unique<ZanSquareButton2> ("x", false, false);
              b->setSize (60, 30);
              return countingToggle (std::move (b));
          },
          true },
        { "rocker switch",
          []
          {
              auto s = std::make_unique<ZanRockerSwitch> ("x");
              s->setSize (60, 30);
              return countingToggle (std::move (s));
          },
          true },
        { "filmstrip toggle",
          [] { return countingToggle (std::make_unique<ImgToggleButton> (ControlTest::makeFilmstrip (3, 60, 30), 3, true, false)); },
          true },
        { "vector button",
          []
          {
              auto b = std::make_unique<ZanSVGButton> (false, juce::Colours::red, juce::Colours::grey, "", "", 250.0f);
              b->setSize (60, 30);
              return countingToggle (std::move (b));
          },
          true, true },
    };
    return kinds;
}
} // namespace

TEST (ZanClick, MovementIsMeasuredInWholePixelsAlongEachAxis)
{
    juce::Component c;
    c.setSize (100, 100);
    const juce::Point<float> down (50.0f, 50.0f);
    struct Case { float dx, dy; bool moved; };
    for (auto k : { Case { 0, 0, false }, Case { 5, 0, false }, Case { 5.4f, -5.4f, false }, Case { 5.6f, 0, true },
                    Case { 0, -6, true }, Case { -5, 5, false }, Case { 4, 4, false } })
    {
        const auto e = pressEvent (c, down + juce::Point<float> (k.dx, k.dy), down, true, 1000);
        EXPECT_EQ (ZanClick::pointerMoved (e), k.moved) << k.dx << ", " << k.dy;
        EXPECT_EQ (ZanClick::movedFurtherThan (e, 2), std::abs (std::round (k.dx)) > 2 || std::abs (std::round (k.dy)) > 2);
    }
}

TEST (ZanClick, ReleasedOverFollowsTheBoundsAndTheHitTest)
{
    // A round button: its corners are not part of it.
    struct Round : juce::Component
    {
        bool hitTest (int x, int y) override { return juce::Point<int> (x, y).getDistanceFrom ({ 30, 30 }) <= 30; }
    } round;
    round.setSize (60, 60);
    struct Case { float x, y; bool over; };
    for (auto k : { Case { 30, 30, true }, Case { 59.4f, 30, true }, Case { 59.6f, 30, false }, Case { -0.6f, 30, false },
                    Case { 30, 70, false }, Case { 2, 2, false }, Case { -400, -300, false } })
    {
        const auto e = pressEvent (round, { k.x, k.y }, { 30.0f, 30.0f }, false, 0);
        EXPECT_EQ (ZanClick::releasedOver (round, e), k.over) << k.x << ", " << k.y;
        EXPECT_EQ (ZanClick::isClick (round, e), k.over && std::abs (k.x - 30) <= 5 && std::abs (k.y - 30) <= 5);
    }

    // The event may come from a child: its position is taken over to the control asked about.
    juce::Component child;
    round.addAndMakeVisible (child);
    child.setBounds (20, 20, 10, 10);
    EXPECT_TRUE (ZanClick::releasedOver (round, pressEvent (child, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false, 0)));
    EXPECT_FALSE (ZanClick::releasedOver (child, pressEvent (round, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false, 0)));
}

TEST (ZanClick, APressActsHoweverLongItIsHeldAndNeverWhenLetGoOffTheControl)
{
    const juce::Point<float> pressAt (30.0f, 15.0f);
    using G = PressAndRelease;
    const PressAndRelease gestures[] = {
        { "a quick click", G::still, std::nullopt, { 0, 0 }, 100 },
        { "held still for a second", G::still, std::nullopt, { 0, 0 }, 1000 },
        { "held for a second with a steady hand's wobble", G::wobbling, juce::Point<float> (4, -3), { 5, 3 }, 1000 },
        { "moved beyond the wobble and let go on the control", G::movedOnTheControl, juce::Point<float> (12, 0), { 12, 0 }, 600 },
        { "dragged off the control and let go beside it", G::draggedOff, juce::Point<float> (0, 30), { 0, 30 }, 600 },
        { "dragged off and let go outside the window", G::draggedOff, juce::Point<float> (-100, -80), { -400, -300 }, 1000 },
        { "dragged off quickly", G::draggedOff, juce::Point<float> (40, 0), { 40, 0 }, 100 },
    };

    for (const auto& kind : controlKinds())
    {
        for (const auto& g : gestures)
        {
            if (kind.followsTheRealPointer && (g.kind == G::wobbling || g.kind == G::movedOnTheControl))
                continue;

            SCOPED_TRACE (juce::String (kind.name) + ": " + g.what);
            auto control = kind.make();
            play (*control.component, pressAt, g);

            const bool acts = g.kind == G::draggedOff ? false
                            : g.kind == G::movedOnTheControl ? kind.actsAfterMovingOnIt
                                                              : true;
            EXPECT_EQ (control.actions(), acts ? 1 : 0);
        }
    }
}
