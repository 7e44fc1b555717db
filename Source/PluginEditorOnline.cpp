// The editor's online tools: the data-file check and the update offer, the download with its panel, and the
// notification bell.

#include "PluginEditor.h"
#include "AsyncHttpStringGet.h"
#include "PluginUI.h"
#include "ZanDataVersion.h"
#include "ZanDialogWindow.h"
#include "ZanFileDownloader.h"
#include "ZanNotificationSystem.h"
#include "ZanServerAddress.h"

namespace
{
// This text is both the offer's dialog title and the test of whether the open dialog is already
// the offer.
constexpr const char* updateOfferTitle = "Download new data files?";
} // namespace

void PluginProjectAudioProcessorEditor::CheckDataFile()
{
    if (pluginUI == nullptr)
        return;

    // Missing data files lead to the download question, sent as an action message, and no version
    // check is made.
    if (! audioProcessor.CheckDataFiles())
    {
        sendActionMessage ("AlertDownload");
        return;
    }

    // The data files are present, so the Settings tab's download button is hidden.
    if (auto* settings = findTab ("SETTINGS"))
        if (auto* button = pluginUI->getChildComponentByID ("btn_DownloadSamples", settings, 0))
            button->setVisible (false);

    // Any earlier version request is released before a new one is made.
    versionRequest.reset();
    const auto address = ZanServerAddress::dataVersionText();
    if (address.isEmpty())
        return; // no server: nothing to compare with

    // The answer may arrive after the editor is gone, so the callback reaches it only through a
    // SafePointer.
    juce::Component::SafePointer<PluginProjectAudioProcessorEditor> self (this);
    // A late answer, after the watchdog's "Error TIMEOUT", is compared all the same.
    versionRequest = std::make_unique<AsyncHttpStringGet> (address, [self] (const juce::String& answer) {
        if (self != nullptr && ZanDataVersion::offersUpdate (self->audioProcessor.localDataVersion, answer))
            self->sendActionMessage ("AlertDownloadDataUpdate");
    }, 2);
}

void PluginProjectAudioProcessorEditor::DownloadDataFile()
{
    if (pluginUI == nullptr)
        return;

    juce::Component::SafePointer<PluginProjectAudioProcessorEditor> self (this);
    // Nothing starts unless the user confirms. The SafePointer covers the editor closing while the
    // dialog is open.
    dialogWindow->Open (3, "DOWNLOAD DATA FILE",
                        "A data file will be downloaded from the Internet, make sure you have a fast connection. "
                        "Click OK to start downloading.", [self] (bool ok) {
        if (ok && self != nullptr)
            self->startDownload();
    });
}

void PluginProjectAudioProcessorEditor::startDownload()
{
    if (audioProcessor.isInstallingDataArchive() || (downloader != nullptr && downloader->isDownloading()))
        return; // one download and one unpacking at a time

    // Each download gets a fresh downloader. Replacing the pointer destroys the previous panel,
    // which was hidden but kept after its last download. The panel covers the whole UI.
    downloader = std::make_unique<ZanFileDownloader> (ZanServerAddress::dataArchive(), juce::File (audioProcessor.tempArchivePath));
    downloader->setBounds (0, 0, pluginUI->getWidth(), pluginUI->getHeight());
    pluginUI->addChildComponent (*downloader);
    // The panel starts fully transparent, so the fade-in runs from nothing to full over 200 ms.
    downloader->setAlpha (0.0f);
    downloader->setVisible (true);
    juce::Desktop::getInstance().getAnimator().fadeIn (downloader.get(), 200);

    juce::Component::SafePointer<PluginProjectAudioProcessorEditor> self (this);
    downloader->onStartError = [self] (const juce::String& text) {
        if (self != nullptr)
            self->dialogWindow->Open (2, "DOWNLOAD ERROR", text, {});
    };

    // The processor unpacks and rebuilds, so the job ends well even when this editor closes meanwhile.
    auto& owner = audioProcessor;
    downloader->onDownloadFinished = [self, &owner] (const juce::String& result) {
        // Any result other than "OK" deletes the partial archive file. Only "KO" closes the panel;
        // any other result leaves it as it is.
        if (result != "OK")
        {
            juce::File (owner.tempArchivePath).deleteFile();
            if (result == "KO" && self != nullptr)
                self->sendActionMessage ("CloseDownloader");
            return;
        }

        // The downloader still holds the finished archive's lock: it passes to the unpacking, which deletes it.
        auto archive = self != nullptr && self->downloader != nullptr ? self->downloader->takeDownloadedArchive() : nullptr;
        // The panel is closed whether or not the install succeeds; a failure also shows an error
        // dialog first.
        const bool started = owner.InstallDataArchive ([self] (const juce::Result& installed) {
            if (self == nullptr)
                return;
            if (installed.failed())
                self->dialogWindow->Open (2, "FILE ERROR", "The downloaded file is corrupted, please retry.", {});
            self->sendActionMessage ("CloseDownloader");
        }, std::move (archive));
        // If the unpacking could not start, the callback will never run, so the panel is closed
        // here.
        if (! started && self != nullptr)
            self->sendActionMessage ("CloseDownloader");
    };

    // A status beginning with "ERROR" means nothing started: the panel is closed and the status
    // text is shown.
    const auto status = downloader->DoStartDownload();
    if (status.startsWith ("ERROR"))
    {
        sendActionMessage ("CloseDownloader");
        dialogWindow->Open (2, "DOWNLOAD ERROR", status, {});
    }
}

// Returns true for the messages handled here, including ones it ignores, and false for any other
// message so the caller can pass it on.
bool PluginProjectAudioProcessorEditor::handleOnlineMessage (const juce::String& message)
{
    if (message == "AlertDownload")
    {
        juce::Component::SafePointer<PluginProjectAudioProcessorEditor> self (this);
        dialogWindow->Open (3, "Download data files?",
                            "This instrument uses sampled material that is necessary to produce sound.\n"
                            "Do you want to start the download now?\n"
                            "You can start the download at any time from the Settings page.",
                            [self] (bool ok) {
                                if (self == nullptr)
                                    return;
                                // The option is stored whether the user accepts or declines the
                                // download.
                                self->audioProcessor.SetGlobalOption ("DownloadAlert", "1");
                                if (ok)
                                    self->DownloadDataFile();
                            });
        return true;
    }

    if (message == "AlertDownloadDataUpdate")
    {
        // The answer from the server can come at any moment: it never takes the place of a question that is still
        // open, whose next click would otherwise land on the offer. It waits for that question to close instead;
        // an offer already on screen needs no second one.
        if (dialogWindow->isVisible())
        {
            // A different dialog is open, so the offer is remembered for later. If the offer
            // itself is open, the repeat is dropped.
            if (dialogWindow->title != updateOfferTitle)
                updateOfferWaiting = true;
            return true;
        }

        // The remembered offer is being shown now, so the flag is cleared.
        updateOfferWaiting = false;
        juce::Component::SafePointer<PluginProjectAudioProcessorEditor> self (this);
        dialogWindow->Open (3, updateOfferTitle,
                            "An updated version of the data file is available.\nClick OK to start downloading now.",
                            [self] (bool ok) {
                                if (ok && self != nullptr)
                                    self->DownloadDataFile();
                            });
        return true;
    }

    if (message == "CloseDownloader")
    {
        if (downloader == nullptr)
            return true;
        // The data files are checked again, and the download button is hidden once they are
        // complete.
        if (audioProcessor.CheckDataFiles())
            if (auto* settings = findTab ("SETTINGS"))
                if (auto* button = pluginUI->getChildComponentByID ("btn_DownloadSamples", settings, 0))
                    button->setVisible (false);
        juce::Desktop::getInstance().getAnimator().fadeOut (downloader.get(), 200);
        // The panel is hidden but kept; startDownload replaces it next time.
        downloader->setVisible (false);
        return true;
    }

    if (message == "ShowNotifications")
    {
        auto* bell = audioProcessor.notificationSystem.get();
        auto* firstTab = pluginUI->tabbedComponent != nullptr ? pluginUI->tabbedComponent->getTabContentComponent (0) : nullptr;
        // No bell is shown when the bell or the first tab is missing, or when there are no
        // notifications.
        if (bell == nullptr || firstTab == nullptr || bell->getNotifications().isEmpty())
            return true;
        bell->setVisible (true);
        firstTab->addAndMakeVisible (*bell);
        // The bell goes to a fixed 32×32 spot at (10, 90) on the first tab.
        bell->setBounds (10, 90, 32, 32);
        bell->Show();
        return true;
    }

    return false;
}
