#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include "ImgAnimation.h"
#include "ImgRotaryKnob.h"
#include "ImgToggleButton.h"
#include "ImgVerticalSlider.h"
#include "LayoutExpressions.h"
#include "MidiKeyboardWithOverlays.h"
#include "NeedleVuMeter.h"
#include "SingleFrameImgButton.h"
#include "TextFieldWithLabel.h"
#include "ZanCustomComboBox.h"
#include "ZanCustomGroupComponent.h"
#include "ZanCustomKnob.h"
#include "ZanCustomSlider.h"
#include "ZanCustomWebBrowser.h"
#include "ZanDropShadower.h"
#include "ZanHtmlTextEdit.h"
#include "ZanImageSlideSelector.h"
#include "ZanPadXY.h"
#include "ZanRealisticLED.h"
#include "ZanRockerSwitch.h"
#include "ZanRollerBox.h"
#include "ZanSVGButton.h"
#include "ZanSlideMenu.h"
#include "ZanSquareButton2.h"
#include "ZanTableList.h"
#include "ZanVuMeter2.h"
#include "ZanVuMeter3.h"

#include <functional>
#include <memory>

/** One user interface built from an XML UI description: its panels are the tabs of a tabbed component, and every
    widget made for the description is owned here, in one list per kind. Every user change of a control is
    reported through `onValueChanged` as (UI code, control ID, value); values are pushed back by control ID with
    `Update`, which never reports. Everything runs on the message thread. */
class PluginUI : public juce::Component,
                 public juce::Slider::Listener,
                 public juce::Button::Listener,
                 public juce::ComboBox::Listener,
                 public juce::MidiKeyboardState::Listener
{
public:
    /** The tabbed component holding the panels, tabs at the top, reporting every change of the current tab. */
    class ZanTabbedComponent : public juce::TabbedComponent
    {
    public:
        /** Creates it with its tabs at the top. */
        ZanTabbedComponent();

        /** Calls `onCurrentTabChanged` with the new tab's index and name. */
        void currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName) override;

        /** The content of the first tab of that name; null when no tab has it. */
        juce::Component* getTabContentComponentByTabName (const juce::String& tabName);

        /** Called at every change of the current tab; empty until the owner sets it. */
        std::function<void (int tabIndex, const juce::String& tabName)> onCurrentTabChanged;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanTabbedComponent)
    };

    /** A label that reports a mouse release, with the pointing-hand cursor. */
    class ClickableLabel : public juce::Label
    {
    public:
        /** Creates it with its component name and text. */
        ClickableLabel (const juce::String& componentName, const juce::String& text);

        /** Calls `onMouseUp` with the event when the release is a click (see ZanClick). */
        void mouseUp (const juce::MouseEvent& e) override;

        /** Called at every click; empty until the owner sets it. */
        std::function<void (const juce::MouseEvent&)> onMouseUp;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickableLabel)
    };

    /** Gives the bytes of an embedded resource by its mangled name, and their size (0 when there is none). */
    using ResourceLookup = std::function<const char* (const juce::String& resourceName, int& sizeInBytes)>;

    /** Creates an empty user interface of 640 x 480 with no tabs. */
    PluginUI();
    ~PluginUI() override;

    //==================================================================================================================
    /** Reads an XML UI description into this (empty) user interface. The two numbers carry nothing. Text that is
        no description leaves the interface as it is; nothing is reported. */
    void ParseXmlUI (const juce::String& descriptionText, int unused1 = 0, int unused2 = 0);

    /** A position expression evaluated against this interface's bounds and layout state. */
    int evaluatePositionExpression (LayoutAxis axis, const juce::String& text) const;
    /** A size expression evaluated against this interface's bounds and layout state. */
    int evaluateSizeExpression (LayoutAxis axis, const juce::String& text) const;

    //==================================================================================================================
    /** Shows `value` on every control whose component ID is `controlId`, without reporting it. The notification
        argument has no effect. */
    void Update (const juce::String& controlId, double value,
                 juce::NotificationType notification = juce::dontSendNotification);

    /** The first caption or text label with that component ID, here or in an included interface. */
    juce::Label* getLabel (const juce::String& id);
    /** The first slider, knob or image slider with that component ID, here or in an included interface. */
    juce::Slider* getSlider (const juce::String& id);
    /** The first direct child of `parent` (this interface when null) with that component ID; see the notes in the
        implementation for the search beyond the direct children. */
    juce::Component* getChildComponentByID (const juce::String& id, juce::Component* parent, int index);
    /** The panel whose description ID is `id`. */
    juce::Component* getTabContentComponentByTabID (const juce::String& id);

    /** Makes the first tab of that name current (reported through `onTabChanged`); nothing when none has it. */
    void setCurrentTabByName (const juce::String& tabName);
    /** Makes the tab of the panel with that description ID current; nothing when no panel has it. */
    void setCurrentTabByID (const juce::String& id);

    /** Shows `text` in a bubble pointing at `target` for five seconds, replacing the bubble `holder` held. */
    void showBubbleMessage (juce::Component& target, const juce::String& text,
                            std::unique_ptr<juce::BubbleMessageComponent>& holder);

    //==================================================================================================================
    /** Draws nothing: the tabs and panels draw themselves. */
    void paint (juce::Graphics& g) override;
    /** Gives the tabbed component the whole interface. */
    void resized() override;
    /** Reports a slider's new value. */
    void sliderValueChanged (juce::Slider* slider) override;
    /** Reports a button's toggle state as 1.0 or 0.0. */
    void buttonClicked (juce::Button* button) override;
    /** Reports a combo box's selected item ID. */
    void comboBoxChanged (juce::ComboBox* comboBox) override;
    /** Reports a note-on of an on-screen keyboard through `onMidiMessage`. */
    void handleNoteOn (juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity) override;
    /** Reports a note-off of an on-screen keyboard through `onMidiMessage`. */
    void handleNoteOff (juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity) override;

    //==================================================================================================================
    /** The description's Code: the first argument of every report. */
    juce::String uiCode;
    /** The description's Name. */
    juce::String uiName;
    /** The interface's width. */
    int width = 640;
    /** The interface's height. */
    int height = 480;

    /** Called at a change of the current tab; empty until the owner sets it. */
    std::function<void (int tabIndex, const juce::String& tabName)> onTabChanged;
    /** Called at every user change of a control; empty until the owner sets it. */
    std::function<void (const juce::String& uiCode, const juce::String& controlId, double value)> onValueChanged;
    /** Called with every note played on an on-screen keyboard; empty until the owner sets it. */
    std::function<void (const juce::MidiMessage&)> onMidiMessage;

    /** One tab per panel. */
    std::unique_ptr<ZanTabbedComponent> tabbedComponent;
    /** The look of this interface, of the children that inherit it and of the tooltip window. */
    juce::LookAndFeel_V4 lookAndFeel;
    /** The key state that every on-screen keyboard of this interface shares. */
    juce::MidiKeyboardState keyboardState;

    /** Bounds of the control placed last, for the layout keyword "last". */
    int lastX = 0, lastY = 0, lastW = 0, lastH = 0;

    juce::OwnedArray<juce::Component> panels;                    ///< the panels, one per tab, in tab order
    juce::OwnedArray<ZanCustomGroupComponent> groups;            ///< group frames
    juce::OwnedArray<ImgRotaryKnob> imgKnobs;                    ///< filmstrip knobs
    juce::OwnedArray<ImgToggleButton> imgButtons;                ///< filmstrip buttons
    juce::OwnedArray<SingleFrameImgButton> singleImgButtons;     ///< single-image buttons
    juce::OwnedArray<ImgVerticalSlider> imgSliders;              ///< image sliders
    juce::OwnedArray<juce::Slider> sliders;                      ///< framework sliders, custom knobs and sliders
    juce::OwnedArray<juce::ComboBox> comboBoxes;                 ///< framework combo boxes
    juce::OwnedArray<ZanCustomComboBox> customComboBoxes;        ///< the kit's combo boxes
    juce::OwnedArray<juce::ToggleButton> toggleButtons;          ///< switches, toggles, square and vector buttons
    juce::OwnedArray<juce::TextButton> textButtons;              ///< radio and text buttons
    juce::OwnedArray<juce::Label> labels;                        ///< caption labels, text labels, clickable labels
    juce::OwnedArray<juce::ImageComponent> panelBackgrounds;     ///< panel background images
    juce::OwnedArray<ZanPadXY> padsXY;                           ///< XY pads
    juce::OwnedArray<NeedleVuMeter> needleVuMeters;              ///< needle meters
    juce::OwnedArray<ZanHtmlTextEdit> htmlViews;                 ///< HTML text views
    juce::OwnedArray<ZanTableList> tableLists;                   ///< table lists
    juce::OwnedArray<ZanImageSlideSelector> imgSlideSelectors;   ///< image slide selectors
    juce::OwnedArray<TextFieldWithLabel> textFields;             ///< labelled text fields
    juce::OwnedArray<juce::TextEditor> textEditors;              ///< framework text editors
    juce::OwnedArray<MidiKeyboardWithOverlays> keyboards;        ///< on-screen keyboards
    juce::OwnedArray<ZanVuMeter2> vuMeters;                      ///< segment meters
    juce::OwnedArray<ZanVuMeter3> vuMeters3;                     ///< scale meters
    juce::OwnedArray<ImgAnimation> imgAnimations;                ///< filmstrip animations
    juce::OwnedArray<ZanSlideMenu> slideMenus;                   ///< slide menus
    juce::OwnedArray<ZanRealisticLED> leds;                      ///< LEDs
    juce::OwnedArray<ZanDropShadower> dropShadows;               ///< drop shadows behind controls
    juce::OwnedArray<ZanRollerBox> rollerBoxes;                  ///< roller boxes
    juce::OwnedArray<PluginUI> includedUIs;                      ///< nested interfaces of Include parameters
    juce::OwnedArray<ZanCustomWebBrowser> webBrowsers;           ///< embedded web views

    /** Shows the tooltip of a control that has one. */
    juce::TooltipWindow tooltipWindow { nullptr, 700 };
    /** The bubble that momentary buttons show their help text in. */
    std::unique_ptr<juce::BubbleMessageComponent> bubbleMessage;

    /** Where this interface finds its images, fonts, pages and included descriptions: the embedded resources
        unless set otherwise before reading. Included interfaces use the same. */
    ResourceLookup resourceLookup;

    /** How deeply descriptions may include one another; an Include below this depth creates nothing. */
    static constexpr int maximumIncludeDepth = 8;

private:
    // The common attributes of one Parameter, read and evaluated once for every type.
    struct ParameterContext
    {
        juce::String id, label, type, title, helpText;
        juce::Colour labelColour;
        float labelSize = 15.0f;
        int x = 0, y = 0, w = 0, h = 0;
        double minimum = 0.0, maximum = 1.0, step = 0.0, defaultValue = 0.0;
        juce::String shadow;
        juce::Colour shadowColour;
        int shadowRadius = 0, shadowX = 0, shadowY = 0;
    };

    void readPanel (const juce::XmlElement& panelElement);
    void readParameter (const juce::XmlElement& parameter, juce::Component& panel);
    bool isRestricted (const juce::XmlElement& parameter) const;
    LayoutReference getLayoutReference() const;

    void placeControl (juce::Component& control, juce::Component& panel, const ParameterContext& p,
                       bool withBounds = true);
    void setUpSlider (juce::Slider& slider, const ParameterContext& p, int maximumDragSensitivity = 0);
    void setUpToggle (juce::Button& button, const ParameterContext& p);
    std::function<void()> makeClickReport (juce::Component& button, const ParameterContext& p);
    juce::Label* addCaption (juce::Component& control, juce::Component& panel, const ParameterContext& p, bool onTop);
    void addDropShadow (juce::Component& control, const ParameterContext& p, juce::Path outline = {});
    juce::Font fontFromResource (const juce::String& fontFace) const;
    // The bytes of a resource named by its file name; null data when there is none.
    struct ResourceData
    {
        const char* data = nullptr;
        int size = 0;
    };
    ResourceData getResource (const juce::String& fileName, bool keepDashes = false) const;
    juce::Image getResourceImage (const juce::String& fileName) const;

    bool readStockType (const juce::XmlElement& parameter, const juce::XmlElement* settings, juce::Component& panel,
                        const ParameterContext& p);
    bool readCustomType (const juce::String& type, const juce::XmlElement* settings, juce::Component& panel,
                         const ParameterContext& p);
    bool readFurtherType (const juce::String& type, const juce::XmlElement* settings, juce::Component& panel,
                          const ParameterContext& p);
    void readGroup (const juce::XmlElement& parameter, juce::Component& panel, const ParameterContext& p);
    void readInclude (const juce::XmlElement& settings, juce::Component& panel, const ParameterContext& p);

    void reportValue (const juce::String& controlId, double value);

    // How many descriptions enclose this one; an interface read for an Include is one deeper than its owner.
    int includeDepth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginUI)
};
