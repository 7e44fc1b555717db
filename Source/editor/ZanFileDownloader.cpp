/*
 * Runs one download at a time through a ZanHttpTransfer. `DoStartDownload` resets the counters and
 * creates the transfer, whose outcome reaches `transferEnded` on the message thread. The timer
 * samples the transfer's counters, updates the progress line and calls `abandon` after
 * `maxIdleTicks` samples without change. Each end path clears `transfer` and stops the timer, so a
 * tick that finds no transfer only stops the timer.
 */
#include "ZanFileDownloader.h"

#include "ZanWebAddress.h"

ZanFileDownloader::ZanFileDownloader (const juce::String& address, const juce::File& target)
    : progressLabel (std::make_unique<ClickableLabelWithProgressBar> ("ProgressBar", "Downloading")),
      url (address),
      targetFile (target)
{
    addAndMakeVisible (*progressLabel);
}

ZanFileDownloader::~ZanFileDownloader()
{
    stopTimer();
    onDownloadFinished = nullptr;
    onStartError = nullptr;
    transfer.reset(); // cancels; the worker deletes its partial file before it leaves
}

juce::String ZanFileDownloader::DoStartDownload()
{
    bytesDownloaded = totalBytes = lastBytes = bytesPerTick = 0;
    idleTicks = 0;
    // Cancels any earlier transfer and releases an archive that was never taken, so a restart
    // begins clean.
    transfer.reset();
    downloadedArchive.reset();

    // Nothing is started here: the timer stays off and `onDownloadFinished` is not called, so the
    // caller only has the returned text.
    if (! ZanWebAddress::isWebAddress (url))
    {
        targetFile.deleteFile();
        statusText = "ERROR: Server is unreachable. Please try later.";
        return statusText;
    }

    ZanHttpTransfer::Request request;
    request.url = url;
    request.connectTimeoutMs = connectTimeoutMs;
    request.stallTimeoutMs = stallTimeoutMs;
    request.maxBytes = maxArchiveBytes;
    request.targetFile = targetFile;
    transfer = std::make_unique<ZanHttpTransfer> (request, [this] (ZanHttpTransfer::Outcome& outcome) {
        transferEnded (outcome);
    });

    startTimer (tickMilliseconds);
    statusText = "OK";
    return statusText;
}

void ZanFileDownloader::transferEnded (ZanHttpTransfer::Outcome& outcome)
{
    using Ending = ZanHttpTransfer::Ending;
    // The worker has already posted this outcome, so destroying the transfer here only waits for
    // it to leave.
    transfer.reset();
    stopTimer();

    if (outcome.ending == Ending::complete)
    {
        // Moving the file out keeps it alive, because the delivery removes any file still left in
        // the outcome.
        downloadedArchive = std::move (outcome.file);
        finished (true);
        return;
    }

    if (outcome.ending == Ending::unreachable)
        statusText = "ERROR: Server is unreachable. Please try later.";
    else if (outcome.ending == Ending::httpStatus)
        statusText = "ERROR: Server returned Status " + juce::String (outcome.status);
    else
        statusText = "ERROR: " + ZanHttpTransfer::describe (outcome) + ".";

    targetFile.deleteFile();
    // Only refusals at the start reach `onStartError`; a broken, oversized or unwritable download
    // reports only "KO".
    if (outcome.ending == Ending::unreachable || outcome.ending == Ending::httpStatus)
        if (auto callback = onStartError)
            callback (statusText);

    finished (false);
}

void ZanFileDownloader::timerCallback()
{
    if (transfer == nullptr)
    {
        stopTimer();
        return;
    }

    const auto received = transfer->getBytesReceived();
    // The check comes before the increment, so after the last tick with new bytes, the 15th
    // unchanged tick abandons (about 15 s at the defaults).
    if (received != bytesDownloaded)
        idleTicks = 0;
    bytesDownloaded = received;
    totalBytes = transfer->getTotalBytes();

    if (idleTicks >= maxIdleTicks)
    {
        abandon();
        return;
    }
    ++idleTicks;

    bytesPerTick = juce::jmax ((juce::int64) 0, bytesDownloaded - lastBytes);
    lastBytes = bytesDownloaded;

    // The total stays -1 while the size is unknown, which gives a fraction of 0 and a shown total
    // of 0. For example, 3 MB of 12 MB gives 0.25.
    const double fraction = totalBytes > 0 ? juce::jlimit (0.0, 1.0, (double) bytesDownloaded / (double) totalBytes) : 0.0;
    progressLabel->setProgress (fraction, juce::String::formatted ("Downloading... %d / %d KB (%d KB/s)",
                                                                   (int) (bytesDownloaded / 1024),
                                                                   (int) (juce::jmax ((juce::int64) 0, totalBytes) / 1024),
                                                                   (int) (bytesPerTick / 1024)));
}

void ZanFileDownloader::abandon()
{
    stopTimer();
    transfer.reset();
    targetFile.deleteFile();
    statusText = "ERROR: The download stalled.";
    progressLabel->setProgress (0.0, "Aborted.");
    // The listener hears "ABORTED" here and then "KO" from `finished`.
    if (auto callback = onDownloadFinished)
        callback ("ABORTED");
    finished (false);
}

void ZanFileDownloader::finished (bool success)
{
    stopTimer();
    progressLabel->setProgress (1.0, success ? "File downloaded." : "Aborted.");
    if (auto callback = onDownloadFinished)
        callback (success ? "OK" : "KO");
}

void ZanFileDownloader::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xe0000000));
}

void ZanFileDownloader::resized()
{
    progressLabel->setBounds (getLocalBounds().withSizeKeepingCentre (800, 60));
}
