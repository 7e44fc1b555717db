#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The maker's logo: three outlined squares holding the letters of "Zan", with a cog in the corner of the third
    that turns by `rotationStep` radians at every paint. A click calls `onClick`. */
class CZanLogo : public juce::Component
{
public:
    CZanLogo();
    ~CZanLogo() override;

    /** Called on a click: a release on the logo with the pointer where it was pressed (see ZanClick). */
    std::function<void (const juce::MouseEvent&)> onClick;
    /** The three squares, recomputed by every paint. */
    juce::Rectangle<float> letterBoxes[3];
    /** The square the cog is fitted into, recomputed by every paint. */
    juce::Rectangle<float> emblemArea;
    /** The cog; paint fits and turns it in place, so its angle accumulates. */
    juce::Path emblem;
    /** Colour of the outlines, the letters and the cog. */
    juce::Colour colour { 0xffffffff };
    /** Angle by which the cog turns at every paint; 0 or less leaves it still. */
    float rotationStep = 0.0f;
    /** The cog's outline in the framework's binary path form. */
    juce::MemoryBlock emblemData;

    /** The cog outline: 16 teeth, tip radius 8.96, root radius 7.8, centred on (8.96, 8.96). */
    static juce::Path makeCogOutline();

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CZanLogo)
};
