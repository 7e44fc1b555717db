// Mobile-style sliders inside a drag-to-scroll view, driven through a real window so the view's own drag handling
// sees the same events as the slider.

#include "ImgVerticalSlider.h"
#include "ZanCustomSlider.h"
#include "WidgetTestHelpers.h"
#include "support/RequireOrSkip.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
/** A window holding a vertically scrolling view whose content carries one slider at (20, 100). */
struct ScrollingWindow
{
    // The window owns nothing it did not build, except the slider. The viewport views content
    // without deleting it, and slider is declared last, so it is destroyed before the components
    // holding it. ScrollOnDragMode::all lets the view scroll on any drag, so the slider has to
    // claim a gesture to keep it from the view.
    explicit ScrollingWindow (std::unique_ptr<ZanLongPressSlider> s)
        : slider (std::move (s))
    {
        top.setBounds (50, 50, 300, 300);
        content.setSize (300, 1000);
        content.addAndMakeVisible (*slider);
        viewport.setBounds (0, 0, 300, 300);
        viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
        viewport.setViewedComponent (&content, false);
        top.addAndMakeVisible (viewport);
        top.addToDesktop (0);
        top.setVisible (true);
    }

    ~ScrollingWindow() { top.removeFromDesktop(); }

    // Events go through the window's peer, so the viewport's drag handling and the slider receive
    // the same sequence. Each event is stamped 20 ms after the last.
    void send (juce::Point<float> positionInTop, bool buttonDown)
    {
        const auto mods = buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        time += 20;
        top.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, positionInTop, mods,
                                         juce::MouseInputSource::defaultPressure,
                                         juce::MouseInputSource::defaultOrientation, time);
    }

    juce::Component top, content;
    juce::Viewport viewport;
    std::unique_ptr<ZanLongPressSlider> slider;
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace

// Each case is one press at the slider plus a drag path. The expectations are that exactly one of
// the slider and the view moves, and that the ignore-drag flag is cleared after release.
TEST (LongPressSliderScrollViewWindow, GestureGoesEitherToTheSliderOrToTheView)
{
    CORVALA_REQUIRE_OR_SKIP (WidgetTest::hasDisplay(), "needs a display");

    struct Case
    {
        const char* what;
        bool vertical;
        std::vector<juce::Point<float>> moves;
        bool sliderMoves;
        bool viewScrolls;
    };
    const Case cases[] = {
        { "horizontal slider, horizontal gesture", false, { { 3, 0 }, { 40, 0 } }, true, false },
        { "horizontal slider, vertical gesture", false, { { 0, 3 }, { 0, -40 } }, false, true },
        { "vertical slider, sideways first", true, { { 3, 0 }, { 3, -40 } }, false, true },
        { "vertical slider, vertical first", true, { { 0, -3 }, { 0, -40 } }, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::unique_ptr<ZanLongPressSlider> slider;
        if (c.vertical)
        {
            slider = std::make_unique<ImgVerticalSlider> (true);
            slider->setBounds (20, 100, 40, 160);
        }
        else
        {
            slider = std::make_unique<ZanCustomSlider> (150, 30, true);
            slider->setTopLeftPosition (20, 100);
        }
        slider->setRange (0.0, 1.0, 0.0);
        slider->setValue (0.5, juce::dontSendNotification);

        ScrollingWindow window (std::move (slider));
        ASSERT_NE (window.top.getPeer(), nullptr);
        // Starting scrolled by 50 lets a scroll show as any view y other than 50.
        window.viewport.setViewPosition (0, 50);

        // The slider sits at (20, 50) in the window once the view is scrolled by 50.
        const juce::Point<float> press (40.0f, 60.0f);
        // A move with no button held comes first and puts the pointer at the press point.
        window.send (press, false);
        window.send (press, true);
        for (auto m : c.moves)
            window.send (press + m, true);

        EXPECT_EQ (window.slider->getValue() != 0.5, c.sliderMoves);
        EXPECT_EQ (window.viewport.getViewPositionY() != 50, c.viewScrolls);

        // Releasing at the last point of the path must clear the ignore-drag flag whichever side
        // won the gesture.
        window.send (press + c.moves.back(), false);
        EXPECT_FALSE (window.slider->getViewportIgnoreDragFlag());
    }
}
