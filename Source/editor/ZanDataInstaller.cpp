/*
 * Runs one job at a time on the installer's own thread: `start` claims the busy flag, joins the
 * previous thread, stores the job's inputs in members and starts `run`. `run` unpacks, deletes the
 * archive, releases its lock, rebuilds only on success and posts the result to the message thread.
 */
#include "ZanDataInstaller.h"

ZanDataInstaller::ZanDataInstaller() : juce::Thread ("ZanDataInstaller") {}

ZanDataInstaller::~ZanDataInstaller()
{
    stopThread (-1); // waits; an unpacking ends on its own within its size limits
}

bool ZanDataInstaller::start (const juce::File& archive, const juce::File& userDataFolder,
                              const ZanDataArchiveUnpacker::Layout& layout, std::function<void()> rebuild,
                              std::function<void (const juce::Result&)> onDone, std::unique_ptr<ZanLockedFile> heldArchive)
{
    // The exchange claims the flag atomically, so of two racing calls only one gets past it.
    if (busy.exchange (true))
        return false;

    stopThread (-1); // the previous job's thread has ended its work already; this only joins it
    archiveFile = archive;
    archiveLock = std::move (heldArchive);
    dataFolder = userDataFolder;
    archiveLayout = layout;
    rebuildEngine = std::move (rebuild);
    whenDone = std::move (onDone);

    if (! startThread())
    {
        archiveLock.reset();
        busy.store (false);
        return false;
    }
    return true;
}

bool ZanDataInstaller::waitUntilIdle (int milliseconds) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (busy.load())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::Thread::sleep (5);
    }
    return true;
}

void ZanDataInstaller::run()
{
    const auto result = ZanDataArchiveUnpacker::unpack (archiveFile, dataFolder, archiveLayout,
                                                        ZanDataArchiveUnpacker::checkWithEngineLoader);
    // The archive is deleted while its lock is still held, and the lock is released only after
    // that.
    archiveFile.deleteFile();
    archiveLock.reset();

    if (result.wasOk() && rebuildEngine != nullptr)
        rebuildEngine();

    if (auto callback = whenDone)
        juce::MessageManager::callAsync ([callback, result] { callback (result); });

    // Cleared before busy drops, because a new `start` may overwrite these members as soon as busy
    // is false.
    rebuildEngine = nullptr;
    whenDone = nullptr;
    busy.store (false);
}
