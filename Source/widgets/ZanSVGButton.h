#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

/** A button that fills the outline of an SVG drawing with an on or an off colour. A momentary one flashes its on
    colour at the press and fades back to the off colour. */
class ZanSVGButton : public juce::ToggleButton,
                     public juce::Timer
{
public:
    /** Milliseconds between two fade steps. */
    static constexpr int fadeTickMilliseconds = 40;

    /** Creates the button; `fadeOutMs` is how long a momentary flash takes to fade. */
    ZanSVGButton (bool latch, juce::Colour colourOn, juce::Colour colourOff, const juce::String& textOn,
                  const juce::String& textOff, float fadeOutMs);
    ~ZanSVGButton() override;

    /** Starts the flash of a momentary button, then lets the framework handle the press. */
    void mouseDown (const juce::MouseEvent& e) override;
    /** Fills the outline and draws the text. */
    void paint (juce::Graphics& g) override;
    /** One fade step. */
    void timerCallback() override;

    /** Loads the drawing from the embedded resource of that file name; false when absent or unreadable. */
    bool loadSvgResource (const juce::String& fileName);
    /** Loads the drawing from SVG text of `size` bytes, read no further than the first zero byte; fits it into
        the button's current bounds. False when the data is no drawing. */
    bool loadSvgData (const void* data, size_t size);
    /** The fill colour for the current state and fade. */
    juce::Colour getFillColour() const;
    /** The fade step for a fade lasting `fadeOutMs` milliseconds. */
    static float fadeStepFor (float fadeOutMs);

    /** Called at the start of a momentary press. */
    std::function<void (const juce::MouseEvent&)> onMouseDown;
    /** Latching (true) or momentary. */
    bool latch = true;
    /** The parsed drawing; may be null. */
    std::unique_ptr<juce::Drawable> drawable;
    /** Opacity of the drawing. */
    float opacity = 1.0f;
    /** Text for the on state. */
    juce::String textOn;
    /** Text for the off state. */
    juce::String textOff;
    /** Fill when on. */
    juce::Colour colourOn { 0xfff0f0f0 };
    /** Fill when off. */
    juce::Colour colourOff { 0xff404040 };
    /** The drawing's outline, fitted into the button. */
    juce::Path shape;
    /** 1.0 at a momentary press, falling to 0. */
    float fade = 0.0f;
    /** Amount `fade` loses per tick. */
    float fadeStep = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanSVGButton)
};
