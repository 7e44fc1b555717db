#pragma once

#include "ClickableLabelWithProgressBar.h"
#include "ZanHttpTransfer.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

/**
    The download panel: downloads the data archive into a file with a progress line, and reports the end.

    The transfer runs on a worker of its own (ZanHttpTransfer) that checks the server's status before it writes
    a byte, gives up when the connection cannot be made or the data stalls, and deletes what it wrote when it
    fails. The panel's timer shows the progress once a second and abandons a download that made no progress for
    15 ticks in a row. Every end reaches `onDownloadFinished` once with "OK" or "KO" ("ABORTED" first when
    abandoned); a refusal at the start (no connection, a status other than 200) also reaches `onStartError` with
    a text beginning with "ERROR: ". Destroying the panel stops the transfer without waiting for it.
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

    /** Ticks without progress after which a download is abandoned. */
    int maxIdleTicks = 15;

    /** The progress timer's period; the transfer's connection and stall time-out. */
    int tickMilliseconds = 1000;
    int transferTimeoutMs = 15000;

    /** The largest archive accepted. */
    juce::int64 maxArchiveBytes = 512LL * 1024 * 1024;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;
    void transferEnded (const ZanHttpTransfer::Outcome& outcome);
    void finished (bool success);
    void abandon();

    std::unique_ptr<ClickableLabelWithProgressBar> progressLabel;
    juce::String url;
    juce::File targetFile;
    std::unique_ptr<ZanHttpTransfer> transfer;
    int idleTicks = 0;
    juce::String statusText;
    juce::int64 bytesDownloaded = 0;
    juce::int64 totalBytes = 0;
    juce::int64 lastBytes = 0;
    juce::int64 bytesPerTick = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanFileDownloader)
};
