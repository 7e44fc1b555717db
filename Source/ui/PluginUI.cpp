/*
 * Builds and runs one user interface whose panels sit as tabs in a ZanTabbedComponent. The widget
 * lists are filled while a description is read; the destructor then empties them in a fixed order.
 * User changes arrive through the slider, button and combo box listener callbacks and go through
 * reportValue to onValueChanged, tagged with uiCode. Update goes the other way: it sets every
 * control in every list whose component ID matches, and it passes the value on to each included
 * interface. Lookups by ID search this interface's own lists first and then the included
 * interfaces. The same lookAndFeel styles this interface and its tooltip window.
 */
#include "PluginUI.h"
#include "ZanClick.h"

#include "PluginUIValues.h"

//======================================================================================================================
PluginUI::ZanTabbedComponent::ZanTabbedComponent()
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop)
{
}

// Does nothing until onCurrentTabChanged is set; the PluginUI constructor sets it to pass the
// change on to onTabChanged.
void PluginUI::ZanTabbedComponent::currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName)
{
    if (onCurrentTabChanged)
        onCurrentTabChanged (newCurrentTabIndex, newCurrentTabName);
}

// Scans the tab names in order, so when two tabs share a name the first one wins.
juce::Component* PluginUI::ZanTabbedComponent::getTabContentComponentByTabName (const juce::String& tabName)
{
    const auto names = getTabNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i] == tabName)
            return getTabContentComponent (i);
    return nullptr;
}

//======================================================================================================================
PluginUI::ClickableLabel::ClickableLabel (const juce::String& name, const juce::String& text)
    : juce::Label (name, text)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// A release goes on only when ZanClick::isClick accepts it for this label; any other release is
// dropped.
void PluginUI::ClickableLabel::mouseUp (const juce::MouseEvent& e)
{
    if (onMouseUp && ZanClick::isClick (*this, e))
        onMouseUp (e);
}

//======================================================================================================================
PluginUI::PluginUI()
{
    tabbedComponent = std::make_unique<ZanTabbedComponent>();
    addAndMakeVisible (*tabbedComponent);
    // A colour with zero alpha hides the tabbed component's outline.
    tabbedComponent->setColour (juce::TabbedComponent::outlineColourId, juce::Colour (0x00000000));
    tabbedComponent->onCurrentTabChanged = [this] (int index, const juce::String& name)
    {
        if (onTabChanged)
            onTabChanged (index, name);
    };

    // These colours are set before the look-and-feel is installed, so the children that inherit it
    // get them from the start.
    lookAndFeel.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffa0a0a8));
    lookAndFeel.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff000000));
    lookAndFeel.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xfa101010));
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xfa101010));
    setLookAndFeel (&lookAndFeel);

    // The tooltip colours go into the same lookAndFeel, and the tooltip window is given that look
    // directly.
    lookAndFeel.setColour (juce::TooltipWindow::outlineColourId, juce::Colour (0xff2d0f02));
    lookAndFeel.setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xffe2dd20));
    lookAndFeel.setColour (juce::TooltipWindow::textColourId, juce::Colour (0xff101010));
    tooltipWindow.setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (tooltipWindow);
}

PluginUI::~PluginUI()
{
    // The listener is removed first so the shared key state cannot call back into an object that
    // is being taken apart.
    keyboardState.removeListener (this);

    // Every explicit use of lookAndFeel is detached before the member is destroyed, because the
    // framework expects no component to still point at a LookAndFeel when it is deleted.
    setLookAndFeel (nullptr);
    for (auto* s : sliders)
        s->setLookAndFeel (nullptr);
    for (auto* c : comboBoxes)
        c->setLookAndFeel (nullptr);

    bubbleMessage.reset();
    tooltipWindow.setLookAndFeel (nullptr);
    removeChildComponent (&tooltipWindow);

    // Widgets go before the panels that hold them, each list from its last object to its first.
    webBrowsers.clear();
    includedUIs.clear();
    rollerBoxes.clear();
    dropShadows.clear();
    leds.clear();
    slideMenus.clear();
    imgAnimations.clear();
    vuMeters3.clear();
    vuMeters.clear();
    keyboards.clear();
    textEditors.clear();
    textFields.clear();
    imgSlideSelectors.clear();
    tableLists.clear();
    htmlViews.clear();
    needleVuMeters.clear();
    padsXY.clear();
    panelBackgrounds.clear();
    labels.clear();
    textButtons.clear();
    toggleButtons.clear();
    customComboBoxes.clear();
    comboBoxes.clear();
    sliders.clear();
    imgSliders.clear();
    singleImgButtons.clear();
    imgButtons.clear();
    imgKnobs.clear();
    groups.clear();
    panels.clear();

    tabbedComponent.reset();
}

//======================================================================================================================
LayoutReference PluginUI::getLayoutReference() const
{
    // The field order matches LayoutReference: this interface's bounds in its parent, then the
    // bounds of the control placed last.
    return { getX(), getY(), getWidth(), getHeight(), lastX, lastY, lastW, lastH };
}

int PluginUI::evaluatePositionExpression (LayoutAxis axis, const juce::String& text) const
{
    // The reference is taken at the moment of the call, so "last" means whatever lastX to lastH
    // hold then, which depends on the order in which controls are read.
    return ::evaluatePositionExpression (axis, text, getLayoutReference());
}

int PluginUI::evaluateSizeExpression (LayoutAxis axis, const juce::String& text) const
{
    return ::evaluateSizeExpression (axis, text, getLayoutReference());
}

//======================================================================================================================
void PluginUI::paint (juce::Graphics&)
{
}

void PluginUI::resized()
{
    // An included interface is sized before it is shown and before its parent is visible, so its tabs take the
    // whole interface whatever the visibility: a tabbed component left at zero size would show nothing.
    if (tabbedComponent != nullptr)
        tabbedComponent->setBounds (0, 0, getWidth(), getHeight());
}

void PluginUI::reportValue (const juce::String& controlId, double value)
{
    // Reports are dropped while onValueChanged is empty; uiCode tells the receiver which interface
    // sent them.
    if (onValueChanged)
        onValueChanged (uiCode, controlId, value);
}

void PluginUI::sliderValueChanged (juce::Slider* slider)
{
    reportValue (slider->getComponentID(), slider->getValue());
}

void PluginUI::buttonClicked (juce::Button* button)
{
    // A button reports only on or off: 1.0 when toggled, otherwise 0.0.
    reportValue (button->getComponentID(), button->getToggleState() ? 1.0 : 0.0);
}

void PluginUI::comboBoxChanged (juce::ComboBox* comboBox)
{
    // The framework returns 0 when no item is selected, so that case is reported as 0.0.
    reportValue (comboBox->getComponentID(), (double) comboBox->getSelectedId());
}

namespace
{
// Turns a velocity of 0 to 1 into a byte. A non-finite velocity gives 0, and the scaled value is
// rounded and clamped: 0.25 gives 31.75, which rounds to 32, and 1.2 gives 152, which is clamped
// to 127.
juce::uint8 velocityByte (float velocity)
{
    if (! std::isfinite (velocity))
        return 0;
    return (juce::uint8) juce::jlimit (0, 127, juce::roundToInt (velocity * 127.0f));
}
} // namespace

void PluginUI::handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    // The channel is clamped to 1 to 16, but the note number is masked rather than clamped: 130 &
    // 127 gives note 2.
    if (onMidiMessage)
        onMidiMessage (juce::MidiMessage::noteOn (juce::jlimit (1, 16, midiChannel), midiNoteNumber & 127,
                                                  velocityByte (velocity)));
}

void PluginUI::handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    if (onMidiMessage)
        onMidiMessage (juce::MidiMessage::noteOff (juce::jlimit (1, 16, midiChannel), midiNoteNumber & 127,
                                                   velocityByte (velocity)));
}

//======================================================================================================================
void PluginUI::Update (const juce::String& controlId, double value, juce::NotificationType)
{
    // Each list is scanned to its end, so every control with that ID is updated, not just the
    // first.
    const auto matches = [&controlId] (const juce::Component* c) { return c->getComponentID() == controlId; };

    // Any value above zero switches a button on; zero, negative numbers and NaN switch it off.
    for (auto* b : imgButtons)
        if (matches (b))
            b->setToggleState (value > 0.0, juce::dontSendNotification);
    for (auto* b : toggleButtons)
        if (matches (b))
            b->setToggleState (value > 0.0, juce::dontSendNotification);
    for (auto* b : textButtons)
        if (matches (b))
            b->setToggleState (value > 0.0, juce::dontSendNotification);

    // A value that is no number leaves a slider as it is: the framework would otherwise pass it on to the drawing.
    if (std::isfinite (value))
    {
        for (auto* s : imgKnobs)
            if (matches (s))
                s->setValue (value, juce::dontSendNotification);
        for (auto* s : imgSliders)
            if (matches (s))
                s->setValue (value, juce::dontSendNotification);
        for (auto* s : sliders)
            if (matches (s))
                s->setValue (value, juce::dontSendNotification);
    }

    // Choices are pushed as numbers that may have been through floating-point conversions (2.9999 for item 3):
    // the nearest item is meant.
    const auto choice = PluginUIValues::nearestInt (value);
    for (auto* c : comboBoxes)
        if (matches (c))
            c->setSelectedId (choice, juce::dontSendNotification);
    for (auto* c : customComboBoxes)
        if (matches (c))
            c->setSelectedId (choice);

    for (auto* m : needleVuMeters)
        if (matches (m))
            m->setValue ((float) value);

    for (auto* s : imgSlideSelectors)
    {
        if (! matches (s))
            continue;
        // The value is mapped onto a frame within the selector's own minimum and maximum, and
        // showFrame is called only when the frame actually changes.
        const auto frame = ZanImageSlideSelector::frameForValue (value, s->getNumFrames(), s->minimum, s->maximum);
        if (frame != s->getCurrentFrame())
            s->showFrame (frame);
    }

    for (auto* a : imgAnimations)
        if (matches (a))
            a->setValue ((float) value);

    for (auto* m : vuMeters)
        if (matches (m))
            m->setLevelFromGain ((float) value);
    for (auto* m : vuMeters3)
        if (matches (m))
            m->setLevelFromGain ((float) value);

    // An LED gets 0 in place of a value that is not a finite number.
    for (auto* l : leds)
        if (matches (l))
            l->setValue (std::isfinite (value) ? (float) value : 0.0f);

    for (auto* r : rollerBoxes)
        if (matches (r))
            r->setSelectedId (choice, juce::dontSendNotification);

    // Each included interface gets every update; its own lists and its own includes decide what
    // matches.
    for (auto* ui : includedUIs)
        ui->Update (controlId, value, juce::dontSendNotification);
}

//======================================================================================================================
juce::Label* PluginUI::getLabel (const juce::String& id)
{
    // This interface's labels are searched before the included interfaces, which are tried in the
    // order they were added.
    for (auto* l : labels)
        if (l->getComponentID() == id)
            return l;
    for (auto* ui : includedUIs)
        if (auto* l = ui->getLabel (id))
            return l;
    return nullptr;
}

// When several controls share an ID, the search order decides which one is returned: sliders, then
// image knobs, then image sliders, then included interfaces.
juce::Slider* PluginUI::getSlider (const juce::String& id)
{
    for (auto* s : sliders)
        if (s->getComponentID() == id)
            return s;
    for (auto* s : imgKnobs)
        if (s->getComponentID() == id)
            return s;
    for (auto* s : imgSliders)
        if (s->getComponentID() == id)
            return s;
    for (auto* ui : includedUIs)
        if (auto* s = ui->getSlider (id))
            return s;
    return nullptr;
}

juce::Component* PluginUI::getChildComponentByID (const juce::String& id, juce::Component* parent, int index)
{
    // Past the direct children the search follows one path only: into the child at `index`, one position further
    // at each level. Callers look for controls placed directly on a panel.
    for (auto* current = parent != nullptr ? parent : this; current != nullptr; ++index)
    {
        for (auto* child : current->getChildren())
            if (child->getComponentID() == id)
                return child;

        // For example, with index 0 the search checks the direct children of this interface, then
        // goes into child 0 and checks its children, then into that component's child 1, and so
        // on. A negative index, or an index past the end at some level, stops the search with
        // null.
        if (index < 0 || index >= current->getNumChildComponents())
            return nullptr;
        current = current->getChildComponent (index);
    }
    return nullptr;
}

juce::Component* PluginUI::getTabContentComponentByTabID (const juce::String& id)
{
    // The match is on the panel's component name, which holds the description ID.
    for (auto* p : panels)
        if (p->getName() == id)
            return p;
    return nullptr;
}

void PluginUI::setCurrentTabByName (const juce::String& tabName)
{
    const auto names = tabbedComponent->getTabNames();
    for (int i = 0; i < names.size(); ++i)
    {
        if (names[i] == tabName)
        {
            // Only the first tab with a matching name is selected; if no tab has that name,
            // nothing happens.
            tabbedComponent->getTabbedButtonBar().setCurrentTabIndex (i, true);
            return;
        }
    }
}

void PluginUI::setCurrentTabByID (const juce::String& id)
{
    // A panel's position in panels is used as its tab index. A panel that lies beyond the number
    // of tabs matches the ID but changes nothing.
    for (int i = 0; i < panels.size(); ++i)
    {
        if (panels[i]->getName() == id)
        {
            if (i < tabbedComponent->getNumTabs())
                tabbedComponent->getTabbedButtonBar().setCurrentTabIndex (i, true);
            return;
        }
    }
}

//======================================================================================================================
void PluginUI::showBubbleMessage (juce::Component& target, const juce::String& text,
                                  std::unique_ptr<juce::BubbleMessageComponent>& holder)
{
    constexpr float fontHeight = 16.0f;
    constexpr int showMilliseconds = 5000;

    // Assigning to holder destroys any bubble it held before, so only one bubble per holder is
    // ever shown.
    holder = std::make_unique<juce::BubbleMessageComponent>();
    auto& bubble = *holder;
    bubble.setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xe6e7e7e7));
    bubble.setColour (juce::BubbleComponent::outlineColourId, juce::Colours::black);
    bubble.setTitle (text);
    bubble.setAlwaysOnTop (true);
    // With no style flags the bubble becomes its own desktop window, kept above the other windows.
    bubble.addToDesktop (0);

    juce::AttributedString content;
    content.append (text, juce::Font (fontHeight, juce::Font::plain), juce::Colours::black);
    content.setJustification (juce::Justification::centred);
    content.setWordWrap (juce::AttributedString::byWord);

    // The bubble lays the text out in lines of balanced length, at most 256 pixels wide.

    bubble.showAt (&target, content, showMilliseconds, true, false);
}
