#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The frame drawn behind a group of controls, with a title band, in three styles. */
class ZanCustomGroupComponent : public juce::GroupComponent
{
public:
    /** The frame's styles. */
    enum Style
    {
        classicStyle = 0,
        filledStyle = 1,
        framedStyle = 2
    };

    /** Height of the title band. */
    static constexpr int titleHeight = 20;

    /** Creates the frame with its component name and title. */
    ZanCustomGroupComponent (const juce::String& nameToUse, const juce::String& title);

    /** Draws the frame in its style. */
    void paint (juce::Graphics& g) override;

    /** The area the title text is fitted into. */
    juce::Rectangle<int> getTitleArea() const;

    /** One of `Style`; 0 after construction. */
    int style = classicStyle;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanCustomGroupComponent)
};
