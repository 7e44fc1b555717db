// Gallery pictures of the knobs, sliders, buttons, switches, group frames and displays, each in its states.

#include "Gallery.h"

#include "ImgAnimation.h"
#include "ImgRotaryKnob.h"
#include "ImgToggleButton.h"
#include "ImgVerticalSlider.h"
#include "NeedleVuMeter.h"
#include "SingleFrameImgButton.h"
#include "ZanCustomGroupComponent.h"
#include "ZanCustomKnob.h"
#include "ZanCustomSlider.h"
#include "ZanDropShadower.h"
#include "ZanPadXY.h"
#include "ZanRealisticLED.h"
#include "ZanRockerSwitch.h"
#include "ZanSVGButton.h"
#include "ZanSquareButton2.h"
#include "ZanVuMeter2.h"
#include "ZanVuMeter3.h"

#include <cstring>

namespace
{
constexpr int stateGap = 10; // between the states of one picture
// The background that row fills behind every state and its caption.
const juce::Colour ground (0xff202428);

/** Lays several painted states side by side, each with a caption below. */
juce::Image row (const std::vector<std::pair<juce::String, juce::Image>>& states)
{
    // Width starts with one gap and adds each image's width plus a gap, so gaps sit at both ends
    // and between images; height is the tallest image. For example, two 60-pixel images give 10 +
    // 70 + 70 = 150.
    int w = stateGap, h = 0;
    for (auto& s : states)
    {
        w += s.second.getWidth() + stateGap;
        h = juce::jmax (h, s.second.getHeight());
    }

    // Adds a gap above the images, a 14-pixel caption band placed 2 pixels below the tallest
    // image, and further room below. Passing true clears the image first.
    juce::Image out (juce::Image::ARGB, w, h + 2 * stateGap + 14, true);
    juce::Graphics g (out);
    g.fillAll (ground);
    int x = stateGap;
    for (auto& s : states)
    {
        // Every state is drawn at the same top offset, so shorter images line up at the top, not
        // centred.
        g.drawImageAt (s.second, x, stateGap);
        g.setColour (juce::Colours::lightgrey);
        g.setFont (11.0f);
        // The caption box extends half a gap past each side of its image, so text a little wider
        // than the image still centres under it.
        g.drawText (s.first, x - stateGap / 2, stateGap + h + 2, s.second.getWidth() + stateGap, 14,
                    juce::Justification::centred);
        x += s.second.getWidth() + stateGap;
    }
    return out;
}

// Paints at the component's current size, so callers must give the component its bounds before
// calling.
juce::Image shot (juce::Component& c)
{
    return paintComponent (c, c.getWidth(), c.getHeight());
}

/** A filmstrip of a turning pointer on a dark disc, `frames` frames of size x size. */
juce::Image knobStrip (int frames, int size)
{
    // Frames are stacked vertically, with frame i centred at y = size × (i + 0.5). The pointer
    // angle sweeps from 1.2π to 2.8π across the frames. The jmax keeps a single-frame strip from
    // dividing by zero; that one frame sits at 1.2π.
    juce::Image strip (juce::Image::ARGB, size, size * frames, true);
    juce::Graphics g (strip);
    for (int i = 0; i < frames; ++i)
    {
        const auto centre = juce::Point<float> (size * 0.5f, size * (i + 0.5f));
        g.setColour (juce::Colour (0xff30343a));
        g.fillEllipse (juce::Rectangle<float> (size - 4.0f, size - 4.0f).withCentre (centre));
        const auto angle = juce::MathConstants<float>::pi * (1.2f + 1.6f * (float) i / (float) juce::jmax (1, frames - 1));
        juce::Path p;
        // The pointer is a 4-pixel-wide bar reaching from 0.45 × size to 0.2 × size above the
        // origin. The transform rotates it about the origin, then moves it to the frame's centre.
        p.addRectangle (-2.0f, -size * 0.45f, 4.0f, size * 0.25f);
        g.setColour (juce::Colours::orange);
        g.fillPath (p, juce::AffineTransform::rotation (angle).translated (centre));
    }
    return strip;
}

/** Off, pressed and on frames of a lamp button. */
juce::Image buttonStrip (int w, int h)
{
    // Three h-high frames stacked top to bottom in the order off, press, on, each inset 2 pixels
    // with rounded corners.
    juce::Image strip (juce::Image::ARGB, w, h * 3, true);
    juce::Graphics g (strip);
    const juce::Colour colours[] = { juce::Colour (0xff404448), juce::Colour (0xff707478), juce::Colour (0xff30c060) };
    for (int i = 0; i < 3; ++i)
    {
        g.setColour (colours[i]);
        g.fillRoundedRectangle (2.0f, (float) (i * h + 2), (float) (w - 4), (float) (h - 4), 5.0f);
        g.setColour (juce::Colours::white);
        g.drawText (i == 0 ? "off" : (i == 1 ? "press" : "on"), 0, i * h, w, h, juce::Justification::centred);
    }
    return strip;
}

// A solid block with optional rounded corners, used as plain background and knob artwork.
juce::Image flat (int w, int h, juce::Colour c, float corner = 0.0f)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.setColour (c);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, corner);
    return image;
}

// A namespace-scope registration runs its constructor during static initialisation and adds the
// entry to galleryEntries; the lambda itself runs only when the picture is painted.
GalleryRegistration customKnobs ("controls-custom-knob", []
{
    std::vector<std::pair<juce::String, juce::Image>> states;
    for (double v : { 0.0, 0.5, 1.0 })
    {
        // A fresh knob for each value, so no state carries over from one picture to the next.
        ZanCustomKnob knob (4.0f, false);
        knob.setBounds (0, 0, 60, 60);
        // A range of 0 to 1 with interval 0, so the values 0, 0.5 and 1 are set exactly as listed.
        knob.setRange (0.0, 1.0, 0.0);
        knob.setValue (v, juce::dontSendNotification);
        states.push_back ({ "value " + juce::String (v), shot (knob) });
    }
    ZanCustomKnob labelled (4.0f, false);
    labelled.setBounds (0, 0, 60, 60);
    labelled.innerLabel = "DRIVE";
    labelled.setRange (0.0, 1.0, 0.0);
    labelled.setValue (0.3, juce::dontSendNotification);
    states.push_back ({ "inner label", shot (labelled) });

    ZanCustomKnob disabled (4.0f, false);
    disabled.setBounds (0, 0, 60, 60);
    disabled.setEnabled (false);
    states.push_back ({ "disabled", shot (disabled) });
    return row (states);
});

GalleryRegistration customSliders ("controls-custom-slider", []
{
    std::vector<std::pair<juce::String, juce::Image>> states;
    for (double v : { 0.0, 0.5, 1.0 })
    {
        ZanCustomSlider slider (150, 30, false);
        slider.colour = juce::Colour (0xffe7eaeb);
        slider.setValue (v, juce::dontSendNotification);
        states.push_back ({ "value " + juce::String (v), shot (slider) });
    }
    ZanCustomSlider coloured (150, 30, false);
    coloured.colour = juce::Colour (0xff40a0e0);
    coloured.setValue (0.3, juce::dontSendNotification);
    states.push_back ({ "blue", shot (coloured) });
    return row (states);
});

GalleryRegistration imageKnobs ("controls-image-knob", []
{
    std::vector<std::pair<juce::String, juce::Image>> states;
    // One 32-frame, 48-pixel strip is shared by all five knobs; its frame size matches their 48×48
    // bounds.
    const auto strip = knobStrip (32, 48);
    for (double v : { 0.0, 0.5, 1.0 })
    {
        ImgRotaryKnob knob (strip, 32, false, false);
        knob.setBounds (0, 0, 48, 48);
        knob.setValue (v, juce::dontSendNotification);
        states.push_back ({ "value " + juce::String (v), shot (knob) });
    }
    ImgRotaryKnob reversed (strip, 32, true, false);
    reversed.setBounds (0, 0, 48, 48);
    reversed.setValue (0.0, juce::dontSendNotification);
    states.push_back ({ "reversed 0", shot (reversed) });

    ImgRotaryKnob disabled (strip, 32, false, false);
    disabled.setBounds (0, 0, 48, 48);
    disabled.setValue (0.5, juce::dontSendNotification);
    disabled.setEnabled (false);
    states.push_back ({ "disabled", shot (disabled) });
    return row (states);
});

GalleryRegistration imageSliders ("controls-image-slider", []
{
    std::vector<std::pair<juce::String, juce::Image>> states;
    for (double v : { 0.0, 0.25, 1.0 })
    {
        ImgVerticalSlider slider (false);
        slider.setBounds (0, 0, 30, 160);
        slider.setBackgroundImage (flat (30, 160, juce::Colour (0xff101214)));
        slider.setKnobImage (flat (30, 24, juce::Colour (0xffc0c4c8), 4.0f));
        slider.shadowEnabled = true;
        // A black shadow of radius 4 with no offset.
        slider.shadow = juce::DropShadow (juce::Colours::black, 4, { 0, 0 });
        slider.shadowBaseY = 3;
        slider.setValue (v, juce::dontSendNotification);
        states.push_back ({ juce::String (v), shot (slider) });
    }
    return row (states);
});

GalleryRegistration toggleButtons ("controls-image-toggle-button", []
{
    std::vector<std::pair<juce::String, juce::Image>> states;
    // Three 60×30 frames, matching the frame count of 3 passed to each button.
    const auto strip = buttonStrip (60, 30);
    ImgToggleButton off (strip, 3, true, false);
    states.push_back ({ "off", shot (off) });
    ImgToggleButton pressed (strip, 3, true, false);
    // The pressed look is set directly through the fields, not by a mouse event; frame 1 is the
    // "press" frame of buttonStrip.
    pressed.pressed = true;
    pressed.currentFrame = 1;
    states.push_back ({ "pressed", shot (pressed) });
    ImgToggleButton on (strip, 3, true, false);
    on.setToggleState (true, juce::dontSendNotification);
    states.push_back ({ "on", shot (on) });
    ImgToggleButton reversed (strip, 3, true, true);
    states.push_back ({ "reversed off", shot (reversed) });
    return row (states);
});

GalleryRegistration squareButtons ("controls-square-button", []
{
    std::vector<std::pair<juce::String, juce::Image>> states;
    // Returns a unique_ptr. In shot (*make (...)) the temporary lives until the end of the full
    // expression, so the button is painted first and destroyed after.
    const auto make = [] (bool latch, bool on, bool roundShape, bool enabled)
    {
        auto b = std::make_unique<ZanSquareButton2> ("Curve", latch, false);
        b->setBounds (0, 0, 80, 40);
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3070b0));
        b->setTexts ("ON", "OFF");
        b->round = roundShape;
        b->setToggleState (on, juce::dontSendNotification);
        b->setEnabled (enabled);
        return b;
    };
    states.push_back ({ "latch off", shot (*make (true, false, false, true)) });
    states.push_back ({ "latch on", shot (*make (true, true, false, true)) });
    states.push_back ({ "momentary", shot (*make (false, true, false, true)) });
    states.push_back ({ "round", shot (*make (true, true, true, true)) });
    states.push_back ({ "disabled", shot (*make (true, false, false, false)) });

    auto pictured = make (true, false, false, true);
    // knobStrip (1, 60) gives one 60×60 frame with the pointer at 1.2π.
    pictured->buttonImage = knobStrip (1, 60);
    states.push_back ({ "image", shot (*pictured) });
    return row (states);
});

GalleryRegistration svgButtons ("controls-svg-button", []
{
    static const char* const star =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path d=\"M12 2l3 7h7l-5.5 4.5 2 7.5-6.5-4.5"
        "-6.5 4.5 2-7.5L2 9h7z\"/></svg>";
    std::vector<std::pair<juce::String, juce::Image>> states;
    const auto make = [] (bool latch, bool on, float fade, bool enabled)
    {
        auto b = std::make_unique<ZanSVGButton> (latch, juce::Colour (0xffe0e0e0), juce::Colour (0xff505050), "", "", 250.0f);
        b->setBounds (0, 0, 48, 48);
        b->loadSvgData (star, std::strlen (star));
        b->setToggleState (on, juce::dontSendNotification);
        // fade is set after the toggle state; the captions pair 1.0 with "flash" and 0.4 with
        // "fading".
        b->fade = fade;
        b->setEnabled (enabled);
        return b;
    };
    states.push_back ({ "off", shot (*make (true, false, 0.0f, true)) });
    states.push_back ({ "on", shot (*make (true, true, 0.0f, true)) });
    states.push_back ({ "flash", shot (*make (false, false, 1.0f, true)) });
    states.push_back ({ "fading", shot (*make (false, false, 0.4f, true)) });
    states.push_back ({ "disabled", shot (*make (true, true, 0.0f, false)) });
    return row (states);
});

GalleryRegistration singleImageButtons ("controls-single-image-button", []
{
    // A 64-pixel image shown in 40×40 bounds; the second button differs only in its 0.4 alpha.
    SingleFrameImgButton b (knobStrip (1, 64));
    b.setBounds (0, 0, 40, 40);
    SingleFrameImgButton faint (knobStrip (1, 64));
    faint.setBounds (0, 0, 40, 40);
    faint.setAlpha (0.4f);
    return row ({ { "button", shot (b) }, { "opacity 0.4", shot (faint) } });
});

GalleryRegistration rockerSwitches ("controls-rocker-switch", []
{
    std::vector<std::pair<juce::String, juce::Image>> states;
    const auto make = [] (int version, float corner, bool on, bool enabled, float animation)
    {
        auto s = std::make_unique<ZanRockerSwitch> ("Tremolo");
        s->setBounds (0, 0, 80, 30);
        s->backgroundColour = juce::Colour (0xff101214);
        s->switchColour = juce::Colour (0xffa0a0a0);
        s->textColour = juce::Colour (0xffa0a0a0);
        s->outlineColour = juce::Colour (0xff606060);
        s->onColour = juce::Colour (0xff30c060);
        s->cornerSize = corner;
        // Any version other than 1 switches the paint function to paint_Version2.
        if (version != 1)
            s->paintVersion = &ZanRockerSwitch::paint_Version2;
        // A JUCE button ignores setToggleState when the state does not change, so flipping to the
        // opposite first makes the second call a real change. animation is assigned afterwards, so
        // the captioned value is the one painted.
        s->setToggleState (! on, juce::dontSendNotification);
        s->setToggleState (on, juce::dontSendNotification);
        s->animation = animation;
        s->setEnabled (enabled);
        return s;
    };
    states.push_back ({ "v1 off", shot (*make (1, 0.0f, false, true, 1.0f)) });
    states.push_back ({ "v1 on", shot (*make (1, 0.0f, true, true, 1.0f)) });
    states.push_back ({ "v1 sliding", shot (*make (1, 7.0f, true, true, 0.5f)) });
    states.push_back ({ "v2 off", shot (*make (2, 7.0f, false, true, 1.0f)) });
    states.push_back ({ "v2 on", shot (*make (2, 7.0f, true, true, 1.0f)) });
    states.push_back ({ "v2 oval on", shot (*make (2, 15.0f, true, true, 1.0f)) });
    states.push_back ({ "disabled", shot (*make (2, 7.0f, true, false, 1.0f)) });
    return row (states);
});

GalleryRegistration groups ("controls-group-frame", []
{
    std::vector<std::pair<juce::String, juce::Image>> states;
    for (int style : { 0, 1, 2 })
    {
        ZanCustomGroupComponent group ("panel", style == 0 ? "Classic" : (style == 1 ? "Filled" : "Framed"));
        group.setBounds (0, 0, 160, 90);
        group.style = style;
        const juce::Colour label (0xffe8f0f4);
        group.setColour (juce::GroupComponent::textColourId, label);
        // The outline scales each colour channel of the label by 0.5555556 and keeps its alpha,
        // and the uint8 cast truncates. For example, 0xe8 (232) becomes 128, 0xf0 (240) becomes
        // 133 and 0xf4 (244) becomes 135.
        group.setColour (juce::GroupComponent::outlineColourId,
                         juce::Colour ((juce::uint8) (label.getRed() * 0.5555556f), (juce::uint8) (label.getGreen() * 0.5555556f),
                                       (juce::uint8) (label.getBlue() * 0.5555556f), label.getAlpha()));
        // Only style 2 centres the title.
        if (style == 2)
            group.setTextLabelPosition (juce::Justification::centred);
        states.push_back ({ "style " + juce::String (style), shot (group) });
    }
    return row (states);
});

GalleryRegistration segmentMeters ("displays-segment-meter", []
{
    std::vector<std::pair<juce::String, juce::Image>> states;
    for (float level : { 0.0f, 0.25f, 0.55f, 0.8f, 1.0f })
    {
        ZanVuMeter2 meter;
        meter.setBounds (0, 0, 16, 120);
        meter.level = level;
        states.push_back ({ juce::String (level), shot (meter) });
    }
    ZanVuMeter2 peak;
    peak.setBounds (0, 0, 16, 120);
    peak.holdPeak = true;
    peak.level = 0.9f;
    shot (peak); // the peak is taken at this paint and held over the next
    // Painting again at a lower level shows the held peak apart from the current bar.
    peak.level = 0.3f;
    states.push_back ({ "peak", shot (peak) });

    ZanVuMeter2 roundStyle;
    roundStyle.setBounds (0, 0, 16, 120);
    roundStyle.roundedStyle = true;
    roundStyle.level = 0.65f;
    states.push_back ({ "round", shot (roundStyle) });

    ZanVuMeter2 reversed;
    reversed.setBounds (0, 0, 16, 120);
    reversed.reversed = true;
    reversed.level = 0.4f;
    states.push_back ({ "reversed", shot (reversed) });
    return row (states);
});

GalleryRegistration scaleMeters ("displays-scale-meter", []
{
    std::vector<std::pair<juce::String, juce::Image>> states;
    for (float level : { 0.0f, 0.5f, 0.9f })
    {
        ZanVuMeter3 meter;
        meter.setBounds (0, 0, 16, 120);
        meter.level = level;
        states.push_back ({ juce::String (level), shot (meter) });
    }
    for (int orientation : { 1, 2, 3 })
    {
        ZanVuMeter3 meter;
        meter.orientation = orientation;
        meter.holdPeak = true;
        // Orientation 2 gets upright 16×120 bounds, and orientations 1 and 3 get flat 120×16
        // bounds. Each meter takes its peak at 0.85 and is pictured at 0.6.
        if (orientation == 2)
            meter.setBounds (0, 0, 16, 120);
        else
            meter.setBounds (0, 0, 120, 16);
        meter.level = 0.85f;
        shot (meter); // takes the peak
        meter.level = 0.6f;
        states.push_back ({ "orient. " + juce::String (orientation), shot (meter) });
    }
    ZanVuMeter3 flatZones;
    flatZones.drawGradients = false;
    flatZones.setBounds (0, 0, 16, 120);
    flatZones.level = 1.0f;
    states.push_back ({ "flat", shot (flatZones) });
    return row (states);
});

GalleryRegistration needleAndAnimation ("displays-needle-and-animation", []
{
    std::vector<std::pair<juce::String, juce::Image>> states;
    // One 24-frame, 64-pixel strip is shared by the needle meters and the animations, each of
    // which is given the count 24.
    const auto strip = knobStrip (24, 64);
    for (float v : { 0.0f, 0.5f, 1.0f })
    {
        NeedleVuMeter needle (flat (64, 64, juce::Colour (0xfff0e8c0), 6.0f), strip, 24);
        needle.setBounds (0, 0, 64, 64);
        needle.setValue (v);
        states.push_back ({ "needle " + juce::String (v), shot (needle) });
    }
    for (float v : { 0.0f, 0.7f })
    {
        ImgAnimation animation (strip, 24);
        animation.setBounds (0, 0, 64, 64);
        animation.setValue (v);
        states.push_back ({ "frame " + juce::String (v), shot (animation) });
    }
    // An empty image with zero frames shows how the component paints when it has nothing to draw.
    ImgAnimation empty ({}, 0);
    empty.setBounds (0, 0, 64, 64);
    states.push_back ({ "no image", shot (empty) });
    return row (states);
});

GalleryRegistration leds ("displays-led", []
{
    std::vector<std::pair<juce::String, juce::Image>> states;
    // Three values times two colours give six states. The caption shows only the value, so each
    // pair of colours shares a caption.
    for (float v : { 0.0f, 0.6f, 1.0f })
        for (auto colour : { juce::Colours::red, juce::Colour (0xff30c060) })
        {
            ZanRealisticLED led;
            led.setBounds (0, 0, 40, 40);
            led.colour = colour;
            led.setValue (v);
            states.push_back ({ juce::String (v), shot (led) });
        }
    return row (states);
});

GalleryRegistration pads ("displays-pad", []
{
    std::vector<std::pair<juce::String, juce::Image>> states;
    const auto background = flat (120, 120, juce::Colour (0xff30343a), 8.0f);
    const auto knob = flat (16, 16, juce::Colours::orange, 8.0f);
    // Each point is an x, y pair passed to setValue; the same pair forms the caption.
    for (auto v : { juce::Point<float> (0.0f, 0.0f), juce::Point<float> (0.5f, 0.5f), juce::Point<float> (1.0f, 0.25f) })
    {
        ZanPadXY pad (background, knob, 6, 6);
        pad.setBounds (0, 0, 120, 120);
        pad.setValue (v.x, v.y);
        states.push_back ({ juce::String (v.x) + ", " + juce::String (v.y), shot (pad) });
    }
    return row (states);
});

/** A light ground, so the shadows show. */
struct LightPanel : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff9aa0a8)); }
};

GalleryRegistration shadows ("displays-drop-shadow", []
{
    // The controls are children of this panel, and each shadower is built after its control has
    // been added.
    LightPanel panel;
    panel.setBounds (0, 0, 360, 110);
    panel.setVisible (true);

    ZanCustomKnob knob (4.0f, false);
    knob.setBounds (20, 20, 60, 60);
    knob.setRange (0.0, 1.0, 0.0);
    knob.setValue (0.4, juce::dontSendNotification);
    panel.addAndMakeVisible (knob);
    // The knob's shadow follows getKnobShape, the slider's gets an empty shape and the rocker's
    // follows getShape. Their offsets are (4, 6), (0, 0) and (3, 3).
    ZanDropShadower knobShadow (knob, juce::Colour (0xff000000), 12, { 4, 6 }, knob.getKnobShape());

    ZanCustomSlider slider (130, 30, false);
    slider.setTopLeftPosition (110, 35);
    slider.colour = juce::Colour (0xffe7eaeb);
    slider.setValue (0.6, juce::dontSendNotification);
    panel.addAndMakeVisible (slider);
    ZanDropShadower sliderShadow (slider, juce::Colour (0xff000000), 12, { 0, 0 }, {});

    ZanRockerSwitch rocker ("x");
    rocker.setBounds (265, 35, 80, 30);
    rocker.cornerSize = 7.0f;
    rocker.backgroundColour = juce::Colour (0xff505458);
    panel.addAndMakeVisible (rocker);
    ZanDropShadower rockerShadow (rocker, juce::Colour (0xff000000), 10, { 3, 3 }, rocker.getShape());

    // The shadowers are locals declared after their controls, so they are destroyed before them,
    // once this paint has finished.
    return paintComponent (panel, panel.getWidth(), panel.getHeight());
});
} // namespace
