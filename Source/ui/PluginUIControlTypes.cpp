// The custom control types of an XML UI description: each becomes one of the kit's widgets.

#include "PluginUI.h"

#include "PluginUIReaderSettings.h"

using namespace PluginUIValues;

namespace
{
// The first repeat comes after 1000 ms and the next after 500 ms, speeding up to at most one
// repeat every 100 ms.
constexpr int repeatStartMs = 1000, repeatIntervalMs = 500, repeatFastestMs = 100;

void setRepeatWhenAsked (juce::Button& button, bool autoRepeat)
{
    if (autoRepeat)
        button.setRepeatSpeed (repeatStartMs, repeatIntervalMs, repeatFastestMs);
}

// With Mouse turned off, the control and its children ignore clicks, so the clicks reach whatever
// lies beneath.
void ignoreMouseUnless (juce::Component& c, bool mouse)
{
    if (! mouse)
        c.setInterceptsMouseClicks (false, false);
}

// The hold time is clamped to 1 to 10 and counted in frames: with a frame rate of 30, a hold time
// of 3 gives 90 frames, and 0 or 50 give 30 and 300.
int holdFramesFor (int holdTime, int frameRate)
{
    return juce::jlimit (1, 10, holdTime) * frameRate;
}
} // namespace

//======================================================================================================================
bool PluginUI::readCustomType (const juce::String& type, const juce::XmlElement* settings, juce::Component& panel,
                               const ParameterContext& p)
{
    // settings is dereferenced, so the caller must pass a non-null element. The method returns
    // true for every type it recognises, even when nothing gets created, and false only for types
    // it does not know.
    const PluginUIReaderSettings s (*settings);

    if (type == "ImgButton")
    {
        const auto image = getResourceImage (s.text ("ButtonImage"));
        // A missing or unreadable image creates nothing, but the type still counts as handled, so
        // no other reader tries it.
        if (! image.isValid())
            return true;

        // Without a ButtonType the image button is momentary, and the Frames default is 2.
        const auto latch = s.text ("ButtonType") == "Latch";
        auto* button = imgButtons.add (new ImgToggleButton (image, s.integer ("Frames", 2), latch,
                                                            s.text ("Action") == "Reversed"));
        placeControl (*button, panel, p);
        setRepeatWhenAsked (*button, s.flag ("AutoRepeat", false));
        // A latching button goes through setUpToggle; a momentary one reports through
        // makeClickReport.
        if (latch)
            setUpToggle (*button, p);
        else
            button->onClick = makeClickReport (*button, p);
        ignoreMouseUnless (*button, s.flag ("Mouse", true));
        return true;
    }

    if (type == "SquareButton")
    {
        // Unlike ImgButton, a square button without a ButtonType latches.
        const auto latch = s.text ("ButtonType", "Latch") == "Latch";
        auto* button = new ZanSquareButton2 (p.label, latch, s.flag ("NoDragConflict", false));
        toggleButtons.add (button);
        placeControl (*button, panel, p);

        button->setColour (juce::TextButton::buttonColourId, s.colour ("Color", ""));
        button->setEnabled (! s.flag ("Disabled", false));
        button->round = s.text ("Style") == "Round";
        setRepeatWhenAsked (*button, s.flag ("AutoRepeat", false));

        // The image opacity and size settings are read only when the image loads.
        if (const auto image = getResourceImage (s.text ("ButtonImage")); image.isValid())
        {
            button->buttonImage = image;
            button->buttonImageOpacity = (float) s.number ("ButtonImageOpacity", 1.0);
            button->buttonImageWidth = s.integer ("ButtonImageWidth", 0);
            button->buttonImageHeight = s.integer ("ButtonImageHeight", 0);
        }

        const auto textOn = s.text ("TextOn"), textOff = s.text ("TextOff");
        // The on and off texts replace the button's own only when at least one of them is given.
        if (textOn.isNotEmpty() || textOff.isNotEmpty())
            button->setTexts (textOn, textOff);

        if (latch)
            setUpToggle (*button, p);
        else
            button->onClick = makeClickReport (*button, p);

        // The outline is taken from the button's size at this point and passed by value, so
        // resizing the button later would not change its shadow.
        juce::Path outline;
        if (button->round)
            outline.addEllipse (0.0f, 0.0f, (float) button->getWidth(), (float) button->getHeight());
        else
            outline.addRoundedRectangle (0.0f, 0.0f, (float) button->getWidth(), (float) button->getHeight(), 2.0f);
        addDropShadow (*button, p, outline);

        // A caption is added only when the label and both texts are present.
        if (p.label.isNotEmpty() && textOn.isNotEmpty() && textOff.isNotEmpty())
            addCaption (*button, panel, p, s.text ("LabelPosition", "Top") == "Top");
        return true;
    }

    if (type == "SingleImgButton")
    {
        const auto image = getResourceImage (s.text ("ButtonImage"));
        if (! image.isValid())
            return true;

        // A single-image button never latches: every click is reported.
        auto* button = singleImgButtons.add (new SingleFrameImgButton (image));
        button->setAlpha ((float) s.number ("Opacity", 1.0));
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        placeControl (*button, panel, p);
        button->onClick = makeClickReport (*button, p);
        ignoreMouseUnless (*button, s.flag ("Mouse", true));
        return true;
    }

    if (type == "CustomSlider")
    {
        // The slider gets its size, never below zero, through its constructor. placeControl is
        // told not to set bounds, and only the top-left corner is placed afterwards.
        auto* slider = new ZanCustomSlider (juce::jmax (0, p.w), juce::jmax (0, p.h), s.flag ("MobileStyle", false));
        sliders.add (slider);
        placeControl (*slider, panel, p, false);
        slider->setTopLeftPosition (p.x, p.y);
        setUpSlider (*slider, p);
        slider->colour = s.colour ("Color", "");
        slider->cornerSize = (float) s.number ("CornerSize", 6.0);
        slider->repaint();
        addDropShadow (*slider, p);
        if (p.label.isNotEmpty())
            addCaption (*slider, panel, p, s.text ("LabelPosition", "Top") == "Top");
        return true;
    }

    if (type == "CustomKnob")
    {
        auto* knob = new ZanCustomKnob ((float) s.number ("RadiusReduction", 4.0), s.flag ("MobileStyle", false));
        sliders.add (knob);
        placeControl (*knob, panel, p);
        setUpSlider (*knob, p);

        // These map the description's colour names onto the knob's colour IDs; only the colours
        // the settings give are overridden.
        const std::pair<const char*, int> colours[] = { { "BackgroundColor", juce::Slider::backgroundColourId },
                                                         { "OutlineColor", juce::Slider::textBoxOutlineColourId },
                                                         { "NotchColor", juce::Slider::thumbColourId } };
        for (const auto& [name, colourId] : colours)
            if (const auto text = s.text (name); text.isNotEmpty())
                knob->setKnobColour (colourId, readColour (text));

        // The text box sits below the knob, is editable, is as wide as the knob and is 20 pixels
        // tall.
        if (s.flag ("ShowTextBox", false))
            knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, juce::jmax (0, p.w), 20);
        if (const auto inner = s.text ("InnerLabel"); inner.isNotEmpty())
            knob->innerLabel = inner;

        // The shadow follows the knob's own shape instead of its rectangle.
        addDropShadow (*knob, p, knob->getKnobShape());
        if (p.label.isNotEmpty())
            addCaption (*knob, panel, p, s.text ("LabelPosition", "Top") == "Top")
                ->setJustificationType (juce::Justification::centred);
        return true;
    }

    if (type == "CustomComboBox")
    {
        auto* box = customComboBoxes.add (new ZanCustomComboBox (s.integer ("AnimationTime", 0), s.flag ("DrawArrow", true),
                                                                 s.flag ("MenuMode", false),
                                                                 s.flag ("NoDragConflict", false)));
        placeControl (*box, panel, p);

        const std::pair<const char*, int> colours[] = { { "BackgroundColor", juce::ComboBox::backgroundColourId },
                                                         { "LabelBackgroundColor", juce::Label::backgroundColourId },
                                                         { "TextColor", juce::ComboBox::textColourId },
                                                         { "OutlineColor", juce::ComboBox::outlineColourId } };
        for (const auto& [name, colourId] : colours)
            if (const auto text = s.text (name); text.isNotEmpty())
                box->setColour (colourId, readColour (text));

        // Only item sizes above zero replace the box's own.
        if (const auto w = s.integer ("ItemWidth", 0); w > 0)
            box->itemWidth = w;
        if (const auto h = s.integer ("ItemHeight", 0); h > 0)
            box->itemHeight = h;
        box->forceOpenBelow = s.flag ("ForceOpenBelow", false);
        // The font height is three quarters of the height minus 4, with at least 8 before scaling:
        // a height of 28 gives 18, and a height of 10 gives 6.
        box->setFont (fontFromResource (s.text ("FontFace")).withHeight ((float) juce::jmax (p.h - 4, 8) * 0.75f));

        // The box belongs to customComboBoxes, so the captured pointer lives as long as this
        // interface; the ID is copied.
        box->onSelectionChanged = [this, id = p.id, box] { reportValue (id, (double) box->getSelectedId()); };

        // Items without an ID attribute are read as ID 0.
        for (const auto* item : s.children ("Item"))
            box->addItem (attribute (*item, "Text"), readInteger (attribute (*item, "ID", "0")), juce::Colour());
        box->setSelectedId (truncatedInt (p.defaultValue));

        addDropShadow (*box, p);
        // LabelPosition has no default here, so the caption goes on top only when "Top" is
        // written; the other types default to "Top".
        if (p.label.isNotEmpty())
            addCaption (*box, panel, p, s.text ("LabelPosition") == "Top");
        return true;
    }

    if (type == "HtmlView")
    {
        // The view is added and placed directly, without placeControl.
        auto* view = htmlViews.add (new ZanHtmlTextEdit());
        view->setVisible (true);
        panel.addAndMakeVisible (view);
        view->setComponentID (p.id);
        view->setBounds (p.x, p.y, p.w, p.h);

        const auto mobile = s.flag ("MobileStyle", false);
        view->textEditor->setColour (juce::TextEditor::backgroundColourId, s.colour ("Color", "0xFF000000"));
        // In mobile style the view does not show link tooltips.
        view->showLinkTooltips = ! mobile;
        view->setMobileStyle (mobile);
        view->setVerticalScrollBar (s.flag ("Scroll", true));

        const auto src = s.text ("src");
        // Only the part after the last slash names the resource: "pages/help.html" looks up
        // "help.html".
        const auto r = getResource (src.fromLastOccurrenceOf ("/", false, false));
        if (r.data != nullptr)
        {
            const auto page = juce::String::fromUTF8 (r.data, r.size);
            // An empty page leaves the view as it was created.
            if (page.isNotEmpty())
            {
                // The view is cleared before the page is appended, and the caret is moved to the
                // start so the page opens at its top.
                view->Reset (true);
                view->appendHtml (page);
                view->textEditor->setCaretPosition (0);
            }
        }
        return true;
    }

    if (type == "RockerSwitch")
    {
        auto* rocker = new ZanRockerSwitch (p.label);
        toggleButtons.add (rocker);
        placeControl (*rocker, panel, p);
        // A rocker switch always latches.
        setUpToggle (*rocker, p);

        rocker->onLabel = s.text ("OnLabel", "ON");
        rocker->offLabel = s.text ("OffLabel", "OFF");
        rocker->backgroundColour = s.colour ("BackgroundColor", "0x00000000");
        rocker->switchColour = s.colour ("SwitchColor", "0xFFA0A0A0");
        rocker->textColour = s.colour ("TextColor", "0xFFA0A0A0");
        // Without OnColor, the on colour is the same as the switch colour.
        rocker->onColour = s.has ("OnColor") ? s.colour ("OnColor", "") : rocker->switchColour;
        rocker->outlineColour = s.colour ("OutlineColor", "0x00000000");
        // Version 1 selects the first painter; any other number selects the second.
        rocker->paintVersion = s.integer ("Version", 1) == 1 ? &ZanRockerSwitch::paint_Version1
                                                             : &ZanRockerSwitch::paint_Version2;
        const auto style = s.text ("Style", "Normal");
        // "Oval" gives corners of 15, "Rounded" gives 7, and any other style gives square corners.
        rocker->cornerSize = style == "Oval" ? 15.0f : (style == "Rounded" ? 7.0f : 0.0f);
        rocker->fullSize = s.flag ("FullSize", false);
        rocker->repaint();

        addDropShadow (*rocker, p, rocker->getShape());
        if (p.label.isNotEmpty())
            addCaption (*rocker, panel, p, s.text ("LabelPosition", "Top") == "Top");
        return true;
    }

    if (type == "LED")
    {
        // An LED never reports anything; it only shows values pushed through Update.
        auto* led = leds.add (new ZanRealisticLED());
        placeControl (*led, panel, p);
        led->colour = s.colour ("Color", "");
        led->repaint();
        return true;
    }

    return false;
}

//======================================================================================================================
bool PluginUI::readFurtherType (const juce::String& type, const juce::XmlElement* settings, juce::Component& panel,
                                const ParameterContext& p)
{
    // As in readCustomType, settings must be non-null, and true means the type was recognised.
    const PluginUIReaderSettings s (*settings);

    if (type == "ImgKnob")
    {
        const auto image = getResourceImage (s.text ("KnobImage"));
        if (! image.isValid())
            return true;

        // Without Frames the knob gets 1 frame.
        auto* knob = imgKnobs.add (new ImgRotaryKnob (image, s.integer ("Frames", 1), s.text ("Action") == "Reversed",
                                                      s.flag ("MobileStyle", false)));
        placeControl (*knob, panel, p);
        setUpSlider (*knob, p);
        knob->setEnabled (! s.flag ("Disabled", false));
        auto rotary = knob->getRotaryParameters();
        // An endless knob wraps around at its ends instead of stopping.
        rotary.stopAtEnd = ! s.flag ("Endless", false);
        knob->setRotaryParameters (rotary);
        return true;
    }

    if (type == "SVGButton")
    {
        // The match is a case-insensitive prefix, so any text starting with "latch" latches;
        // without ButtonType the button latches.
        const auto latch = s.text ("ButtonType", "Latch").startsWithIgnoreCase ("Latch");
        auto* button = new ZanSVGButton (latch, s.colour ("ColorOn", "0xFFE0E0E0"), s.colour ("ColorOff", "0xFF303030"),
                                         s.text ("TextOn"), s.text ("TextOff"), (float) s.number ("FadeOutMs", 250.0));
        toggleButtons.add (button);
        placeControl (*button, panel, p);
        button->setEnabled (! s.flag ("Disabled", false));
        setRepeatWhenAsked (*button, s.flag ("AutoRepeat", false));

        // The opacity and the vector data are applied only when the SVG resource is found.
        if (const auto r = getResource (s.text ("SVGFile")); r.data != nullptr)
        {
            button->opacity = (float) s.number ("Opacity", 1.0);
            button->loadSvgData (r.data, (size_t) r.size);
            button->repaint();
        }

        if (latch)
            setUpToggle (*button, p);
        else
            button->onClick = makeClickReport (*button, p);

        addDropShadow (*button, p, button->shape);
        if (p.label.isNotEmpty())
            addCaption (*button, panel, p, s.text ("LabelPosition", "Top") == "Top");
        return true;
    }

    if (type == "ImgSlider")
    {
        const auto image = getResourceImage (s.text ("SliderImage"));
        if (! image.isValid())
            return true;

        constexpr int dragSensitivityCeiling = 128;
        auto* slider = imgSliders.add (new ImgVerticalSlider (s.flag ("MobileStyle", false)));
        placeControl (*slider, panel, p);
        slider->setKnobImage (image);
        setUpSlider (*slider, p, dragSensitivityCeiling);

        if (const auto background = getResourceImage (s.text ("SliderBackground")); background.isValid())
            slider->setBackgroundImage (background);

        // The slider draws its own shadow, forced fully opaque, instead of getting a drop shadow
        // component.
        if (p.shadow.isNotEmpty())
        {
            slider->shadowEnabled = true;
            slider->shadow = juce::DropShadow (p.shadowColour.withAlpha ((juce::uint8) 0xff), p.shadowRadius,
                                               { p.shadowX, p.shadowY });
            slider->shadowBaseY = p.shadowY;
        }
        return true;
    }

    if (type == "PadXY")
    {
        // Only the knob image is required; the background image may be missing.
        const auto knobImage = getResourceImage (s.text ("KnobImage"));
        if (! knobImage.isValid())
            return true;

        auto* pad = padsXY.add (new ZanPadXY (getResourceImage (s.text ("BackgroundImage")), knobImage,
                                              s.integer ("MarginX", 0), s.integer ("MarginY", 0)));
        placeControl (*pad, panel, p);
        // One movement sends two reports, X and then Y, under IDs taken from the settings instead
        // of the parameter's ID.
        pad->onPadMoved = [this, idX = s.text ("ParameterID_X"), idY = s.text ("ParameterID_Y")] (float x, float y)
        {
            reportValue (idX, x);
            reportValue (idY, y);
        };
        // The pad starts centred on both axes.
        pad->setValue (0.5f, 0.5f);
        return true;
    }

    if (type == "NeedleVuMeter")
    {
        const auto needle = getResourceImage (s.text ("NeedleImage"));
        if (! needle.isValid())
            return true;

        auto* meter = needleVuMeters.add (new NeedleVuMeter (getResourceImage (s.text ("BackgroundImage")), needle,
                                                             s.integer ("Frames", 0)));
        placeControl (*meter, panel, p);
        meter->currentFrame = 0;
        meter->repaint();
        return true;
    }

    if (type == "Keyboard")
    {
        // Every keyboard of this interface shares keyboardState.
        auto* keyboard = keyboards.add (new MidiKeyboardWithOverlays (keyboardState,
                                                                      juce::KeyboardComponentBase::horizontalKeyboard));
        // Removing before adding keeps exactly one listener registration, however many keyboards
        // are read.
        keyboardState.removeListener (this);
        keyboardState.addListener (this);
        keyboard->setVisible (true);
        panel.addAndMakeVisible (keyboard);
        keyboard->setComponentID (p.id);
        keyboard->setBounds (p.x, p.y, p.w, p.h);

        // The range must lie within the MIDI notes and run upwards.
        auto start = juce::jlimit (0, 127, s.integer ("StartNote", 60));
        auto end = juce::jlimit (0, 127, s.integer ("EndNote", 84));
        // For example, StartNote 90 and EndNote 40 give the range 40 to 90, and StartNote 200 is
        // first clamped to 127.
        if (start > end)
            std::swap (start, end);
        keyboard->setAvailableRange (start, end);
        keyboard->setScrollButtonsVisible (s.flag ("Scroll", true));

        const auto white = s.colour ("WhiteColor", "0xFFD0D0D0");
        // Pressed keys are shown 40% darker than the white keys, and the scroll buttons use that
        // darker colour at partial alpha.
        const auto down = white.darker (0.4f);
        keyboard->setColour (juce::MidiKeyboardComponent::whiteNoteColourId, white);
        keyboard->setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, down);
        keyboard->setColour (juce::MidiKeyboardComponent::upDownButtonBackgroundColourId,
                             down.withAlpha ((juce::uint8) 0xbf));
        // A fully transparent hover overlay means keys are not highlighted under the mouse.
        keyboard->setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, juce::Colour (0x00ffffff));

        keyboard->setPlayingChannel (MidiKeyboardWithOverlays::clampChannel (s.integer ("Channel", 1)));

        // No keys to show would mean keys of infinite width: such a keyboard shows the usual number.
        constexpr int usualVisibleNotes = 15;
        auto visibleNotes = s.integer ("VisibleNotes", usualVisibleNotes);
        if (visibleNotes <= 0)
            visibleNotes = usualVisibleNotes;
        // The width is shared among the visible notes, with at least one pixel per key: a width of
        // 300 with 15 notes gives keys of 20 pixels and scroll buttons of 10 pixels.
        const auto keyWidth = juce::jmax (1.0f, (float) p.w / (float) visibleNotes);
        keyboard->setKeyWidth (keyWidth);
        keyboard->setScrollButtonWidth (juce::jmax (1, (int) (keyWidth / 2.0f)));
        keyboard->setBlackNoteLengthProportion (0.61f);
        // The view starts at note 60 whatever StartNote is.
        keyboard->setLowestVisibleKey (60);
        return true;
    }

    if (type == "CustomWebBrowser")
    {
        auto* browser = webBrowsers.add (new ZanCustomWebBrowser());
        browser->setVisible (true);
        panel.addAndMakeVisible (browser);
        browser->setComponentID (p.id);
        browser->setBounds (p.x, p.y, p.w, p.h);
        // Nothing is loaded when src is empty.
        if (const auto src = s.text ("src"); src.isNotEmpty())
            browser->loadFromResources (src);
        return true;
    }

    if (type == "TableList")
    {
        auto* table = tableLists.add (new ZanTableList());
        table->setComponentID (p.id);
        table->setVisible (true);
        panel.addAndMakeVisible (table);
        table->setTitle (p.title);
        table->setBounds (p.x, p.y, p.w, p.h);

        // A negative header height is raised to 0; the row height is passed on as given.
        table->tableListBox.setHeaderHeight (juce::jmax (0, s.integer ("HeaderHeight", 0)));
        table->setRowHeight (s.integer ("RowHeight", 0));

        const auto selection = s.text ("AllowSelection");
        // Only "Single" and "Multi", in any case, allow selection; any other text turns it off.
        const auto single = selection.equalsIgnoreCase ("Single"), multi = selection.equalsIgnoreCase ("Multi");
        table->allowSelection = single || multi;
        table->tableListBox.setRowSelectedOnMouseDown (single || multi);
        table->tableListBox.setMultipleSelectionEnabled (multi);

        table->setMobileStyle (s.flag ("MobileStyle", false));
        table->tableListBox.setColour (juce::ListBox::backgroundColourId, s.colour ("BackgroundColor", "0xFF000000"));
        table->readOnly = s.flag ("ReadOnly", false);
        // The content is refreshed and then every row is deselected, so the table starts with no
        // selection.
        table->tableListBox.updateContent();
        table->tableListBox.deselectAllRows();
        table->rowDragDelay = s.integer ("RowDragDelay", 0);

        // Columns are added in document order, each with its own settings.
        for (const auto* column : s.children ("Column"))
        {
            const PluginUIReaderSettings c (*column);
            table->addColumn (c.text ("Title"), c.integer ("Width", 0), c.flag ("Sortable", false), c.text ("ToolTip"),
                              c.flag ("ReadOnly", false));
        }
        return true;
    }

    if (type == "ImgSlideSelector")
    {
        // Unlike the other image types, the selector is created even when its image does not load.
        auto* selector = imgSlideSelectors.add (new ZanImageSlideSelector (getResourceImage (s.text ("SlideImage")),
                                                                           s.integer ("Frames", 0)));
        selector->setVisible (true);
        panel.addAndMakeVisible (selector);
        // The same minimum and maximum serve both directions: frameForValue in Update and
        // valueForFrame in the report below.
        selector->minimum = p.minimum;
        selector->maximum = p.maximum;
        placeControl (*selector, panel, p);

        // The selector's minimum and maximum are read when the frame changes, so later changes to
        // them affect what is reported.
        selector->onFrameChanged = [this, id = p.id, selector] (int frame)
        {
            reportValue (id, ZanImageSlideSelector::valueForFrame (frame, selector->getNumFrames(), selector->minimum,
                                                                   selector->maximum));
        };
        ignoreMouseUnless (*selector, s.flag ("Mouse", true));
        if (s.flag ("ShowArrows", false))
        {
            selector->showArrows = true;
            selector->arrowColour = s.colour ("ArrowColor", "");
        }

        addDropShadow (*selector, p);
        // The caption always goes on top; LabelPosition is not read for this type.
        if (p.label.isNotEmpty())
            addCaption (*selector, panel, p, true);
        return true;
    }

    if (type == "TextField")
    {
        auto* field = textFields.add (new TextFieldWithLabel (p.id, p.label, {}, juce::jmax (0, s.integer ("LabelWidth", 0)),
                                                              juce::jmax (0, p.w), juce::jmax (0, p.h)));
        field->setVisible (true);
        panel.addAndMakeVisible (field);
        field->setComponentID (p.id);
        field->setTitle (p.title);
        field->setTopLeftPosition (p.x, p.y);
        // A length of 0 puts no limit on the text, and an empty restriction allows any character.
        field->textEditor->setInputRestrictions (juce::jmax (0, s.integer ("MaxLength", 0)), s.text ("InputRestriction"));
        return true;
    }

    if (type == "vuMeter")
    {
        auto* meter = vuMeters.add (new ZanVuMeter2());
        placeControl (*meter, panel, p);
        meter->backgroundColour = s.colour ("Color", "");
        meter->setSpecs (s.integer ("Green", 0), s.integer ("Yellow", 0), s.integer ("Red", 0));
        // This meter's decibel range defaults to 0 to 0, while the scale meter below defaults to
        // -64 to 6.
        meter->holdFrames = holdFramesFor (s.integer ("HoldTime", 0), meter->frameRate);
        meter->linearScale = s.flag ("LinearScale", false);
        meter->reversed = s.flag ("Reversed", false);
        meter->holdPeak = s.flag ("HoldPeak", false);
        meter->roundedStyle = s.flag ("RoundedStyle", false);
        meter->dbMin = (float) s.integer ("dbMin", 0);
        meter->dbMax = (float) s.integer ("dbMax", 0);
        return true;
    }

    if (type == "vuMeter3")
    {
        auto* meter = vuMeters3.add (new ZanVuMeter3());
        meter->setVisible (true);
        panel.addAndMakeVisible (meter);
        meter->setComponentID (p.id);
        meter->setName (p.label);
        meter->setTitle (p.title);

        meter->orientation = s.integer ("Orientation", 0);
        meter->linearScale = s.flag ("LinearScale", false);
        meter->dbMin = (float) s.number ("dbMin", -64.0);
        meter->dbMax = (float) s.number ("dbMax", 6.0);
        meter->redLevel = (float) s.number ("RedLevel", 0.0);
        meter->yellowLevel = (float) s.number ("YellowLevel", -12.0);
        meter->holdPeak = s.flag ("HoldPeak", true);
        meter->holdFrames = holdFramesFor (s.integer ("HoldTime", 3), meter->frameRate);
        // A meter colour that is not given falls back to a framework named colour.
        meter->colourRed = s.has ("ColorRed") ? s.colour ("ColorRed", "") : juce::Colours::red;
        meter->colourYellow = s.has ("ColorYellow") ? s.colour ("ColorYellow", "") : juce::Colours::yellow;
        meter->colourGreen = s.has ("ColorGreen") ? s.colour ("ColorGreen", "") : juce::Colours::green;
        meter->colourBackground = s.has ("ColorBackground") ? s.colour ("ColorBackground", "") : juce::Colours::darkgrey;
        meter->drawGradients = s.flag ("DrawGradients", true);
        meter->drawOutline = s.flag ("DrawOutline", true);

        // The meter renders its scale when it is sized, so the bounds come after the settings.
        meter->setBounds (p.x, p.y, p.w, p.h);
        addDropShadow (*meter, p);
        if (p.label.isNotEmpty())
            addCaption (*meter, panel, p, s.text ("LabelPosition", "Top") == "Top");
        return true;
    }

    if (type == "ImgAnimation")
    {
        const auto image = getResourceImage (s.text ("AnimationImage"));
        if (! image.isValid())
            return true;

        auto* animation = imgAnimations.add (new ImgAnimation (image, s.integer ("Frames", 0)));
        placeControl (*animation, panel, p);
        animation->setValue (0.0f);
        return true;
    }

    if (type == "SlideMenu")
    {
        // The menu is built with the panel's size at this moment, while its bounds cover the
        // interface's width and height.
        auto* menu = slideMenus.add (new ZanSlideMenu (panel.getWidth(), panel.getHeight(), p.label,
                                                       s.flag ("UseBlur", false)));
        menu->setVisible (true);
        panel.addAndMakeVisible (menu);
        menu->setComponentID (p.id);
        menu->setName (p.label);
        menu->setTitle (p.title);

        // The menu covers the whole interface, wherever the description places it.
        menu->setBounds (0, 0, width, height);

        menu->menuColour = s.colour ("Color", "");
        // The inner menu panel takes the same colour as the menu.
        menu->getMenuPanel().panelColour = menu->menuColour;
        menu->repaint();
        menu->setItemHeight (s.integer ("ItemHeight", 30), s.integer ("ItemSpacing", 0));
        menu->animationTime = s.integer ("AnimationTime", 250);
        // The menu's own size comes from the parameter's width and height, apart from its bounds.
        menu->setMenuSize (p.w, p.h);

        for (const auto* item : s.children ("Item"))
            menu->addMenuItem (attribute (*item, "Text"), readInteger (attribute (*item, "ID", "0")),
                               attribute (*item, "Shortcut"));
        return true;
    }

    if (type == "RollerBox")
    {
        auto* roller = rollerBoxes.add (new ZanRollerBox());
        placeControl (*roller, panel, p);
        roller->backgroundColour = s.colour ("BackgroundColor", "0xFF000000");
        roller->textColour = s.colour ("TextColor", "0xFFFFFFFF");
        roller->repaint();

        // The roller reports the item number it is given, under the parameter's ID.
        roller->onItemChanged = [this, id = p.id] (int number) { reportValue (id, (double) number); };

        for (const auto* item : s.children ("Item"))
            roller->addItem (attribute (*item, "Text"), readInteger (attribute (*item, "ID", "0")),
                             juce::var (readInteger (attribute (*item, "Value", "0"))));
        roller->setSelectedId (truncatedInt (p.defaultValue));

        addDropShadow (*roller, p);
        if (p.label.isNotEmpty())
            addCaption (*roller, panel, p, s.text ("LabelPosition", "Top") == "Top");
        return true;
    }

    // An unknown type returns false, so the caller can try another reader.
    return false;
}
