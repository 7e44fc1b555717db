#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** A plain image that reports a click. */
class SingleFrameImgButton : public juce::Component
{
public:
    /** Creates the button showing `image`. */
    explicit SingleFrameImgButton (const juce::Image& image);

    /** Calls `onClick` when the release is a click on the button (the pointer neither moved nor left it). */
    void mouseUp (const juce::MouseEvent& e) override;
    /** Draws the image scaled into the whole component. */
    void paint (juce::Graphics& g) override;

    /** Called at a click, whatever mouse button made it. */
    std::function<void()> onClick;
    /** The picture. */
    juce::Image image;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleFrameImgButton)
};
