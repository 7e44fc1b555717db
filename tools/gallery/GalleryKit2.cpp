// Gallery pictures of the roller box, slide menu, image slide selector, on-screen keyboard and table list.

#include "Gallery.h"
#include "MidiKeyboardWithOverlays.h"
#include "ZanImageSlideSelector.h"
#include "ZanRollerBox.h"
#include "ZanSlideMenu.h"
#include "ZanTableList.h"

namespace
{
// Runs the message loop for the given time, so timers and queued updates such as slide animations
// run before the picture is painted.
void settle (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::Image paintRoller (int selectedId)
{
    ZanRollerBox box;
    box.backgroundColour = juce::Colour (0xff2a2d31);
    box.textColour = juce::Colour (0xffe8e8e8);
    box.addItem ("Sine", 1, 0);
    box.addItem ("Triangle", 2, 1);
    box.addItem ("Square", 3, 2);
    // The selection is set without notification before painting; the two pictures differ only in
    // the selected ID, 1 or 3.
    box.setSelectedId (selectedId, juce::dontSendNotification);
    return paintComponent (box, 160, 28);
}

const GalleryRegistration rollerFirst ("roller-box", [] { return paintRoller (1); });
const GalleryRegistration rollerThird ("roller-box-third-item", [] { return paintRoller (3); });

/** A stand-in for the panel that a slide menu covers. */
struct Backdrop : juce::Component
{
    // The text starts at x = 220 in six rows 45 pixels apart, in the half not covered by the
    // 220-wide menu.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff3b4a5a));
        g.setColour (juce::Colour (0xffd0d8e0));
        g.setFont (22.0f);
        for (int row = 0; row < 6; ++row)
            g.drawText ("Panel content " + juce::String (row + 1), 220, 20 + row * 45, 200, 30, juce::Justification::centredLeft);
    }
};

juce::Image paintSlideMenu (bool blur)
{
    Backdrop backdrop;
    backdrop.setSize (440, 300);
    ZanSlideMenu menu (440, 300, "Programs", blur);
    backdrop.addAndMakeVisible (menu);
    menu.menuColour = juce::Colour (0xff24303c);
    // The panel colour is copied from the menu, so both parts paint in one colour.
    menu.getMenuPanel().panelColour = menu.menuColour;
    menu.setItemHeight (32, 10);
    menu.setMenuSize (220, 300);
    menu.addMenuItem ("Save", 1, "Ctrl+S");
    menu.addMenuItem ("Save as...", 2, {});
    menu.addMenuItem ("--Factory", 0, {});
    menu.addMenuItem ("Initialise", 3, {});
    menu.addMenuItem ("-", 0, {});
    menu.addMenuItem ("Restore bank", 4, "Alt+R");
    // A 1-unit animation time plus 60 ms of message loop lets showMenu finish opening before the
    // hover and the paint.
    menu.animationTime = 1;
    menu.showMenu();
    settle (60);

    auto& panel = menu.getMenuPanel();
    // Builds a mouse move at the centre of the second item, "Save as...", and feeds it to the
    // menu, so the picture shows that item highlighted.
    const auto hover = menu.getItems()[1]->getBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    menu.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), hover, {}, 1.0f, 0.0f, 0.0f,
                                      0.0f, 0.0f, &panel, &panel, now, hover, now, 0, false));
    return paintComponent (backdrop, 440, 300);
}

const GalleryRegistration slideMenu ("slide-menu-open", [] { return paintSlideMenu (false); });
const GalleryRegistration slideMenuBlur ("slide-menu-open-blurred", [] { return paintSlideMenu (true); });

// Frames are laid out horizontally, each width wide. The hue steps by i / frames, so four frames
// get hues 0, 0.25, 0.5 and 0.75.
juce::Image makeFilmstrip (int frames, int width, int height)
{
    juce::Image strip (juce::Image::ARGB, width * frames, height, true);
    juce::Graphics g (strip);
    for (int i = 0; i < frames; ++i)
    {
        const juce::Rectangle<float> frame ((float) (i * width), 0.0f, (float) width, (float) height);
        g.setGradientFill (juce::ColourGradient (juce::Colour::fromHSV ((float) i / (float) frames, 0.6f, 0.8f, 1.0f),
                                                 frame.getTopLeft(), juce::Colour (0xff101418), frame.getBottomRight(), false));
        g.fillRect (frame);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font ((float) height * 0.3f, juce::Font::bold));
        g.drawText ("Cabinet " + juce::String (i + 1), frame, juce::Justification::centred);
    }
    return strip;
}

juce::Image paintSelector (int frame, bool arrows)
{
    // Four 200×90 frames make an 800×90 strip.
    ZanImageSlideSelector selector (makeFilmstrip (4, 200, 90), 4);
    selector.showArrows = arrows;
    selector.arrowColour = juce::Colour (0xffffd060);
    selector.showFrame (frame);
    // Waits a second of message-loop time so the slide to the requested frame can finish.
    settle (1000);
    return paintComponent (selector, selector.getWidth(), selector.getHeight());
}

const GalleryRegistration selectorFirst ("slide-selector-first-frame", [] { return paintSelector (0, true); });
const GalleryRegistration selectorMiddle ("slide-selector-middle-frame", [] { return paintSelector (2, true); });
const GalleryRegistration selectorPlain ("slide-selector-no-arrows", [] { return paintSelector (3, false); });

/** A keyboard set up like the builder's defaults: 60 to 84, fifteen white keys wide, no scrolling. */
struct BuilderKeyboard
{
    // Notes 60 to 84 hold fifteen white keys (two octaves plus the top C). A key width of width /
    // 15 fills the width exactly: 450 / 15 = 30 pixels.
    BuilderKeyboard (int width, int height)
    {
        const juce::Colour white (0xffd0d0d0);
        keyboard.setSize (width, height);
        keyboard.setAvailableRange (60, 84);
        keyboard.setScrollButtonsVisible (false);
        keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, white);
        keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, white.darker (0.4f));
        keyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, juce::Colour (0x00ffffff));
        keyboard.setPlayingChannel (1);
        keyboard.setKeyWidth ((float) width / 15.0f);
        keyboard.setBlackNoteLengthProportion (0.61f);
        keyboard.setLowestVisibleKey (60);
    }

    // state is declared before keyboard, which holds a reference to it, so it is constructed first
    // and destroyed last.
    juce::MidiKeyboardState state;
    MidiKeyboardWithOverlays keyboard { state, juce::KeyboardComponentBase::horizontalKeyboard };
};

juce::Image paintKeyboard (bool decorated)
{
    BuilderKeyboard k (450, 110);
    if (decorated)
    {
        // Notes 64 and 68 are held on channel 1, the playing channel, so they paint as pressed.
        k.state.noteOn (1, 64, 1.0f);
        k.state.noteOn (1, 68, 1.0f);
        k.keyboard.showNoteNumbers = true;
        for (int note : { 60, 67, 72 })
        {
            const auto key = k.keyboard.getRectangleForKey (note);
            // Each white-key overlay covers the bottom quarter of the key, inset 3 pixels, with a
            // default-constructed colour.
            k.keyboard.overlays.add ({ note, key.withTrimmedTop (key.getHeight() * 0.75f).reduced (3.0f), juce::Colour() });
        }
        const auto black = k.keyboard.getRectangleForKey (70);
        // Key 70 is a black key; its overlay covers the bottom 40%, inset 2 pixels.
        k.keyboard.overlays.add ({ 70, black.withTrimmedTop (black.getHeight() * 0.6f).reduced (2.0f), juce::Colour() });
    }
    return paintComponent (k.keyboard, 450, 110);
}

const GalleryRegistration keyboardPlain ("keyboard-builder-defaults", [] { return paintKeyboard (false); });
const GalleryRegistration keyboardDecorated ("keyboard-overlays-note-numbers-pressed", [] { return paintKeyboard (true); });

juce::Image paintKeyboardBubble()
{
    juce::Component holder;
    holder.setSize (450, 110);
    BuilderKeyboard k (450, 110);
    holder.addAndMakeVisible (k.keyboard);
    k.keyboard.showVelocityBubble = true;
    // Where the pointer would be: two thirds down key 65.
    const auto key = k.keyboard.getRectangleForKey (65);
    // The bubble value is computed for a pointer two thirds of the way down key 65, then shown
    // over that key for 1000 ms.
    const int value = MidiKeyboardWithOverlays::bubbleValueAt ((int) (key.getHeight() * 0.66f), key.getHeight());
    juce::AttributedString text;
    text.append (juce::String (value), juce::Font(), juce::Colours::black);
    k.keyboard.getBubble().showAt (key.toNearestInt(), text, 1000, true, false);
    return paintComponent (holder, 450, 110);
}

const GalleryRegistration keyboardBubble ("keyboard-velocity-bubble", [] { return paintKeyboardBubble(); });

struct ProgramRows
{
    juce::StringArray names { "Classic Stage", "Warm Ballad", "Bright Tines", "Phased Keys", "Tremolo Room", "Soft Pad" };
    juce::StringArray notes { "factory", "factory", "user", "user", "factory", "user" };
};

juce::Image paintTable (bool mobilePanel)
{
    // Static, so the capture-less getCellText lambda can read it.
    static const ProgramRows rows;
    ZanTableList table;
    table.tableListBox.setHeaderHeight (24);
    table.setRowHeight (26);
    table.tableListBox.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff1e2226));
    table.addColumn ("Program", 150, true, "program name", false);
    table.addColumn ("Note", 110, false, "your note", false);
    table.addColumn ("#", 40, true, {}, true);
    // Column 1 gives the name, column 2 the note, and any other column the 1-based row number.
    table.getCellText = [] (int column, int row)
    {
        if (column == 1) return rows.names[row];
        if (column == 2) return rows.notes[row];
        return juce::String (row + 1);
    };
    // Six rows, taken from the names list.
    table.numRows = rows.names.size();
    table.setMobileStyle (mobilePanel);
    table.setSize (320, 210);
    table.tableListBox.updateContent();
    table.tableListBox.selectRow (2);

    if (mobilePanel)
    {
        // Opens the mobile editor on column 2, row 3 ("user"). Its animation is then finished and
        // its alpha forced to 1, so it paints fully opaque.
        table.showMobileEditor (2, 3, rows.notes[3]);
        if (auto* panel = table.getMobileTextEditor())
        {
            juce::Desktop::getInstance().getAnimator().cancelAnimation (panel, true);
            panel->setAlpha (1.0f);
        }
    }

    return paintComponent (table, 320, 210);
}

const GalleryRegistration table ("table-list", [] { return paintTable (false); });
const GalleryRegistration tableMobile ("table-list-mobile-edit", [] { return paintTable (true); });
} // namespace
