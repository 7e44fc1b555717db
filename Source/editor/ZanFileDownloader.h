#pragma once

#include "ClickableLabelWithProgressBar.h"
#include "ZanHttpTransfer.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

/**
    The download panel: downloads the data archive into a file with a progress line, and reports the end.

    The transfer runs on a worker of its own (ZanHttpTransfer) that checks the server's status before it writes
    a byte, gives up when the connection cannot be made, and deletes what it wrote when it fails. The panel's
    timer shows the progress once a second and abandons a download that made no progress (not one byte) for 15
    ticks in a row. Every end reaches `onDownloadFinished` once with "OK" or "KO" ("ABORTED" first when
    abandoned); a refusal at the start (no connection, a status other than 200) also reaches `onStartError` with
    a text beginning with "ERROR: ". A finished archive stays locked by the panel until it is taken (see
    `takeDownloadedArchive`). Destroying the panel stops the transfer and deletes a partial archive.
*/
class ZanFileDownloader : public juce::Component, private juce::Timer
{
public:
    /** A panel that will download address into target. */
    ZanFileDownloader (const juce::String& address, const juce::File& target);
    ~ZanFileDownloader() override;

    /** Receives "OK", "KO" or "ABORTED" on the message thread. */
    std::function<void (const juce::String&)> onDownloadFinished;

    /** Receives the error text of a download refused at its start, on the message thread. */
    std::function<void (const juce::String&)> onStartError;

    /** Starts the download; "OK", or an error text beginning with "ERROR: " when it cannot even start. */
    juce::String DoStartDownload();

    /** The progress line. */
    ClickableLabelWithProgressBar& getProgressLabel() noexcept { return *progressLabel; }

    /** The file the archive is written to. */
    const juce::File& getTargetFile() const noexcept { return targetFile; }

    /** True while a transfer runs. */
    bool isDownloading() const noexcept { return transfer != nullptr; }

    /** The archive of the last successful download, still locked, for the unpacking to hold until it has
        deleted it; null when there is none or it was taken already. */
    std::unique_ptr<ZanLockedFile> takeDownloadedArchive() noexcept { return std::move (downloadedArchive); }

    /** Ticks without progress after which a download is abandoned. */
    int maxIdleTicks = 15;

    /** The progress timer's period. */
    int tickMilliseconds = 1000;

    /** How long making the connection may take, and how long the transfer itself waits for a byte before it
        gives up (0: it never does, the panel's idle ticks decide). */
    int connectTimeoutMs = 15000;
    int stallTimeoutMs = 0;

    /** The largest archive accepted. */
    juce::int64 maxArchiveBytes = 512LL * 1024 * 1024;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;
    void transferEnded (ZanHttpTransfer::Outcome& outcome);
    void finished (bool success);
    void abandon();

    std::unique_ptr<ClickableLabelWithProgressBar> progressLabel;
    juce::String url;
    juce::File targetFile;
    std::unique_ptr<ZanHttpTransfer> transfer;
    std::unique_ptr<ZanLockedFile> downloadedArchive;
    int idleTicks = 0;
    juce::String statusText;
    juce::int64 bytesDownloaded = 0;
    juce::int64 totalBytes = 0;
    juce::int64 lastBytes = 0;
    juce::int64 bytesPerTick = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanFileDownloader)
};
