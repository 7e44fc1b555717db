#pragma once

#include "PluginProcessor.h"
#include "ZanQueuedInput.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>

class PluginUI;
class ZanCustomComboBox;
class ZanDialogWindow;
class ZanHtmlTextEdit;
class ZanLongPressSlider;
class MobileStyleTextEditor;
class CZanLogo;
class ZanAnimatedAboutScreen;
class ZanFileDownloader;
class AsyncHttpStringGet;

/**
    The plug-in's window, 1024 x 512, built at every opening from the embedded UI description. It shows what the
    processor publishes, sends the player's changes to the host as parameter changes, and adds the program list,
    typed value entry and value bubbles, the velocity-curve editor, the help browser, the logo and the about
    screen. Everything runs on the message thread; the audio thread is never waited for.
*/
class PluginProjectAudioProcessorEditor : public juce::AudioProcessorEditor,
                                          public juce::ActionListener,
                                          public juce::ActionBroadcaster
{
public:
    /** Turns the help view into a small browser of the embedded pages, with a history of visited pages. */
    class HtmlBrowser
    {
    public:
        /** One visited page and the scroll position to come back to. */
        struct HistoryStruct
        {
            juce::String page;
            int scrollPosition = 0;
        };

        /** Shows an embedded page; unless going back, records it in the history. A missing page leaves the
            view as it is (but is still recorded). */
        void LoadPage (const juce::String& page, bool isBack);
        /** Returns to the previous page and its scroll position; on the first page nothing happens. */
        void Back();
        /** The view's current vertical scroll position. */
        int getScrollPosition() const;

        /** The view the pages show in; owned by the UI, null when the description has none. */
        ZanHtmlTextEdit* htmlView = nullptr;
        /** The visited pages; the last is the page shown. */
        juce::Array<HistoryStruct> history;
    };

    explicit PluginProjectAudioProcessorEditor (PluginProjectAudioProcessor&);
    ~PluginProjectAudioProcessorEditor() override;

    /** How many editors exist in the process. The framework's VST2 client on Linux makes the host's thread that
        calls the editor its message thread for exactly as long as one exists (see PluginEntryPoint.cpp). */
    static int numberInProcess() noexcept { return editorsInProcess.load(); }

    /** Shows a bubble for a press on a parameter control, or opens typed entry for a press on the bubble. */
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    /** Handles the editor action messages: parameter and program updates, dialogs, notifications. */
    void actionListenerCallback (const juce::String& message) override;

    /** Builds the user interface from the embedded description; run once by the constructor. */
    void MakeUI();
    /** The display refresh: about screen, logo, rate LEDs and velocity markers, about 31 times a second. */
    void refreshAnimations();

    /** Acts on one control change reported by the UI. */
    void handleUiEvent (const juce::String& uiCode, const juce::String& controlId, double value);
    /** Refills the program list from the bank and selects the current program on a later turn. */
    void FillProgramLists();
    /** Saves the current values as a program of that name and recalls the program written. */
    void SaveProgramAs (const juce::String& name);
    /** Deletes the current program when confirmed and recalls a program that exists. */
    void DeleteCurrentProgram (bool confirmed);
    /** Replaces the bank by the factory bank when confirmed. */
    void RestoreFactoryBank (bool confirmed);

    /** Opens typed value entry for a slider. */
    void SliderValueEnterForm (ZanLongPressSlider* slider);
    /** Installs the unit conversions of the main panel's sliders. */
    void SetSlidersWithValueConversions();
    /** Shows the value bubble for a parameter at a value in its own range; no bubble for buttons and choices. */
    void ShowBubbleForParameter (const juce::String& parameterId, double value);

    /** Refills the velocity-curve list and selects the current curve. */
    void FillVelocityCurvePresetList();
    /** Shows a picture of the curve on the settings page's curve button. */
    void MakeVelocityCurveButtonSnapshot();
    /** Saves the current curve under a name; a write that fails is reported and the name is not kept. */
    void SaveVelocityCurveAs (const juce::String& name);
    /** Deletes a user curve when confirmed and returns to the linear curve. */
    void DeleteVelocityCurve (const juce::String& name, bool confirmed);

    /** Builds and shows a new about screen. */
    void ShowAboutScreen();

    /** Checks the data files: hides the download button and asks the server for a newer version when they are
        all there, otherwise offers the download. Called at the end of the start-up. */
    void CheckDataFile();

    /** Asks for confirmation, then downloads the data archive with a progress panel and has it installed. */
    void DownloadDataFile();

    /** The download panel of the last download (hidden once it ended), if any. */
    ZanFileDownloader* getDownloader() const noexcept { return downloader.get(); }

    //==============================================================================
    const int designWidth = 1024;
    const int designHeight = 512;
    PluginProjectAudioProcessor& audioProcessor;
    double lastRefreshTime = 0.0;
    std::unique_ptr<PluginUI> pluginUI;
    ZanCustomComboBox* programList = nullptr;
    std::unique_ptr<MobileStyleTextEditor> textEntry;
    std::unique_ptr<ZanDialogWindow> dialogWindow;
    std::unique_ptr<CZanLogo> logo;
    std::unique_ptr<ZanAnimatedAboutScreen> aboutScreen;
    std::unique_ptr<juce::BubbleMessageComponent> valueBubble;
    juce::Rectangle<int> bubbleTarget;
    HtmlBrowser helpBrowser;
    std::unique_ptr<AsyncHttpStringGet> versionRequest;
    std::unique_ptr<ZanFileDownloader> downloader;
    juce::VBlankAttachment vblankAttachment;
    /** Input the display library read but the framework did not is handled at once, not at the next mouse move. */
    ZanQueuedInput queuedInput { *this };

    /** The rate LEDs' values at the last refresh (tremolo, phaser), so unchanged ones are not repainted. */
    double shownLedLevels[2] { -1.0, -1.0 };

    /** Shortest time between two refreshes, milliseconds. */
    static constexpr double refreshIntervalMs = 97.0 / 3.0;
    /** Counted in the constructor and the destructor, on whichever thread the framework makes and deletes editors. */
    static inline std::atomic<int> editorsInProcess { 0 };

private:
    /** Handles the online messages ("AlertDownload", "AlertDownloadDataUpdate", "CloseDownloader",
        "ShowNotifications"); false for any other message. */
    bool handleOnlineMessage (const juce::String& message);
    /** Starts the download once the user agreed. */
    void startDownload();
    /** Shows parameter i's value on its controls. */
    void showParameter (int index);
    /** A new text-entry panel over the whole UI, replacing the previous one. */
    MobileStyleTextEditor& openTextEntry (int maxLength, const juce::String& allowedCharacters, juce::uint32 colour);
    juce::Component* findPanel (const juce::String& panelId) const;
    juce::Component* findTab (const juce::String& tabName) const;
    void showTab (const juce::String& tabName);
    void handleHelpButton (const juce::String& controlId);
    void handleVelocityCurveButton (const juce::String& controlId);
    void handleFileMenu (int itemId);
    void setParameterFromControl (const juce::String& controlId, double value);
    /** Recalls a program that exists: the one at index, else the last one. */
    void recallValidProgram (int index);

    /** A data-update offer came while another dialog was open: it shows once that dialog has closed. */
    bool updateOfferWaiting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProjectAudioProcessorEditor)
};
