// Reading an XML UI description: the document, its panels, the steps every control type shares, the framework's
// stock control types and nested descriptions.

#include "PluginUI.h"

#include "PluginUIReaderSettings.h"

#if CORVALA_HAS_RESOURCES
 #include "BinaryData.h"
#endif

using namespace PluginUIValues;

namespace
{
const char* findEmbeddedResource (const juce::String& resourceName, int& sizeInBytes)
{
    sizeInBytes = 0;
#if CORVALA_HAS_RESOURCES
    if (const char* data = BinaryData::getNamedResource (resourceName.toRawUTF8(), sizeInBytes))
        return data;
#else
    juce::ignoreUnused (resourceName);
#endif
    sizeInBytes = 0;
    return nullptr;
}

// The system the restrictions of a description are tested against: always the same text, whatever the system.
const juce::String platformText ("Mac ");

// Splits the list at spaces, tabs and line breaks, keeping double-quoted runs together. Returns
// true as soon as one trimmed piece appears anywhere inside the platform text. An empty list gives
// no pieces and returns false.
bool anyPieceOccurs (const juce::String& list)
{
    juce::StringArray pieces;
    pieces.addTokens (list, " \t\r\n", "\"");
    for (const auto& piece : pieces)
        if (platformText.contains (piece.trim()))
            return true;
    return false;
}
} // namespace

//======================================================================================================================
void PluginUI::ParseXmlUI (const juce::String& descriptionText, int, int)
{
    // Installed only when no lookup is set yet, so an included description keeps the lookup its
    // parent handed it before parsing.
    if (! resourceLookup)
        resourceLookup = findEmbeddedResource;

    const auto root = juce::XmlDocument::parse (descriptionText);
    // Anything that is not XML, or whose root tag is not "Product" in any letter case, leaves the
    // component exactly as it was.
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase ("Product"))
        return;

    uiCode = attribute (*root, "Code");
    uiName = attribute (*root, "Name");
    // Sizes fall back to 640 by 480, and negative sizes are clamped to zero.
    width = juce::jmax (0, readInteger (attribute (*root, "Width", "640")));
    height = juce::jmax (0, readInteger (attribute (*root, "Height", "480")));

    // The tab bar depth changes only when TabHeight is present and not negative; otherwise the
    // tabbed component keeps its own depth.
    if (hasAttribute (*root, "TabHeight"))
        if (const auto depth = readInteger (attribute (*root, "TabHeight")); depth >= 0)
            tabbedComponent->setTabBarDepth (depth);

    tabbedComponent->setIndent (readInteger (attribute (*root, "Indent", "0")));
    // Keeps the current position and takes only the size from the description; an including parent
    // later replaces this size with the box it reserves.
    setBounds (getX(), getY(), width, height);

    // Without a MainWindow element the size is still applied but no panels are built.
    const auto* mainWindow = findChild (*root, "MainWindow", true);
    if (mainWindow == nullptr)
        return;

    // Only children tagged exactly "Panel" are read, in document order, so the first one becomes
    // the first tab.
    for (auto* child : mainWindow->getChildIterator())
        if (child->getTagName() == "Panel")
            readPanel (*child);

    // Counts only panels actually added; a panel skipped as AudioMidiSettings does not count, so
    // one remaining panel hides the tab bar.
    if (panels.size() == 1)
        tabbedComponent->setTabBarDepth (0);
}

void PluginUI::readPanel (const juce::XmlElement& element)
{
    // Such a panel is skipped with all of its parameters; no tab is made for it.
    if (attribute (element, "SpecialFunction") == "AudioMidiSettings")
        return;

    const auto id = attribute (element, "ID");
    const auto name = attribute (element, "Name");
    // Tab colour defaults to a dark grey when Color is absent.
    const auto colour = readColour (attribute (element, "Color", "0xFF202020"));
    // The text is used as a resource name; when no resource of that name exists, the image is
    // invalid and no background is added.
    const auto background = attribute (element, "Background", "0xFF000000");

    // The panel is owned by `panels`; passing false to addTab keeps the tabbed component from
    // deleting it a second time.
    auto* panel = panels.add (new juce::Component (id));
    panel->setDescription ("Panel: " + name);
    tabbedComponent->addTab (name, colour, panel, false);

    if (background.isNotEmpty())
    {
        const auto image = getResourceImage (background);
        if (image.isValid())
        {
            auto* backgroundImage = panelBackgrounds.add (new juce::ImageComponent());
            backgroundImage->setImage (image, juce::RectanglePlacement::centred);
            backgroundImage->setBounds (0, 0, image.getWidth(), image.getHeight());
            backgroundImage->setVisible (true);
            // Drawn at its own size, a picture without an alpha channel hides everything behind it: marked so,
            // the panels and the window under it are left out of every repaint.
            backgroundImage->setOpaque (! image.hasAlphaChannel());
            // Inserted at z-order index 0, so every control added to the panel afterwards is drawn
            // over the picture.
            panel->addChildComponent (backgroundImage, 0);
        }
    }

    // Parameters are read in document order, so a later one lies on top of an earlier one that
    // overlaps it.
    for (auto* child : element.getChildIterator())
        if (child->getTagName() == "Parameter")
            readParameter (*child, *panel);
}

// ShowIf and HideIf hold whitespace-separated pieces tested against the fixed platform text. For
// example, ShowIf="Win Linux" matches no piece and hides the parameter, while HideIf="Mac" matches
// and hides it too. With neither attribute, or no Restriction child at all, the parameter is
// shown.
bool PluginUI::isRestricted (const juce::XmlElement& parameter) const
{
    const auto* restriction = findChild (parameter, "Restriction", true);
    if (restriction == nullptr)
        return false;

    const auto showIf = attribute (*restriction, "ShowIf");
    const auto hideIf = attribute (*restriction, "HideIf");

    // ShowIf is tested first, so a non-matching ShowIf hides the parameter whatever HideIf says.
    if (showIf.isNotEmpty() && ! anyPieceOccurs (showIf))
        return true;
    return hideIf.isNotEmpty() && anyPieceOccurs (hideIf);
}

void PluginUI::readParameter (const juce::XmlElement& parameter, juce::Component& panel)
{
    if (isRestricted (parameter))
        return;

    ParameterContext p;
    p.id = attribute (parameter, "ID");
    p.label = attribute (parameter, "Label");
    p.labelColour = readColour (attribute (parameter, "LabelColor", "0xFFFFFFFF"));
    p.labelSize = (float) readNumber (attribute (parameter, "LabelSize", "15"), 15.0);
    p.type = attribute (parameter, "Type");
    p.title = attribute (parameter, "Title");
    p.helpText = attribute (parameter, "HelpText");
    // The accessible title prefers HelpText, then Title, then Label; for example, Title "Gain"
    // with empty HelpText gives "Gain".
    p.title = p.helpText.isNotEmpty() ? p.helpText : (p.title.isNotEmpty() ? p.title : p.label);

    // Each result is stored at once, so the next expression's "last" already sees it.
    p.x = lastX = evaluatePositionExpression (LayoutAxis::horizontal, attribute (parameter, "PosX", "5"));
    // The order x, y, width, height is kept so that each later expression can read the values
    // stored just before it.
    p.y = lastY = evaluatePositionExpression (LayoutAxis::vertical, attribute (parameter, "PosY", "5"));
    p.w = lastW = evaluateSizeExpression (LayoutAxis::horizontal, attribute (parameter, "Width", "64"));
    p.h = lastH = evaluateSizeExpression (LayoutAxis::vertical, attribute (parameter, "Height", "32"));

    // A group reads no range or shadow and needs no settings child, so it is handled before those
    // steps.
    if (p.type == "Group")
    {
        readGroup (parameter, panel, p);
        return;
    }

    p.minimum = readNumber (attribute (parameter, "Min", "0"), 0.0);
    p.maximum = readNumber (attribute (parameter, "Max", "1"), 1.0);
    p.step = readNumber (attribute (parameter, "Step", "0"), 0.0);
    p.defaultValue = readNumber (attribute (parameter, "Default", "0"), 0.0);
    p.shadow = attribute (parameter, "Shadow");
    // Shadow is "colour, radius, x, y". StringArray returns an empty string for a missing index,
    // so a short list leaves the missing pieces empty. For example, "0x80000000, 4, 2, 3" gives
    // radius 4 at offset (2, 3), and a negative radius becomes 0.
    if (p.shadow.isNotEmpty())
    {
        juce::StringArray pieces;
        pieces.addTokens (p.shadow, ",", "");
        p.shadowColour = readColour (pieces[0].trim());
        p.shadowRadius = juce::jmax (0, readInteger (pieces[1]));
        p.shadowX = readInteger (pieces[2]);
        p.shadowY = readInteger (pieces[3]);
    }

    if (p.type.isEmpty())
        return;

    // Every type except ToggleButton needs a child element named after the type that holds its
    // settings; a ToggleButton is passed a null pointer instead.
    const auto* settings = p.type == "ToggleButton" ? nullptr : findChild (parameter, p.type, true);
    if (settings == nullptr && p.type != "ToggleButton")
        return;

    // The readers are tried in turn and the first that accepts the type builds the control; stock
    // types therefore cannot be replaced by a custom reader.
    if (readStockType (parameter, settings, panel, p))
        return;
    if (readCustomType (p.type, settings, panel, p))
        return;
    readFurtherType (p.type, settings, panel, p);
}

//======================================================================================================================
PluginUI::ResourceData PluginUI::getResource (const juce::String& fileName, bool keepDashes) const
{
    // An empty name, or no lookup installed, returns this default-constructed result untouched.
    ResourceData r;
    if (fileName.isEmpty() || ! resourceLookup)
        return r;

    // Resource names are file names with dots turned into underscores and, unless asked otherwise,
    // dashes removed. For example, "my-knob.png" becomes "myknob_png", or "my-knob_png" when
    // keepDashes is true.
    auto name = fileName.replaceCharacter ('.', '_');
    if (! keepDashes)
        name = name.removeCharacters ("-");

    r.data = resourceLookup (name, r.size);
    // A hit reporting zero or negative size is treated as not found, so callers need only test
    // `data`.
    if (r.data == nullptr || r.size <= 0)
        r = {};
    return r;
}

juce::Image PluginUI::getResourceImage (const juce::String& fileName) const
{
    const auto r = getResource (fileName);
    // ImageCache keys on the data address, so asking again for the same resource returns the
    // cached image; a missing resource gives an invalid image.
    return r.data != nullptr ? juce::ImageCache::getFromMemory (r.data, r.size) : juce::Image();
}

juce::Font PluginUI::fontFromResource (const juce::String& fontFace) const
{
    const auto r = getResource (fontFace);
    // When the resource is missing or is not a readable font, the default font is returned, and
    // callers still apply their own height to it.
    if (r.data != nullptr)
        if (auto typeface = juce::Typeface::createSystemTypefaceFor (r.data, (size_t) r.size))
            return juce::Font (typeface);
    return {};
}

//======================================================================================================================
void PluginUI::placeControl (juce::Component& control, juce::Component& panel, const ParameterContext& p,
                             bool withBounds)
{
    control.setVisible (true);
    panel.addAndMakeVisible (control);
    control.setComponentID (p.id);
    control.setName (p.label);
    control.setTitle (p.title);
    // Callers pass false when they set the bounds themselves afterwards, as the slider does for
    // each orientation.
    if (withBounds)
        control.setBounds (p.x, p.y, p.w, p.h);
}

void PluginUI::setUpSlider (juce::Slider& slider, const ParameterContext& p, int maximumDragSensitivity)
{
    // A range without width (or turned round) has no place for a value: the framework would divide by zero and
    // hand the drawing a NaN. It gets the width of the default range instead.
    const auto minimum = p.minimum;
    // For example, Min 1 with Max 1 becomes the range 1 to 2, and a negative Step becomes 0, which
    // means a continuous range.
    const auto maximum = p.maximum > p.minimum ? p.maximum : p.minimum + 1.0;
    const auto step = p.step > 0.0 ? p.step : 0.0;

    slider.setDoubleClickReturnValue (true, p.defaultValue);
    slider.setRange (minimum, maximum, step);
    // Set after the range, so a default outside it is clamped into the range rather than lost.
    slider.setValue (p.defaultValue, juce::dontSendNotification);

    constexpr int dragSensitivityFloor = 128;
    // Drag distance follows the larger side of the control. With a positive cap it is limited to
    // that cap; otherwise it is raised to at least 128. For example, a 200 by 20 slider gets 200
    // and a 40 by 20 one gets 128.
    auto sensitivity = juce::jmax (p.w, p.h);
    sensitivity = maximumDragSensitivity > 0 ? juce::jmin (sensitivity, maximumDragSensitivity)
                                             : juce::jmax (sensitivity, dragSensitivityFloor);
    // Held at one or more, because a zero or negative sensitivity is not accepted.
    slider.setMouseDragSensitivity (juce::jmax (1, sensitivity));
    slider.addListener (this);
}

void PluginUI::setUpToggle (juce::Button& button, const ParameterContext& p)
{
    // Any default above zero starts the button switched on, without sending a change report.
    button.setToggleState (p.defaultValue > 0.0, juce::dontSendNotification);
    button.addListener (this);
}

std::function<void()> PluginUI::makeClickReport (juce::Component& button, const ParameterContext& p)
{
    // The id and help text are copied into the closure, but `this` and the button are captured as
    // raw pointers, so the closure must not be called after either one is gone.
    return [this, id = p.id, helpText = p.helpText, target = &button]
    {
        if (helpText.isNotEmpty())
            showBubbleMessage (*target, helpText, bubbleMessage);
        // A click always reports the value 0.0 under the control's id, with or without a help
        // bubble.
        reportValue (id, 0.0);
    };
}

juce::Label* PluginUI::addCaption (juce::Component& control, juce::Component& panel, const ParameterContext& p,
                                   bool onTop)
{
    // The caption is owned by `labels`, and its id is "label_for_" followed by the parameter id.
    auto* caption = labels.add (new juce::Label ({}, p.label));
    caption->setComponentID ("label_for_" + p.id);
    caption->setColour (juce::Label::textColourId, p.labelColour);
    caption->setFont (juce::Font (p.labelSize, juce::Font::plain));
    caption->setVisible (true);
    panel.addAndMakeVisible (caption);
    // The second argument asks for the caption on the left, so onTop set to false places it to the
    // left of the control and true places it above.
    caption->attachToComponent (&control, ! onTop);
    return caption;
}

void PluginUI::addDropShadow (juce::Component& control, const ParameterContext& p, juce::Path outline)
{
    // A shadow is made only when the parameter had a Shadow attribute; its colour, radius and
    // offset come from that attribute as parsed in readParameter.
    if (p.shadow.isNotEmpty())
        dropShadows.add (new ZanDropShadower (control, p.shadowColour, p.shadowRadius, { p.shadowX, p.shadowY },
                                              std::move (outline)));
}

//======================================================================================================================
void PluginUI::readGroup (const juce::XmlElement& parameter, juce::Component& panel, const ParameterContext& p)
{
    auto* group = groups.add (new ZanCustomGroupComponent (p.id, p.label));

    // "Custom" or "Filled" anywhere in the style gives the filled look and "Framed" the framed
    // look; any other style, the default "Classic" included, keeps the group's own style.
    const auto style = attribute (parameter, "Style", "Classic");
    if (style.containsIgnoreCase ("Custom") || style.containsIgnoreCase ("Filled"))
        group->style = ZanCustomGroupComponent::filledStyle;
    else if (style.containsIgnoreCase ("Framed"))
        group->style = ZanCustomGroupComponent::framedStyle;

    // The outline is the text colour at a little over half its brightness, alpha kept.
    const auto scale = [] (juce::uint8 v) { return (juce::uint8) ((float) v * 0.5555556f); };
    // For example, white text 0xFFFFFFFF gives an outline of 141 in each channel, because 255 ×
    // 0.5555556 is cut to 141, with alpha still 255.
    const auto c = p.labelColour;
    group->setColour (juce::GroupComponent::textColourId, c);
    group->setColour (juce::GroupComponent::outlineColourId,
                      juce::Colour (scale (c.getRed()), scale (c.getGreen()), scale (c.getBlue()), c.getAlpha()));

    // Only a LabelPosition containing "center" moves the title; otherwise the group's own title
    // position stays.
    if (attribute (parameter, "LabelPosition").containsIgnoreCase ("center"))
        group->setTextLabelPosition (juce::Justification::centredTop);

    group->setVisible (true);
    panel.addAndMakeVisible (group);
    group->setBounds (p.x, p.y, p.w, p.h);
    group->setComponentID (p.id);
}

// Builds one of the framework's own controls and returns true, or returns false for any other type
// so that the custom readers get their turn. Every branch except ToggleButton dereferences
// `settings`, which readParameter guarantees is not null for those types.
bool PluginUI::readStockType (const juce::XmlElement& parameter, const juce::XmlElement* settings,
                              juce::Component& panel, const ParameterContext& p)
{
    const auto& type = p.type;

    if (type == "Slider")
    {
        const PluginUIReaderSettings s (*settings);
        const auto orientation = s.text ("Orientation");
        const auto labelWidth = s.integer ("LabelWidth", 200);

        auto* slider = sliders.add (new juce::Slider());
        slider->setVisible (true);
        panel.addAndMakeVisible (slider);

        // Only "IncDec" and "Vertical" are recognised; any other orientation, an empty one
        // included, gives a horizontal slider.
        slider->setSliderStyle (orientation == "IncDec"     ? juce::Slider::IncDecButtons
                                : orientation == "Vertical" ? juce::Slider::LinearVertical
                                                            : juce::Slider::LinearHorizontal);
        placeControl (*slider, panel, p, false);

        setUpSlider (*slider, p);
        // A continuous slider shows three decimal places.
        if (p.step == 0.0)
            slider->setNumDecimalPlacesToDisplay (3);

        slider->setColour (juce::Slider::thumbColourId, juce::Colours::white);
        slider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
        slider->setColour (juce::Slider::trackColourId, juce::Colours::darkgrey);
        slider->setColour (juce::Slider::backgroundColourId, juce::Colours::darkgrey);
        slider->setLookAndFeel (&lookAndFeel);

        const auto skew = s.number ("SkewFactor", 1.0);
        // Skew must be positive, so zero or a negative value falls back to 1, which is linear.
        slider->setSkewFactor (skew > 0.0 ? skew : 1.0, false);

        const auto readOnly = s.flag ("TextBoxReadOnly", false);
        if (orientation == "Vertical")
        {
            addCaption (*slider, panel, p, true);
            slider->setBounds (p.x, p.y, p.w, p.h);
            // A vertical slider takes its whole box, with its caption above it and no text box.
            slider->setTextBoxStyle (juce::Slider::NoTextBox, readOnly, juce::jmax (0, p.w), 30);
        }
        else
        {
            addCaption (*slider, panel, p, s.text ("ShowLabel") == "Top");
            // The caption's width is taken from the left of the box. For example, x 10 and width
            // 300 with the default LabelWidth 200 put the slider at x 210 with width 100.
            slider->setBounds (p.x + labelWidth, p.y, p.w - labelWidth, p.h);
            slider->setTextBoxStyle (juce::Slider::TextBoxRight, readOnly, juce::jmax (0, s.integer ("TextBoxWidth", 50)),
                                     juce::jmax (0, p.h));
        }
        return true;
    }

    if (type == "ComboBox")
    {
        const PluginUIReaderSettings s (*settings);
        auto* box = comboBoxes.add (new juce::ComboBox());
        placeControl (*box, panel, p);
        // Editable counts as on when its text contains "true" in any letter case.
        box->setEditableText (s.text ("Editable").containsIgnoreCase ("true"));
        box->setLookAndFeel (&lookAndFeel);
        box->addListener (this);

        for (auto* item : settings->getChildIterator())
        {
            if (item->getTagName() != "Item")
                continue;
            const auto text = attribute (*item, "Text");
            const auto id = readInteger (attribute (*item, "ID", "0"));
            // The framework takes neither an item without text nor one with ID 0, and an ID only once.
            if (text.isNotEmpty() && id != 0 && box->indexOfItemId (id) < 0)
                box->addItem (text, id);
        }

        // The default value is cut to an integer to pick the starting item, without sending a
        // change report.
        box->setSelectedId (truncatedInt (p.defaultValue), juce::dontSendNotification);
        // The caption goes above unless LabelPosition names something other than "Top".
        addCaption (*box, panel, p, s.text ("LabelPosition", "Top") == "Top");
        return true;
    }

    if (type == "ToggleButton")
    {
        auto* button = toggleButtons.add (new juce::ToggleButton (p.label));
        placeControl (*button, panel, p);
        setUpToggle (*button, p);
        return true;
    }

    if (type == "RadioButton")
    {
        const PluginUIReaderSettings s (*settings);
        auto* button = textButtons.add (new juce::TextButton (p.label));
        button->setVisible (true);
        panel.addAndMakeVisible (button);
        // A GroupID of 0 leaves the button outside any radio group.
        button->setRadioGroupId (s.integer ("GroupID", 0), juce::sendNotification);
        button->setClickingTogglesState (true);
        placeControl (*button, panel, p);
        setUpToggle (*button, p);

        const auto edge = s.text ("Edge");
        int edges = 0;
        // An Edge that starts with "Left" gives a free left edge, and likewise for "Right";
        // connection is set on every other side. For example, "Left" joins the button only on its
        // right, and no Edge joins both sides.
        if (! edge.startsWithIgnoreCase ("Left"))
            edges |= juce::Button::ConnectedOnLeft;
        if (! edge.startsWithIgnoreCase ("Right"))
            edges |= juce::Button::ConnectedOnRight;
        button->setConnectedEdges (edges);

        if (const auto off = s.text ("OffColor"); off.isNotEmpty())
        {
            const auto c = readColour (off);
            button->setColour (juce::TextButton::buttonColourId, c);
            // The text colour is chosen to contrast fully with the fill, so the label stays
            // readable on any OffColor or OnColor.
            button->setColour (juce::TextButton::textColourOffId, c.contrasting (1.0f));
        }
        if (const auto on = s.text ("OnColor"); on.isNotEmpty())
        {
            const auto c = readColour (on);
            button->setColour (juce::TextButton::buttonOnColourId, c);
            button->setColour (juce::TextButton::textColourOnId, c.contrasting (1.0f));
        }
        return true;
    }

    if (type == "TextButton")
    {
        const PluginUIReaderSettings s (*settings);
        auto* button = textButtons.add (new juce::TextButton (p.label));
        placeControl (*button, panel, p);
        button->addListener (this);
        button->setColour (juce::TextButton::buttonColourId, s.colour ("Color", ""));
        if (s.flag ("AutoRepeat", false))
            button->setRepeatSpeed (1000, 500, 100);
        addDropShadow (*button, p);
        return true;
    }

    if (type == "TextEditor")
    {
        const PluginUIReaderSettings s (*settings);
        // Takes all text inside the Parameter element, children included, trimmed and with tabs
        // removed so that the XML's indentation does not show.
        const auto text = parameter.getAllSubText().trim().removeCharacters ("\t");
        const auto background = s.colour ("Color", "0x00000000");
        const auto textColour = s.text ("TextColor");
        const auto readOnly = s.flag ("ReadOnly", false);
        const auto multiline = s.flag ("Multiline", true);

        auto* editor = textEditors.add (new juce::TextEditor (p.id));
        editor->setVisible (true);
        panel.addAndMakeVisible (editor);
        editor->setComponentID (p.id);
        editor->setTitle (p.title);
        editor->setBounds (p.x, p.y, p.w, p.h);

        editor->setMultiLine (multiline, true);
        // A MaxLength of 0 or less means no length limit.
        editor->setInputRestrictions (juce::jmax (0, s.integer ("MaxLength", 0)), s.text ("InputRestriction"));
        // Return starts a new line only in an editable multi-line editor.
        editor->setReturnKeyStartsNewLine (multiline && ! readOnly);
        editor->setReadOnly (readOnly);
        if (! multiline)
            editor->setIndents (4, 2);

        editor->setColour (juce::TextEditor::backgroundColourId, background);
        // Without TextColor the text colour contrasts with the background.
        editor->setColour (juce::TextEditor::textColourId,
                           textColour.isNotEmpty() ? readColour (textColour) : background.contrasting (1.0f));

        // A single-line editor sizes its font from the box; for example, a height of 30 gives 24.
        // A multi-line one uses FontSize, which defaults to 18.
        const auto fontHeight = multiline ? (float) s.number ("FontSize", 18.0) : (float) p.h * 0.8f;
        // The font face is looked up as a bundled resource; when it is not found, the default font
        // is used at the chosen height.
        editor->setFont (fontFromResource (s.text ("FontFace", "Verdana")).withHeight (fontHeight));
        editor->setText (text, false);

        addDropShadow (*editor, p);
        if (p.label.isNotEmpty())
            addCaption (*editor, panel, p, s.text ("LabelPosition", "Top") == "Top");
        return true;
    }

    if (type == "Label")
    {
        const PluginUIReaderSettings s (*settings);
        const auto text = parameter.getAllSubText().trim().removeCharacters ("\t");
        // A label without an ID is named after the current count of `labels`, captions included,
        // for example "_unnamed_label_3".
        const auto id = p.id.isNotEmpty() ? p.id : "_unnamed_label_" + juce::String (labels.size());

        juce::Label* label = nullptr;
        if (s.flag ("Mouse", false))
        {
            auto* clickable = new ClickableLabel (id, text);
            // A clickable label reports 0.0 under its id when the mouse is released over it.
            clickable->onMouseUp = [this, id] (const juce::MouseEvent&) { reportValue (id, 0.0); };
            label = clickable;
        }
        else
        {
            label = new juce::Label (id, text);
            // A plain label ignores clicks, so they reach whatever lies beneath it.
            label->setInterceptsMouseClicks (false, false);
        }

        label->setComponentID (id);
        labels.add (label);
        label->setVisible (true);
        panel.addAndMakeVisible (label);
        label->setBounds (p.x, p.y, p.w, p.h);

        // For example, a height of 24 gives a 15-point font, and any height below 12 gives 8 ×
        // 0.75 = 6.
        auto font = fontFromResource (s.text ("FontFace")).withHeight ((float) juce::jmax (p.h - 4, 8) * 0.75f);
        // A given Style replaces the font's flags with just Bold and/or Italic; a Style naming
        // neither sets the font to plain.
        if (const auto style = s.text ("Style"); style.isNotEmpty())
            font.setStyleFlags ((style.containsIgnoreCase ("Bold") ? juce::Font::bold : 0)
                                | (style.containsIgnoreCase ("Italic") ? juce::Font::italic : 0));
        label->setFont (font);

        label->setColour (juce::Label::textColourId, s.colour ("Color", "0xFFFFFFFF"));
        label->setColour (juce::Label::backgroundColourId, s.colour ("BackgroundColor", "0x00000000"));

        const auto justify = s.text ("Justify");
        // "center" centres the text and "right" right-aligns it; any other Justify keeps the
        // label's default alignment.
        if (justify.containsIgnoreCase ("center"))
            label->setJustificationType (juce::Justification::centred);
        else if (justify.containsIgnoreCase ("right"))
            label->setJustificationType (juce::Justification::centredRight);
        return true;
    }

    if (type == "Include")
    {
        readInclude (*settings, panel, p);
        return true;
    }

    return false;
}

void PluginUI::readInclude (const juce::XmlElement& settings, juce::Component& panel, const ParameterContext& p)
{
    const auto file = attribute (settings, "File");
    // Dashes are kept in an included file's resource name, unlike images and fonts.
    const auto r = getResource (file, true);
    if (r.data == nullptr)
        return;

    // A description that includes itself, directly or through others, would otherwise nest without end.
    if (includeDepth >= maximumIncludeDepth)
        return;

    // The nested UI is owned by `includedUIs`; it gets the parent's lookup and one more level of
    // depth before it parses.
    auto* ui = includedUIs.add (new PluginUI());
    ui->includeDepth = includeDepth + 1;
    ui->resourceLookup = resourceLookup;
    // The resource bytes are read as Latin-1 text.
    ui->ParseXmlUI (latin1Text (r.data, r.size), 0, 0);

    ui->setVisible (true);
    panel.addAndMakeVisible (ui);
    // The nested UI is identified by the Name from its own description, not by the parameter id.
    ui->setComponentID (ui->uiName);
    // Set after parsing, so the box from the parameter replaces the size that the nested
    // description asked for.
    ui->setBounds (p.x, p.y, p.w, p.h);

    // Each forwarder checks the parent's handler at the moment of the call, so a handler set on
    // the parent after this point is still reached.
    ui->onValueChanged = [this] (const juce::String& code, const juce::String& id, double value)
    {
        if (onValueChanged)
            onValueChanged (code, id, value);
    };
    ui->onMidiMessage = [this] (const juce::MidiMessage& message)
    {
        if (onMidiMessage)
            onMidiMessage (message);
    };
    ui->onTabChanged = [this] (int index, const juce::String& name)
    {
        if (onTabChanged)
            onTabChanged (index, name);
    };
}
