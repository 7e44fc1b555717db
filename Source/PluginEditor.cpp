// The editor's start-up, layout, refresh and action messages.

#include "PluginEditor.h"
#include "PluginUI.h"
#include "ZanProgramManager.h"
#include "ZanVelocityCurveEditor.h"
#include "ZanNotificationSystem.h"
#include "AsyncHttpStringGet.h"
#include "ZanFileDownloader.h"
#include "ZanCustomComboBox.h"
#include "ZanDialogWindow.h"
#include "ZanHtmlTextEdit.h"
#include "ZanLongPressSlider.h"
#include "ZanResources.h"
#include "MobileStyleTextEditor.h"
#include "CZanLogo.h"
#include "ZanAnimatedAboutScreen.h"
#include "ZanVisibility.h"

#include <cmath>

PluginProjectAudioProcessorEditor::PluginProjectAudioProcessorEditor (PluginProjectAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      vblankAttachment (this, [this] { refreshAnimations(); })
{
    // Runs before MakeUI, so the count already includes this editor while it builds its UI.
    ++editorsInProcess;
    // The editor also hears its own broadcasts, so a message it sends itself, such as the update
    // offer from the dialog's onClose, arrives at actionListenerCallback on a later turn of the
    // message loop.
    addActionListener (this);
    setSize (designWidth, designHeight);
    MakeUI();

    // Dropping every earlier listener first means the processor's messages reach only the newest
    // editor and never one that was left registered.
    audioProcessor.removeAllActionListeners();
    audioProcessor.addActionListener (this);
}

PluginProjectAudioProcessorEditor::~PluginProjectAudioProcessorEditor()
{
    // The listeners are removed before anything else is torn down, so a queued message cannot
    // reach an editor that is half destroyed.
    audioProcessor.removeActionListener (this);
    removeActionListener (this);

    // The curve component and the notification bell belong to the processor and outlive this editor.
    if (auto* curve = audioProcessor.velocityCurveEditor.get())
        if (auto* parent = curve->getParentComponent())
            parent->removeChildComponent (curve);
    if (auto* bell = audioProcessor.notificationSystem.get())
    {
        if (auto* parent = bell->getParentComponent())
            parent->removeChildComponent (bell);
        if (auto* parent = bell->getMenu().getParentComponent())
            parent->removeChildComponent (&bell->getMenu());
    }
    downloader.reset(); // stops a transfer; an unpacking that runs belongs to the processor
    versionRequest.reset();

    if (pluginUI != nullptr)
        pluginUI->removeMouseListener (this);
    // The counter drops only after everything above has been detached.
    --editorsInProcess;
}

juce::Component* PluginProjectAudioProcessorEditor::findPanel (const juce::String& panelId) const
{
    return pluginUI != nullptr ? pluginUI->getTabContentComponentByTabID (panelId) : nullptr;
}

juce::Component* PluginProjectAudioProcessorEditor::findTab (const juce::String& tabName) const
{
    return pluginUI != nullptr ? pluginUI->tabbedComponent->getTabContentComponentByTabName (tabName) : nullptr;
}

// Unlike findPanel and findTab, this has no null check, so it may only be called once MakeUI has
// made pluginUI.
void PluginProjectAudioProcessorEditor::showTab (const juce::String& tabName)
{
    pluginUI->setCurrentTabByName (tabName);
}

void PluginProjectAudioProcessorEditor::MakeUI()
{
    pluginUI = std::make_unique<PluginUI>();
    pluginUI->setVisible (true);
    addAndMakeVisible (*pluginUI);
    // A tab bar depth of 0 hides the tab strip, so pages change only through code such as showTab.
    pluginUI->tabbedComponent->setTabBarDepth (0);

    {
        int size = 0;
        // When the resource is missing or empty, ParseXmlUI receives an empty description;
        // otherwise the text is read with its explicit byte count.
        const char* data = ZanResources::getResource ("MainUI.xml", size);
        juce::String description;
        if (data != nullptr && size > 0)
            description = juce::String (juce::CharPointer_UTF8 (data), (size_t) size);
        pluginUI->ParseXmlUI (description, 0, 0);
    }

    // The true flag also delivers mouse events from every descendant of pluginUI to this editor.
    pluginUI->addMouseListener (this, true);

    // The dialog is a hidden child of pluginUI, so it takes on the UI's own scaling on top of its
    // 1.25 factor.
    dialogWindow = std::make_unique<ZanDialogWindow> (false, true);
    dialogWindow->setTransform (juce::AffineTransform::scale (1.25f));
    dialogWindow->setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xfa1a1010));
    pluginUI->addChildComponent (*dialogWindow);
    // An offer held back while a question was open is made again once the question has gone, on a later turn, after
    // the answer has run (an answer may itself open the next question, which the offer then waits for too).
    dialogWindow->onClose = [this]
    {
        if (updateOfferWaiting)
            sendActionMessage ("AlertDownloadDataUpdate");
    };

    // Only sliders placed directly on the first panel get the drag sensitivity of 200; sliders on
    // other panels keep their own.
    auto* firstPanel = pluginUI->panels.isEmpty() ? nullptr : pluginUI->panels.getFirst();
    if (firstPanel != nullptr)
        for (auto* child : firstPanel->getChildren())
            if (auto* slider = dynamic_cast<juce::Slider*> (child))
                slider->setMouseDragSensitivity (200);

    for (auto* panel : pluginUI->panels)
        for (auto* child : panel->getChildren())
            if (auto* slider = dynamic_cast<ZanLongPressSlider*> (child))
                slider->onLongPress = [this, safe = juce::Component::SafePointer<ZanLongPressSlider> (slider)] {
                    if (safe != nullptr)
                        SliderValueEnterForm (safe.getComponent());
                };

    logo = std::make_unique<CZanLogo>();
    // The logo sits 162 pixels in from pluginUI's right edge; without a first panel it is made but
    // never placed on screen.
    logo->setBounds (pluginUI->getWidth() - 162, 15, 150, 50);
    logo->colour = juce::Colour (0x40ffffff);
    logo->repaint();
    logo->onClick = [this] (const juce::MouseEvent&) { ShowAboutScreen(); };
    if (firstPanel != nullptr)
        firstPanel->addAndMakeVisible (*logo);

    valueBubble = std::make_unique<juce::BubbleMessageComponent>();
    valueBubble->setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xff000000));
    valueBubble->setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xffffffff));
    valueBubble->setAllowedPlacement (juce::BubbleComponent::above);
    valueBubble->setInterceptsMouseClicks (true, false);
    // A press on the bubble reaches mouseDown through the PluginUI, whose children the editor listens to: a
    // listener on the bubble itself would hear the same press a second time and act twice.
    pluginUI->addChildComponent (*valueBubble);

    // programList stays null when the MAIN tab or its combo box is missing, and the ProgramChanged
    // handling allows for that.
    if (auto* mainTab = findTab ("MAIN"))
        programList = dynamic_cast<ZanCustomComboBox*> (pluginUI->getChildComponentByID ("cmb_SelectProgram", mainTab, 0));

    if (auto* version = pluginUI->getLabel ("lbl_VersionInfo"))
        version->setText ("v.1.0.0", juce::dontSendNotification);

    if (auto* helpTab = findTab ("HELP"))
    {
        helpBrowser.htmlView = dynamic_cast<ZanHtmlTextEdit*> (pluginUI->getChildComponentByID ("text_Help", helpTab, 0));
        if (auto* view = helpBrowser.htmlView)
        {
            helpBrowser.LoadPage ("help.htm", false);
            view->textEditor->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::black);
            view->textEditor->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffffff00));
            view->onLinkClicked = [this] (const juce::String& link) { helpBrowser.LoadPage (link, false); };
        }
    }

    if (auto* curvePanel = findPanel ("panel_velocitycurve"))
    {
        // The curve component belongs to the processor, and the destructor detaches it again. It
        // gets the default curve first, then the curve stored in the global options, with "Linear"
        // when none is set.
        auto& curve = *audioProcessor.velocityCurveEditor;
        curve.setBounds (10, 100, curvePanel->getWidth() - 20, 400);
        curve.installDefaultCurve();
        curvePanel->addAndMakeVisible (curve);
        audioProcessor.LoadCurve (audioProcessor.GetGlobalOption ("VelocityCurve", "Linear"));
    }

    pluginUI->onValueChanged = [this] (const juce::String& uiCode, const juce::String& controlId, double value) {
        handleUiEvent (uiCode, controlId, value);
    };

    FillProgramLists();

    struct OptionControl { const char* controlId; const char* key; const char* fallback; };
    // Each stored text is read as a whole number, so the fallback "11" for GlobalTuning gives 11,
    // which the global options map to 11 + 429 = 440 Hz.
    for (const auto& option : { OptionControl { "cmb_GlobalTuning", "GlobalTuning", "11" },
                                OptionControl { "cmb_MidiChannel", "MidiChannel", "17" },
                                OptionControl { "btn_ReceiveMidiPC", "ReceiveMidiPC", "1" },
                                OptionControl { "btn_ReceiveMidiCC", "ReceiveMidiCC", "1" } })
        pluginUI->Update (option.controlId, (double) audioProcessor.GetGlobalOption (option.key, option.fallback).getIntValue(),
                          juce::dontSendNotification);

    // Order matters here: the lists and slider conversions are set before the direct "UpdateUI"
    // call, which runs now rather than through the message queue and shows every parameter. The
    // data file is checked last.
    FillVelocityCurvePresetList();
    MakeVelocityCurveButtonSnapshot();
    SetSlidersWithValueConversions();
    actionListenerCallback ("UpdateUI");
    CheckDataFile();
}

void PluginProjectAudioProcessorEditor::resized()
{
    if (pluginUI == nullptr)
        return;

    // The smaller of the two ratios keeps the whole design visible. For example, a window twice
    // the design width and 1.5 times its height scales by 1.5, and paint fills the leftover side
    // strips with black.
    const float scale = juce::jmin ((float) getWidth() / (float) designWidth, (float) getHeight() / (float) designHeight);
    pluginUI->setTransform (juce::AffineTransform::scale (scale));
    pluginUI->setCentreRelative (0.5f, 0.5f);
}

void PluginProjectAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void PluginProjectAudioProcessorEditor::refreshAnimations()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    // The display's refresh callback can come more often than refreshIntervalMs, and calls that
    // come too soon are skipped.
    if (now - lastRefreshTime < refreshIntervalMs)
        return;
    lastRefreshTime = now;

    if (aboutScreen != nullptr && aboutScreen->wantsNextFrame (now))
        aboutScreen->Update();

    // Only what the render path publishes for the editor is read here, never a unit a rebuild may replace.
    const auto& shown = audioProcessor.displayValues;
    const float level = shown.peakLevel.load (std::memory_order_relaxed);
    if (logo != nullptr)
    {
        // The cog turns in proportion to the peak level, so it stops at silence.
        logo->rotationStep = level * 0.05f;
        const float r = juce::jlimit (0.35f, 1.0f, level);
        // For example, level 0.2 gives r = 0.35 and b = sin(0.4) ≈ 0.39. At level 0, b = sin(0) =
        // 0 is raised to 0.35, giving a grey.
        const float b = juce::jlimit (0.35f, 0.5f, std::sin (2.0f * level));
        const auto colour = juce::Colour::fromFloatRGBA (r, 0.35f, b, 1.0f);

        // A still cog of an unchanged colour looks the same: silence costs no painting.
        if (logo->rotationStep > 0.0f || colour != logo->colour)
        {
            logo->colour = colour;
            logo->repaint();
        }
    }

    if (pluginUI != nullptr)
    {
        const bool tremoloOff = shown.tremoloBypassed.load (std::memory_order_relaxed);
        const bool phaserOff = shown.phaserBypassed.load (std::memory_order_relaxed);
        // A bypassed effect sends 0, which ledLevel lifts to 0.4, the same as a dim LED. The
        // tremolo LED is brightest when the modulation is 0.
        const double tremoloLed = tremoloOff ? 0.0 : 1.0 - (double) shown.tremoloModulation.load (std::memory_order_relaxed);
        const double phaserLed = phaserOff ? 0.0 : (double) shown.phaserLfo.load (std::memory_order_relaxed);

        // An LED shows at least 0.4, so changes below that level look the same and are not repainted.
        auto ledLevel = [] (double v) { return v < 0.0 ? -1.0 : (v < 0.4 ? 0.4 : juce::jmin (v, 1.0)); };
        // Made once: a refresh allocates nothing.
        static const juce::String tremoloLedId ("led_TremoloRate"), phaserLedId ("led_PhaserRate");
        if (ledLevel (tremoloLed) != ledLevel (shownLedLevels[0]))
            pluginUI->Update (tremoloLedId, tremoloLed, juce::dontSendNotification);
        if (ledLevel (phaserLed) != ledLevel (shownLedLevels[1]))
            pluginUI->Update (phaserLedId, phaserLed, juce::dontSendNotification);
        // The last computed values are stored even when nothing was sent, so later comparisons are
        // against those values, not against what the LED last received.
        shownLedLevels[0] = tremoloLed;
        shownLedLevels[1] = phaserLed;
    }

    // The markers fade only while the player can see them, so notes played with the curve page closed are
    // still lit when it opens. Nothing on this path may ask the X server (see ZanVisibility).
    if (auto* curve = audioProcessor.velocityCurveEditor.get(); curve != nullptr && ZanVisibility::isShown (*curve))
        curve->decayMarkers();
}

void PluginProjectAudioProcessorEditor::showParameter (int index)
{
    // index must be valid for both the parameter table and the processor's parameters; the callers
    // check this.
    const auto& row = PluginProject::Parameters[index];
    const float normalised = audioProcessor.getParameters()[index]->getValue();
    float value = normalised * (row.Max - row.Min) + row.Min;
    // Combo box values are one above the parameter's own value. For example, a 0..3 parameter at
    // normalised 1/3 gives 1 and is shown as 2.
    if (row.ID.startsWith ("cmb"))
        value += 1.0f;
    pluginUI->Update (row.ID, (double) value, juce::dontSendNotification);
}

void PluginProjectAudioProcessorEditor::actionListenerCallback (const juce::String& message)
{
    if (pluginUI == nullptr)
        return;

    if (message.startsWith ("UpdateParameter="))
    {
        // 16 is the length of "UpdateParameter=". Text after it that is not a number reads as 0,
        // so parameter 0 is refreshed.
        const int index = message.substring (16).getIntValue();
        if (juce::isPositiveAndBelow (index, PluginProject::numParameters)
            && juce::isPositiveAndBelow (index, audioProcessor.getParameters().size()))
            showParameter (index);
        return;
    }

    if (message == "UpdateUI")
    {
        // Only indices that exist in both the parameter table and the processor are shown.
        const int count = juce::jmin (PluginProject::numParameters, audioProcessor.getParameters().size());
        for (int i = 0; i < count; ++i)
            showParameter (i);
        return;
    }

    if (message == "ProgramChanged")
    {
        if (programList == nullptr)
            return;
        const auto& manager = *audioProcessor.programManager;
        const int current = manager.currentProgramIndex.load();
        if (juce::isPositiveAndBelow (current, manager.getNumPrograms()))
        {
            // The program index is 0-based and the combo box item IDs are 1-based.
            programList->setSelectedId (current + 1, juce::dontSendNotification);
        }
        else
        {
            // An index outside the program list shows the placeholder text in place of a
            // selection.
            programList->shownText = "Empty Program";
        }
        programList->repaint();
        return;
    }

    // Online messages are tried before "CloseDialog"; a message that matches nothing is ignored.
    if (handleOnlineMessage (message))
        return;

    if (message == "CloseDialog")
    {
        dialogWindow->Close();
        return;
    }
}

void PluginProjectAudioProcessorEditor::ShowAboutScreen()
{
    if (pluginUI == nullptr)
        return;

    auto screen = std::make_unique<ZanAnimatedAboutScreen>();
    // Assigning here deletes any about screen that is already open, so only one exists at a time.
    aboutScreen = std::move (screen);
    aboutScreen->setBounds (0, 0, pluginUI->getWidth(), pluginUI->getHeight());
    pluginUI->addChildComponent (*aboutScreen);

    int size = 0;
    // Without the animation resource, the screen is shown without loading a clip.
    if (const char* clip = ZanResources::getResource ("Animation.zip", size); clip != nullptr && size > 0)
        aboutScreen->loadClip (clip, (size_t) size);

    // The first frame is drawn before the screen becomes visible; refreshAnimations then advances
    // it whenever wantsNextFrame asks for a frame.
    aboutScreen->Update();
    aboutScreen->toFront (true);
    aboutScreen->setVisible (true);
}
